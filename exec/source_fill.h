// The frame's source buffer allocated and filled from the layer on the worker pool
#pragma once

#include "core/pixel_view.h"
#include "core/render_context.h"
#include "core/render_report.h"
#include "core/source_buffer.h"

namespace vesk {

// Allocates and fills `buffer` (its rectangle already set) from the layer
// `source`, one row per call, and counts it in the report. False when the
// host aborted the conversion; the buffer keeps its memory either way until
// it is released or goes away.
bool prepareSourceBuffer(SourceBuffer& buffer, const PixelView& source, const RenderContext& context,
                         RenderReport* report);

}  // namespace vesk
