// How far the blur spreads: the output rectangle it grows to and the input it must read, saturated not wrapped
#include "render/output_extent.h"

#include <algorithm>
#include <cmath>

#include "core/gather_radius.h"

namespace vesk {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// A double that may be huge or odd, saturated into the int32 range before the
// conversion (a 500-pixel radius at a tiny pixel aspect reaches ~50,000).
int32_t saturatingInt(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return int32_t(v);
}

}  // namespace

int32_t scaledSize(int32_t fullSize, double downsample) {
    return saturatingInt(std::trunc(double(fullSize) * downsample + 0.999999999));
}

Rect inputBoundsOf(const RenderContext& c) {
    if (c.inputBounds.right > c.inputBounds.left && c.inputBounds.bottom > c.inputBounds.top) return c.inputBounds;
    return {0, 0, scaledSize(c.width, c.downsampleX), scaledSize(c.height, c.downsampleY)};
}

KernelExtent kernelExtent(const SanitizedSettings& s, const RenderContext& c) {
    if (!(s.mix > 0.0f)) return {};
    const double k = s.shape == Shape::customLayer ? kSqrt2 : 1.0;
    const double reach = double(s.radius) * k;
    // The factors the gather's radii use, so that the margin covers every sample.
    const int32_t ex =
        saturatingInt(std::ceil(reach * resolutionFactor(c.downsampleX) / pixelAspectFactor(c.pixelAspect)));
    const int32_t ey = saturatingInt(std::ceil(reach * resolutionFactor(c.downsampleY)));
    return {ex == INT32_MAX ? ex : ex + 1, ey == INT32_MAX ? ey : ey + 1};
}

Rect outputExtent(const Rect& input, const RenderSettings& settings, const RenderContext& context) {
    const SanitizedSettings s = sanitizeSettings(settings);
    if (s.repeatEdges || s.isRadiusFree()) return input;
    const KernelExtent e = kernelExtent(s, context);
    return input.grown(e.ex, e.ey);
}

Rect inputRequest(const Rect& result, const Rect& b, const RenderSettings& settings, const RenderContext& context) {
    const KernelExtent e = kernelExtent(sanitizeSettings(settings), context);
    const Rect r = intersect(result.grown(e.ex, e.ey), b);
    if (r.empty()) return {};
    return r;
}

}  // namespace vesk
