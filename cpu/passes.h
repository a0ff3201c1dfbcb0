// Row functions for the frames the gather can skip: zero radius and output with no source in reach
#pragma once

#include "core/pixel_view.h"
#include "core/render_settings.h"

namespace vesk {

// Zero radius: each pixel faded toward its highlight-only self by the mix.
void radiusFreeRow(const PixelView& output, const PixelView& source, const SanitizedSettings& sanitized, int32_t j);
// Nothing in reach: transparent black.
void clearRow(const PixelView& output, int32_t j);

}  // namespace vesk
