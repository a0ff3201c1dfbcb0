// One frame's controls in the filter's own units, plain data that each consumer sanitises before trusting
#pragma once

#include <cstdint>

namespace vesk {

// One frame's parameters in the filter's units. Plain and freely copyable:
// every consumer sanitises its own copy before trusting a value.
struct RenderSettings {
    float radius = 15.0f;
    float gain = 0.0f;
    float mix = 1.0f;
    float threshold = 0.0f;
    float softness = 0.1f;
    float jitter = 0.1f;
    float rotation = 0.0f;
    int32_t sampleCount = 96;
    int32_t shape = 0;         // 0 Circle .. 6 8 Star, 7 Custom Layer
    int32_t shapeChannel = 0;  // 0 Luminance, 1 Alpha
    int32_t cpuOnly = 0;       // boolean kept in a 32-bit slot
    bool repeatEdges = true;
};

constexpr int32_t kShapeCustomLayer = 7;

// A non-finite value becomes 0; anything else is held to +-1e6 so that later
// arithmetic cannot overflow.
float sanitize(float x);
float clamp01(float x);
RenderSettings sanitizeSettings(RenderSettings settings);

}  // namespace vesk
