// The cheap frames that need no gather: a zero radius fades toward the highlights, nothing in reach clears
#include "cpu/passes.h"

#include "core/luma.h"
#include "cpu/gather.h"
#include "cpu/gather_shared.h"

namespace vesk {

namespace {

constexpr float kAlphaFloor = kGatherAlphaFloor;

}  // namespace

void radiusFreeRow(const PixelView& output, const PixelView& source, const SanitizedSettings& sanitized, int32_t j) {
    const float mix = sanitized.mix;
    for (int32_t i = 0; i < output.width; ++i) {
        Rgba value = readPixel(source, i + output.originX, j + output.originY);
        if (mix != 0.0f) {
            // The gather shrunk to one sample at the pixel itself: keep what
            // passes the highlight curve, fade the rest by the mix.
            const float luma =
                value.a > kAlphaFloor ? (kLumaG * value.g + kLumaR * value.r + kLumaB * value.b) / value.a : 0.0f;
            const float t = highlightWeight(luma, sanitized);
            value.r = (t * value.r - value.r) * mix + value.r;
            value.g = (t * value.g - value.g) * mix + value.g;
            value.b = (t * value.b - value.b) * mix + value.b;
            value.a = (t * value.a - value.a) * mix + value.a;
        }
        writePixel(output, i, j, value);
    }
}

void clearRow(const PixelView& output, int32_t j) {
    for (int32_t i = 0; i < output.width; ++i) {
        writePixel(output, i, j, Rgba{});
    }
}

}  // namespace vesk
