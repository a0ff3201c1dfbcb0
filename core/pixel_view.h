// A non-owning view of a host pixel buffer, so the filter reads every depth without knowing the host's types
#pragma once

#include <cstdint>

namespace vesk {

enum PixelDepth : int32_t { kDepth8 = 0, kDepth16 = 1, kDepthFloat = 2 };

// A non-owning view of one host pixel buffer; channels in memory order A, R,
// G, B. Its origin places pixel (0, 0) in layer coordinates.
struct PixelView {
    void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t rowBytes = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t depth = kDepth8;
};

// The pixel sources of one render.
struct RenderInputs {
    PixelView source;
    PixelView shapeLayer;
    int32_t shapeWidth = 0;
    int32_t shapeHeight = 0;
    double shapeAspect = 1.0;
    // The Lens effect's depth picture, over the same layer coordinates as the
    // source (stretched to the source's size when it has another); the first
    // effect never reads it.
    PixelView depth;
    int32_t depthWidth = 0;  // its full size, when the view is a part of it
    int32_t depthHeight = 0;
};

// Premultiplied float colour as the filter works on it.
struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

Rgba readPixel(const PixelView& view, int32_t x, int32_t y);
// readPixel of the `count` pixels (x, y), (x + 1, y), ...
void readPixels(const PixelView& view, int32_t x, int32_t y, int32_t count, Rgba* out);
// readPixels with each channel in its own run: pixel (x + i, y)'s red at
// channels[0][i], green, blue and alpha in channels[1], [2] and [3].
void readPixelChannels(const PixelView& view, int32_t x, int32_t y, int32_t count, float* const channels[4]);
void writePixel(const PixelView& view, int32_t i, int32_t j, Rgba value);

}  // namespace vesk
