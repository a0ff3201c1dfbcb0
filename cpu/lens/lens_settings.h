// One Lens frame's controls: the first effect's, the iris and the highlight weighting
#pragma once

#include <cstdint>

#include "core/render_settings.h"
#include "kernel/lens_aperture_settings.h"

namespace vesk {

// How a pixel's brightness weight is formed. Per channel is the first
// effect's look: each channel weighs by its own value, so at a high gain a
// pale-yellow light turns deep yellow. By luminance one weight, from the
// pixel's luma, serves all three channels and a light keeps its hue.
enum class LensWeighting : int32_t { channel, luminance };

// Radius, Highlight Gain, Luma Threshold and Softness, Effect Mix, Sampling
// Rotation, Shape Channel and Repeat Edge Pixels keep the meaning they have
// in RenderSettings; its Shape, Sample Count, Jitter and CPU-only flag are
// not read (the aperture's shape is aperture.shape).
struct LensSettings {
    RenderSettings base;
    LensApertureSettings aperture;
    LensWeighting weighting = LensWeighting::luminance;
};

}  // namespace vesk
