// When a wait that polls the host's abort must next wake: one slice from now, never past the clock's end
#pragma once

#include <chrono>

namespace vesk {

// A wait that must keep answering the host wakes at this deadline to poll
// its abort, then waits again.
inline std::chrono::steady_clock::time_point pollDeadline(std::chrono::steady_clock::duration slice) {
    const auto now = std::chrono::steady_clock::now();
    if (now > std::chrono::steady_clock::time_point::max() - slice) return std::chrono::steady_clock::time_point::max();
    return now + slice;
}

}  // namespace vesk
