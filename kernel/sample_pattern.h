// A sample pattern is a list of offsets in radius units; the one shape both CPU and GPU gathers consume
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "core/render_settings.h"

namespace vesk {

struct SampleOffset {
    float x = 0.0f;  // right, in units of the radius
    float y = 0.0f;  // down
};

// 1..1000 offsets; every sample counts once.
using SamplePattern = std::vector<SampleOffset>;

uint32_t patternHash(uint32_t x);
// Top 24 bits of the hash scaled into [0, 1).
float jitterDraw(uint32_t seed);
// The seed of sample k's jitter draws (k's draws are this seed and the next),
// the same for every shape so that a pattern never changes between frames.
constexpr uint32_t jitterSeed(uint32_t k) { return 173u + 5u * k; }

SamplePattern builtInPattern(const SanitizedSettings& settings);
// Sanitises its own copy, builds the built-in or layer pattern, then rotates it.
SamplePattern buildSamplePattern(const RenderInputs& inputs, const RenderSettings& settings);
void rotatePattern(SamplePattern& pattern, float rotationDegrees);
// The cosine and sine rotatePattern turns by, quarter turns exact; for
// anything else that must turn as the pattern does.
struct PatternTurn {
    float cosine = 1.0f;
    float sine = 0.0f;
};
PatternTurn patternTurn(float rotationDegrees);

}  // namespace vesk
