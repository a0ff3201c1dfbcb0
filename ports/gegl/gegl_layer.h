// What both GEGL operations share: GEGL rectangles as layer rectangles, pixels fetched for the render core, GEGL's thread setting
#pragma once

#include <gegl-plugin.h>

#include "core/rect.h"
#include "ports/common/float_pixels.h"

namespace vesk::ports {

// GEGL places an input anywhere; the render core wants the layer's top-left
// pixel at (0, 0). `layer` is the input's bounding box.
Rect toLayer(const GeglRectangle& r, const GeglRectangle& layer);
GeglRectangle fromLayer(const Rect& r, const GeglRectangle& layer);

// A bounding box with pixels and an end: what the effect can take as a layer.
bool usableLayer(const GeglRectangle* box);

// The pixels of `rect` (GEGL coordinates) in `format` (four floats,
// premultiplied, alpha last) as the render core reads them, placed at
// `placed` (layer coordinates, the same size).
FloatPixels fetchPixels(GeglBuffer* buffer, const GeglRectangle& rect, const Rect& placed, const Babl* format);

// Four premultiplied floats with the transfer curve and colour space of
// `source` (a pad's format, or null for sRGB's curve): its values as
// stored, which is how the module's host hands over a layer it only reads.
const Babl* storedFloatFormat(const Babl* source);

// Sizes the render core's shared worker pool, once, by GEGL's thread setting.
void followGeglThreads();

}  // namespace vesk::ports
