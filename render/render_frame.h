// The render driver: one output buffer from host-free inputs, the entry both host protocols share
#pragma once

#include "core/pixel_view.h"
#include "core/render_context.h"
#include "core/render_report.h"
#include "core/render_settings.h"

namespace vesk {

// Renders one output buffer. True when the destination was fully written (or
// there was nothing to write), false when the host aborted.
bool renderFrame(const RenderInputs& inputs, const PixelView& destination, const RenderSettings& settings,
                 const RenderContext& context, RenderReport* report);

}  // namespace vesk
