// Waiting for queued GPU work piece by piece, giving up only when the GPU stops making progress
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace vesk {

// A GPU that has finished nothing for this long is taken for hung.
constexpr std::chrono::steady_clock::duration kGpuStallLimit = std::chrono::seconds(5);

enum class QueuedWorkWait { finished, aborted, stalled };

// What one wait needs from the renderer: the Direct3D renderer polls an event
// query per piece of work; tests script a GPU and a clock.
struct QueuedWorkProbe {
    // Polls the oldest unfinished piece and retires it when it has finished;
    // throws when the device reports a failure.
    std::function<bool()> retireOldestIfFinished;
    std::function<bool()> aborted;
    // Called between unsuccessful polls; attempt counts them since the last
    // piece finished.
    std::function<void(int attempt)> pause;
    std::function<std::chrono::steady_clock::time_point()> now;
};

// Waits until the `pieces` queued have finished, oldest first. The limit runs
// from the last piece that finished, not from the start: a queue that keeps
// draining is never given up on, however long it is (a GPU slowed by a busy
// machine, or the work an aborted frame left queued ahead of the next frame's).
QueuedWorkWait waitForQueuedWork(std::size_t pieces, const QueuedWorkProbe& probe);

}  // namespace vesk
