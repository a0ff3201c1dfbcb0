// An OpenFX image's RGBA pixels (8-bit, 16-bit or float; rows bottom-up, any row stride) to and from the render core's float pixels
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "ofxCore.h"
#include "ports/common/float_pixels.h"

namespace vesk::ports {

enum class ComponentDepth { Byte, Short, Float };
enum class AlphaKind { Premultiplied, Straight, Opaque };

// One host image as the conversion needs it: where its pixels lie, how they
// are stored. `rowBytes` may be negative (row y1 at the highest address).
struct HostImage {
    void* data = nullptr;
    OfxRectI bounds{};
    int64_t rowBytes = 0;
    ComponentDepth depth = ComponentDepth::Float;
    AlphaKind alpha = AlphaKind::Premultiplied;
};

// The layer's place in the host's pixel coordinates. The host's rows count
// up from the layer's lower edge, the render core's down from its top edge.
struct LayerFrame {
    int32_t left = 0;  // the host's x of the layer's first column
    int32_t top = 0;   // the host's y just above the layer's top row

    Rect toLayer(const OfxRectI& r) const { return Rect{r.x1 - left, top - r.y2, r.x2 - left, top - r.y1}; }
    OfxRectI fromLayer(const Rect& r) const { return OfxRectI{r.left + left, top - r.bottom, r.right + left, top - r.top}; }
};

// The pixels of `rect` (layer coordinates) from `image`, premultiplied A, R,
// G, B floats; what lies outside the image's bounds is transparent.
FloatPixels readPixels(const HostImage& image, const Rect& rect, const LayerFrame& frame);

// Stores `pixels` into the part of `image` they share with it, converting to
// the image's depth and alpha.
void writePixels(const FloatPixels& pixels, const HostImage& image, const LayerFrame& frame);

}  // namespace vesk::ports
