// One frame's controls in the filter's own units, plain data that each consumer sanitizes before trusting
#pragma once

#include <cstdint>

namespace vesk {

// The aperture shapes, in the order of the Shape popup. This is the one
// numbering in code; the popup's 1-based value is converted where it is read.
enum class Shape : int32_t { circle, ring, donut, spiral, star3, star5, star8, customLayer };

constexpr Shape shapeFromPopup(int32_t popupValue) { return static_cast<Shape>(popupValue - 1); }
constexpr int32_t popupFromShape(Shape shape) { return static_cast<int32_t>(shape) + 1; }

// One frame's parameters in the filter's units. Plain and freely copyable:
// every consumer sanitizes its own copy before trusting a value.
struct RenderSettings {
    float radius = 15.0f;
    float gain = 0.0f;
    float mix = 1.0f;
    float threshold = 0.0f;
    float softness = 0.1f;
    float jitter = 0.1f;
    float rotation = 0.0f;
    int32_t sampleCount = 96;
    Shape shape = Shape::circle;
    int32_t shapeChannel = 0;  // 0 Luminance, 1 Alpha
    int32_t cpuOnly = 0;       // boolean kept in a 32-bit slot
    bool repeatEdges = true;

    // Radii below this gather nothing.
    static constexpr float kMinRadius = 0.001f;
    // No gather is needed: nothing of the bokeh shows (Effect Mix 0) or the
    // radius is below kMinRadius. Read the same way before sanitising, where
    // a value that is not a number counts as the 0 it becomes.
    constexpr bool isRadiusFree() const { return !(mix > 0.0f) || !(radius >= kMinRadius); }
};

// Settings every value of which is within its range. Only sanitizeSettings
// makes one from a frame's settings, so a pass that trusts its values takes
// this type and the compiler turns away unchecked ones. The defaults are in
// range, so a default-made one is sanitized too.
class SanitizedSettings : public RenderSettings {
public:
    SanitizedSettings() = default;

private:
    explicit SanitizedSettings(const RenderSettings& settings) : RenderSettings(settings) {}
    friend SanitizedSettings sanitizeSettings(RenderSettings settings);
};

// A non-finite value becomes 0; anything else is held to +-1e6 so that later
// arithmetic cannot overflow.
float sanitize(float x);
float clamp01(float x);
SanitizedSettings sanitizeSettings(RenderSettings settings);

}  // namespace vesk
