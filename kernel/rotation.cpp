// Rotates a pattern, taking quarter turns exactly so the common angles leave no rounding noise
#include <cmath>

#include "kernel/sample_pattern.h"

namespace vesk {

PatternTurn patternTurn(float rotationDegrees) {
    // Quarter turns are taken exactly so that the common angles leave no
    // rounding noise in the offsets; the remainder folds 450 onto 90 and 270
    // onto -90 so they hit the same exact cases.
    const float r = std::remainder(rotationDegrees, 360.0f);
    float c;
    float s;
    if (r == 90.0f) {
        c = 0.0f;
        s = 1.0f;
    } else if (r == -90.0f) {
        c = 0.0f;
        s = -1.0f;
    } else if (std::fabs(r) == 180.0f) {
        c = -1.0f;
        s = 0.0f;
    } else if (r == 0.0f) {
        c = 1.0f;
        s = 0.0f;
    } else {
        const float angle = r * 6.2831855f / 360.0f;
        c = std::cos(angle);
        s = std::sin(angle);
    }
    return {c, s};
}

void rotatePattern(SamplePattern& pattern, float rotationDegrees) {
    const PatternTurn turn = patternTurn(rotationDegrees);
    const float c = turn.cosine;
    const float s = turn.sine;
    // y points down, so a positive angle turns the pattern clockwise on screen.
    for (SampleOffset& o : pattern) {
        const float x = o.x * c - o.y * s;
        const float y = o.y * c + o.x * s;
        o = {x, y};
    }
}

}  // namespace vesk
