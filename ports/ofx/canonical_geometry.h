// The host's canonical, bottom-up rectangles at a render scale and pixel aspect, and a clip's layer placed in them
#pragma once

#include "ofxCore.h"
#include "ports/common/layer_render.h"
#include "ports/ofx/image_pixels.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {

// What a canonical rectangle covers in pixels at a render scale and pixel
// aspect ratio; the smallest pixel rectangle that holds it.
OfxRectI toPixels(const OfxRectD& r, OfxPointD scale, double aspect);
OfxRectD toCanonical(const OfxRectI& r, OfxPointD scale, double aspect);

// A clip's layer at one render scale: its size for the core, and where it
// lies in the host's pixel coordinates.
struct LayerPlace {
    LayerSize size;
    LayerFrame frame;
};

LayerPlace placeLayer(const OfxRectI& pixels, OfxPointD scale, double aspect);

void setRect(const PropertySet& props, const char* name, const OfxRectD& r);

}  // namespace vesk::ports
