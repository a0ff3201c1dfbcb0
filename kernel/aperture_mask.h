// The aperture as a picture: a weight for every pixel offset it covers, the input of a dense gather
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "core/render_context.h"
#include "core/render_settings.h"
#include "kernel/lens_aperture_settings.h"

namespace vesk {

// A weight for every pixel offset of the aperture, in the sense of a pattern
// offset: the weight at (dx, dy) is how much the source pixel at (x + dx,
// y + dy) counts towards output pixel (x, y). A single light thus draws the
// mask turned by half a turn (which puts a Custom Layer the right way up).
//
// The grid is odd on both sides with offset 0 in its middle. The built-in
// shapes' and the iris's weights are the share of each pixel the shape
// covers (0..1, edges anti-aliased by exact area); a Custom Layer's weights
// are shares of the layer's density and add up to 1, as its samples share
// it. A gather divides by totalWeight either way.
struct ApertureMask {
    int32_t width = 1;
    int32_t height = 1;
    int32_t centreX = 0;                  // the column of offset 0: (width - 1) / 2
    int32_t centreY = 0;                  // the row of offset 0: (height - 1) / 2
    std::vector<float> weights = {1.0f};  // row-major, width by height
    double totalWeight = 1.0;             // the sum of weights, in double

    // The weight at offset (dx, dy); 0 beyond the grid.
    float at(int32_t dx, int32_t dy) const;
};

// Everything the mask depends on.
struct ApertureRequest {
    LensApertureSettings lens;  // sanitised again by the build
    float rotation = 0.0f;      // degrees, as Sampling Rotation turns
    int32_t shapeChannel = 0;   // Custom Layer: 0 Luminance, 1 Alpha
    float radiusX = 0.0f;       // pixels, downsampling and pixel aspect included
    float radiusY = 0.0f;
};

// The frame's aperture: the radii exactly as the first effect's gather gets
// them, its rotation and channel, and the Lens controls.
ApertureRequest apertureRequest(const SanitizedSettings& settings, const LensApertureSettings& lens,
                                const RenderContext& context);

// Every chord of a rasterised outline lies within this many pixels of the
// true curve, so a pixel's weight is off by at most this times the length of
// outline it holds, and the total by at most this times the perimeter. A
// straight edge is exact up to the rounding of doubles and the float weight.
inline constexpr double kApertureOutlineTolerance = 1.0 / 16384.0;

// The largest mask built: 4096 pixels by 4096. Radius 500 at a pixel aspect
// of 0.5 needs 2001 by 1001; only settings no host sends need more.
inline constexpr int64_t kMaxApertureMaskPixels = int64_t{1} << 24;

// Rasterises the aperture. Radii that are zero, negative or not finite, or a
// shape too small to leave any weight, give the single pixel of weight 1 a
// vanishing aperture tends to. A Custom Layer that gives nothing (no pixels,
// or its channel at 0 everywhere) gives the Circle. Throws
// std::length_error beyond kMaxApertureMaskPixels. Geometry and coverage are
// computed in double, stored as float.
ApertureMask buildApertureMask(const ApertureRequest& request, const RenderInputs& inputs);

}  // namespace vesk
