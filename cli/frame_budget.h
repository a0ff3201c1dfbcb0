// How a sequence spends its threads, so overlapping frames help without just adding memory
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::cli {

// How a sequence spends its threads: frames rendering at once (each on its
// own thread, which also reads, converts and writes that frame) and the
// workers of the module's pool that all frames in flight share.
struct FrameBudget {
    int32_t framesInFlight = 1;
    int32_t poolWorkers = 1;
};

// The budget for `frames` frames within `threads` threads.
FrameBudget frameBudget(int32_t threads, std::size_t frames);

}  // namespace vesk::cli
