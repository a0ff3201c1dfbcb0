// The gather's radii from the settings and the host's resolution and pixel aspect
#include "core/gather_radius.h"

#include <algorithm>

namespace vesk {

double resolutionFactor(double downsample) {
    if (!(downsample > 0.0)) return 0.0;
    return std::min(downsample, 100.0);
}

double pixelAspectFactor(double pixelAspect) {
    if (!(pixelAspect > 0.01)) return 0.01;
    return std::min(pixelAspect, 100.0);
}

float gatherRadiusX(const SanitizedSettings& s, const RenderContext& c) {
    return float(double(s.radius) * resolutionFactor(c.downsampleX) / pixelAspectFactor(c.pixelAspect));
}

float gatherRadiusY(const SanitizedSettings& s, const RenderContext& c) {
    return float(double(s.radius) * resolutionFactor(c.downsampleY));
}

}  // namespace vesk
