// Optional figures about how a frame was computed, for the command-line renderer and benchmarks to print
#pragma once

#include <chrono>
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

// The milliseconds from `start` to `end`, or to now, for the report's figures.
inline double millisecondsBetween(std::chrono::steady_clock::time_point start,
                                  std::chrono::steady_clock::time_point end) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start);
    return double(ns.count()) / 1000000.0;
}
inline double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return millisecondsBetween(start, std::chrono::steady_clock::now());
}

}  // namespace vesk
