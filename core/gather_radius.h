// The gather's radii in output pixels: the one rule both gathers, the shader's constants and the kernel's extent follow
#pragma once

#include "core/render_context.h"
#include "core/render_settings.h"

namespace vesk {

// A host gives resolution factors in (0, 1] and pixel aspects near 1. A
// damaged project or a confused host can give anything, and a factor of a
// million would put sample coordinates beyond the integer range: zero,
// negative and NaN factors count as 0, and both are held to at most 100; the
// aspect is held to 0.01..100.
double resolutionFactor(double downsample);
double pixelAspectFactor(double pixelAspect);

// Radius is in full-resolution layer pixels along y. At a reduced resolution
// the host's downsample shrinks it, and a non-square pixel is narrower or
// wider than it is tall, so x divides by the pixel aspect.
float gatherRadiusX(const SanitizedSettings& sanitized, const RenderContext& context);
float gatherRadiusY(const SanitizedSettings& sanitized, const RenderContext& context);

}  // namespace vesk
