// The CPU gather's view of one frame: the output, the pattern, the filled source buffer and the radii
#pragma once

#include "core/pixel_view.h"
#include "core/render_context.h"
#include "core/render_settings.h"
#include "core/source_buffer.h"
#include "cpu/gather.h"
#include "kernel/sample_pattern.h"

namespace vesk {

// Everything the CPU gather reads for one frame.
GatherContext makeGatherContext(const PixelView& destination, const SamplePattern& pattern, const SourceBuffer& buffer,
                                const SanitizedSettings& sanitized, const RenderContext& context,
                                const PixelView& source);

}  // namespace vesk
