// Depth of field's first step: each pixel's depth read from the depth picture and turned into a signed blur radius
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "core/rect.h"
#include "cpu/lens/lens_settings.h"

namespace vesk {

// Where the depth picture lies against the layer: the depth of layer pixel
// (x, y) is the depth picture's pixel (floor((x + 0.5) * scaleX),
// floor((y + 0.5) * scaleY)), its nearest pixel when it is stretched.
struct DepthSource {
    PixelView view;
    double scaleX = 1.0;
    double scaleY = 1.0;
    DepthChannel channel = DepthChannel::luminance;
    bool stretched() const { return scaleX != 1.0 || scaleY != 1.0; }
};

// The depth picture of `inputs` against a layer `layerWidth` by
// `layerHeight` pixels (at the frame's resolution); stretched when the
// picture's full size differs.
DepthSource depthSourceOf(const RenderInputs& inputs, DepthChannel channel, int32_t layerWidth, int32_t layerHeight);

// The depth at layer pixel (x, y) as stored: the channel's value, 0 to 1 for
// 8 and 16 bits, any value (NaN and infinities too) for float. A pixel
// beyond the picture repeats its nearest edge.
float readDepth(const DepthSource& depth, int32_t x, int32_t y);

// The focus a point sets: the median of the 5 by 5 depths around it, so that
// a point on an edge takes the side most of its neighbours are on. NaN and
// infinite depths are left out; NaN when all are.
float depthAtPoint(const DepthSource& depth, int32_t x, int32_t y);

// The settings' mapping from a depth to a signed blur radius in units of the
// Radius control: negative in front of the sharp band, positive behind it,
// held to +-radius. A depth that is not a number or infinite counts as the
// far limit (artist and direct: +radius; camera: infinitely far).
//
//   artist: n = depth (1 - depth when inverted: the larger, the nearer);
//           h = In-Focus Range / 2;
//           r = -(n - Focus - h) * Near Blur * Radius   where n > Focus + h,
//           r = (Focus - h - n) * Far Blur * Radius     where n < Focus - h,
//           0 between.
//   camera: D = depth (1 / depth for inverse encoding), S = Focus Distance,
//           F = Focal Length, N = F-Stop, all lengths in one unit (the
//           depth's scene unit is taken as the metre, so F = mm / 1000);
//           the circle of confusion c = F^2 / (N (S - F)) * |D - S| / D on
//           the sensor, in pixels c * frameWidth / Sensor Width, and the
//           radius half of that, negative where D < S.
//   direct: r = depth * Radius (-depth when inverted).
class DepthToRadius {
public:
    // `focus` replaces Focus (artist) or Focus Distance (camera) when the
    // focus point gave one (not NaN).
    DepthToRadius(const LensDepthSettings& settings, float radius, int32_t frameWidth, float focus);
    float operator()(float depth) const;
    float radius() const { return radius_; }

private:
    LensDepthSettings s_;
    float radius_;
    double pixelsPerMm_;
};

}  // namespace vesk
