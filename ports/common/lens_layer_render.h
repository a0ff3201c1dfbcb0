// A layer of float premultiplied pixels through the Lens effect's frame driver, and the depth picture's part it reads
#pragma once

#include "core/pixel_view.h"
#include "core/rect.h"
#include "cpu/lens/lens_settings.h"
#include "ports/common/layer_render.h"

namespace vesk::ports {

// A depth picture of its own size: read over the layer's coordinates when it
// has the layer's size, stretched over the layer when it has another.
struct DepthPicture {
    PixelView pixels;  // float, premultiplied A, R, G, B, or no pixels
    int32_t width = 0;  // the whole picture's size, when `pixels` is a part of it
    int32_t height = 0;
};

// The layer pixels a Lens render of `result` reads: sourceNeed of
// `settings.base`, as for the first effect, and with depth of field three
// times its reach, since each depth layer's hidden part is filled from its
// own pixels up to twice the largest radius away before it is blurred that
// far again. (The rectangle the result covers is resultRect of
// `settings.base`.)
Rect lensSourceNeed(const Rect& result, LayerSize layer, const LensSettings& settings);

// The depth picture's pixels, in its own coordinates, that a render of
// `result` reads: when the picture has the layer's size, the source's need
// and the Focus Point's neighbourhood, whose depth sets the focus; the whole
// picture when it is stretched; none when nothing is rendered.
Rect depthNeed(const Rect& result, LayerSize layer, int32_t depthWidth, int32_t depthHeight,
               const LensSettings& settings);

// Renders `destination` (float, premultiplied A, R, G, B; its origin in layer
// coordinates) through renderLensFrame from `source` (covering at least
// lensSourceNeed of the destination), the shape picture (or a view without
// pixels) and the depth picture (or none). Safe to call from several threads
// at once. False when `abort` stopped it; memory the allocator refuses is
// std::bad_alloc.
bool renderLensLayer(LayerSize layer, const PixelView& source, const PixelView& shape, const DepthPicture& depth,
                     const PixelView& destination, const LensSettings& settings, AbortCheck abort = {},
                     HostAllocator allocator = {});

}  // namespace vesk::ports
