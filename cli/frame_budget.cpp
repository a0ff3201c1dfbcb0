#include "cli/frame_budget.h"

#include <algorithm>
#include <thread>

namespace vesk::cli {

FrameBudget frameBudget(int32_t threads, std::size_t frames) {
    FrameBudget b;
    threads = std::max<int32_t>(threads, 1);
    // WIRING POINT (--threads): once the tool can size the module's pool,
    // poolWorkers becomes `threads` and the caller hands it to the pool before
    // the first frame; until then 0 keeps the module's own rule.
    b.poolWorkers = 0;
    // Two frames at once whenever there are two threads: one frame's serial
    // work (reading, converting, encoding) overlaps the other's passes on the
    // shared pool. More than two only adds memory: the passes already fill the pool.
    b.framesInFlight = int32_t(std::min<std::size_t>(frames == 0 ? 1 : frames, std::size_t(threads >= 2 ? 2 : 1)));
    return b;
}

int32_t defaultThreads() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? int32_t(hardware) : 1;
}

}  // namespace vesk::cli
