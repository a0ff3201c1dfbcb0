// Turns the host's canonical rectangles into pixels and back; a rounding error never adds a column
#include "ports/ofx/canonical_geometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::ports {

OfxRectI toPixels(const OfxRectD& r, OfxPointD scale, double aspect) {
    const double sx = scale.x / aspect;
    // A rounding error must not add a column: 99.9999999 is 100. A host's
    // "infinite" extent (a generator's) is held to what 32 bits can count.
    static constexpr double kFar = 1073741823.0;
    auto held = [](double v) { return std::isnan(v) ? 0 : int(std::clamp(v, -kFar, kFar)); };
    auto low = [&](double v) { return held(std::floor(v + 1e-6)); };
    auto high = [&](double v) { return held(std::ceil(v - 1e-6)); };
    return OfxRectI{low(r.x1 * sx), low(r.y1 * scale.y), high(r.x2 * sx), high(r.y2 * scale.y)};
}

OfxRectD toCanonical(const OfxRectI& r, OfxPointD scale, double aspect) {
    const double sx = scale.x / aspect;
    return OfxRectD{r.x1 / sx, r.y1 / scale.y, r.x2 / sx, r.y2 / scale.y};
}

LayerPlace placeLayer(const OfxRectI& pixels, OfxPointD scale, double aspect) {
    LayerPlace p;
    p.size = LayerSize{pixels.x2 - pixels.x1, pixels.y2 - pixels.y1, scale.x, scale.y, aspect};
    p.frame = LayerFrame{pixels.x1, pixels.y2};
    return p;
}

void setRect(const PropertySet& props, const char* name, const OfxRectD& r) { props.setDoubles(name, &r.x1, 4); }

}  // namespace vesk::ports
