// The aperture's map into pixels, composed from the pattern's turn, the aspect ratio and the radii
#include "kernel/aperture_map.h"

#include <cmath>

#include "kernel/sample_pattern.h"

namespace vesk {

double ApertureMap::largestStretch() const {
    // The largest singular value of [[xx, xy], [yx, yy]].
    const double sum = xx * xx + xy * xy + yx * yx + yy * yy;
    const double det = determinant();
    const double gap = std::sqrt(std::fmax(0.0, sum * sum - 4.0 * det * det));
    return std::sqrt(0.5 * (sum + gap));
}

ApertureMap apertureMap(float rotationDegrees, float aspect, float radiusX, float radiusY) {
    // The pattern's own cosine and sine, so that a mask and a pattern of the
    // same rotation turn by the very same angle. As floats they are a hair
    // off the unit circle, which would scale the area by up to 1e-7; scaled
    // back onto it in double they keep the angle and the area.
    const PatternTurn turn = patternTurn(rotationDegrees);
    const double length = planeLength(static_cast<double>(turn.cosine), static_cast<double>(turn.sine));
    const double c = static_cast<double>(turn.cosine) / length;
    const double s = static_cast<double>(turn.sine) / length;
    const double a = static_cast<double>(aspect);
    const double sx = static_cast<double>(radiusX) * (a < 1.0 ? a : 1.0);
    const double sy = static_cast<double>(radiusY) * (a > 1.0 ? 1.0 / a : 1.0);
    // x' = x cos - y sin, y' = y cos + x sin, as rotatePattern turns.
    return {sx * c, -sx * s, sy * s, sy * c};
}

}  // namespace vesk
