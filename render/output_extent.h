// The geometry of a blurred layer: how far the kernel reaches, what the output covers, what input it needs
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "core/render_context.h"
#include "core/render_settings.h"

namespace vesk {

struct KernelExtent {
    int32_t ex = 0;
    int32_t ey = 0;
};

// How far in pixels the kernel reaches from an output pixel (none without mix).
KernelExtent kernelExtent(const SanitizedSettings& sanitized, const RenderContext& context);
// The rectangle the output covers for an input rectangle.
Rect outputExtent(const Rect& input, const RenderSettings& settings, const RenderContext& context);
// The input pixels a render of `result` reads, cut to the input bounds.
Rect inputRequest(const Rect& result, const Rect& inputBounds, const RenderSettings& settings,
                  const RenderContext& context);
// The input's bounds at the current resolution from its full-resolution size.
int32_t scaledSize(int32_t fullSize, double downsample);
// The layer's bounds a frame may read: the context's input bounds, or the
// whole layer at the current resolution when the host gave none.
Rect inputBoundsOf(const RenderContext& context);

}  // namespace vesk
