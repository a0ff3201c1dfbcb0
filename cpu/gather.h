// The reference gather's interface: what a frame's gather reads and the row function that writes output
#pragma once

#include "core/pixel_view.h"
#include "core/source_buffer.h"
#include "kernel/sample_pattern.h"
#include "core/render_settings.h"

namespace vesk {

float highlightWeight(float luma, const SanitizedSettings& sanitized);
Rgba sourceBufferAt(const SourceBuffer& buffer, int32_t x, int32_t y, bool repeatEdges);

// Everything the gather reads; fixed for the frame.
struct GatherContext {
    PixelView output;
    const SamplePattern* pattern = nullptr;
    const SourceBuffer* buffer = nullptr;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
    SanitizedSettings settings;
    PixelView source;
};

// The scalar reference gather: writes output row j.
void gatherRow(const GatherContext& context, int32_t j);

// The same for pixels first .. end - 1 of output row j only.
void gatherRowPart(const GatherContext& context, int32_t j, int32_t first, int32_t end);

}  // namespace vesk
