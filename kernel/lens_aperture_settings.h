// The Lens effect's aperture controls: its shape list with the iris, the blades, their curvature and the aspect ratio
#pragma once

#include <cstdint>

#include "core/render_settings.h"

namespace vesk {

// The first effect's shapes in their own numbering, then the iris. Lens has
// a shape list of its own so that the first effect's never grows.
enum class LensShape : int32_t { circle, ring, donut, spiral, star3, star5, star8, customLayer, polygon };

constexpr LensShape lensShapeOf(Shape shape) { return static_cast<LensShape>(static_cast<int32_t>(shape)); }

// What Lens adds to the first effect's aperture. Radius, Sampling Rotation
// and Shape Channel keep their meaning and come from RenderSettings.
struct LensApertureSettings {
    LensShape shape = LensShape::circle;
    int32_t blades = 6;      // the iris's blade count, 3..16
    float curvature = 0.0f;  // 0: straight blades, 1: a round opening
    float aspect = 1.0f;     // the opening's width over its height, 0.25..4

    static constexpr int32_t kMinBlades = 3;
    static constexpr int32_t kMaxBlades = 16;
    static constexpr float kMinAspect = 0.25f;
    static constexpr float kMaxAspect = 4.0f;
};

// Holds every value to its range. An aspect ratio that is not finite counts
// as 1, a round opening, rather than as the nearest extreme; a curvature that
// is not a number counts as straight blades, as clamp01 makes it.
LensApertureSettings sanitizeLensAperture(LensApertureSettings settings);

}  // namespace vesk
