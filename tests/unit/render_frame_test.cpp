// The render driver on plain memory views, checked against a straightforward
// double-precision evaluation of the filter written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/gather_radius.h"
#include "kernel/sample_pattern.h"
#include "render/render_frame.h"

namespace vesk {
namespace {

// A float view over owned memory, pixels in A, R, G, B order.
struct FloatImage {
    // The view points into data. Moving the image keeps it valid, because a moved vector keeps its
    // buffer, but a copy's view would still point at the original's pixels.
    FloatImage(int32_t w, int32_t h, int32_t ox, int32_t oy) : data(std::size_t(w) * std::size_t(h) * 4, 0.0f) {
        view.pixels = data.data();
        view.width = w;
        view.height = h;
        // Four channels of four bytes each, without padding: a width of 24 gives 384 bytes a row.
        view.rowBytes = int64_t(w) * 16;
        view.originX = ox;
        view.originY = oy;
        view.depth = kDepthFloat;
    }
    // Takes buffer coordinates, not layer coordinates: with an origin of -3,-3, at(0, 0) is the
    // layer pixel -3,-3.
    float* at(int32_t x, int32_t y) { return &data[(std::size_t(y) * std::size_t(view.width) + std::size_t(x)) * 4]; }
    void set(int32_t x, int32_t y, float r, float g, float b, float a) {
        float* p = at(x, y);
        p[0] = a, p[1] = r, p[2] = g, p[3] = b;
    }
    std::vector<float> data;
    PixelView view;
};

// Evaluates the filter one output pixel at a time in double precision. The settings must already
// be sanitised, and since src and pattern are held by reference, both have to outlive this object.
struct Reference {
    const FloatImage& src;
    const SamplePattern& pattern;
    RenderSettings s;
    double rx, ry;

    // Premultiplied A, R, G, B of the source at an integer layer pixel.
    std::array<double, 4> texel(int64_t x, int64_t y) const {
        const PixelView& v = src.view;
        // With a source 24 pixels wide at origin 0, x = -5 reads column 0 and x = 30 reads column
        // 23. Without repeated edges both fall through to the bounds check and read as
        // transparent.
        if (s.repeatEdges) {
            x = std::clamp<int64_t>(x, v.originX, v.originX + v.width - 1);
            y = std::clamp<int64_t>(y, v.originY, v.originY + v.height - 1);
        }
        x -= v.originX;
        y -= v.originY;
        if (x < 0 || y < 0 || x >= v.width || y >= v.height) return {0, 0, 0, 0};
        const float* p = &src.data[(std::size_t(y) * std::size_t(v.width) + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // A smoothstep from 0 at the threshold to 1 one band above it. Threshold 0.3 and softness 0.2
    // give a band of min(0.2, 0.3, 0.7) = 0.2, so a luma of 0.4 has c = 0.5 and returns 0.5.
    double highlight(double luma) const {
        if (s.threshold <= 0) return 1;
        const double band = std::min({double(s.softness), double(s.threshold), std::max(1.0 - s.threshold, 0.0)});
        // Zero softness, or a threshold of 1 or more, leaves no band to divide by, so the ramp
        // becomes a step that includes the threshold itself.
        if (band < 1e-6) return luma >= s.threshold ? 1 : 0;
        const double c = std::clamp((luma - s.threshold) / band, 0.0, 1.0);
        return c * c * (3 - 2 * c);
    }

    // R, G, B, A of one output pixel before quantisation.
    std::array<double, 4> pixel(int32_t X, int32_t Y) const {
        double S[3] = {}, W[3] = {}, T[3] = {}, SA = 0;
        for (const SampleOffset& o : pattern) {
            const double sx = o.x * rx + X, sy = o.y * ry + Y;
            // Floor, not truncation, keeps the fractions in 0 to 1 for negative positions as well:
            // -0.25 lies between pixels -1 and 0 with fx = 0.75.
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            const double fx = sx - fx0, fy = sy - fy0;
            const int64_t ix = int64_t(fx0), iy = int64_t(fy0);
            std::array<double, 4> v{};
            for (int c = 0; c < 4; ++c) {
                const double top = texel(ix, iy)[c] * (1 - fx) + texel(ix + 1, iy)[c] * fx;
                const double bottom = texel(ix, iy + 1)[c] * (1 - fx) + texel(ix + 1, iy + 1)[c] * fx;
                v[c] = top * (1 - fy) + bottom * fy;
            }
            const double a = v[0];
            // A nearly transparent sample gets an inverse of 0 instead of a huge one, so its luma
            // and straight colour are 0 and its weight is the base value of 5.
            const double inv = a > 1e-6 ? 1 / a : 0;
            const double luma = (0.2126 * v[1] + 0.7152 * v[2] + 0.0722 * v[3]) * inv;
            for (int c = 0; c < 3; ++c) {
                const double straight = std::clamp(v[c + 1] * inv, 0.0, 16.0);
                // The weight is a whole number that grows with the ninth power of the channel.
                // With gain 2 a value of 1 weighs 7, while 0.5 still weighs 5; with gain 0 every
                // sample weighs 5, which makes a plain mean.
                const double w = std::floor(std::pow(straight, 9) * s.gain + 5);
                S[c] += w * v[c + 1];
                W[c] += w * a;
                if (s.threshold > 0) T[c] += w * highlight(luma) * a;
            }
            SA += a;
        }
        const double meanA = SA / double(pattern.size());
        std::array<double, 4> out{};
        // S sums premultiplied colour and W sums weighted alpha, so the quotient is straight
        // colour and meanA premultiplies it again. The floor of 1e-12 turns an entirely
        // transparent neighbourhood into 0 instead of 0/0.
        for (int c = 0; c < 3; ++c) out[c] = S[c] / std::max(1e-12, W[c]) * meanA;
        out[3] = meanA;
        if (s.threshold > 0) {
            // Each channel has its own weights and so its own highlight share. The largest one
            // scales all four values, which keeps the pixel premultiplied.
            double k = 0;
            for (int c = 0; c < 3; ++c) k = std::max(k, T[c] / std::max(1e-12, W[c]));
            k = std::clamp(k, 0.0, 1.0);
            for (double& v : out) v *= k;
        }
        if (s.mix < 1) {
            const auto sp = texel(X, Y);  // the source itself, not repeated
            // texel clamps its coordinates when edges repeat, so this bounds check is what keeps
            // the unfiltered source transparent outside its rectangle.
            const std::array<double, 4> srcRgba =
                (X >= src.view.originX && Y >= src.view.originY && X < src.view.originX + src.view.width &&
                 Y < src.view.originY + src.view.height)
                    ? std::array<double, 4>{sp[1], sp[2], sp[3], sp[0]}
                    : std::array<double, 4>{0, 0, 0, 0};
            for (int c = 0; c < 4; ++c) out[c] = (out[c] - srcRgba[c]) * s.mix + srcRgba[c];
        }
        return out;
    }
};

// The pattern varies in colour and alpha from pixel to pixel, with colours premultiplied: pixel
// 0,0 has alpha 0.5, and pixel 1,0 has alpha 1 and red 7/9.
FloatImage testSource() {
    FloatImage src(24, 18, 0, 0);
    for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const float a = (x * 5 + y * 3) % 4 == 0 ? 0.5f : 1.0f;
            src.set(x, y, a * float((x * 7) % 10) / 9, a * float((y * 5) % 8) / 7, a * 0.25f, a);
        }
    // Its red of 3 weighs floor(19683 * 2 + 5) = 39371 at gain 2, so it dominates the red of every
    // gather that reaches it.
    src.set(12, 9, 3, 2.5f, 2, 1);  // an overbright highlight
    return src;
}

TEST(RenderFrame, MatchesADirectEvaluationOfTheFilter) {
    struct Case {
        const char* what;
        float radius, gain, threshold, softness, mix;
        int32_t shape;
        bool repeatEdges;
        double dsX, dsY, par;
    };
    const Case cases[] = {
        {"plain mean", 4, 0, 0, 0.1f, 1, 0, true, 1, 1, 1},
        {"weighted, soft threshold, mixed, edges transparent", 5, 2, 0.3f, 0.2f, 0.7f, 5, false, 1, 1, 1},
        {"hard threshold at reduced resolution and wide pixels", 6, 1, 0.5f, 0, 1, 3, false, 0.5, 0.5, 2},
    };
    FloatImage src = testSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderSettings s;
        s.radius = c.radius;
        s.gain = c.gain;
        s.threshold = c.threshold;
        s.softness = c.softness;
        s.mix = c.mix;
        s.shape = Shape(c.shape);
        s.repeatEdges = c.repeatEdges;
        s.sampleCount = 48;
        RenderContext ctx;
        ctx.width = 24;
        ctx.height = 18;
        ctx.downsampleX = c.dsX;
        ctx.downsampleY = c.dsY;
        ctx.pixelAspect = c.par;
        ctx.inputBounds = Rect{0, 0, 24, 18};
        // Three pixels larger than the source on each side, so that pixels outside the layer are
        // compared too.
        FloatImage out(30, 24, -3, -3);
        RenderInputs inputs;
        inputs.source = src.view;
        RenderReport report;
        ASSERT_TRUE(renderFrame(inputs, out.view, s, ctx, &report));
        EXPECT_EQ(report.backend, "CPU");
        EXPECT_FALSE(report.usedGpu);
        EXPECT_EQ(report.dispatchCount, 0);
        EXPECT_EQ(report.gpuMs, 0.0);
        EXPECT_EQ(report.readbackMs, 0.0);
        EXPECT_EQ(report.sourceRegion, (Rect{0, 0, 24, 18}));  // the output's reach covers the whole source
        EXPECT_GE(report.bufferBytes, 24u * 18u * 16u);

        // The pattern and both radii come from the library and are not recomputed here, so this
        // test does not check them independently.
        const SamplePattern pattern = buildSamplePattern(inputs, s);
        const Reference ref{src, pattern, sanitizeSettings(s), double(gatherRadiusX(sanitizeSettings(s), ctx)),
                            double(gatherRadiusY(sanitizeSettings(s), ctx))};
        for (int32_t j = 0; j < 24; ++j)
            for (int32_t i = 0; i < 30; ++i) {
                const auto expected = ref.pixel(i - 3, j - 3);
                const float* got = out.at(i, j);
                const float rgba[4] = {got[1], got[2], got[3], got[0]};
                // The tolerance is absolute up to a magnitude of 1 and relative above it: an
                // expected 2.5 allows a difference of 0.0005.
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_NEAR(rgba[ch], expected[std::size_t(ch)],
                                2e-4 * std::max(1.0, std::abs(expected[std::size_t(ch)])))
                        << "pixel " << i - 3 << "," << j - 3 << " channel " << ch;
            }
    }
}

TEST(RenderFrame, EmptyDestinationIsDoneWithoutAsking) {
    // Static, because a lambda that converts to a plain function pointer cannot capture, yet has
    // to reach the counter.
    static int polls = 0;
    RenderContext ctx;
    ctx.abort = [](void*) { return ++polls, true; };
    FloatImage out(4, 4, 0, 0);
    PixelView empty = out.view;
    empty.width = 0;
    RenderReport report;
    report.backend = "untouched";
    EXPECT_TRUE(renderFrame(RenderInputs{}, empty, RenderSettings{}, ctx, &report));
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(report.backend, "untouched");
    // The same context with a destination that has pixels: the abort callback is asked once,
    // answers yes, and the render returns false. The null report must be accepted.
    EXPECT_FALSE(renderFrame(RenderInputs{}, out.view, RenderSettings{}, ctx, nullptr));
    EXPECT_EQ(polls, 1);
}

TEST(RenderFrame, OutputBeyondTheReachIsClearedAndNothingIsBuffered) {
    FloatImage src = testSource();
    FloatImage out(8, 8, 200, 200);
    // Filled with a value other than zero, so that the zeros found later prove the driver cleared
    // the memory.
    std::fill(out.data.begin(), out.data.end(), 7.0f);
    RenderInputs inputs;
    inputs.source = src.view;
    RenderContext ctx;
    ctx.width = 24;
    ctx.height = 18;
    RenderSettings s;
    s.radius = 10;
    RenderReport report;
    EXPECT_TRUE(renderFrame(inputs, out.view, s, ctx, &report));
    EXPECT_TRUE(std::all_of(out.data.begin(), out.data.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(report.bufferBytes, 0u);
    EXPECT_EQ(report.backend, "");
}

TEST(RenderFrame, NoRadiusOrNoMixTakesTheRadiusFreePass) {
    FloatImage src = testSource();
    RenderInputs inputs;
    inputs.source = src.view;
    RenderContext ctx;
    ctx.width = 24;
    ctx.height = 18;
    // The first pair has a radius just above zero at full mix, the second a large radius with no
    // mix. Neither may allocate a buffer, and the output has to equal the source exactly, without
    // a tolerance.
    for (auto [radius, mix] : {std::pair{0.0009f, 1.0f}, std::pair{300.0f, 0.0f}}) {
        SCOPED_TRACE(radius);
        RenderSettings s;
        s.radius = radius;
        s.mix = mix;
        FloatImage out(24, 18, 0, 0);
        RenderReport report;
        EXPECT_TRUE(renderFrame(inputs, out.view, s, ctx, &report));
        EXPECT_EQ(report.bufferBytes, 0u);
        // Threshold 0: the source passes unchanged.
        EXPECT_EQ(out.data, src.data);
    }
}

TEST(RenderFrame, InputBoundsComeFromTheSizeWhenNotGiven) {
    struct Case {
        int32_t width;
        double ds;
        int32_t expectedRight;
    };
    // The right edge is the full width times the downsample factor, rounded up: 1920 * 0.5 = 960,
    // and 1000 / 3 = 333.3 becomes 334.
    for (const Case& c : {Case{1920, 0.5, 960}, Case{1000, 1.0 / 3.0, 334}}) {
        SCOPED_TRACE(c.width);
        std::vector<float> memory(std::size_t(4) * 4 * 2000, 0.0f);
        // The view is 2000 pixels wide, more than either expected edge, so the reported region can
        // only have been cut by the derived bounds.
        PixelView source{memory.data(), 2000, 4, 2000 * 16, 0, 0, kDepthFloat};
        PixelView out = source;
        std::vector<float> outMemory(memory.size());
        out.pixels = outMemory.data();
        RenderInputs inputs;
        inputs.source = source;
        RenderContext ctx;
        ctx.width = c.width;
        ctx.height = 4;
        ctx.downsampleX = c.ds;
        RenderSettings s;
        s.radius = 2;
        s.sampleCount = 1;
        RenderReport report;
        ASSERT_TRUE(renderFrame(inputs, out, s, ctx, &report));
        EXPECT_EQ(report.sourceRegion, (Rect{0, 0, c.expectedRight, 4}));
        EXPECT_GE(report.bufferBytes, uint64_t(c.expectedRight) * 4u * 16u);
    }
}

}  // namespace
}  // namespace vesk
