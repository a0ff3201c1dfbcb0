// The aperture masks against exact areas: the raster, every shape's total and pixels, radius steps, the layer shape
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/gather_radius.h"
#include "kernel/aperture_map.h"
#include "kernel/aperture_mask.h"
#include "kernel/coverage_raster.h"
#include "kernel/layer_aperture.h"
#include "kernel/sample_pattern.h"
#include "render/output_extent.h"

namespace vesk {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = kApertureOutlineTolerance;

// ---------------------------------------------------------------------------
// Independent ground truths.

struct Pt {
    double x, y;
};
using Poly = std::vector<Pt>;

double polyArea(const Poly& p) {
    double s = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return 0.5 * std::fabs(s);
}

// Sutherland-Hodgman against one half-plane: keep the points where
// nx x + ny y <= c.
Poly clipHalfPlane(const Poly& in, double nx, double ny, double c) {
    Poly out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Pt& a = in[i];
        const Pt& b = in[(i + 1) % in.size()];
        const double da = nx * a.x + ny * a.y - c;
        const double db = nx * b.x + ny * b.y - c;
        if (da <= 0.0) out.push_back(a);
        if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
            const double t = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

// The area of a polygon inside the rectangle [x0, x1] x [y0, y1].
double areaInRect(const Poly& p, double x0, double x1, double y0, double y1) {
    Poly q = clipHalfPlane(p, -1.0, 0.0, -x0);
    q = clipHalfPlane(q, 1.0, 0.0, x1);
    q = clipHalfPlane(q, 0.0, -1.0, -y0);
    q = clipHalfPlane(q, 0.0, 1.0, y1);
    return q.size() < 3 ? 0.0 : polyArea(q);
}

// The area of the disc of radius r about the origin inside [x0, x1] x [y0,
// y1], integrated in closed form between the columns where the circle meets
// the rectangle's sides.
double discInRect(double r, double x0, double x1, double y0, double y1) {
    auto chord = [r](double x) { return std::sqrt(std::max(0.0, r * r - x * x)); };
    auto integral = [r](double x) {  // the integral of sqrt(r^2 - x^2)
        const double c = std::clamp(x, -r, r);
        return 0.5 * (c * std::sqrt(std::max(0.0, r * r - c * c)) + r * r * std::asin(c / r));
    };
    std::vector<double> cuts = {x0, x1, -r, r};
    for (double y : {y0, y1}) {
        if (std::fabs(y) < r) {
            cuts.push_back(std::sqrt(r * r - y * y));
            cuts.push_back(-std::sqrt(r * r - y * y));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double p = std::max(cuts[i], x0);
        const double q = std::min(cuts[i + 1], x1);
        if (!(q > p) || p >= r || q <= -r) continue;
        const double m = 0.5 * (p + q);
        const double s = chord(m);
        const bool topIsRect = y1 < s;
        const bool bottomIsRect = y0 > -s;
        if ((topIsRect ? y1 : s) - (bottomIsRect ? y0 : -s) <= 0.0) continue;
        const double top = topIsRect ? y1 * (q - p) : integral(q) - integral(p);
        const double bottom = bottomIsRect ? y0 * (q - p) : -(integral(q) - integral(p));
        area += top - bottom;
    }
    return area;
}

// The arms' band from the pattern's constants, kept apart from the module:
// inner radius 0.0424 for every armed shape, half-width min(0.65 / (sqrt(96)
// max(0.15, d)), 0.35) radians.
double armsArea(int arms) {
    const double a = 0.0424;
    const double w = 0.65 / std::sqrt(96.0);
    const double knee = w / 0.35;
    return arms * (0.35 * (knee * knee - a * a) + 2.0 * w * (1.0 - knee));
}

// The iris with curved blades: the straight polygon plus one circular
// segment per side.
double irisArea(int blades, double curvature) {
    const double h = std::sin(kPi / blades);
    const double s = curvature * (1.0 - std::cos(kPi / blades));
    double area = 0.5 * blades * std::sin(2.0 * kPi / blades);
    if (s > 0.0) {
        const double r = (h * h + s * s) / (2.0 * s);
        const double angle = 2.0 * std::asin(h / r);
        area += blades * 0.5 * r * r * (angle - std::sin(angle));
    }
    return area;
}

// Area in radius units and an upper bound of the outline's length, both
// before the aspect ratio and the radii.
struct Exact {
    double area;
    double perimeter;
};
Exact exactOf(LensShape shape, int blades, double curvature) {
    switch (shape) {
        case LensShape::ring:
            return {kPi * (1.0 - 0.8965 * 0.8965), 2.0 * kPi * 1.8965};
        case LensShape::donut:
            return {kPi * (1.0 - 0.3572 * 0.3572), 2.0 * kPi * 1.3572};
        case LensShape::spiral:
            return {armsArea(5), 5 * (2.0 * (1.0 + 2.0) + 0.7)};
        case LensShape::star3:
            return {armsArea(3), 3 * (2.0 * (1.0 + 0.23) + 0.7)};
        case LensShape::star5:
            return {armsArea(5), 5 * (2.0 * (1.0 + 0.18) + 0.7)};
        case LensShape::star8:
            return {armsArea(8), 8 * (2.0 * (1.0 + 0.17) + 0.7)};
        case LensShape::polygon:
            return {irisArea(blades, curvature), 2.0 * kPi};
        default:
            return {kPi, 2.0 * kPi};
    }
}

// Sampling Rotation's cosine and sine, on the unit circle.
struct Turn {
    double cosine, sine;
};
Turn turnOf(float rotation) {
    const PatternTurn t = patternTurn(rotation);
    const double length = std::hypot(static_cast<double>(t.cosine), static_cast<double>(t.sine));
    return {t.cosine / length, t.sine / length};
}

// The aspect ratio's squeeze: the longer axis keeps the radius.
double squeezeX(double aspect) { return aspect < 1.0 ? aspect : 1.0; }
double squeezeY(double aspect) { return aspect > 1.0 ? 1.0 / aspect : 1.0; }

ApertureRequest requestOf(LensShape shape, double radius, double aspect = 1.0, float rotation = 0.0f, int blades = 6,
                          float curvature = 0.0f) {
    ApertureRequest request;
    request.lens.shape = shape;
    request.lens.blades = blades;
    request.lens.curvature = curvature;
    request.lens.aspect = static_cast<float>(aspect);
    request.rotation = rotation;
    request.radiusX = static_cast<float>(radius);
    request.radiusY = static_cast<float>(radius);
    return request;
}

ApertureMask maskOf(const ApertureRequest& request) { return buildApertureMask(request, RenderInputs{}); }

// The bound the mask promises on its total: tolerance times the outline's
// length in pixels (here over-estimated by the largest stretch), plus the
// float weights' rounding.
double totalBound(const Exact& e, const ApertureRequest& request, double exactTotal) {
    const double stretch =
        std::max(request.radiusX * squeezeX(request.lens.aspect), request.radiusY * squeezeY(request.lens.aspect));
    return kTolerance * e.perimeter * stretch + 1e-6 * exactTotal + 1e-9;
}

const LensShape kBuiltIn[] = {LensShape::circle, LensShape::ring,  LensShape::donut, LensShape::spiral,
                              LensShape::star3,  LensShape::star5, LensShape::star8};

// ---------------------------------------------------------------------------
// The raster.

std::vector<double> rasterOf(int w, int h, const Poly& p, double weight = 1.0) {
    CoverageRaster raster(w, h);
    std::vector<RasterPoint> points;
    for (const Pt& q : p) points.push_back({q.x, q.y});
    raster.addPolygon(points.data(), points.size(), weight);
    return raster.coverage();
}

double maxPixelError(const std::vector<double>& got, int w, int h, const Poly& p, double weight = 1.0) {
    double worst = 0.0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const double want = weight * areaInRect(p, i, i + 1, j, j + 1);
            worst = std::max(worst, std::fabs(got[static_cast<std::size_t>(j * w + i)] - want));
        }
    }
    return worst;
}

// A half-plane's edge across the grid (the grid's rectangle clipped by the
// line), at angles through every octant, through pixel corners and along
// pixel sides.
TEST(CoverageRaster, HalfPlaneEdgesAreExact) {
    struct Case {
        double angle;  // of the normal, degrees
        double offset;
    };
    const Case cases[] = {{0, 3.5},      {0, 4.0},   {90, 2.25},   {45, 5.0},    {45, 4.2426},
                          {30, 4.1},     {-30, 0.3}, {135, -1.7},  {200, -4.4},  {271, -2.0},
                          {359.9, 6.01}, {10, 2.0},  {80.5, 3.33}, {-89.9, -3.1}};
    const int w = 9;
    const int h = 7;
    const Poly grid = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (const Case& c : cases) {
        const double nx = std::cos(c.angle * kPi / 180.0);
        const double ny = std::sin(c.angle * kPi / 180.0);
        const Poly half = clipHalfPlane(grid, nx, ny, c.offset);
        if (half.size() < 3) continue;
        Poly reversed(half.rbegin(), half.rend());
        for (const Poly& p : {half, reversed}) {
            EXPECT_LT(maxPixelError(rasterOf(w, h, p), w, h, p), 1e-12) << "angle " << c.angle;
        }
    }
}

// Convex and concave polygons, slivers and vertices on pixel corners: every
// pixel against the polygon clipped to the pixel, either way round, with a
// weight.
TEST(CoverageRaster, PolygonsCoverTheirClippedAreas) {
    const Poly polygons[] = {
        {{1, 1}, {9, 2}, {4, 10}},                             // corners on pixel corners
        {{0.3, 0.2}, {11.7, 0.9}, {11.2, 11.6}, {0.1, 10.8}},  // nearly the grid
        {{2.5, 1.5}, {10.2, 6.0}, {2.5, 10.5}, {5.1, 6.0}},    // an arrowhead
        {{0.5, 5.0}, {11.5, 5.1}, {11.5, 5.15}},               // a sliver
        {{6, 0.5},
         {7.2, 4.4},
         {11.5, 4.6},
         {8, 7},
         {9.5, 11.5},  // a five-pointed star
         {6, 8.8},
         {2.5, 11.5},
         {4, 7},
         {0.5, 4.6},
         {4.8, 4.4}},
        {{3.25, 3.25}, {3.75, 3.25}, {3.75, 3.75}, {3.25, 3.75}},  // inside one pixel
        {{0, 0}, {12, 0}, {12, 12}, {0, 12}},                      // the whole grid
    };
    const int n = 12;
    for (const Poly& p : polygons) {
        Poly reversed(p.rbegin(), p.rend());
        for (double weight : {1.0, -0.375, 2.5}) {
            EXPECT_LT(maxPixelError(rasterOf(n, n, p, weight), n, n, p, weight), 1e-12) << p.size() << " corners";
            EXPECT_LT(maxPixelError(rasterOf(n, n, reversed, weight), n, n, p, weight), 1e-12) << p.size();
        }
    }
}

// Polygons add: a square with a square hole is a frame, and edges added one
// at a time with the difference of two neighbours' weights give both.
TEST(CoverageRaster, PolygonsAndSharedEdgesAdd) {
    const int n = 10;
    const Poly outer = {{0.5, 0.5}, {9.3, 0.5}, {9.3, 9.1}, {0.5, 9.1}};
    const Poly inner = {{3.2, 2.7}, {6.6, 2.7}, {6.6, 7.4}, {3.2, 7.4}};
    CoverageRaster raster(n, n);
    std::vector<RasterPoint> o, i;
    for (const Pt& q : outer) o.push_back({q.x, q.y});
    for (const Pt& q : inner) i.push_back({q.x, q.y});
    raster.addPolygon(o.data(), o.size(), 1.0);
    raster.addPolygon(i.data(), i.size(), -1.0);
    const std::vector<double> frame = raster.coverage();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double want = areaInRect(outer, x, x + 1, y, y + 1) - areaInRect(inner, x, x + 1, y, y + 1);
            EXPECT_NEAR(frame[static_cast<std::size_t>(y * n + x)], want, 1e-12) << x << "," << y;
        }
    }

    // Two rectangles side by side, weights 2 and 0.5, clockwise on screen:
    // their shared side once, with weight 2 - 0.5.
    CoverageRaster edges(n, n);
    const RasterPoint a{1.2, 1.7}, b{4.9, 1.7}, c{8.4, 1.7}, d{8.4, 8.3}, e{4.9, 8.3}, f{1.2, 8.3};
    edges.addEdge(a, b, 2.0);
    edges.addEdge(b, c, 0.5);
    edges.addEdge(c, d, 0.5);
    edges.addEdge(d, e, 0.5);
    edges.addEdge(e, f, 2.0);
    edges.addEdge(f, a, 2.0);
    edges.addEdge(b, e, 2.0 - 0.5);
    const std::vector<double> two = edges.coverage();
    const Poly left = {{1.2, 1.7}, {4.9, 1.7}, {4.9, 8.3}, {1.2, 8.3}};
    const Poly right = {{4.9, 1.7}, {8.4, 1.7}, {8.4, 8.3}, {4.9, 8.3}};
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double want =
                2.0 * areaInRect(left, x, x + 1, y, y + 1) + 0.5 * areaInRect(right, x, x + 1, y, y + 1);
            EXPECT_NEAR(two[static_cast<std::size_t>(y * n + x)], want, 1e-12) << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------
// Settings and the frame's radii.

TEST(LensApertureSettings, SanitizingHoldsEveryControlToItsRange) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t shape, blades;
        float curvature, aspect;
        int32_t wantShape, wantBlades;
        float wantCurvature, wantAspect;
    };
    const Case cases[] = {
        {0, 6, 0.0f, 1.0f, 0, 6, 0.0f, 1.0f},         {8, 3, 1.0f, 4.0f, 8, 3, 1.0f, 4.0f},
        {8, 16, 0.5f, 0.25f, 8, 16, 0.5f, 0.25f},     {9, 2, -0.5f, 0.1f, 8, 3, 0.0f, 0.25f},
        {-1, 17, 1.5f, 10.0f, 0, 16, 1.0f, 4.0f},     {3, -100, nan, nan, 3, 3, 0.0f, 1.0f},
        {7, 1000, inf, inf, 7, 16, 0.0f, 1.0f},       {5, 9, 0.25f, -inf, 5, 9, 0.25f, 1.0f},
        {2, 7, 0.999f, 3.999f, 2, 7, 0.999f, 3.999f},
    };
    for (const Case& c : cases) {
        LensApertureSettings in;
        in.shape = static_cast<LensShape>(c.shape);
        in.blades = c.blades;
        in.curvature = c.curvature;
        in.aspect = c.aspect;
        const LensApertureSettings out = sanitizeLensAperture(in);
        EXPECT_EQ(static_cast<int32_t>(out.shape), c.wantShape) << c.shape;
        EXPECT_EQ(out.blades, c.wantBlades) << c.blades;
        EXPECT_EQ(out.curvature, c.wantCurvature) << c.curvature;
        EXPECT_EQ(out.aspect, c.wantAspect) << c.aspect;
    }
    // The first effect's shapes keep their numbers.
    for (int32_t s = 0; s <= 7; ++s) EXPECT_EQ(static_cast<int32_t>(lensShapeOf(static_cast<Shape>(s))), s);
}

// The radii are the first effect's gather's, downsampling and pixel aspect
// included; rotation and channel come along, the Lens controls sanitised.
TEST(ApertureRequest, TakesTheFirstEffectsRadiiRotationAndChannel) {
    struct Case {
        float radius;
        double dsX, dsY, pixelAspect;
        float wantX, wantY;
    };
    const Case cases[] = {{15.0f, 1.0, 1.0, 1.0, 15.0f, 15.0f},
                          {40.0f, 0.5, 0.25, 1.0, 20.0f, 10.0f},
                          {30.0f, 1.0, 1.0, 2.0, 15.0f, 30.0f},
                          {10.0f, 0.5, 0.5, 0.9, 5.0f / 0.9f, 5.0f},
                          {500.0f, 1.0, 1.0, 0.5, 1000.0f, 500.0f}};
    for (const Case& c : cases) {
        RenderSettings s;
        s.radius = c.radius;
        s.rotation = 33.0f;
        s.shapeChannel = 1;
        RenderContext context;
        context.downsampleX = c.dsX;
        context.downsampleY = c.dsY;
        context.pixelAspect = c.pixelAspect;
        LensApertureSettings lens;
        lens.shape = LensShape::polygon;
        lens.blades = 40;
        const SanitizedSettings sanitized = sanitizeSettings(s);
        const ApertureRequest request = apertureRequest(sanitized, lens, context);
        EXPECT_FLOAT_EQ(request.radiusX, c.wantX);
        EXPECT_FLOAT_EQ(request.radiusY, c.wantY);
        EXPECT_EQ(request.radiusX, gatherRadiusX(sanitized, context));
        EXPECT_EQ(request.radiusY, gatherRadiusY(sanitized, context));
        EXPECT_EQ(request.rotation, 33.0f);
        EXPECT_EQ(request.shapeChannel, 1);
        EXPECT_EQ(request.lens.blades, 16);
    }
}

// ---------------------------------------------------------------------------
// The grid.

// Odd sides with offset 0 in the middle, the total the weights' sum, nothing
// beyond the grid, and no reach beyond the first effect's margin: the Lens
// engine can take the first effect's input requests as they are.
TEST(ApertureMask, GridIsOddCentredAndWithinTheFirstEffectsMargin) {
    struct Case {
        LensShape shape;
        double aspect;
        float rotation;
        double pixelAspect, ds;
    };
    const Case cases[] = {
        {LensShape::circle, 1.0, 0.0f, 1.0, 1.0},        {LensShape::ring, 4.0, 30.0f, 1.0, 1.0},
        {LensShape::donut, 0.25, 0.0f, 2.0, 0.5},        {LensShape::spiral, 1.0, 45.0f, 0.5, 1.0},
        {LensShape::star3, 0.6, 77.0f, 1.0, 0.25},       {LensShape::star5, 1.0, -90.0f, 1.0, 1.0},
        {LensShape::star8, 1.7, 12.0f, 1.5, 1.0},        {LensShape::polygon, 1.0, 45.0f, 1.0, 1.0},
        {LensShape::polygon, 0.25, 20.0f, 0.9, 1.0},     {LensShape::customLayer, 1.0, 45.0f, 1.0, 1.0},
        {LensShape::customLayer, 2.5, 135.0f, 0.5, 0.5},
    };
    // A layer lit only at its corners reaches the furthest a layer can.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    for (int k : {0, 15, 16 * 15, 16 * 16 - 1}) std::memset(&pixels[static_cast<std::size_t>(k) * 4], 255, 4);
    RenderInputs inputs;
    inputs.shapeLayer = {pixels.data(), 16, 16, 64, 0, 0, kDepth8};
    for (const Case& c : cases) {
        for (float radius : {0.4f, 1.0f, 2.5f, 15.0f, 61.3f}) {
            RenderSettings s;
            s.radius = radius;
            s.rotation = c.rotation;
            s.shape = c.shape == LensShape::polygon ? Shape::circle : static_cast<Shape>(c.shape);
            RenderContext context;
            context.pixelAspect = c.pixelAspect;
            context.downsampleX = c.ds;
            context.downsampleY = c.ds;
            LensApertureSettings lens;
            lens.shape = c.shape;
            lens.blades = 5;
            lens.curvature = 0.3f;
            lens.aspect = static_cast<float>(c.aspect);
            const SanitizedSettings sanitized = sanitizeSettings(s);
            const ApertureMask m = buildApertureMask(apertureRequest(sanitized, lens, context), inputs);
            ASSERT_EQ(m.width % 2, 1);
            ASSERT_EQ(m.height % 2, 1);
            EXPECT_EQ(m.centreX, (m.width - 1) / 2);
            EXPECT_EQ(m.centreY, (m.height - 1) / 2);
            ASSERT_EQ(m.weights.size(), static_cast<std::size_t>(m.width) * m.height);
            double sum = 0.0;
            for (float w : m.weights) {
                ASSERT_GE(w, 0.0f);
                sum += w;
            }
            EXPECT_EQ(m.totalWeight, sum);
            EXPECT_EQ(m.at(m.centreX + 1, 0), 0.0f);
            EXPECT_EQ(m.at(0, -m.centreY - 1), 0.0f);
            const KernelExtent e = kernelExtent(sanitized, context);
            EXPECT_LT(m.centreX, e.ex) << static_cast<int>(c.shape) << " radius " << radius;
            EXPECT_LT(m.centreY, e.ey) << static_cast<int>(c.shape) << " radius " << radius;
        }
    }
}

// Radii of 0, below 0 or not numbers give the single pixel of weight 1 a
// vanishing aperture tends to; a tiny one keeps its area; one beyond any
// host's settings is refused.
TEST(ApertureMask, VanishingAndOversizedApertures) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (LensShape shape : {LensShape::circle, LensShape::star5, LensShape::polygon, LensShape::customLayer}) {
        for (float r : {0.0f, -3.0f, nan, inf}) {
            ApertureRequest request = requestOf(shape, 1.0);
            request.radiusX = r;
            const ApertureMask m = maskOf(request);
            EXPECT_EQ(m.width, 1);
            EXPECT_EQ(m.height, 1);
            ASSERT_EQ(m.weights.size(), 1u);
            EXPECT_EQ(m.weights[0], 1.0f);
            EXPECT_EQ(m.totalWeight, 1.0);
        }
    }
    // With at least 64 chords a turn, a circle far below the tolerance still
    // keeps its area within 0.2%.
    const ApertureMask tiny = maskOf(requestOf(LensShape::circle, 1e-3));
    EXPECT_EQ(tiny.width, 1);
    EXPECT_NEAR(tiny.totalWeight, kPi * 1e-6, 2e-3 * kPi * 1e-6);

    ApertureRequest huge = requestOf(LensShape::circle, 500.0);
    huge.radiusX = 5.0e6f;  // radius 500 at a pixel aspect of 0.01 and a hundredfold resolution
    EXPECT_THROW(maskOf(huge), std::length_error);
}

// ---------------------------------------------------------------------------
// Totals against exact areas.

// Every shape's total against its exact area, at radii 0.5 to 500, squeezed
// and turned. Measured, the largest |total - exact area| in pixels^2 at
// radius 0.5 / 15 / 500: Circle 1.3e-4 / 3.8e-3 / 0.13, Ring 1.3e-5 / 3.9e-4
// / 0.013, Donut 8.2e-5 / 2.5e-3 / 0.082, Spiral 1.2e-5 / 4.1e-4 / 0.013,
// stars up to 1.6e-5 / 5.7e-4 / 0.018, curved blades up to 1.2e-4 / 3.8e-3 /
// 0.13, straight blades 3e-8 / 4e-7 / 2.6e-5 (float rounding); relative, at
// most 2e-4, at radius 0.5.
TEST(ApertureMask, TotalsMatchExactAreas) {
    struct Iris {
        int blades;
        float curvature;
    };
    std::vector<std::pair<LensShape, Iris>> shapes;
    for (LensShape s : kBuiltIn) shapes.push_back({s, {6, 0.0f}});
    for (int blades : {3, 5, 6, 9, 16}) {
        for (float curvature : {0.0f, 0.5f, 1.0f}) shapes.push_back({LensShape::polygon, {blades, curvature}});
    }
    for (const auto& [shape, iris] : shapes) {
        const Exact e = exactOf(shape, iris.blades, iris.curvature);
        for (double radius : {0.5, 1.0, 3.0, 15.0, 60.0, 200.0, 500.0}) {
            for (double aspect : {1.0, 0.25, 4.0}) {
                if (radius > 60.0 && aspect != 1.0) continue;  // the large ones once
                for (float rotation : {0.0f, 23.0f}) {
                    const ApertureRequest request =
                        requestOf(shape, radius, aspect, rotation, iris.blades, iris.curvature);
                    const ApertureMask m = maskOf(request);
                    const double exact = e.area * radius * radius * squeezeX(aspect) * squeezeY(aspect);
                    // Straight blades have no chords: exact up to rounding.
                    const double bound = shape == LensShape::polygon && iris.curvature == 0.0f
                                             ? 1e-6 * exact + 1e-9
                                             : totalBound(e, request, exact);
                    EXPECT_NEAR(m.totalWeight, exact, bound)
                        << "shape " << static_cast<int>(shape) << " blades " << iris.blades << " curvature "
                        << iris.curvature << " radius " << radius << " aspect " << aspect << " rotation " << rotation;
                    // A convex shape's chords lie inside its curves, so the
                    // mask never holds more than the shape.
                    if (shape == LensShape::circle || shape == LensShape::polygon) {
                        EXPECT_LE(m.totalWeight, exact * (1.0 + 1e-6) + 1e-9);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Pixels against exact areas.

// Every pixel of the Circle against the disc's exact area in it, from a
// single-pixel aperture to a large one. Each chord's segment is at most 2/3
// of the tolerance times its length, and a pixel holds at most 4 pixels of
// outline, or the whole circle when it is smaller. Measured: at most 6e-5 a
// pixel from radius 1 on, 1.3e-4 for the one pixel of radius 0.5.
TEST(ApertureMask, CirclePixelsMatchTheDiscsExactArea) {
    for (double radius : {0.3, 0.5, 1.0, 1.7, 3.0, 15.0, 60.0, 200.0, 500.0}) {
        const ApertureMask m = maskOf(requestOf(LensShape::circle, radius));
        EXPECT_EQ(m.centreX, static_cast<int32_t>(std::ceil(radius + 0.5)) - 1);
        double worst = 0.0;
        for (int32_t dy = -m.centreY; dy <= m.centreY; ++dy) {
            for (int32_t dx = -m.centreX; dx <= m.centreX; ++dx) {
                // Only pixels the circle crosses need the integral.
                const double nearX = std::max(0.0, std::fabs(dx) - 0.5), nearY = std::max(0.0, std::fabs(dy) - 0.5);
                const double farX = std::fabs(dx) + 0.5, farY = std::fabs(dy) + 0.5;
                double want = 0.0;
                if (farX * farX + farY * farY <= radius * radius) {
                    want = 1.0;
                } else if (nearX * nearX + nearY * nearY < radius * radius) {
                    want = discInRect(radius, dx - 0.5, dx + 0.5, dy - 0.5, dy + 0.5);
                }
                worst = std::max(worst, std::fabs(m.at(dx, dy) - want));
            }
        }
        const double bound = 2.0 / 3.0 * kTolerance * std::min(4.0, 2.0 * kPi * radius) + 1e-7;
        EXPECT_LT(worst, bound) << "radius " << radius;
    }
}

// The iris with straight blades against the exact polygon clipped to each
// pixel, turned as the pattern turns and squeezed as the aspect ratio says.
// Corner k sits at angle 2 pi k / blades, counter-clockwise on screen from
// the right.
TEST(ApertureMask, StraightBladesMatchTheExactPolygon) {
    struct Case {
        int blades;
        double radius, aspect;
        float rotation;
        double radiusY;  // 0: as radius
    };
    const Case cases[] = {{3, 40.0, 1.0, 0.0f, 0},    {5, 5.3, 1.0, 17.0f, 0},    {6, 12.0, 0.25, 90.0f, 0},
                          {9, 0.7, 4.0, -45.0f, 0},   {16, 20.5, 1.0, 200.0f, 0}, {4, 9.0, 1.0, 45.0f, 0},
                          {7, 10.0, 1.0, 10.0f, 5.5}, {3, 2.2, 2.0, 180.0f, 0}};
    for (const Case& c : cases) {
        ApertureRequest request = requestOf(LensShape::polygon, c.radius, c.aspect, c.rotation, c.blades, 0.0f);
        if (c.radiusY > 0) request.radiusY = static_cast<float>(c.radiusY);
        const ApertureMask m = maskOf(request);
        const Turn turn = turnOf(c.rotation);
        const double cs = turn.cosine, sn = turn.sine;
        Poly p;
        for (int k = 0; k < c.blades; ++k) {
            const double t = 2.0 * kPi * k / c.blades;
            const double x = std::cos(t), y = -std::sin(t);
            p.push_back({(x * cs - y * sn) * request.radiusX * squeezeX(c.aspect),
                         (y * cs + x * sn) * request.radiusY * squeezeY(c.aspect)});
        }
        double worst = 0.0;
        for (int32_t dy = -m.centreY - 1; dy <= m.centreY + 1; ++dy) {
            for (int32_t dx = -m.centreX - 1; dx <= m.centreX + 1; ++dx) {
                const double want = areaInRect(p, dx - 0.5, dx + 0.5, dy - 0.5, dy + 0.5);
                worst = std::max(worst, std::fabs(m.at(dx, dy) - want));
            }
        }
        EXPECT_LT(worst, 1e-6) << c.blades << " blades, rotation " << c.rotation;
        EXPECT_NEAR(m.totalWeight, polyArea(p), 1e-6 * polyArea(p));
    }
    // At rotation 0 the triangle points right: its corner at x = r, its
    // opposite side at x = -r / 2.
    const ApertureMask t = maskOf(requestOf(LensShape::polygon, 40.0, 1.0, 0.0f, 3, 0.0f));
    EXPECT_GT(t.at(39, 0), 0.5f);
    EXPECT_EQ(t.at(-19, 0), 1.0f);
    EXPECT_EQ(t.at(-21, 0), 0.0f);
}

// The inverse of the mask's map, from pixel offsets back to radius units.
struct Unmap {
    double xx, xy, yx, yy;
    explicit Unmap(const ApertureRequest& s) {
        const Turn turn = turnOf(s.rotation);
        const double sx = s.radiusX * squeezeX(s.lens.aspect), sy = s.radiusY * squeezeY(s.lens.aspect);
        // (x, y) -> (sx (x c - y s), sy (y c + x s)), undone.
        xx = turn.cosine / sx;
        xy = turn.sine / sy;
        yx = -turn.sine / sx;
        yy = turn.cosine / sy;
    }
    AperturePoint operator()(double px, double py) const { return {xx * px + xy * py, yx * px + yy * py}; }
};

// The curved outlines (arms, annuli, curved blades) against the plain
// membership test of their regions, sampled 20 x 20 times in every pixel:
// the sampling's own error on a pixel an outline crosses is a few 1/20ths,
// so this catches an outline in the wrong place rather than the last digit.
TEST(ApertureMask, CurvedOutlinesMatchTheirRegions) {
    struct Case {
        LensShape shape;
        float curvature;
        int blades;
        double aspect;
        float rotation;
    };
    const Case cases[] = {
        {LensShape::ring, 0, 6, 1.0, 0.0f},        {LensShape::donut, 0, 6, 0.5, 10.0f},
        {LensShape::spiral, 0, 6, 1.0, 0.0f},      {LensShape::spiral, 0, 6, 1.0, 137.0f},
        {LensShape::star3, 0, 6, 1.0, 0.0f},       {LensShape::star5, 0, 6, 2.0, 61.0f},
        {LensShape::star8, 0, 6, 1.0, -30.0f},     {LensShape::polygon, 0.5f, 5, 1.0, 0.0f},
        {LensShape::polygon, 1.0f, 3, 1.0, 33.0f}, {LensShape::polygon, 0.2f, 9, 0.7, 0.0f},
    };
    const int k = 20;
    for (const Case& c : cases) {
        const ApertureRequest request = requestOf(c.shape, 20.0, c.aspect, c.rotation, c.blades, c.curvature);
        const ApertureMask m = maskOf(request);
        const Unmap unmap(request);
        const LensApertureSettings lens = sanitizeLensAperture(request.lens);
        double worst = 0.0;
        double sumError = 0.0;
        for (int32_t dy = -m.centreY; dy <= m.centreY; ++dy) {
            for (int32_t dx = -m.centreX; dx <= m.centreX; ++dx) {
                int inside = 0;
                for (int j = 0; j < k; ++j) {
                    for (int i = 0; i < k; ++i) {
                        const double px = dx - 0.5 + (i + 0.5) / k, py = dy - 0.5 + (j + 0.5) / k;
                        inside += apertureContains(lens, unmap(px, py)) ? 1 : 0;
                    }
                }
                const double error = std::fabs(m.at(dx, dy) - static_cast<double>(inside) / (k * k));
                worst = std::max(worst, error);
                sumError += error;
            }
        }
        EXPECT_LT(worst, 0.05) << "shape " << static_cast<int>(c.shape) << " rotation " << c.rotation;
        // Sampling errors of opposite signs along the outline mostly cancel.
        EXPECT_LT(sumError, 0.01 * m.totalWeight) << "shape " << static_cast<int>(c.shape);
    }
}

// Round blades are the circle; point-symmetric shapes give point-symmetric
// masks.
TEST(ApertureMask, RoundBladesAreTheCircleAndSymmetryHolds) {
    for (double radius : {0.8, 7.5, 44.0}) {
        const ApertureMask circle = maskOf(requestOf(LensShape::circle, radius, 0.5));
        for (int blades : {3, 7, 16}) {
            // Their chords differ, so a border of zeros may too.
            const ApertureMask round = maskOf(requestOf(LensShape::polygon, radius, 0.5, 12.0f, blades, 1.0f));
            const int32_t hx = std::max(round.centreX, circle.centreX), hy = std::max(round.centreY, circle.centreY);
            for (int32_t dy = -hy; dy <= hy; ++dy) {
                for (int32_t dx = -hx; dx <= hx; ++dx) {
                    ASSERT_NEAR(round.at(dx, dy), circle.at(dx, dy), 3.0 * kTolerance)
                        << blades << " blades at " << dx << "," << dy;
                }
            }
            EXPECT_NEAR(round.totalWeight, circle.totalWeight, 4.0 * kTolerance * kPi * radius);
        }
    }
    struct Case {
        LensShape shape;
        int blades;
        float rotation;
    };
    for (const Case& c :
         {Case{LensShape::circle, 6, 0.0f}, Case{LensShape::ring, 6, 19.0f}, Case{LensShape::donut, 6, 0.0f},
          Case{LensShape::star8, 6, 0.0f}, Case{LensShape::polygon, 6, 0.0f}, Case{LensShape::polygon, 10, 90.0f}}) {
        const ApertureMask m = maskOf(requestOf(c.shape, 13.7, 1.0, c.rotation, c.blades, 0.25f));
        for (int32_t dy = -m.centreY; dy <= m.centreY; ++dy) {
            for (int32_t dx = -m.centreX; dx <= m.centreX; ++dx) {
                ASSERT_NEAR(m.at(dx, dy), m.at(-dx, -dy), 2.0 * kTolerance + 1e-6)
                    << "shape " << static_cast<int>(c.shape) << " at " << dx << "," << dy;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The radius, a tenth of a pixel at a time.

// Each step changes the total by the exact area's change, within twice the
// bound; convex openings only grow, pixel by pixel (beyond rounding).
TEST(ApertureMask, RadiusStepsChangeTheTotalSmoothly) {
    struct Case {
        LensShape shape;
        int blades;
        float curvature;
        double aspect;
        float rotation;
        bool convex;
    };
    std::vector<Case> cases;
    for (LensShape s : kBuiltIn) cases.push_back({s, 6, 0.0f, 1.0, 15.0f, s == LensShape::circle});
    cases.push_back({LensShape::circle, 6, 0.0f, 0.3, 0.0f, true});
    for (float curvature : {0.0f, 0.5f, 1.0f}) {
        cases.push_back({LensShape::polygon, 3, curvature, 1.0, 0.0f, true});
        cases.push_back({LensShape::polygon, 7, curvature, 2.0, 40.0f, true});
    }
    std::vector<double> radii;
    for (int i = 0; i <= 30; ++i) radii.push_back(0.4 + 0.1 * i);
    for (int i = 0; i <= 8; ++i) radii.push_back(59.6 + 0.1 * i);
    for (const Case& c : cases) {
        const Exact e = exactOf(c.shape, c.blades, c.curvature);
        const double squeeze = squeezeX(c.aspect) * squeezeY(c.aspect);
        for (std::size_t i = 0; i + 1 < radii.size(); ++i) {
            if (radii[i + 1] - radii[i] > 0.11) continue;
            const ApertureRequest a = requestOf(c.shape, radii[i], c.aspect, c.rotation, c.blades, c.curvature);
            const ApertureRequest b = requestOf(c.shape, radii[i + 1], c.aspect, c.rotation, c.blades, c.curvature);
            const ApertureMask small = maskOf(a);
            const ApertureMask large = maskOf(b);
            const double exactStep =
                e.area * squeeze *
                (static_cast<double>(b.radiusX) * b.radiusX - static_cast<double>(a.radiusX) * a.radiusX);
            const double bound = totalBound(e, a, 0.0) + totalBound(e, b, e.area * squeeze * b.radiusX * b.radiusX);
            EXPECT_NEAR(large.totalWeight - small.totalWeight, exactStep, bound)
                << "shape " << static_cast<int>(c.shape) << " from radius " << radii[i];
            if (!c.convex) continue;
            EXPECT_GT(large.totalWeight, small.totalWeight);
            for (int32_t dy = -large.centreY; dy <= large.centreY; ++dy) {
                for (int32_t dx = -large.centreX; dx <= large.centreX; ++dx) {
                    ASSERT_GE(large.at(dx, dy) + 1e-12f, small.at(dx, dy))
                        << "shape " << static_cast<int>(c.shape) << " radius " << radii[i] << " at " << dx << "," << dy;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The built-in shapes follow the first effect's pattern.

// Without jitter every sample of the pattern lies on its shape's centre
// lines: at radius 200 the pixel holding it is wholly inside the mask, turned
// the same way. With full jitter at Balanced quality's 96 samples the arms
// are the band the samples fill: each lands on the mask or within a pixel of
// it at radius 60 (radial jitter bends the spiral's samples a little off its
// centre line).
TEST(ApertureMask, BuiltInShapesHoldTheirPatternsSamples) {
    const double inner[] = {0.0635, 0.8965, 0.3572, 0.0424, 0.0424, 0.0424, 0.0424};
    for (int shape = 0; shape < 7; ++shape) {
        for (float rotation : {0.0f, 37.0f, -90.0f, 200.0f}) {
            const ApertureMask mask = maskOf(requestOf(static_cast<LensShape>(shape), 200.0, 1.0, rotation));
            for (int count : {48, 96, 384, 1000}) {
                RenderSettings s;
                s.shape = static_cast<Shape>(shape);
                s.sampleCount = count;
                s.jitter = 0.0f;
                s.rotation = rotation;
                for (const SampleOffset& o : buildSamplePattern(RenderInputs{}, s)) {
                    const double d = std::hypot(o.x, o.y);
                    const int32_t dx = static_cast<int32_t>(std::lround(o.x * 200.0));
                    const int32_t dy = static_cast<int32_t>(std::lround(o.y * 200.0));
                    if (d > inner[shape] + 0.01 && d < 0.99) {
                        ASSERT_NEAR(mask.at(dx, dy), 1.0f, 1e-6) << "shape " << shape << " rotation " << rotation
                                                                 << " samples " << count << " at " << o.x << "," << o.y;
                    } else {
                        ASSERT_GT(mask.at(dx, dy), 0.0f) << "shape " << shape << " at " << o.x << "," << o.y;
                    }
                }
            }
        }
        const ApertureMask mask = maskOf(requestOf(static_cast<LensShape>(shape), 60.0, 1.0, 11.0f));
        RenderSettings s;
        s.shape = static_cast<Shape>(shape);
        s.sampleCount = 96;
        s.jitter = 1.0f;
        s.rotation = 11.0f;
        for (const SampleOffset& o : buildSamplePattern(RenderInputs{}, s)) {
            const int32_t dx = static_cast<int32_t>(std::lround(o.x * 60.0));
            const int32_t dy = static_cast<int32_t>(std::lround(o.y * 60.0));
            float near = 0.0f;
            for (int32_t j = -1; j <= 1; ++j) {
                for (int32_t i = -1; i <= 1; ++i) near = std::max(near, mask.at(dx + i, dy + j));
            }
            EXPECT_GT(near, 0.0f) << "shape " << shape << " jittered sample at " << o.x << "," << o.y;
        }
    }
}

// ---------------------------------------------------------------------------
// The Custom Layer.

// A small layer at 8 bits or float, initially transparent black.
class Layer {
public:
    Layer(int width, int height, PixelDepth depth = kDepth8)
        : width_(width),
          height_(height),
          depth_(depth),
          bytes_(static_cast<std::size_t>(width * height) * stride(), 0) {}

    void set(int x, int y, float a, float r, float g, float b) {
        unsigned char* p = &bytes_[static_cast<std::size_t>(y * width_ + x) * stride()];
        const float v[4] = {a, r, g, b};
        for (int k = 0; k < 4; ++k) {
            if (depth_ == kDepthFloat) {
                std::memcpy(p + 4 * k, &v[k], 4);
            } else {
                p[k] = static_cast<unsigned char>(std::lround(std::clamp(v[k], 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    void fill(float a, float r, float g, float b) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) set(x, y, a, r, g, b);
        }
    }
    RenderInputs inputs(double aspect = 1.0, int originX = 0, int originY = 0, int fullWidth = 0, int fullHeight = 0) {
        RenderInputs in;
        in.shapeLayer = {
            bytes_.data(), width_,  height_, static_cast<int64_t>(static_cast<std::size_t>(width_) * stride()),
            originX,       originY, depth_};
        in.shapeWidth = fullWidth;
        in.shapeHeight = fullHeight;
        in.shapeAspect = aspect;
        return in;
    }

private:
    std::size_t stride() const { return depth_ == kDepthFloat ? 16 : 4; }
    int width_, height_;
    PixelDepth depth_;
    std::vector<unsigned char> bytes_;
};

ApertureMask layerMask(const RenderInputs& inputs, double radius, int channel, float rotation = 0.0f,
                       double aspect = 1.0, double radiusY = 0.0) {
    ApertureRequest request = requestOf(LensShape::customLayer, radius, aspect, rotation);
    request.shapeChannel = channel;
    if (radiusY > 0.0) request.radiusY = static_cast<float>(radiusY);
    return buildApertureMask(request, inputs);
}

// A density made of rectangles in radius units (each with its share of the
// layer), turned, squeezed and scaled as the mask is: the exact weight of
// every pixel is the sum of the rectangles' exact areas in it over their
// areas.
struct Piece {
    double x0, x1, y0, y1;  // radius units, after the mirroring
    double share;
};
double worstLayerError(const ApertureMask& m, const std::vector<Piece>& pieces, float rotation, double rx, double ry,
                       double aspect = 1.0) {
    const Turn turn = turnOf(rotation);
    std::vector<Poly> polys;
    for (const Piece& p : pieces) {
        Poly q;
        for (const Pt& c : {Pt{p.x0, p.y0}, Pt{p.x1, p.y0}, Pt{p.x1, p.y1}, Pt{p.x0, p.y1}}) {
            q.push_back({(c.x * turn.cosine - c.y * turn.sine) * rx * squeezeX(aspect),
                         (c.y * turn.cosine + c.x * turn.sine) * ry * squeezeY(aspect)});
        }
        polys.push_back(q);
    }
    double worst = 0.0;
    for (int32_t dy = -m.centreY - 1; dy <= m.centreY + 1; ++dy) {
        for (int32_t dx = -m.centreX - 1; dx <= m.centreX + 1; ++dx) {
            double want = 0.0;
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                want +=
                    pieces[k].share * areaInRect(polys[k], dx - 0.5, dx + 0.5, dy - 0.5, dy + 0.5) / polyArea(polys[k]);
            }
            worst = std::max(worst, std::fabs(m.at(dx, dy) - want));
        }
    }
    return worst;
}

// An opaque layer read by its alpha spreads its one share evenly over the
// rectangle whose longer side spans the radius; one lit pixel puts all of
// it in the pixel's mirror image, the layer's top-left right of and below
// the centre; two colours share by their luma.
TEST(LayerAperture, WeightsAreTheLayersExactAreaAverage) {
    struct Case {
        const char* what;
        double radius, radiusY;
        float rotation;
        double aspect;
    };
    const Case cases[] = {{"small", 2.5, 0, 0.0f, 1.0},
                          {"turned", 7.3, 0, 30.0f, 1.0},
                          {"wide pixels", 6.0, 3.0, 0.0f, 1.0},
                          {"squeezed", 11.0, 0, -75.0f, 0.5},
                          {"quarter turn", 4.4, 0, 90.0f, 3.0}};
    for (const Case& c : cases) {
        const double ry = c.radiusY > 0 ? c.radiusY : c.radius;
        Layer opaque(8, 8);
        opaque.fill(1, 0, 0, 0);
        const ApertureMask even = layerMask(opaque.inputs(), c.radius, 1, c.rotation, c.aspect, c.radiusY);
        EXPECT_NEAR(even.totalWeight, 1.0, 1e-6) << c.what;
        EXPECT_LT(worstLayerError(even, {{-1, 1, -1, 1, 1.0}}, c.rotation, c.radius, ry, c.aspect), 1e-7) << c.what;

        Layer one(4, 4);
        one.set(0, 0, 1, 1, 1, 1);  // top-left
        const ApertureMask lit = layerMask(one.inputs(), c.radius, 0, c.rotation, c.aspect, c.radiusY);
        EXPECT_LT(worstLayerError(lit, {{0.5, 1, 0.5, 1, 1.0}}, c.rotation, c.radius, ry, c.aspect), 1e-7) << c.what;

        // Left half red, right half green, both opaque: mirrored, the green
        // lands left of the centre.
        Layer halves(2, 1);
        halves.set(0, 0, 1, 1, 0, 0);
        halves.set(1, 0, 1, 0, 1, 0);
        const ApertureMask shared = layerMask(halves.inputs(), c.radius, 0, c.rotation, c.aspect, c.radiusY);
        const double red = 0.2126, green = 0.7152;
        const std::vector<Piece> want = {{0, 1, -0.5, 0.5, red / (red + green)},
                                         {-1, 0, -0.5, 0.5, green / (red + green)}};
        EXPECT_LT(worstLayerError(shared, want, c.rotation, c.radius, ry, c.aspect), 1e-6) << c.what;
    }
}

// The channel's rules are the first effect's: luma of the premultiplied
// colour held to 0..1, alpha as read; pixels beyond the view count as
// nothing; the layer's pixel aspect shapes the rectangle.
TEST(LayerAperture, ChannelViewAndAspectFollowTheFirstEffect) {
    // Float luma 3 counts as 1, like a white pixel; half-transparent white
    // as half.
    Layer bright(2, 1, kDepthFloat);
    bright.set(0, 0, 1, 3, 3, 3);
    bright.set(1, 0, 1, 1, 1, 1);
    EXPECT_LT(worstLayerError(layerMask(bright.inputs(), 5.0, 0), {{0, 1, -0.5, 0.5, 0.5}, {-1, 0, -0.5, 0.5, 0.5}},
                              0.0f, 5.0, 5.0),
              1e-6);
    Layer half(2, 1, kDepthFloat);
    half.set(0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
    half.set(1, 0, 1, 1, 1, 1);
    EXPECT_LT(worstLayerError(layerMask(half.inputs(), 5.0, 0),
                              {{0, 1, -0.5, 0.5, 1.0 / 3}, {-1, 0, -0.5, 0.5, 2.0 / 3}}, 0.0f, 5.0, 5.0),
              1e-6);
    // By alpha the same two pixels share 1 : 2 too; colour without alpha
    // is nothing, and an opaque black pixel is a whole share.
    EXPECT_LT(worstLayerError(layerMask(half.inputs(), 5.0, 1),
                              {{0, 1, -0.5, 0.5, 1.0 / 3}, {-1, 0, -0.5, 0.5, 2.0 / 3}}, 0.0f, 5.0, 5.0),
              1e-6);
    Layer ghost(2, 1, kDepthFloat);
    ghost.set(0, 0, 0.0f, 1, 1, 1);
    ghost.set(1, 0, 1, 0, 0, 0);
    EXPECT_LT(worstLayerError(layerMask(ghost.inputs(), 5.0, 1), {{-1, 0, -0.5, 0.5, 1.0}}, 0.0f, 5.0, 5.0), 1e-6);

    // A 6 x 4 view placed at (2, 3) of an 8 x 8 layer is the 8 x 8 layer with
    // those pixels and nothing else.
    Layer part(6, 4);
    Layer whole(8, 8);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const float v = static_cast<float>((x * 7 + y * 3) % 5) / 4.0f;
            part.set(x, y, 1, v, v, v);
            whole.set(x + 2, y + 3, 1, v, v, v);
        }
    }
    const ApertureMask viewed = layerMask(part.inputs(1.0, 2, 3, 8, 8), 9.0, 0, 20.0f);
    const ApertureMask full = layerMask(whole.inputs(), 9.0, 0, 20.0f);
    ASSERT_EQ(viewed.weights.size(), full.weights.size());
    for (std::size_t i = 0; i < full.weights.size(); ++i) ASSERT_NEAR(viewed.weights[i], full.weights[i], 1e-7);

    // The longer side in display proportions spans the radius.
    struct Case {
        int width, height;
        double aspect;
        double halfX, halfY;
    };
    for (const Case& c : {Case{30, 10, 1.0, 1.0, 1.0 / 3}, Case{10, 40, 1.0, 0.25, 1.0}, Case{20, 20, 0.5, 0.5, 1.0},
                          Case{4, 40, 1000.0, 1.0, 0.1}, Case{40, 4, 0.0, 0.1, 1.0}}) {
        Layer layer(c.width, c.height);
        layer.fill(1, 1, 1, 1);
        const ApertureMask m = layerMask(layer.inputs(c.aspect), 20.0, 1);
        EXPECT_LT(worstLayerError(m, {{-c.halfX, c.halfX, -c.halfY, c.halfY, 1.0}}, 0.0f, 20.0, 20.0), 1e-6)
            << c.width << "x" << c.height << " aspect " << c.aspect;
    }
}

// A layer that gives nothing gives the Circle, squeezed and turned as the
// Circle would be.
TEST(LayerAperture, LayersWithoutDensityGiveTheCircle) {
    const ApertureMask circle = maskOf(requestOf(LensShape::circle, 9.5, 2.0, 30.0f));
    Layer black(16, 16);
    black.fill(1, 0, 0, 0);
    Layer clear(16, 16);
    clear.fill(0, 1, 1, 1);
    Layer white(16, 16);
    white.fill(1, 1, 1, 1);
    struct Case {
        const char* what;
        RenderInputs inputs;
        int channel;
    };
    const Case cases[] = {{"no layer", RenderInputs{}, 0},
                          {"black by luma", black.inputs(), 0},
                          {"transparent by alpha", clear.inputs(), 1},
                          {"negative width", white.inputs(1.0, 0, 0, -4, 16), 0},
                          {"negative height", white.inputs(1.0, 0, 0, 16, -1), 1},
                          {"view beyond the layer", white.inputs(1.0, 40, 0, 16, 16), 0}};
    for (const Case& c : cases) {
        ApertureRequest request = requestOf(LensShape::customLayer, 9.5, 2.0, 30.0f);
        request.shapeChannel = c.channel;
        const ApertureMask m = buildApertureMask(request, c.inputs);
        EXPECT_EQ(m.width, circle.width) << c.what;
        EXPECT_EQ(m.height, circle.height) << c.what;
        EXPECT_EQ(m.weights, circle.weights) << c.what;
    }
    // An opaque black layer by alpha is a density, not the Circle.
    EXPECT_NE(layerMask(black.inputs(), 9.5, 1, 30.0f, 2.0).weights, circle.weights);
}

// The mask's centre of weight is the first effect's samples' centre, for an
// asymmetric layer with non-square pixels, turned: the sizing, mirroring
// and rotation are the pattern's.
TEST(LayerAperture, WeightSitsWhereThePatternsSamplesSit) {
    Layer layer(64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool lit = (x < 12 && y < 40) || (y >= 30 && y < 40 && x < 50);  // an L
            if (lit) layer.set(x, y, 1, 1, 1, 1);
        }
    }
    const RenderInputs inputs = layer.inputs(1.5);
    for (float rotation : {0.0f, 30.0f, 90.0f, -135.0f}) {
        RenderSettings s;
        s.shape = Shape::customLayer;
        s.sampleCount = 1000;
        s.jitter = 0.0f;
        s.rotation = rotation;
        double px = 0.0, py = 0.0;
        const SamplePattern pattern = buildSamplePattern(inputs, s);
        for (const SampleOffset& o : pattern) {
            px += o.x;
            py += o.y;
        }
        px /= static_cast<double>(pattern.size());
        py /= static_cast<double>(pattern.size());
        const double radius = 40.0;
        const ApertureMask m = layerMask(inputs, radius, 0, rotation);
        double mx = 0.0, my = 0.0;
        for (int32_t dy = -m.centreY; dy <= m.centreY; ++dy) {
            for (int32_t dx = -m.centreX; dx <= m.centreX; ++dx) {
                mx += m.at(dx, dy) * dx;
                my += m.at(dx, dy) * dy;
            }
        }
        EXPECT_NEAR(mx / m.totalWeight / radius, px, 2e-3) << "rotation " << rotation;
        EXPECT_NEAR(my / m.totalWeight / radius, py, 2e-3) << "rotation " << rotation;
    }
}

// A layer far finer than the aperture is read in cells no larger than half
// an aperture pixel: a one-pixel checkerboard averages out, and the total
// stays 1.
TEST(LayerAperture, FineLayersAreAveragedInCells) {
    Layer board(600, 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            const float v = (x + y) % 2 == 0 ? 1.0f : 0.0f;
            board.set(x, y, 1, v, v, v);
        }
    }
    const RenderInputs inputs = board.inputs();
    for (float rotation : {0.0f, 40.0f}) {
        const double radius = 12.0;
        const ApertureRequest request = requestOf(LensShape::customLayer, radius, 1.0, rotation);
        const LayerDensity density = layerDensity(inputs, 0, apertureMap(rotation, 1.0f, 12.0f, 12.0f));
        EXPECT_GT(density.cellSide, 1);
        EXPECT_LE(density.cellSide * 2.0 * radius / 600.0, 0.5);
        const ApertureMask m = buildApertureMask(request, inputs);
        EXPECT_NEAR(m.totalWeight, 1.0, 1e-6);
        // The layer spans 24 x 16 pixels, and every cell, the narrower last
        // row too, is half lit: every pixel wholly inside has the even share.
        const double even = 1.0 / (2.0 * radius * 2.0 * radius * 400.0 / 600.0);
        const Unmap unmap(request);
        for (int32_t dy = -m.centreY; dy <= m.centreY; ++dy) {
            for (int32_t dx = -m.centreX; dx <= m.centreX; ++dx) {
                bool inside = true;
                for (double cy : {-0.5, 0.5}) {
                    for (double cx : {-0.5, 0.5}) {
                        const AperturePoint u = unmap(dx + cx, dy + cy);
                        inside = inside && std::fabs(u.x) < 0.95 && std::fabs(u.y) < 0.95 * 400.0 / 600.0;
                    }
                }
                if (inside) {
                    EXPECT_NEAR(m.at(dx, dy), even, 1e-5 * even) << dx << "," << dy << " rotation " << rotation;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vesk
