// The custom-layer aperture: sample offsets drawn from a layer's density, with its row function for the pool
#pragma once

#include <cstdint>
#include <vector>

#include "core/luma.h"
#include "core/pixel_view.h"
#include "kernel/sample_pattern.h"

namespace vesk {

// What one layer pixel adds to the shape's density: its alpha, or the luma
// of its premultiplied colour (not divided by alpha, so a half-transparent
// white weighs half) held to 0..1.
inline float shapeDensity(const Rgba& p, int32_t channel) {
    return channel == 1 ? p.a : clamp01(kLumaG * p.g + kLumaR * p.r + kLumaB * p.b);
}
// A layer whose density adds up to no more than this gives nothing.
inline constexpr double kMinShapeDensity = 1e-12;
// The layer's pixel aspect, held to a range that keeps the scale finite and
// non-zero; a value that is not a number counts as square pixels.
double clampLayerAspect(double aspect);

// Importance-samples the shape layer's density; falls back to the Circle.
SamplePattern layerPattern(const RenderInputs& inputs, const SanitizedSettings& sanitized);

// Row function of the density accumulation: grid row a of gw x gh cells.
struct ShapeGrid {
    const PixelView* view = nullptr;
    int32_t layerWidth = 0;
    int32_t layerHeight = 0;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    int32_t channel = 0;  // 0 Luminance, 1 Alpha
    double* cells = nullptr;
};
void accumulateShapeRow(const ShapeGrid& grid, int32_t a);

}  // namespace vesk
