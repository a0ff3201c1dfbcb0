// Waits for queued GPU work piece by piece; only a GPU that stops finishing pieces counts as hung
#include "gpu/queued_work.h"

namespace vesk {

QueuedWorkWait waitForQueuedWork(std::size_t pieces, const QueuedWorkProbe& probe) {
    auto lastProgress = probe.now();
    int attempt = 0;
    while (pieces > 0) {
        if (probe.retireOldestIfFinished()) {
            --pieces;
            lastProgress = probe.now();
            attempt = 0;
            continue;
        }
        // Work already submitted finishes on its own; the next frame's wait
        // drains it.
        if (probe.aborted()) return QueuedWorkWait::aborted;
        if (probe.now() - lastProgress > kGpuStallLimit) return QueuedWorkWait::stalled;
        probe.pause(attempt);
        ++attempt;
    }
    return QueuedWorkWait::finished;
}

}  // namespace vesk
