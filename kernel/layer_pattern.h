// The custom-layer aperture: sample offsets drawn from a layer's density, with its row function for the pool
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "kernel/sample_pattern.h"

namespace vesk {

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
