// The gather's radii from the settings and the host's resolution and pixel aspect
#include "core/gather_radius.h"

#include <algorithm>

namespace vesk {

float gatherRadiusX(const SanitizedSettings& s, const RenderContext& c) {
    // A zero or absurdly small aspect from the host would blow the radius up to infinity.
    return float(double(s.radius) * c.downsampleX / std::max(c.pixelAspect, 0.01));
}

float gatherRadiusY(const SanitizedSettings& s, const RenderContext& c) { return float(double(s.radius) * c.downsampleY); }

}  // namespace vesk
