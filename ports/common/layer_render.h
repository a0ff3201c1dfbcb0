// A layer of float premultiplied pixels through the effect's render driver, and the rectangles that takes
#pragma once

#include <cstdint>

#include "core/pixel_view.h"
#include "core/rect.h"
#include "core/render_settings.h"

namespace vesk::ports {

// A layer `width` x `height` with its top-left pixel at (0, 0), at full
// resolution and square pixels: what a port's host hands over.
struct LayerSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The rectangle the result covers, in layer coordinates: the layer itself, or
// the layer grown by the kernel's reach when edges do not repeat.
Rect resultRect(LayerSize layer, const RenderSettings& settings);
// The layer pixels a render of `result` reads (empty when it reads none).
Rect sourceNeed(const Rect& result, LayerSize layer, const RenderSettings& settings);
// `changed` grown by as far as a changed layer pixel can show in the result.
Rect resultTouchedBy(const Rect& changed, const RenderSettings& settings);

// Renders `destination` (float, premultiplied A, R, G, B; its origin in layer
// coordinates) from `source`, which covers at least sourceNeed of the
// destination's rectangle. `shape` is the shape picture (float too), or a view
// without pixels. Safe to call from several threads at once.
void renderLayer(LayerSize layer, const PixelView& source, const PixelView& shape, const PixelView& destination,
                 const RenderSettings& settings);

}  // namespace vesk::ports
