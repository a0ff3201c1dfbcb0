// The per-frame inputs both gathers read: the filled source buffer, the radii in output pixels, the context
#pragma once

#include <chrono>

#include "core/render_context.h"
#include "core/render_report.h"
#include "core/render_settings.h"
#include "cpu/gather.h"
#include "core/pixel_view.h"
#include "cpu/source_buffer.h"
#include "kernel/sample_pattern.h"

namespace vesk {

// Allocates and fills the frame's source buffer (its rectangle already set)
// from the layer `source`, and counts it in the report. False when the host
// aborted the conversion.
bool prepareSourceBuffer(SourceBuffer& buffer, const PixelView& source, const RenderContext& context,
                         RenderReport* report);

// The milliseconds since `start`, for the report's figures.
double millisecondsSince(std::chrono::steady_clock::time_point start);

// Radii of the gather in output pixels, shared by the CPU and GPU paths.
float gatherRadiusX(const SanitizedSettings& sanitized, const RenderContext& context);
float gatherRadiusY(const SanitizedSettings& sanitized, const RenderContext& context);

// Everything the CPU gather reads for one frame.
GatherContext makeGatherContext(const PixelView& destination, const SamplePattern& pattern, const SourceBuffer& buffer,
                                const SanitizedSettings& sanitized, const RenderContext& context,
                                const PixelView& source);

}  // namespace vesk
