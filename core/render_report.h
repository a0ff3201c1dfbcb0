// Optional figures about how a frame was computed, for the command-line renderer and benchmarks to print
#pragma once

#include <cstdint>
#include <string>

#include "core/rect.h"

namespace vesk {

// Optional statistics of one frame; host commands pass none.
struct RenderReport {
    bool usedGpu = false;
    std::string backend;
    int32_t dispatchCount = 0;
    int64_t maxDispatchWork = 0;
    // The layer pixels the gather reads (empty when it reads none).
    Rect sourceRegion{};
    // The frame's copies of them: the source buffer, the SIMD levels' planes.
    uint64_t bufferBytes = 0;
    double prefilterMs = 0.0;
    double gpuMs = 0.0;
    double readbackMs = 0.0;
};

}  // namespace vesk
