#include "cli/frame_budget.h"

#include <algorithm>
#include <thread>

namespace vesk::cli {

FrameBudget frameBudget(int32_t threads, std::size_t frames) {
    FrameBudget b;
    threads = std::max<int32_t>(threads, 1);
    // TODO(threads): the module's pool is sized by the --threads work; until
    // the tool can size it, poolWorkers stays 0 (the module's own rule).
    b.poolWorkers = 0;
    b.framesInFlight = int32_t(std::min<std::size_t>(frames == 0 ? 1 : frames, std::size_t(threads >= 2 ? 2 : 1)));
    return b;
}

int32_t defaultThreads() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? int32_t(hardware) : 1;
}

}  // namespace vesk::cli
