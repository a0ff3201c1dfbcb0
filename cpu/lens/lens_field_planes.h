// The frame's fields over every pixel the output reads, made once and read by each correlation method
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_memory.h"
#include "core/render_context.h"
#include "cpu/lens/lens_gather.h"

namespace vesk {

// The fields of the output grown by the mask, float per field and a
// brightness band per pixel. Float is enough: each field value is a product
// of two floats, rounded once, far below the gather's tolerance.
struct LensFieldPlanes {
    int32_t width = 0;  // output width + mask width - 1
    int32_t height = 0;
    // Rows are kRowSlack values longer than the plane, zero, so that a
    // kernel may read a few outputs past the last without a bounds test.
    static constexpr int32_t kRowSlack = 64;
    int32_t stride = 0;
    int32_t fieldCount = 0;
    FrameMemory memory;
    float* values = nullptr;   // [field][row][column]
    uint8_t* bands = nullptr;  // [row][column]
    uint32_t bandsPresent = 0;
    // Every pixel read is opaque: the plain alpha sum is then the mask's
    // total, and the alpha field need not be correlated.
    bool opaque = false;

    const float* row(int32_t field, int32_t y) const {
        return values + (size_t(field) * size_t(height) + size_t(y)) * size_t(stride);
    }
    const uint8_t* bandRow(int32_t y) const { return bands + size_t(y) * size_t(stride); }
    size_t bytes() const { return size_t(stride) * size_t(height) * (sizeof(float) * size_t(fieldCount) + 1); }

    // The fields to correlate: all but the alpha field of an opaque frame.
    std::vector<int32_t> fieldsToCorrelate(const LensFieldLayout& layout) const;
};

// Makes the planes on the worker pool. False when the host aborted.
bool makeLensFieldPlanes(LensFieldPlanes& planes, const LensGatherFrame& frame, const RenderContext& context);

}  // namespace vesk
