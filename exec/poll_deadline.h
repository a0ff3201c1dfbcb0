// When a wait that polls the host's abort must next wake: one slice from now, never past the clock's end; tests may watch
#pragma once

#include <atomic>
#include <chrono>

namespace vesk {

// Sees every deadline a polling wait asks for, with the moment it asked.
// Tests install one to check the slices without timing anything.
using PollDeadlineWatch = void (*)(std::chrono::steady_clock::time_point now,
                                   std::chrono::steady_clock::time_point deadline);

// Empty outside tests. Read once per wait, never per row, so a render pays a
// relaxed load and a branch for each wake-up and nothing else.
inline std::atomic<PollDeadlineWatch> pollDeadlineWatch{nullptr};

// Installs `watch` (or none) for every polling wait of the process.
inline void setPollDeadlineWatchForTesting(PollDeadlineWatch watch) { pollDeadlineWatch.store(watch); }

// A wait that must keep answering the host wakes at this deadline to poll
// its abort, then waits again.
inline std::chrono::steady_clock::time_point pollDeadline(std::chrono::steady_clock::duration slice) {
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now > std::chrono::steady_clock::time_point::max() - slice
                              ? std::chrono::steady_clock::time_point::max()
                              : now + slice;
    if (const PollDeadlineWatch watch = pollDeadlineWatch.load(std::memory_order_relaxed)) watch(now, deadline);
    return deadline;
}

}  // namespace vesk
