// The wake-up deadlines every polling wait of the module asks for, recorded for one test without timing anything
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "exec/poll_deadline.h"

namespace vesk::testing {

// Installs itself as the process's poll-deadline watch for its lifetime and
// keeps, for each wait, how far ahead of the moment it asked the wait's
// deadline lay. Those are what the code asked for, so a test's verdict does
// not depend on how loaded the machine is. One at a time.
class SliceWatch {
public:
    using Duration = std::chrono::steady_clock::duration;

    SliceWatch() {
        current().store(this);
        setPollDeadlineWatchForTesting(&SliceWatch::seen);
    }
    ~SliceWatch() {
        setPollDeadlineWatchForTesting(nullptr);
        current().store(nullptr);
    }
    SliceWatch(const SliceWatch&) = delete;
    SliceWatch& operator=(const SliceWatch&) = delete;

    std::vector<Duration> slices() {
        std::lock_guard<std::mutex> guard(lock_);
        return slices_;
    }

    // Waits until `count` waits have asked for a deadline; false after
    // `limit` (only a broken module gets there).
    bool awaitWaits(std::size_t count, Duration limit) {
        std::unique_lock<std::mutex> guard(lock_);
        return grew_.wait_for(guard, limit, [&] { return slices_.size() >= count; });
    }

private:
    static std::atomic<SliceWatch*>& current() {
        static std::atomic<SliceWatch*> watch{nullptr};
        return watch;
    }

    static void seen(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point deadline) {
        SliceWatch* const watch = current().load();
        if (watch == nullptr) return;
        {
            std::lock_guard<std::mutex> guard(watch->lock_);
            watch->slices_.push_back(deadline - now);
        }
        watch->grew_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable grew_;
    std::vector<Duration> slices_;
};

}  // namespace vesk::testing
