// The reference gather's arithmetic on small hand-made buffers: weights, thresholds, edges, mix and writes
#include "cpu/gather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A source buffer over layer rectangle (x0, y0)..(x0 + w, y0 + h), filled
// from a row-major list of premultiplied values.
struct TestBuffer {
    SourceBuffer buffer;

    TestBuffer(int32_t x0, int32_t y0, int32_t w, int32_t h, const std::vector<Rgba>& values) {
        buffer.setRect(Rect{x0, y0, x0 + w, y0 + h});
        buffer.allocate(RenderContext{});
        std::copy(values.begin(), values.end(), buffer.pixels);
    }
    Rgba at(int32_t x, int32_t y) const { return buffer.pixels[(y - buffer.y0) * buffer.width() + (x - buffer.x0)]; }
};

// A float output view whose pixels start as garbage, read back as R, G, B, A.
struct FloatImage {
    std::vector<float> data;
    PixelView view;

    FloatImage(int32_t w, int32_t h, int32_t originX, int32_t originY, float fill = 0.123f)
        : data(static_cast<std::size_t>(w * h * 4), fill) {
        view = PixelView{data.data(), w, h, int64_t{w} * 16, originX, originY, kDepthFloat};
    }
    void set(int32_t i, int32_t j, Rgba v) {
        float* p = &data[static_cast<std::size_t>((j * view.width + i) * 4)];
        p[0] = v.a;
        p[1] = v.r;
        p[2] = v.g;
        p[3] = v.b;
    }
    std::vector<double> rgba(int32_t i, int32_t j) const {
        const float* p = &data[static_cast<std::size_t>((j * view.width + i) * 4)];
        return {p[1], p[2], p[3], p[0]};
    }
};

SanitizedSettings gatherSettings(float gain, float threshold, float softness, float mix, int32_t sampleCount,
                                 bool repeatEdges) {
    RenderSettings s;
    s.gain = gain;
    s.threshold = threshold;
    s.softness = softness;
    s.mix = mix;
    s.sampleCount = sampleCount;
    s.repeatEdges = repeatEdges;
    return sanitizeSettings(s);
}

void expectNear(const std::vector<double>& got, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k], expected[k], tolerance * std::max(1.0, std::fabs(expected[k]))) << "channel "
                                                                                            << "RGBA"[k];
    }
}

// Runs the gather over every row of the output.
void gatherAll(const GatherContext& ctx) {
    for (int32_t j = 0; j < ctx.output.height; ++j) {
        gatherRow(ctx, j);
    }
}

TEST(HighlightWeightTest, FollowsTheThresholdAndSoftnessCurve) {
    struct Case {
        float threshold;
        float softness;
        float luma;
        double expected;
    };
    const Case cases[] = {
        // No threshold: everything is a highlight.
        {0.0f, 0.5f, 0.0f, 1.0},
        {0.0f, 0.0f, -3.0f, 1.0},
        // Softness 0: hard step at the threshold.
        {0.5f, 0.0f, 0.4999f, 0.0},
        {0.5f, 0.0f, 0.5f, 1.0},
        // A threshold of 1 or more leaves no band above it: hard step.
        {1.0f, 0.5f, 0.9999f, 0.0},
        {1.0f, 0.5f, 1.0f, 1.0},
        {2.0f, 1.0f, 1.9999f, 0.0},
        {2.0f, 1.0f, 2.0f, 1.0},
        // Threshold 0.9, softness 0.5: the band narrows to 0.1 (0.9..1.0).
        {0.9f, 0.5f, 0.85f, 0.0},
        {0.9f, 0.5f, 0.9f, 0.0},
        {0.9f, 0.5f, 0.95f, 0.5},
        {0.9f, 0.5f, 0.975f, 0.75 * 0.75 * (3.0 - 1.5)},
        {0.9f, 0.5f, 1.0f, 1.0},
        {0.9f, 0.5f, 1.3f, 1.0},
        // Threshold 0.2, softness 0.5: the band is the threshold itself (0.2..0.4).
        {0.2f, 0.5f, 0.25f, 0.25 * 0.25 * (3.0 - 0.5)},
        {0.2f, 0.5f, 0.3f, 0.5},
        {0.2f, 0.5f, 0.45f, 1.0},
        // Threshold 0.5, softness 0.1: band 0.1.
        {0.5f, 0.1f, 0.52f, 0.2 * 0.2 * (3.0 - 0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold) + " softness " + std::to_string(c.softness) + " luma " +
                     std::to_string(c.luma));
        RenderSettings s;
        s.threshold = c.threshold;
        s.softness = c.softness;
        EXPECT_NEAR(highlightWeight(c.luma, sanitizeSettings(s)), c.expected, 2e-5);
    }
}

TEST(SourceBufferAtTest, OutsideIsTransparentOrTheNearestEdge) {
    // 3 x 2 at layer (5, 7); each entry's red channel encodes its position.
    std::vector<Rgba> values;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            values.push_back(Rgba{float(10 * y + x + 1), 0.0f, 0.0f, 1.0f});
        }
    }
    TestBuffer tb(5, 7, 3, 2, values);
    struct Case {
        int32_t x, y;
        float off;  // red with repeatEdges off (0 = transparent)
        float on;   // red with repeatEdges on
    };
    const Case cases[] = {
        {5, 7, 1, 1},       {7, 8, 13, 13},    {6, 8, 12, 12},                  // inside
        {4, 7, 0, 1},       {8, 7, 0, 3},      {5, 6, 0, 1},    {6, 9, 0, 12},  // one step out
        {-100, -100, 0, 1}, {100, 100, 0, 13}, {100, -5, 0, 3}, {2, 8, 0, 11},  // far out, corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const Rgba off = sourceBufferAt(tb.buffer, c.x, c.y, false);
        const Rgba on = sourceBufferAt(tb.buffer, c.x, c.y, true);
        EXPECT_EQ(off.r, c.off);
        EXPECT_EQ(off.a, c.off == 0 ? 0.0f : 1.0f);
        EXPECT_EQ(on.r, c.on);
        EXPECT_EQ(on.a, 1.0f);
    }
}

// Brightness weights are invisible with a single sample (they cancel), so each
// case pairs the probed sample with an opaque reference sample of known
// weight: output = (w * v + wRef * ref) / (w + wRef) with both alphas 1.
TEST(GatherTest, BrightnessWeightsWithGainOne) {
    const double w16 = 68719476736.0;  // floorf(16^9 + 5) in float: 2^36, the +5 is below one ulp
    struct Case {
        std::string name;
        float value;       // straight channel value of the probed sample
        float reference;   // straight value of the reference sample
        double weight;     // expected weight of the probed sample
        double refWeight;  // expected weight of the reference
    };
    const Case cases[] = {
        {"0.9 weighs 5", 0.9f, 0.0f, 5, 5}, {"0.95 weighs 5, not rounded up", 0.95f, 0.0f, 5, 5},
        {"1.0 weighs 6", 1.0f, 0.0f, 6, 5}, {"2.0 weighs 517", 2.0f, 0.0f, 517, 5},
        {"0 weighs 5", 0.0f, 1.0f, 5, 6},   {"20 weighs like 16", 20.0f, 16.0f, w16, w16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probed value sits in the first pixel's red and blue and in the
        // second pixel's green, so every channel sees one probe and one reference.
        TestBuffer tb(0, 0, 2, 1,
                      {Rgba{c.value, c.reference, c.value, 1.0f}, Rgba{c.reference, c.value, c.reference, 1.0f}});
        FloatImage out(1, 1, 0, 0);
        const SamplePattern pattern{{0.0f, 0.0f}, {1.0f, 0.0f}};
        GatherContext ctx{
            out.view, &pattern, &tb.buffer, 1.0f, 1.0f, gatherSettings(1.0f, 0.0f, 0.0f, 1.0f, 2, false), PixelView{}};
        gatherAll(ctx);
        const double probed = (c.weight * c.value + c.refWeight * c.reference) / (c.weight + c.refWeight);
        expectNear(out.rgba(0, 0), {probed, probed, probed, 1.0}, 1e-6);
    }
}

TEST(GatherTest, BrightnessUsesStraightColourSoHalfCoverageDoesNotDimTheWeight) {
    // Premultiplied 1.0 at alpha 0.5 is straight 2.0 (weight 517 at gain 1);
    // the other sample is opaque black (weight 5).
    TestBuffer tb(0, 0, 2, 1, {Rgba{1.0f, 0.0f, 0.0f, 0.5f}, Rgba{0.0f, 0.0f, 0.0f, 1.0f}});
    FloatImage out(1, 1, 0, 0);
    const SamplePattern pattern{{0.0f, 0.0f}, {1.0f, 0.0f}};
    GatherContext ctx{out.view,   &pattern, &tb.buffer, 1.0f, 1.0f, gatherSettings(1.0f, 0.0f, 0.0f, 1.0f, 2, false),
                      PixelView{}};
    gatherAll(ctx);
    const double meanA = 0.75;
    const double r = (517.0 * 1.0) / (517.0 * 0.5 + 5.0 * 1.0) * meanA;
    expectNear(out.rgba(0, 0), {r, 0.0, 0.0, meanA}, 1e-6);
}

// Bilinear sample of a grid in double precision, transparent (or clamped to
// the edge) outside.
Rgba referenceSample(const TestBuffer& tb, double sx, double sy, bool repeat) {
    const SourceBuffer& b = tb.buffer;
    auto fetch = [&](int x, int y) {
        if (repeat) {
            x = std::clamp(x, b.x0, b.x1 - 1);
            y = std::clamp(y, b.y0, b.y1 - 1);
        }
        if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) {
            return std::vector<double>{0, 0, 0, 0};
        }
        const Rgba v = tb.at(x, y);
        return std::vector<double>{v.r, v.g, v.b, v.a};
    };
    const int ix = static_cast<int>(std::floor(sx));
    const int iy = static_cast<int>(std::floor(sy));
    const double fx = sx - ix;
    const double fy = sy - iy;
    const auto a = fetch(ix, iy), bx = fetch(ix + 1, iy), c = fetch(ix, iy + 1), d = fetch(ix + 1, iy + 1);
    double v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = a[k] * (1 - fx) * (1 - fy) + bx[k] * fx * (1 - fy) + c[k] * (1 - fx) * fy + d[k] * fx * fy;
    }
    return Rgba{float(v[0]), float(v[1]), float(v[2]), float(v[3])};
}

std::vector<Rgba> patchwork(int w, int h) {
    std::vector<Rgba> values;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float a = ((x * 7 + y * 3) % 5) / 4.0f;  // some pixels fully transparent
            const float r = 0.9f * a * ((x + 2 * y) % 4) / 3.0f;
            const float g = a * ((3 * x + y) % 3) / 2.0f;
            const float b = 1.5f * a * ((x * y) % 2);
            values.push_back(Rgba{r, g, b, a});
        }
    }
    return values;
}

// Gain 0 and no threshold: every sample weighs 5, so the gather is the plain
// mean of the bilinear samples (premultiplied colour and alpha).
TEST(GatherTest, GainZeroWithoutThresholdIsThePlainMeanOfTheSamples) {
    TestBuffer tb(-1, 2, 7, 6, patchwork(7, 6));
    const SamplePattern pattern{{0.0f, 0.0f}, {0.35f, -0.6f}, {-0.8f, 0.25f}, {0.9f, 0.9f}, {-0.45f, -0.95f}};
    const float radiusX = 2.3f;
    const float radiusY = 1.7f;
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat edges" : "transparent beyond");
        FloatImage out(5, 4, -2, 3);  // reaches past the buffer on the left and bottom
        GatherContext ctx{
            out.view,   &pattern, &tb.buffer,
            radiusX,    radiusY,  gatherSettings(0.0f, 0.0f, 0.5f, 1.0f, static_cast<int32_t>(pattern.size()), repeat),
            PixelView{}};
        gatherAll(ctx);
        for (int32_t j = 0; j < 4; ++j) {
            for (int32_t i = 0; i < 5; ++i) {
                SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
                std::vector<double> mean{0, 0, 0, 0};
                for (const SampleOffset& o : pattern) {
                    const float sx = o.x * radiusX + float(i - 2);
                    const float sy = o.y * radiusY + float(j + 3);
                    const Rgba v = referenceSample(tb, sx, sy, repeat);
                    mean[0] += v.r / pattern.size();
                    mean[1] += v.g / pattern.size();
                    mean[2] += v.b / pattern.size();
                    mean[3] += v.a / pattern.size();
                }
                expectNear(out.rgba(i, j), mean, 2e-5);
            }
        }
    }
}

TEST(GatherTest, AllTransparentSamplesGiveTransparentBlack) {
    TestBuffer tb(0, 0, 3, 3, std::vector<Rgba>(9, Rgba{0.7f, 0.2f, 0.1f, 0.0f}));
    const SamplePattern pattern{{0.0f, 0.0f}, {0.5f, 0.5f}, {-1.0f, 0.0f}};
    for (float threshold : {0.0f, 0.5f}) {
        SCOPED_TRACE(threshold);
        FloatImage out(3, 3, 0, 0);
        GatherContext ctx{out.view,   &pattern, &tb.buffer,
                          1.3f,       1.3f,     gatherSettings(7.0f, threshold, 0.2f, 1.0f, 3, true),
                          PixelView{}};
        gatherAll(ctx);
        for (int32_t j = 0; j < 3; ++j) {
            for (int32_t i = 0; i < 3; ++i) {
                EXPECT_EQ(out.rgba(i, j), (std::vector<double>{0, 0, 0, 0}));
            }
        }
    }
}

TEST(GatherTest, OffsetLandingOnAPixelReturnsThatPixel) {
    std::vector<Rgba> values(25, Rgba{0.9f, 0.9f, 0.9f, 1.0f});
    values[1 * 5 + 4] = Rgba{0.2f, 0.4f, 0.1f, 0.5f};  // layer (4, 1)
    TestBuffer tb(0, 0, 5, 5, values);
    const SamplePattern pattern{{1.0f, -1.0f}};  // two pixels right, two up at radius 2
    FloatImage out(1, 1, 2, 3);
    GatherContext ctx{out.view,   &pattern, &tb.buffer, 2.0f, 2.0f, gatherSettings(3.0f, 0.0f, 0.0f, 1.0f, 1, false),
                      PixelView{}};
    gatherAll(ctx);
    const auto got = out.rgba(0, 0);
    EXPECT_FLOAT_EQ(float(got[0]), 0.2f);
    EXPECT_FLOAT_EQ(float(got[1]), 0.4f);
    EXPECT_FLOAT_EQ(float(got[2]), 0.1f);
    EXPECT_FLOAT_EQ(float(got[3]), 0.5f);
}

TEST(GatherTest, RepeatEdgesDecidesWhatSamplesBeyondTheBufferSee) {
    TestBuffer tb(0, 0, 3, 3, std::vector<Rgba>(9, Rgba{1.0f, 1.0f, 1.0f, 1.0f}));
    const SamplePattern pattern{{0.0f, 0.0f}, {-1.0f, 0.0f}};  // the second lands one pixel left of the buffer
    struct Case {
        bool repeat;
        double expected;
    };
    for (const Case& c : {Case{false, 0.5}, Case{true, 1.0}}) {
        SCOPED_TRACE(c.repeat);
        FloatImage out(1, 1, 0, 1);
        GatherContext ctx{out.view,   &pattern, &tb.buffer,
                          1.0f,       1.0f,     gatherSettings(0.0f, 0.0f, 0.0f, 1.0f, 2, c.repeat),
                          PixelView{}};
        gatherAll(ctx);
        expectNear(out.rgba(0, 0), {c.expected, c.expected, c.expected, c.expected}, 1e-6);
    }
}

TEST(GatherTest, ThresholdKeepsTheHighlightShare) {
    // One white sample (luma 1) and one opaque grey 0.2 (luma 0.2); both weigh
    // 5 at gain 0. Half the weight is highlight, so k = 0.5.
    TestBuffer tb(0, 0, 2, 1, {Rgba{1.0f, 1.0f, 1.0f, 1.0f}, Rgba{0.2f, 0.2f, 0.2f, 1.0f}});
    const SamplePattern pattern{{0.0f, 0.0f}, {1.0f, 0.0f}};
    FloatImage out(1, 1, 0, 0);
    GatherContext ctx{out.view,   &pattern, &tb.buffer, 1.0f, 1.0f, gatherSettings(0.0f, 0.5f, 0.0f, 1.0f, 2, false),
                      PixelView{}};
    gatherAll(ctx);
    const double mean = (1.0 + 0.2) / 2.0;
    expectNear(out.rgba(0, 0), {mean * 0.5, mean * 0.5, mean * 0.5, 0.5}, 1e-6);
}

TEST(GatherTest, MixFadesTowardTheSource) {
    // Nothing to gather, an opaque white source, a quarter of the effect.
    TestBuffer tb(0, 0, 2, 2, std::vector<Rgba>(4, Rgba{}));
    FloatImage source(2, 2, 0, 0);
    for (int32_t j = 0; j < 2; ++j) {
        for (int32_t i = 0; i < 2; ++i) {
            source.set(i, j, Rgba{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
    const SamplePattern pattern{{0.0f, 0.0f}};
    FloatImage out(2, 2, 0, 0);
    GatherContext ctx{out.view,   &pattern, &tb.buffer, 1.0f, 1.0f, gatherSettings(0.0f, 0.0f, 0.0f, 0.25f, 1, false),
                      source.view};
    gatherAll(ctx);
    for (int32_t j = 0; j < 2; ++j) {
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out.rgba(i, j), (std::vector<double>{0.75, 0.75, 0.75, 0.75}));
        }
    }
}

TEST(GatherTest, WritesOnlyItsOwnRowAtEightBits) {
    TestBuffer tb(0, 0, 4, 3, std::vector<Rgba>(12, Rgba{0.5f, 0.25f, 1.0f, 1.0f}));
    std::vector<unsigned char> bytes(3 * 20, 0xAB);  // 4 pixels + 4 bytes padding per row
    PixelView out{bytes.data(), 4, 3, 20, 0, 0, kDepth8};
    const SamplePattern pattern{{0.0f, 0.0f}};
    GatherContext ctx{out,        &pattern, &tb.buffer, 1.0f, 1.0f, gatherSettings(0.0f, 0.0f, 0.0f, 1.0f, 1, false),
                      PixelView{}};
    gatherRow(ctx, 1);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const bool inRow1 = k >= 20 && k < 36;
        if (!inRow1) {
            EXPECT_EQ(bytes[k], 0xAB) << "byte " << k;
        }
    }
    const unsigned char expected[4] = {255, 128, 64, 255};  // A, R, G, B
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(&bytes[static_cast<std::size_t>(20 + 4 * i)], expected, 4), 0) << "pixel " << i;
    }
}

}  // namespace
}  // namespace vesk
