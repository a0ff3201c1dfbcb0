// Waits for queued GPU work piece by piece; the bound counts only the waiting frame's own work
#include "gpu/queued_work.h"

#include <algorithm>

namespace vesk {

QueuedWorkWait waitForQueuedWork(std::size_t pieces, std::size_t inherited, const QueuedWorkProbe& probe) {
    inherited = std::min(inherited, pieces);
    auto boundStart = probe.now();
    int attempt = 0;
    while (pieces > 0) {
        if (probe.retireOldestIfFinished()) {
            --pieces;
            // Only an earlier frame's piece moves the start: this frame's own
            // pieces finishing do not buy it more time.
            if (inherited > 0) {
                --inherited;
                boundStart = probe.now();
            }
            attempt = 0;
            continue;
        }
        // Work already submitted finishes on its own; the next frame's wait
        // drains it.
        if (probe.aborted()) return QueuedWorkWait::aborted;
        if (probe.now() - boundStart > kGpuStallLimit) return QueuedWorkWait::stalled;
        probe.pause(attempt);
        ++attempt;
    }
    return QueuedWorkWait::finished;
}

}  // namespace vesk
