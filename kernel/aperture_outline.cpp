// Polylines of the aperture outlines: arcs cut by their sagitta, the arms' sides by adaptive halving
#include "kernel/aperture_outline.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

constexpr double kPi = 3.141592653589793;

// Even where the tolerance would allow fewer, an arc keeps at least 64
// pieces a turn: at a tiny radius the mask is one pixel anyway, and a
// hexagon standing for a circle would make that pixel's weight jump when
// the tolerance lets the piece count change.
constexpr double kMaxArcStep = kPi / 32.0;
// A side of an arm is halved at least this often before the flatness test
// may stop it, so that no bend between two test points is missed.
constexpr int kMinCurveDepth = 3;
constexpr int kMaxCurveDepth = 24;

AperturePoint polar(double d, double angle) { return {d * std::cos(angle), -d * std::sin(angle)}; }

// The angle a piece of an arc of radius r may span so that its chord strays
// from the arc by at most `tolerance`: r (1 - cos(step / 2)) = 2 r
// sin^2(step / 4).
double arcStep(double r, double tolerance) {
    const double ratio = std::min(1.0, tolerance / (2.0 * r));
    return std::min(kMaxArcStep, 4.0 * std::asin(std::sqrt(ratio)));
}

int32_t pieces(double sweep, double step) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::ceil(std::fabs(sweep) / step)));
}

// The points of an arc about the centre after its start, up to and with its
// end.
void appendArc(std::vector<AperturePoint>& out, double r, double from, double to, double tolerance) {
    const int32_t n = pieces(to - from, arcStep(r, tolerance));
    for (int32_t i = 1; i <= n; ++i) {
        out.push_back(polar(r, from + (to - from) * static_cast<double>(i) / static_cast<double>(n)));
    }
}

double distanceToChord(AperturePoint p, AperturePoint a, AperturePoint b) {
    const double cx = b.x - a.x;
    const double cy = b.y - a.y;
    const double length = planeLength(cx, cy);
    if (length == 0.0) return planeLength(p.x - a.x, p.y - a.y);
    return std::fabs((p.x - a.x) * cy - (p.y - a.y) * cx) / length;
}

// The points of a smooth curve after f(t0), up to and with f(t1), halving
// each piece until its middle lies within half the tolerance of its chord:
// for a curve whose bend changes slowly along a piece, the middle is where
// the chord strays furthest.
template <typename Curve>
void appendCurve(std::vector<AperturePoint>& out, const Curve& f, double t0, AperturePoint p0, double t1,
                 AperturePoint p1, double tolerance, int depth) {
    const double tm = 0.5 * (t0 + t1);
    const AperturePoint pm = f(tm);
    const bool flat = depth >= kMinCurveDepth && distanceToChord(pm, p0, p1) <= 0.5 * tolerance;
    if (flat || depth >= kMaxCurveDepth) {
        out.push_back(p1);
        return;
    }
    appendCurve(out, f, t0, p0, tm, pm, tolerance, depth + 1);
    appendCurve(out, f, tm, pm, t1, p1, tolerance, depth + 1);
}

template <typename Curve>
void appendCurve(std::vector<AperturePoint>& out, const Curve& f, double t0, double t1, double tolerance) {
    appendCurve(out, f, t0, f(t0), t1, f(t1), tolerance, 0);
}

ApertureContour circle(double r, double tolerance, bool hole) {
    ApertureContour c;
    c.hole = hole;
    c.points.push_back(polar(r, 0.0));
    appendArc(c.points, r, 0.0, 2.0 * kPi, tolerance);
    c.points.pop_back();  // the end is the start
    return c;
}

// Arm m: the inner arc, the side on the arm's counter-clockwise edge out to
// the rim, the rim's arc back and the other side in. Each side breaks at
// the knee, where its half-width stops being a fixed angle.
ApertureContour arm(const BuiltInRegion& region, int32_t m, double tolerance) {
    const double a = region.innerRadius();
    const double knee = BuiltInRegion::kneeRadius();
    const double inner = region.armAngle(m, a);
    const double outer = region.armAngle(m, 1.0);
    const double innerHalf = BuiltInRegion::armHalfAngle(a);
    const double outerHalf = BuiltInRegion::armHalfAngle(1.0);
    auto side = [&region, m](double sign) {
        return [&region, m, sign](double d) {
            return polar(d, region.armAngle(m, d) + sign * BuiltInRegion::armHalfAngle(d));
        };
    };
    const auto left = side(1.0);
    const auto right = side(-1.0);
    const bool kneeInside = knee > a && knee < 1.0;

    ApertureContour c;
    c.points.push_back(polar(a, inner - innerHalf));
    appendArc(c.points, a, inner - innerHalf, inner + innerHalf, tolerance);
    if (kneeInside) {
        appendCurve(c.points, left, a, knee, tolerance);
        appendCurve(c.points, left, knee, 1.0, tolerance);
    } else {
        appendCurve(c.points, left, a, 1.0, tolerance);
    }
    appendArc(c.points, 1.0, outer + outerHalf, outer - outerHalf, tolerance);
    if (kneeInside) {
        appendCurve(c.points, right, 1.0, knee, tolerance);
        appendCurve(c.points, right, knee, a, tolerance);
    } else {
        appendCurve(c.points, right, 1.0, a, tolerance);
    }
    c.points.pop_back();  // back at the start
    return c;
}

// Side k of the iris from corner k to corner k + 1 (without corner k). The
// arc is written against its chord, x along it and y the bulge, so that
// nearly straight blades, whose arc radius is huge, lose no precision:
// y(x) = s - x^2 / (R + sqrt(R^2 - x^2)). Its points are evenly spread in
// angle about the arc's centre, x = h sin(beta u) / sin(beta), beta the
// half-angle of the arc.
void appendIrisSide(std::vector<AperturePoint>& out, const IrisRegion& iris, int32_t k, double tolerance) {
    const double psi = iris.sideAngle(k);
    const double nx = std::cos(psi);
    const double ny = -std::sin(psi);
    const double tx = -std::sin(psi);  // towards corner k + 1
    const double ty = -std::cos(psi);
    const double h = iris.halfChord();
    const double s = iris.sagitta();
    const double inverseRadius = 2.0 * iris.bend();
    const double beta = std::asin(std::min(1.0, h * inverseRadius));
    // A bulge within the tolerance is no bulge.
    const int32_t n = s <= tolerance ? 1 : pieces(2.0 * beta, arcStep(1.0 / inverseRadius, tolerance));
    for (int32_t i = 1; i <= n; ++i) {
        const double u = -1.0 + 2.0 * static_cast<double>(i) / static_cast<double>(n);
        const double x = beta > 1e-9 ? h * std::sin(beta * u) / std::sin(beta) : h * u;
        const double rx = inverseRadius * x;
        const double y = i == n ? 0.0 : s - x * rx / (1.0 + std::sqrt(std::max(0.0, 1.0 - rx * rx)));
        const double along = iris.apothem() + y;
        out.push_back({along * nx + x * tx, along * ny + x * ty});
    }
}

}  // namespace

std::vector<ApertureContour> apertureOutline(const LensApertureSettings& sanitized, double tolerance) {
    std::vector<ApertureContour> contours;
    if (sanitized.shape == LensShape::polygon) {
        const IrisRegion iris(sanitized.blades, sanitized.curvature);
        ApertureContour c;
        // The last side ends on corner 0, where the first starts.
        for (int32_t k = 0; k < iris.blades(); ++k) appendIrisSide(c.points, iris, k, tolerance);
        contours.push_back(std::move(c));
        return contours;
    }
    const BuiltInRegion region(sanitized.shape);
    if (region.armCount() == 0) {
        contours.push_back(circle(1.0, tolerance, false));
        if (region.innerRadius() > 0.0) contours.push_back(circle(region.innerRadius(), tolerance, true));
        return contours;
    }
    for (int32_t m = 0; m < region.armCount(); ++m) contours.push_back(arm(region, m, tolerance));
    return contours;
}

}  // namespace vesk
