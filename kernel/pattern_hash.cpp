// The pattern's only randomness, a fixed hash, so the same settings give the same jitter on every frame
#include "kernel/sample_pattern.h"

namespace vesk {

// The pattern's only source of randomness: a fixed integer mix of the seed, so
// that every frame of the same settings gets the same offsets.
uint32_t patternHash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x21F0AAADu;
    x ^= x >> 15;
    x *= 0x735A2D97u;
    x ^= x >> 15;
    return x;
}

float jitterDraw(uint32_t seed) {
    // 24 bits fit a float's mantissa exactly, so the draw is exact in [0, 1).
    return static_cast<float>(patternHash(seed) >> 8) * 0x1p-24f;
}

}  // namespace vesk
