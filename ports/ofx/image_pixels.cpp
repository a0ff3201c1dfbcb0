// Moves pixels between an OpenFX image and the core's float pixels: channel order, depth, alpha, bottom-up rows
#include "ports/ofx/image_pixels.h"

#include <algorithm>
#include <cmath>

namespace vesk::ports {
namespace {

std::size_t bytesPerChannel(ComponentDepth depth) {
    switch (depth) {
        case ComponentDepth::Byte: return 1;
        case ComponentDepth::Short: return 2;
        case ComponentDepth::Float: return 4;
    }
    return 4;
}

// The first byte of host pixel (x, y).
unsigned char* pixelAddress(const HostImage& image, int32_t x, int32_t y) {
    const int64_t row = int64_t(y) - image.bounds.y1;
    const int64_t column = int64_t(x) - image.bounds.x1;
    return static_cast<unsigned char*>(image.data) + row * image.rowBytes +
           column * 4 * int64_t(bytesPerChannel(image.depth));
}

float readChannel(const unsigned char* p, ComponentDepth depth, int c) {
    switch (depth) {
        case ComponentDepth::Byte: return float(p[c]) / 255.0f;
        case ComponentDepth::Short: return float(reinterpret_cast<const uint16_t*>(p)[c]) / 65535.0f;
        case ComponentDepth::Float: return reinterpret_cast<const float*>(p)[c];
    }
    return 0.0f;
}

// Integer depths round to the nearest level and hold to their range; float
// passes every value on, out-of-range ones included.
void writeChannel(unsigned char* p, ComponentDepth depth, int c, float v) {
    const float held = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    switch (depth) {
        case ComponentDepth::Byte: p[c] = uint8_t(held * 255.0f + 0.5f); break;
        case ComponentDepth::Short: reinterpret_cast<uint16_t*>(p)[c] = uint16_t(held * 65535.0f + 0.5f); break;
        case ComponentDepth::Float: reinterpret_cast<float*>(p)[c] = v; break;
    }
}

bool inside(const OfxRectI& b, int32_t x, int32_t y) { return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2; }

}  // namespace

FloatPixels readPixels(const HostImage& image, const Rect& rect, const LayerFrame& frame) {
    FloatPixels out(rect);
    if (out.pixelCount() == 0 || image.data == nullptr) return out;
    float* dst = out.data();
    for (int32_t ly = rect.top; ly < rect.bottom; ++ly) {
        const int32_t hy = frame.top - 1 - ly;
        for (int32_t lx = rect.left; lx < rect.right; ++lx, dst += 4) {
            const int32_t hx = lx + frame.left;
            if (!inside(image.bounds, hx, hy)) continue;
            const unsigned char* p = pixelAddress(image, hx, hy);
            const float a = readChannel(p, image.depth, 3);
            const float k = image.alpha == AlphaKind::Straight ? a : 1.0f;
            dst[0] = a;
            dst[1] = readChannel(p, image.depth, 0) * k;
            dst[2] = readChannel(p, image.depth, 1) * k;
            dst[3] = readChannel(p, image.depth, 2) * k;
        }
    }
    return out;
}

void writePixels(const FloatPixels& pixels, const HostImage& image, const LayerFrame& frame) {
    if (pixels.pixelCount() == 0 || image.data == nullptr) return;
    const Rect& rect = pixels.rect();
    const float* src = pixels.data();
    for (int32_t ly = rect.top; ly < rect.bottom; ++ly) {
        const int32_t hy = frame.top - 1 - ly;
        for (int32_t lx = rect.left; lx < rect.right; ++lx, src += 4) {
            const int32_t hx = lx + frame.left;
            if (!inside(image.bounds, hx, hy)) continue;
            unsigned char* p = pixelAddress(image, hx, hy);
            const float a = src[0];
            // A straight image keeps the colour of a transparent pixel as 0.
            const float k = image.alpha == AlphaKind::Straight ? (a > 0.0f ? 1.0f / a : 0.0f) : 1.0f;
            writeChannel(p, image.depth, 0, src[1] * k);
            writeChannel(p, image.depth, 1, src[2] * k);
            writeChannel(p, image.depth, 2, src[3] * k);
            writeChannel(p, image.depth, 3, a);
        }
    }
}

}  // namespace vesk::ports
