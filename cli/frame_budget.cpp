// Splits the thread budget between frames in flight and the shared worker pool
#include "cli/frame_budget.h"

#include <algorithm>

namespace vesk::cli {

FrameBudget frameBudget(int32_t threads, std::size_t frames) {
    FrameBudget b;
    threads = std::max<int32_t>(threads, 1);
    // The frames in flight share one pool of every thread given: each frame's
    // own thread mostly waits on the pool while its passes run.
    b.poolWorkers = threads;
    // Two frames at once whenever there are two threads: one frame's serial
    // work (reading, converting, encoding) overlaps the other's passes on the
    // shared pool. More than two only adds memory: the passes already fill the pool.
    b.framesInFlight = int32_t(std::min<std::size_t>(frames == 0 ? 1 : frames, std::size_t(threads >= 2 ? 2 : 1)));
    return b;
}

}  // namespace vesk::cli
