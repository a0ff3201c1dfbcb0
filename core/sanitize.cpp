// Clamping of every setting to a finite, bounded range, so no host value can drive the filter into overflow
#include <algorithm>
#include <cmath>

#include "core/render_settings.h"

namespace vesk {

namespace {

constexpr float kFloatLimit = 1000000.0f;

}  // namespace

float sanitize(float x) {
    if (!std::isfinite(x)) {
        return 0.0f;
    }
    return std::clamp(x, -kFloatLimit, kFloatLimit);
}

float clamp01(float x) { return std::clamp(sanitize(x), 0.0f, 1.0f); }

SanitizedSettings sanitizeSettings(RenderSettings settings) {
    // Non-finite values become 0 before the clamp, so an infinite radius
    // means no radius rather than the largest one.
    settings.radius = std::clamp(sanitize(settings.radius), 0.0f, 500.0f);
    settings.gain = std::clamp(sanitize(settings.gain), 0.0f, 10000.0f);
    settings.mix = clamp01(settings.mix);
    settings.softness = clamp01(settings.softness);
    settings.jitter = clamp01(settings.jitter);
    settings.threshold = std::clamp(sanitize(settings.threshold), 0.0f, 10.0f);
    settings.rotation = sanitize(settings.rotation);
    settings.sampleCount = std::clamp(settings.sampleCount, int32_t{1}, int32_t{1000});
    settings.shape = static_cast<Shape>(
        std::clamp(static_cast<int32_t>(settings.shape), int32_t{0}, static_cast<int32_t>(Shape::customLayer)));
    return SanitizedSettings(settings);
}

}  // namespace vesk
