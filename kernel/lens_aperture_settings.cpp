// Keeps the Lens aperture's controls in range whatever a host or a preset hands over
#include "kernel/lens_aperture_settings.h"

#include <algorithm>
#include <cmath>

namespace vesk {

LensApertureSettings sanitizeLensAperture(LensApertureSettings settings) {
    settings.shape = static_cast<LensShape>(
        std::clamp(static_cast<int32_t>(settings.shape), int32_t{0}, static_cast<int32_t>(LensShape::polygon)));
    settings.blades = std::clamp(settings.blades, LensApertureSettings::kMinBlades, LensApertureSettings::kMaxBlades);
    settings.curvature = clamp01(settings.curvature);
    settings.aspect = std::isfinite(settings.aspect) ? std::clamp(settings.aspect, LensApertureSettings::kMinAspect,
                                                                  LensApertureSettings::kMaxAspect)
                                                     : 1.0f;
    return settings;
}

}  // namespace vesk
