// The aperture shapes as filled regions of the plane, drawn from the sample pattern's recipe and constants
#pragma once

#include <cmath>
#include <cstdint>

#include "kernel/lens_aperture_settings.h"

namespace vesk {

// A point in units of the radius, x right and y down, in the sense of a
// pattern offset. Angles below are counter-clockwise on screen, as the
// pattern's: the point at angle t and distance d is (d cos t, -d sin t).
struct AperturePoint {
    double x = 0.0;
    double y = 0.0;
};

// The length of (x, y). Written out rather than std::hypot: every length
// here is of moderate size, so nothing can overflow, and glibc 2.35 gave
// hypot a new symbol version that would make the Linux OpenFX plug-in need
// that release rather than 2.34.
inline double planeLength(double x, double y) { return std::sqrt(x * x + y * y); }

// The region a built-in shape's samples fill. The pattern puts its samples
// at radii from the shape's inner radius a to 1, so Ring and Donut are the
// annuli a..1. The Circle's first sample also sits at a, but from 128
// samples on its core fills the centre, and an aperture with a hole is a
// Donut: the Circle is the whole disc.
//
// Spiral and stars: sample i lies on arm (i k mod n) at the radius the
// radial map gives for e = i / (N - 1), at the angle c e + 2 pi arm / n. So
// arm m's centre line is t_m(d) = 2 pi m / n + c e(d), where e(d) is the
// radial map inverted, ((d + b)^2 - (a + b)^2) / ((1 + b)^2 - (a + b)^2):
// the twist c is spent from the inner radius to the rim. Radial jitter is
// held inside e in 0..1, so every arm runs from a to 1. Across the arm, the
// angular jitter moves a sample by up to H(d) = min(0.65 / (sqrt(N)
// max(0.15, d)), 0.35) radians either side at full Sampling Jitter; the arm
// is that whole band at Balanced quality's 96 samples, the first effect's
// default. There the cap holds up to d = 0.19 (a wedge of 0.35 radians
// either side) and beyond it the arm keeps a width of 0.066 radius either
// side (H d = 0.65 / sqrt(96)), so the arms taper into the centre as the
// samples do. 2 * 0.35 radians is less than the 8 Star's 45 degrees between
// arms, so arms never overlap.
class BuiltInRegion {
public:
    // Circle to 8 Star; Custom Layer and Polygon give the Circle, the
    // layer's fallback.
    explicit BuiltInRegion(LensShape shape);

    double innerRadius() const { return innerRadius_; }
    int32_t armCount() const { return armCount_; }  // 0: the whole annulus
    // Where the arms' half-width stops being a fixed angle.
    static double kneeRadius();

    // The centre line of arm `arm` at distance d, in radians.
    double armAngle(int32_t arm, double d) const;
    // Half the arm's angular width at distance d.
    static double armHalfAngle(double d);

    bool contains(AperturePoint p) const;

private:
    double innerRadius_;
    int32_t armCount_;
    double twist_;
    double bias_;
    double innerSquare_;  // (a + b)^2
    double rimSquare_;    // (1 + b)^2
};

// The iris: `blades` corners on the unit circle, the first at angle 0, each
// pair of neighbours joined by a circular arc that bulges outwards. The
// arc's sagitta is the curvature times that of the unit circle over the same
// chord, 1 - cos(pi / blades), so curvature 0 gives straight blades and 1
// the unit circle itself; every curvature in between gives a convex opening.
class IrisRegion {
public:
    IrisRegion(int32_t blades, double curvature);

    int32_t blades() const { return blades_; }
    // The angle of corner k and of the middle of side k (between corners k
    // and k + 1).
    double cornerAngle(int32_t k) const;
    double sideAngle(int32_t k) const;
    double apothem() const { return apothem_; }      // the chord's distance from the centre
    double halfChord() const { return halfChord_; }  // half a side's chord
    double sagitta() const { return sagitta_; }      // how far an arc bulges past its chord
    // 1 / (2 R) for the arc's radius R; 0 for straight blades.
    double bend() const { return bend_; }

    bool contains(AperturePoint p) const;

private:
    int32_t blades_;
    double apothem_;
    double halfChord_;
    double sagitta_;
    double bend_;
};

// Whether the shape's region holds p (in radius units, unrotated, before the
// aspect ratio). Custom Layer is a density, not a region: it answers for the
// Circle. The plain analytic test the rasterised masks are checked against.
bool apertureContains(const LensApertureSettings& sanitized, AperturePoint p);

}  // namespace vesk
