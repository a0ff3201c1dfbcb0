// Waiting for queued GPU work piece by piece, each wait bounded, work an aborted frame left behind not counted against it
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace vesk {

// A wait for the GPU that has gone on this long takes the GPU for hung.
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

// Waits until the `pieces` queued have finished, oldest first; the first
// `inherited` of them were left queued by an earlier, aborted frame. The
// limit runs from the start of the wait or from the moment the last inherited
// piece finished, whichever is later: the frame that meets another frame's
// leftovers is not charged for them, yet a GPU that keeps finishing small
// pieces slowly cannot hold the render thread for longer than the limit.
// While inherited pieces are still queued, the limit runs from the last of
// them that finished: only a GPU that stops finishing them counts as hung.
QueuedWorkWait waitForQueuedWork(std::size_t pieces, std::size_t inherited, const QueuedWorkProbe& probe);

}  // namespace vesk
