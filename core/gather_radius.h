// The gather's radii in output pixels: the one rule both gathers and the shader's constants follow
#pragma once

#include "core/render_context.h"
#include "core/render_settings.h"

namespace vesk {

// Radius is in full-resolution layer pixels along y. At a reduced resolution
// the host's downsample shrinks it, and a non-square pixel is narrower or
// wider than it is tall, so x divides by the pixel aspect.
float gatherRadiusX(const SanitizedSettings& sanitized, const RenderContext& context);
float gatherRadiusY(const SanitizedSettings& sanitized, const RenderContext& context);

}  // namespace vesk
