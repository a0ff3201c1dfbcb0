// Depth of field against its ground truth: the mappings' formulas, the layers' rule, and scenes built from full layers whose hidden parts are known
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cpu/lens/depth_layers.h"
#include "cpu/lens/depth_radius.h"
#include "render/lens_frame.h"

namespace vesk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A float picture, premultiplied, alpha first as the float layout has it.
struct Picture {
    int32_t w, h;
    std::vector<float> d;
    Picture(int32_t width, int32_t height) : w(width), h(height), d(size_t(width) * size_t(height) * 4, 0.0f) {}
    float* at(int32_t x, int32_t y) { return &d[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    const float* at(int32_t x, int32_t y) const { return &d[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    void set(int32_t x, int32_t y, float a, float r, float g, float b) {
        float* p = at(x, y);
        p[0] = a;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
    PixelView view() const {
        return {const_cast<float*>(d.data()), w, h, int64_t(w) * 16, 0, 0, kDepthFloat};
    }
};

Picture over(const Picture& front, const Picture& back) {
    Picture o(front.w, front.h);
    for (size_t i = 0; i < o.d.size(); i += 4)
        for (int c = 0; c < 4; ++c) o.d[i + c] = front.d[i + c] + (1.0f - front.d[i]) * back.d[i + c];
    return o;
}

RenderContext contextOf(const Picture& p) {
    RenderContext c;
    c.width = p.w;
    c.height = p.h;
    return c;
}

LensSettings plain(float radius) {
    LensSettings s;
    s.base.radius = radius;
    s.base.repeatEdges = false;
    return s;
}

// A whole layer blurred evenly by the Lens engine: the truth's building block.
Picture blurred(const Picture& in, float radius) {
    if (radius < 0.5f) return in;
    Picture o(in.w, in.h);
    RenderInputs inputs;
    inputs.source = in.view();
    EXPECT_TRUE(renderLensFrame(inputs, o.view(), plain(radius), contextOf(in), nullptr));
    return o;
}

// A depth picture of grey values, 1 where `near` says so and `far` elsewhere.
template <typename Near>
Picture depthOf(int32_t w, int32_t h, const Near& near, float nearValue, float farValue) {
    Picture d(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float v = near(x, y) ? nearValue : farValue;
            d.set(x, y, 1.0f, v, v, v);
        }
    return d;
}

Picture renderDepth(const Picture& picture, const Picture& depth, const LensSettings& settings,
                    LensReport* report = nullptr) {
    Picture o(picture.w, picture.h);
    RenderInputs inputs;
    inputs.source = picture.view();
    inputs.depth = depth.view();
    EXPECT_TRUE(renderLensFrame(inputs, o.view(), settings, contextOf(picture), report));
    return o;
}

// Each pixel gathered with its own radius and nothing else: what a lens blur
// without layers does. Pixels of the same radius are gathered together.
Picture naive(const Picture& picture, const std::vector<float>& radius) {
    Picture o(picture.w, picture.h);
    std::vector<float> radii = radius;
    std::sort(radii.begin(), radii.end());
    radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
    for (float r : radii) {
        const Picture b = blurred(picture, std::fabs(r));
        for (size_t p = 0; p < radius.size(); ++p)
            if (radius[p] == r) std::memcpy(&o.d[p * 4], &b.d[p * 4], 16);
    }
    return o;
}

// The mean of the largest channel error over the pixels `inBand` keeps.
template <typename Band>
double meanError(const Picture& a, const Picture& truth, const Band& inBand) {
    double sum = 0.0;
    int64_t n = 0;
    for (int32_t y = 0; y < a.h; ++y)
        for (int32_t x = 0; x < a.w; ++x) {
            if (!inBand(x, y)) continue;
            double e = 0.0;
            for (int c = 0; c < 4; ++c) e = std::max(e, double(std::fabs(a.at(x, y)[c] - truth.at(x, y)[c])));
            sum += e;
            ++n;
        }
    return n > 0 ? sum / double(n) : 0.0;
}

// Within `reach` pixels of a change of `near`, on either side.
template <typename Near>
auto edgeBand(const Near& near, int32_t w, int32_t h, int32_t reach) {
    return [=](int32_t x, int32_t y) {
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx) {
                const int32_t xx = std::clamp(x + dx, 0, w - 1);
                const int32_t yy = std::clamp(y + dy, 0, h - 1);
                if (near(xx, yy) != near(x, y)) return true;
            }
        return false;
    };
}

TEST(DepthToRadius, EachMappingFollowsItsFormula) {
    struct Case {
        const char* what;
        LensDepthSettings s;
        float depth;
        float expected;  // Radius units; Radius is 20
    };
    LensDepthSettings artist;
    artist.mode = DepthMode::artist;
    artist.focus = 0.5f;
    artist.inFocusRange = 0.2f;
    artist.nearBlur = 2.0f;
    artist.farBlur = 0.5f;
    LensDepthSettings inverted = artist;
    inverted.invert = true;
    LensDepthSettings camera;
    camera.mode = DepthMode::camera;
    camera.focalLength = 50.0f;
    camera.fStop = 2.0f;
    camera.focusDistance = 10.0f;
    camera.sensorWidth = 36.0f;
    LensDepthSettings inverse = camera;
    inverse.encoding = DepthEncoding::inverse;
    LensDepthSettings direct;
    direct.mode = DepthMode::direct;
    // Thin lens: F = 0.05 m, c = F^2 / (N (S - F)) * |D - S| / D metres on
    // a 36 mm sensor 1000 pixels wide; the radius is half of it.
    const auto coc = [](double D) {
        const double c = 0.05 * 0.05 / (2.0 * (10.0 - 0.05)) * std::fabs(D - 10.0) / D;
        return float(0.5 * c * 1000.0 / 36.0 * 1000.0 * (D < 10.0 ? -1.0 : 1.0));
    };
    const Case cases[] = {
        {"artist, in the band", artist, 0.55f, 0.0f},
        {"artist, in front", artist, 0.8f, -(0.8f - 0.6f) * 2.0f * 20.0f},
        {"artist, behind", artist, 0.1f, (0.4f - 0.1f) * 0.5f * 20.0f},
        {"artist, held to Radius", artist, 5.0f, -20.0f},
        {"artist, inverted: white is far", inverted, 0.9f, (0.4f - 0.1f) * 0.5f * 20.0f},
        {"artist, NaN is the far limit", artist, kNaN, 20.0f},
        {"artist, infinity too", artist, -kInf, 20.0f},
        {"camera, in front", camera, 5.0f, coc(5.0)},
        {"camera, behind", camera, 40.0f, coc(40.0)},
        {"camera, at the focus", camera, 10.0f, 0.0f},
        {"camera, infinitely far", camera, kInf, float(0.5 * 0.05 * 0.05 / (2.0 * 9.95) * 1e6 / 36.0)},
        {"camera, NaN as infinitely far", camera, kNaN, float(0.5 * 0.05 * 0.05 / (2.0 * 9.95) * 1e6 / 36.0)},
        {"camera, 1/distance", inverse, 0.2f, coc(5.0)},
        {"camera, 1/distance 0 is infinitely far", inverse, 0.0f,
         float(0.5 * 0.05 * 0.05 / (2.0 * 9.95) * 1e6 / 36.0)},
        {"camera, held to Radius", camera, 0.2f, -20.0f},
        {"direct", direct, -0.25f, -5.0f},
        {"direct, held to Radius", direct, 3.0f, 20.0f},
    };
    for (const Case& c : cases) {
        const DepthToRadius toRadius(c.s, 20.0f, 1000, kNaN);
        EXPECT_NEAR(toRadius(c.depth), c.expected, 1e-4f * std::max(1.0f, std::fabs(c.expected))) << c.what;
    }
    // A focus point's depth replaces Focus, and Focus Distance.
    EXPECT_NEAR(DepthToRadius(artist, 20.0f, 1000, 0.2f)(0.2f), 0.0f, 1e-6f);
    EXPECT_NEAR(DepthToRadius(camera, 20.0f, 1000, 40.0f)(40.0f), 0.0f, 1e-6f);
}

TEST(DepthPicture, ChannelsStretchingPointsAndNonFiniteValues) {
    // A 4 by 2 float depth picture over an 8 by 4 layer: stretched twice.
    Picture d(4, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) d.set(x, y, 0.25f, float(x), 10.0f, 0.0f);
    d.set(3, 1, 1.0f, kNaN, kNaN, kNaN);
    RenderInputs inputs;
    inputs.depth = d.view();
    const DepthSource red = depthSourceOf(inputs, DepthChannel::red, 8, 4);
    EXPECT_TRUE(red.stretched());
    EXPECT_EQ(readDepth(red, 0, 0), 0.0f);
    EXPECT_EQ(readDepth(red, 5, 0), 2.0f);  // (5 + 0.5) / 2 -> column 2
    EXPECT_EQ(readDepth(red, 99, 0), 3.0f);  // beyond: the edge repeats
    EXPECT_TRUE(std::isnan(readDepth(red, 7, 3)));
    EXPECT_EQ(readDepth(depthSourceOf(inputs, DepthChannel::alpha, 8, 4), 1, 1), 0.25f);
    EXPECT_NEAR(readDepth(depthSourceOf(inputs, DepthChannel::luminance, 8, 4), 2, 0), 0.2126f * 1.0f + 0.7152f * 10.0f,
                1e-5f);
    EXPECT_FALSE(depthSourceOf(inputs, DepthChannel::red, 4, 2).stretched());

    // A point on an edge takes the side most of its 5 by 5 neighbours are on.
    Picture edge(10, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) edge.set(x, y, 1.0f, x < 5 ? 0.9f : 0.1f, 0.0f, 0.0f);
    inputs.depth = edge.view();
    const DepthSource e = depthSourceOf(inputs, DepthChannel::red, 10, 10);
    EXPECT_EQ(depthAtPoint(e, 5, 5), 0.1f);  // columns 3..7: three of five are 0.1
    EXPECT_EQ(depthAtPoint(e, 4, 5), 0.9f);
}

TEST(DepthLayers, APixelApartNearFocusInProportionBeyondAndCapped) {
    const std::vector<float> radii = depthLayerRadii(-6.0f, 60.0f, 1.0f);
    ASSERT_FALSE(radii.empty());
    EXPECT_EQ(radii.front(), -6.0f);
    EXPECT_EQ(radii.back(), 60.0f);
    EXPECT_TRUE(std::is_sorted(radii.begin(), radii.end()));
    EXPECT_NE(std::find(radii.begin(), radii.end(), 0.0f), radii.end());
    for (size_t i = 1; i < radii.size(); ++i) {
        const float gap = radii[i] - radii[i - 1];
        const float at = std::min(std::fabs(radii[i]), std::fabs(radii[i - 1]));
        EXPECT_LE(gap, std::max(1.0f, float(kDepthLayerShare) * at) * 1.0001f) << "between " << radii[i - 1];
    }
    // Far more blur than the cap allows at those steps: the steps widen.
    const std::vector<float> wide = depthLayerRadii(-500.0f, 500.0f, 1.0f);
    EXPECT_LE(int32_t(wide.size()), 2 * kMaxDepthLayersPerSide + 1);
    EXPECT_EQ(wide.front(), -500.0f);
    EXPECT_EQ(wide.back(), 500.0f);
    // Shares interpolate the radius between the two layers around it.
    const DepthShare half = depthShareOf(radii, 0.5f * (radii[3] + radii[4]));
    EXPECT_EQ(half.first, 3);
    EXPECT_NEAR(half.share, 0.5f, 1e-5f);
    EXPECT_EQ(depthShareOf(radii, -99.0f).share, 0.0f);
    EXPECT_EQ(depthShareOf(radii, 99.0f).share, 1.0f);
}

// A sharp fence in focus in front of a blurred background: the fence keeps
// its own pixels exactly and gives the background around it none of its
// colour; the background behind its gaps comes from the background.
TEST(DepthOfField, ASharpObjectNeitherTakesNorGivesColour) {
    const int32_t w = 96, h = 64;
    const float R = 8.0f;
    Picture back(w, h), fence(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            back.set(x, y, 1.0f, 0.05f, 0.1f, 0.6f);
            if (x >= 24 && x < 72 && y >= 16 && y < 48 && (x / 2) % 3 != 0) fence.set(x, y, 1.0f, 0.9f, 0.3f, 0.0f);
        }
    const Picture picture = over(fence, back);
    const auto isFence = [&](int32_t x, int32_t y) { return fence.at(x, y)[0] > 0.5f; };
    LensSettings s = plain(R);
    s.depth.enabled = true;
    s.depth.focus = 1.0f;  // the fence (white) sharp, the background (black) R behind
    const Picture out = renderDepth(picture, depthOf(w, h, isFence, 1.0f, 0.0f), s);
    const Picture truth = over(fence, blurred(back, R));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (isFence(x, y)) {
                for (int c = 0; c < 4; ++c) ASSERT_EQ(out.at(x, y)[c], picture.at(x, y)[c]) << x << "," << y;
            }
    std::vector<float> radius(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) radius[size_t(y) * size_t(w) + size_t(x)] = isFence(x, y) ? 0.0f : R;
    const auto band = edgeBand(isFence, w, h, int32_t(R));
    const double layered = meanError(out, truth, band);
    const double plainGather = meanError(naive(picture, radius), truth, band);
    EXPECT_LE(layered, plainGather / 3.0) << "layered " << layered << ", naive " << plainGather;
    // The background's red is the fence's: none of it around the fence.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!isFence(x, y)) {
                EXPECT_LE(out.at(x, y)[1], 0.06f) << x << "," << y;
            }
}

// A blurred foreground disc in front of a sharp background: the disc spreads
// over the background with its own blurred coverage, and the background it
// uncovers is the background's own colour, never black or the disc's.
TEST(DepthOfField, ABlurredForegroundSpreadsOverASharpBackground) {
    const int32_t w = 96, h = 72;
    const float R = 9.0f;
    Picture back(w, h), disc(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            back.set(x, y, 1.0f, 0.0f, 1.0f, 0.0f);  // green
            const float dx = float(x) - 48.0f, dy = float(y) - 36.0f;
            if (dx * dx + dy * dy < 18.0f * 18.0f) disc.set(x, y, 1.0f, 1.0f, 0.0f, 0.0f);  // red
        }
    const Picture picture = over(disc, back);
    const auto isDisc = [&](int32_t x, int32_t y) { return disc.at(x, y)[0] > 0.5f; };
    LensSettings s = plain(R);
    s.depth.enabled = true;
    s.depth.focus = 0.0f;  // the background sharp, the disc R in front
    const Picture out = renderDepth(picture, depthOf(w, h, isDisc, 1.0f, 0.0f), s);
    const Picture blurredDisc = blurred(disc, R);
    const auto band = edgeBand(isDisc, w, h, int32_t(R));
    double worstCoverage = 0.0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float* o = out.at(x, y);
            ASSERT_NEAR(o[0], 1.0f, 1e-4f) << "the frame stays opaque at " << x << "," << y;
            ASSERT_NEAR(o[1] + o[2], 1.0f, 1e-3f) << "red and green only, no black, at " << x << "," << y;
            if (band(x, y)) worstCoverage = std::max(worstCoverage, double(std::fabs(o[1] - blurredDisc.at(x, y)[0])));
        }
    EXPECT_LE(worstCoverage, 0.05) << "the disc's coverage against the truth's";
    // It spreads beyond its own pixels, and lets the background through inside them.
    EXPECT_GT(out.at(48 + 18 + 3, 36)[1], 0.05f);
    EXPECT_GT(out.at(48 + 17, 36)[2], 0.2f);
}

// A plane whose depth changes smoothly: one colour comes out as that colour
// everywhere (no seams where the layers meet), and lights along it grow
// smoothly with their radius, with no steps between layers.
TEST(DepthOfField, ASmoothlyRecedingPlaneBlursWithoutSteps) {
    const int32_t w = 200, h = 40;
    Picture plane(w, h), depth(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            plane.set(x, y, 1.0f, 0.2f, 0.3f, 0.4f);
            const float v = 1.0f - float(x) / float(w - 1);  // near on the left
            depth.set(x, y, 1.0f, v, v, v);
        }
    LensSettings s = plain(10.0f);
    s.base.repeatEdges = true;
    s.depth.enabled = true;
    s.depth.focus = 1.0f;
    LensReport report;
    const Picture flat = renderDepth(plane, depth, s, &report);
    EXPECT_GE(report.depthLayers, 8);
    EXPECT_EQ(report.depthLayers, int32_t(depthLayerRadii(0.0f, 10.0f, 1.0f).size()));
    // Within 5e-4 (an eighth of an 8-bit level): a layer's fill reaches one
    // Radius, and its blur reads a little beyond at the plane's far edge.
    for (size_t i = 0; i < flat.d.size(); i += 4) {
        ASSERT_NEAR(flat.d[i], 1.0f, 5e-4f) << "pixel " << i / 4;
        ASSERT_NEAR(flat.d[i + 1], 0.2f, 5e-4f) << "pixel " << i / 4;
    }
    // Lights every 12 pixels along the middle row, on black.
    Picture lights(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) lights.set(x, y, 1.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t x = 6; x < w; x += 12) lights.set(x, h / 2, 1.0f, 1.0f, 1.0f, 1.0f);
    const Picture out = renderDepth(lights, depth, s);
    // Each light's spread: the mean distance of its energy from it.
    std::vector<double> spread;
    for (int32_t cx = 30; cx < w - 30; cx += 12) {
        double energy = 0.0, moment = 0.0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = cx - 6; x < cx + 6; ++x) {
                const double e = out.at(x, y)[1];
                energy += e;
                moment += e * std::hypot(double(x - cx), double(y - h / 2));
            }
        spread.push_back(moment / energy);
    }
    for (size_t i = 1; i < spread.size(); ++i) {
        EXPECT_GT(spread[i], spread[i - 1]) << "light " << i;
        if (i >= 2) {
            const double before = spread[i - 1] - spread[i - 2];
            const double now = spread[i] - spread[i - 1];
            EXPECT_LE(now, 2.5 * before + 0.05) << "a step at light " << i;
        }
    }
}

// A host may render a frame in pieces: each piece must be the whole frame's
// pixels there, whatever radii the piece itself holds, with no seam.
TEST(DepthOfField, AFrameRenderedInPiecesIsTheWholeFrame) {
    const int32_t w = 90, h = 60;
    Picture picture(w, h), depth(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool light = (x * 7 + y * 13) % 41 == 0;
            picture.set(x, y, 1.0f, light ? 3.0f : 0.1f, light ? 2.0f : 0.2f, 0.3f);
            // Near at the left, far at the right, and a sharp block in front.
            const float v = (x > 30 && x < 50 && y > 20 && y < 40) ? 0.5f : 1.0f - float(x) / float(w - 1);
            depth.set(x, y, 1.0f, v, v, v);
        }
    LensSettings s = plain(8.0f);
    s.base.gain = 20.0f;
    s.depth.enabled = true;
    s.depth.focus = 0.5f;
    const Picture whole = renderDepth(picture, depth, s);
    RenderInputs inputs;
    inputs.source = picture.view();
    inputs.depth = depth.view();
    double worst = 0.0;
    for (const Rect piece : {Rect{0, 0, 45, 30}, Rect{45, 0, 90, 30}, Rect{0, 30, 45, 60}, Rect{45, 30, 90, 60},
                             Rect{20, 10, 23, 50}}) {
        Picture out(piece.width(), piece.height());
        PixelView view = out.view();
        view.originX = piece.left;
        view.originY = piece.top;
        ASSERT_TRUE(renderLensFrame(inputs, view, s, contextOf(picture), nullptr));
        for (int32_t y = piece.top; y < piece.bottom; ++y)
            for (int32_t x = piece.left; x < piece.right; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, double(std::fabs(out.at(x - piece.left, y - piece.top)[c] -
                                                             whole.at(x, y)[c])));
    }
    EXPECT_LE(worst, 1e-5);
}

TEST(DepthOfField, TheViewsShowDepthFocusAndRadius) {
    const int32_t w = 8, h = 2;
    Picture picture(w, h), depth(w, h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            picture.set(x, y, 1.0f, 0.4f, 0.4f, 0.4f);
            const float v = float(x) / float(w - 1);
            depth.set(x, y, 1.0f, v, v, v);
        }
    LensSettings s = plain(10.0f);
    s.depth.enabled = true;
    s.depth.focus = 0.5f;
    s.depth.inFocusRange = 0.3f;
    s.view = LensView::depth;
    const Picture d = renderDepth(picture, depth, s);
    for (int32_t x = 0; x < w; ++x) EXPECT_NEAR(d.at(x, 0)[1], float(x) / float(w - 1), 1e-6f);
    s.view = LensView::inFocus;
    const Picture f = renderDepth(picture, depth, s);
    EXPECT_EQ(f.at(0, 0)[2], 0.4f);                // far: as it is
    EXPECT_NEAR(f.at(4, 0)[2], 0.2f + 0.5f, 1e-6f);  // 0.57, within the band: tinted
    EXPECT_EQ(f.at(7, 0)[2], 0.4f);                // near: as it is
    s.view = LensView::blurRadius;
    const Picture r = renderDepth(picture, depth, s);
    EXPECT_GT(r.at(0, 0)[1], r.at(0, 0)[3]);  // behind: red
    EXPECT_GT(r.at(7, 0)[3], r.at(7, 0)[1]);  // in front: blue
    EXPECT_EQ(r.at(4, 0)[1] + r.at(4, 0)[3], 0.0f);  // sharp: black
}

}  // namespace
}  // namespace vesk
