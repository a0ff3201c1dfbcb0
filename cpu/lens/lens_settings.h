// One Lens frame's controls: the first effect's, the iris, the highlight weighting, the depth of field and the view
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

// Which channel of the depth picture holds the depth.
enum class DepthChannel : int32_t { luminance, alpha, red };

// How a depth becomes a blur radius. artist: a focus depth, a band around it
// that stays sharp, and how fast the blur grows in front of and behind it.
// camera: a thin lens's circle of confusion. direct: the depth is the signed
// blur itself, in units of Radius.
enum class DepthMode : int32_t { artist, camera, direct };

// Camera mode: the depth picture holds distances, or 1 / distance (far = 0).
enum class DepthEncoding : int32_t { distance, inverse };

// What the effect shows: the result, or a view for finding focus.
enum class LensView : int32_t { final, depth, inFocus, blurRadius };

struct LensDepthSettings {
    // Off: the whole layer is blurred by Radius, and the depth picture, if
    // any, is not read.
    bool enabled = false;
    DepthChannel channel = DepthChannel::luminance;
    DepthMode mode = DepthMode::artist;
    bool invert = false;  // near is black rather than white (artist, direct)

    // Artist mode, in the depth picture's values.
    float focus = 0.5f;
    float inFocusRange = 0.0f;  // the band's full width around Focus
    float nearBlur = 1.0f;      // Radius shares per unit of depth in front of the band
    float farBlur = 1.0f;       // and behind it

    // Focus Point: the depth under this layer pixel sets Focus (artist) or
    // Focus Distance (camera).
    bool focusAtPoint = false;
    float focusX = 0.0f;
    float focusY = 0.0f;

    // Camera mode.
    float focalLength = 50.0f;   // mm
    float fStop = 2.8f;
    float focusDistance = 10.0f;  // scene units, as the depth picture's
    float sensorWidth = 36.0f;   // mm
    DepthEncoding encoding = DepthEncoding::distance;
};

// Radius, Highlight Gain, Luma Threshold and Softness, Effect Mix, Sampling
// Rotation, Shape Channel and Repeat Edge Pixels keep the meaning they have
// in RenderSettings; its Shape, Sample Count, Jitter and CPU-only flag are
// not read (the aperture's shape is aperture.shape). With depth of field on,
// Radius is the largest blur.
struct LensSettings {
    RenderSettings base;
    LensApertureSettings aperture;
    LensWeighting weighting = LensWeighting::luminance;
    LensDepthSettings depth;
    LensView view = LensView::final;
};

}  // namespace vesk
