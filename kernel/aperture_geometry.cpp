// Membership in the aperture regions, in double precision: the arms' bands, the annuli and the curved iris
#include "kernel/aperture_geometry.h"

#include <algorithm>
#include <cmath>

#include "kernel/shape_table.h"

namespace vesk {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// The angular jitter's envelope: its scale, floor and cap, and the sample
// count whose arms the regions take.
constexpr double kJitterScale = 0.65;
constexpr double kJitterFloorRadius = 0.15;
constexpr double kJitterCap = 0.35;
constexpr double kArmSamples = 96.0;

// x folded into -pi..pi.
double wrapAngle(double x) { return std::remainder(x, kTwoPi); }

}  // namespace

BuiltInRegion::BuiltInRegion(LensShape shape) {
    const int32_t index = static_cast<int32_t>(shape);
    const ShapeRow& row = ShapeTable::row(index);
    // Anything but Ring to 8 Star is the Circle, which has neither a hole nor
    // arms (its row's inner radius is its first sample's).
    const bool circle = index <= 0 || index >= ShapeTable::rowCount;
    innerRadius_ = circle ? 0.0 : row.innerRadius;
    armCount_ = circle ? 0 : row.armCount;
    twist_ = row.twist;
    bias_ = row.densityBias;
    innerSquare_ = (row.innerRadius + bias_) * (row.innerRadius + bias_);
    rimSquare_ = (1.0 + bias_) * (1.0 + bias_);
}

double BuiltInRegion::kneeRadius() {
    return std::max(kJitterFloorRadius, kJitterScale / (std::sqrt(kArmSamples) * kJitterCap));
}

double BuiltInRegion::armAngle(int32_t arm, double d) const {
    const double e = ((d + bias_) * (d + bias_) - innerSquare_) / (rimSquare_ - innerSquare_);
    return kTwoPi * static_cast<double>(arm) / static_cast<double>(armCount_) + twist_ * e;
}

double BuiltInRegion::armHalfAngle(double d) {
    return std::min(kJitterScale / (std::sqrt(kArmSamples) * std::max(kJitterFloorRadius, d)), kJitterCap);
}

bool BuiltInRegion::contains(AperturePoint p) const {
    const double d = planeLength(p.x, p.y);
    if (d < innerRadius_ || d > 1.0) return false;
    if (armCount_ == 0) return true;
    const double angle = std::atan2(-p.y, p.x);
    const double half = armHalfAngle(d);
    for (int32_t m = 0; m < armCount_; ++m) {
        if (std::fabs(wrapAngle(angle - armAngle(m, d))) <= half) return true;
    }
    return false;
}

IrisRegion::IrisRegion(int32_t blades, double curvature) : blades_(blades) {
    const double half = kPi / static_cast<double>(blades);
    apothem_ = std::cos(half);
    halfChord_ = std::sin(half);
    sagitta_ = curvature * (1.0 - apothem_);
    // An arc of radius R over a chord of half-length h with sagitta s has
    // R = (h^2 + s^2) / (2 s).
    bend_ = sagitta_ / (halfChord_ * halfChord_ + sagitta_ * sagitta_);
}

double IrisRegion::cornerAngle(int32_t k) const { return kTwoPi * static_cast<double>(k) / blades_; }

double IrisRegion::sideAngle(int32_t k) const { return kTwoPi * (static_cast<double>(k) + 0.5) / blades_; }

bool IrisRegion::contains(AperturePoint p) const {
    // The opening is the intersection of the sides' discs (for straight
    // blades, half-planes): every disc's centre lies at or beyond the
    // opening's centre, so each holds all the corners. Inside side k's disc,
    // with n its outward normal and A = apothem + sagitta the arc's apex,
    // is (p.n - A) + |p - A n|^2 / (2 R) <= 0, which stays exact as R grows
    // without bound.
    const double apex = apothem_ + sagitta_;
    for (int32_t k = 0; k < blades_; ++k) {
        const double nx = std::cos(sideAngle(k));
        const double ny = -std::sin(sideAngle(k));
        const double along = p.x * nx + p.y * ny;
        const double ex = p.x - apex * nx;
        const double ey = p.y - apex * ny;
        if ((along - apex) + (ex * ex + ey * ey) * bend_ > 0.0) return false;
    }
    return true;
}

bool apertureContains(const LensApertureSettings& sanitized, AperturePoint p) {
    if (sanitized.shape == LensShape::polygon) {
        return IrisRegion(sanitized.blades, sanitized.curvature).contains(p);
    }
    return BuiltInRegion(sanitized.shape).contains(p);
}

}  // namespace vesk
