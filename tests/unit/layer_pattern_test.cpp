// Custom-layer sampling on small hand-made layers: where samples land, fallbacks, grid and aspect limits
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/layer_pattern.h"
#include "kernel/sample_pattern.h"

namespace vesk {
namespace {

// A small 8-bit ARGB layer in local memory, initially transparent black.
class Layer {
public:
    Layer(int width, int height) : width_(width), height_(height), bytes_(width * height * 4, 0) {}

    void fill(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                set(x, y, a, r, g, b);
            }
        }
    }
    void set(int x, int y, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &bytes_[(y * width_ + x) * 4];
        p[0] = a;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
    PixelView view(int originX = 0, int originY = 0) {
        PixelView v;
        v.pixels = bytes_.data();
        v.width = width_;
        v.height = height_;
        v.rowBytes = width_ * 4;
        v.originX = originX;
        v.originY = originY;
        v.depth = kDepth8;
        return v;
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> bytes_;
};

RenderInputs inputsFor(const PixelView& view, int width, int height, double aspect = 1.0) {
    RenderInputs in;
    in.shapeLayer = view;
    in.shapeWidth = width;
    in.shapeHeight = height;
    in.shapeAspect = aspect;
    return in;
}

SanitizedSettings layerSettings(int count, float jitter, int channel) {
    RenderSettings s;
    s.shape = Shape::customLayer;
    s.sampleCount = count;
    s.jitter = jitter;
    s.shapeChannel = channel;
    s.rotation = 0.0f;
    return sanitizeSettings(s);
}

bool bitwiseEqual(const SamplePattern& p, const SamplePattern& q) {
    return p.size() == q.size() && std::memcmp(p.data(), q.data(), p.size() * sizeof(SampleOffset)) == 0;
}

// The pattern hash written out once more, with 64-bit products masked back
// to 32 bits, and its draw in [0, 1).
float referenceDraw(uint32_t seed) {
    uint64_t x = seed;
    x ^= x >> 16;
    x = (x * 0x21F0AAADull) & 0xFFFFFFFFull;
    x ^= x >> 15;
    x = (x * 0x735A2D97ull) & 0xFFFFFFFFull;
    x ^= x >> 15;
    return static_cast<float>(static_cast<double>(x >> 8) / 16777216.0);
}

// Bit reversal done one bit at a time.
uint32_t reverseBits(uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) {
        r = (r << 1) | ((v >> i) & 1u);
    }
    return r;
}

struct Span {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
};
Span spanOf(const SamplePattern& p) {
    Span s;
    for (const SampleOffset& o : p) {
        s.minX = std::min(s.minX, static_cast<double>(o.x));
        s.maxX = std::max(s.maxX, static_cast<double>(o.x));
        s.minY = std::min(s.minY, static_cast<double>(o.y));
        s.maxY = std::max(s.maxY, static_cast<double>(o.y));
    }
    return s;
}

// Every offset within +-halfX, +-halfY, and both ends of each span reached.
void expectSpan(const SamplePattern& p, double halfX, double halfY) {
    const Span s = spanOf(p);
    EXPECT_GE(s.minX, -halfX - 1e-6);
    EXPECT_LE(s.maxX, halfX + 1e-6);
    EXPECT_GE(s.minY, -halfY - 1e-6);
    EXPECT_LE(s.maxY, halfY + 1e-6);
    EXPECT_LT(s.minX, -0.97 * halfX);
    EXPECT_GT(s.maxX, 0.97 * halfX);
    EXPECT_LT(s.minY, -0.97 * halfY);
    EXPECT_GT(s.maxY, 0.97 * halfY);
}

TEST(LayerPattern, OneWhitePixelGathersEverySampleInItsMirroredCell) {
    struct Case {
        int width, height;  // layer size
        int px, py;         // the white pixel
        int originX, originY;
        // The mirrored cell's extent in offsets, worked out by hand.
        double x0, x1, y0, y1;
    };
    const Case cases[] = {
        // 8 x 8: one cell per pixel; the top-left pixel lands right and below.
        {8, 8, 0, 0, 0, 0, 0.75, 1.0, 0.75, 1.0},
        {8, 8, 5, 2, 0, 0, -0.5, -0.25, 0.25, 0.5},
        {8, 8, 7, 7, 0, 0, -1.0, -0.75, -1.0, -0.75},
        // 256 x 256: cells of 2 x 2 pixels; pixel (200, 10) is cell (100, 5).
        {256, 256, 200, 10, 0, 0, -2.0 * (101.0 / 128 - 0.5), -2.0 * (100.0 / 128 - 0.5), -2.0 * (6.0 / 128 - 0.5),
         -2.0 * (5.0 / 128 - 0.5)},
        // A view whose pixel (0, 0) sits at layer (3, 1): layer pixel (4, 2).
        {8, 8, 4, 2, 3, 1, -0.25, 0.0, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        Layer layer(c.width, c.height);
        layer.fill(255, 0, 0, 0);
        layer.set(c.px - c.originX, c.py - c.originY, 255, 255, 255, 255);
        for (float jitter : {0.0f, 0.5f, 1.0f}) {
            const SamplePattern p = layerPattern(inputsFor(layer.view(c.originX, c.originY), c.width, c.height),
                                                 layerSettings(200, jitter, 0));
            ASSERT_EQ(p.size(), 200u);
            const double tol = 1e-6;
            for (const SampleOffset& o : p) {
                ASSERT_GE(o.x, c.x0 - tol) << c.px << "," << c.py;
                ASSERT_LE(o.x, c.x1 + tol) << c.px << "," << c.py;
                ASSERT_GE(o.y, c.y0 - tol) << c.px << "," << c.py;
                ASSERT_LE(o.y, c.y1 + tol) << c.px << "," << c.py;
            }
            // The samples spread over the cell rather than piling on one spot.
            const Span s = spanOf(p);
            EXPECT_GT(s.maxX - s.minX, 0.8 * (c.x1 - c.x0));
            EXPECT_GT(s.maxY - s.minY, 0.8 * (c.y1 - c.y0));
        }
    }
}

TEST(LayerPattern, LayersWithoutDensityFallBackToTheCircle) {
    RenderSettings circleSettings = layerSettings(96, 0.2f, 0);
    circleSettings.shape = Shape::circle;
    const SamplePattern circle = builtInPattern(sanitizeSettings(circleSettings));

    Layer black(16, 16);
    black.fill(255, 0, 0, 0);
    EXPECT_TRUE(bitwiseEqual(layerPattern(inputsFor(black.view(), 16, 16), layerSettings(96, 0.2f, 0)), circle));

    Layer clear(16, 16);
    clear.fill(0, 255, 255, 255);  // colour bytes without alpha read as nothing
    EXPECT_TRUE(bitwiseEqual(layerPattern(inputsFor(clear.view(), 16, 16), layerSettings(96, 0.2f, 1)), circle));

    RenderInputs none;
    EXPECT_TRUE(bitwiseEqual(layerPattern(none, layerSettings(96, 0.2f, 0)), circle));

    Layer white(16, 16);
    white.fill(255, 255, 255, 255);
    EXPECT_TRUE(bitwiseEqual(layerPattern(inputsFor(white.view(), -4, 16), layerSettings(96, 0.2f, 0)), circle));
    EXPECT_TRUE(bitwiseEqual(layerPattern(inputsFor(white.view(), 16, -1), layerSettings(96, 0.2f, 0)), circle));
    // The same white layer with real sizes is not the circle.
    EXPECT_FALSE(bitwiseEqual(layerPattern(inputsFor(white.view(), 16, 16), layerSettings(96, 0.2f, 0)), circle));

    // Through the entry point the fallback is rotated like any pattern.
    SamplePattern turned = circle;
    rotatePattern(turned, 90.0f);
    RenderSettings s = layerSettings(96, 0.2f, 0);
    s.rotation = 90.0f;
    EXPECT_TRUE(bitwiseEqual(buildSamplePattern(inputsFor(black.view(), 16, 16), s), turned));
}

// An opaque layer read by alpha is a uniform density: with jitter 0 sample j
// takes the target (j + 0.5) / N of the total, and its height in the cell is
// the radical inverse of j plus 0.317; jitter moves the target by up to 0.45
// of a share and the height by up to a quarter of the cell. Odd cell counts
// keep the unjittered targets off cell boundaries, where rounding could pick
// either neighbour.
TEST(LayerPattern, UniformLayerFollowsTargetsAndRadicalInverse) {
    struct Case {
        int width, height, count;
    };
    for (const Case& c : {Case{15, 13, 100}, Case{9, 45, 333}, Case{41, 11, 64}}) {
        for (float jitter : {0.0f, 0.6f, 1.0f}) {
            Layer layer(c.width, c.height);
            layer.fill(255, 0, 0, 0);
            const SamplePattern p =
                layerPattern(inputsFor(layer.view(), c.width, c.height), layerSettings(c.count, jitter, 1));
            ASSERT_EQ(p.size(), static_cast<std::size_t>(c.count));
            const double cells = static_cast<double>(c.width) * c.height;  // one pixel per cell
            const double scale = std::max(c.width, c.height);
            for (int j = 0; j < c.count; ++j) {
                const uint32_t seed = 173u + 5u * static_cast<uint32_t>(j);
                const double shift = static_cast<float>((referenceDraw(seed) - 0.5f) * jitter);
                const double target = (j + 0.5 + shift * 0.9) / c.count * cells;
                const double cell = std::floor(target);
                const double col = std::fmod(cell, c.width);
                const double row = std::floor(cell / c.width);
                const double fx = target - cell;
                const float radical = static_cast<float>(reverseBits(static_cast<uint32_t>(j)) / 4294967296.0);
                const float v = (referenceDraw(seed + 1u) - 0.5f) * jitter * 0.5f + (radical + 0.317f);
                const double fy = v - std::floor(v);
                const double x = -2.0 * ((col + fx) / c.width - 0.5) * c.width / scale;
                const double y = -2.0 * ((row + fy) / c.height - 0.5) * c.height / scale;
                EXPECT_NEAR(p[j].x, x, 1e-5) << c.width << "x" << c.height << " jitter " << jitter << " j " << j;
                EXPECT_NEAR(p[j].y, y, 1e-5) << c.width << "x" << c.height << " jitter " << jitter << " j " << j;
            }
        }
    }
}

TEST(LayerPattern, OpaqueLayerByAlphaFillsTheRectangleEvenly) {
    Layer layer(64, 64);
    layer.fill(255, 0, 0, 0);
    const SamplePattern p = layerPattern(inputsFor(layer.view(), 64, 64), layerSettings(1000, 1.0f, 1));
    int quadrant[4] = {0, 0, 0, 0};
    for (const SampleOffset& o : p) {
        ASSERT_LE(std::fabs(o.x), 1.0f);
        ASSERT_LE(std::fabs(o.y), 1.0f);
        ++quadrant[(o.x < 0 ? 0 : 1) + (o.y < 0 ? 0 : 2)];
    }
    for (int q : quadrant) {
        EXPECT_NEAR(q, 250, 15);
    }
    const Span s = spanOf(p);
    EXPECT_LT(s.minX, -0.98);
    EXPECT_GT(s.maxX, 0.98);
    EXPECT_LT(s.minY, -0.98);
    EXPECT_GT(s.maxY, 0.98);
}

// A layer lit only at its top-left and bottom-right pixels puts samples in
// the two extreme cells, so the offsets reach the ends of both spans.
TEST(LayerPattern, WideAndTallLayersKeepTheirProportions) {
    struct Case {
        int width, height;
        double halfX, halfY;  // extent of the offsets
    };
    for (const Case& c : {Case{300, 100, 1.0, 1.0 / 3.0}, Case{40, 200, 0.2, 1.0}}) {
        Layer layer(c.width, c.height);
        layer.fill(255, 0, 0, 0);
        layer.set(0, 0, 255, 255, 255, 255);
        layer.set(c.width - 1, c.height - 1, 255, 255, 255, 255);
        const SamplePattern p = layerPattern(inputsFor(layer.view(), c.width, c.height), layerSettings(1000, 0.5f, 0));
        expectSpan(p, c.halfX, c.halfY);
    }
}

// The grid has min(W, 128) by min(H, 128) cells; a single lit pixel reveals
// the cell it falls in.
TEST(LayerPattern, GridIsAtMost128CellsEachWay) {
    struct Case {
        int width, height, px, py;
        int gw, gh;
    };
    for (const Case& c : {Case{300, 100, 150, 50, 128, 100}, Case{300, 100, 299, 0, 128, 100},
                          Case{40, 200, 7, 100, 40, 128}, Case{40, 200, 39, 199, 40, 128}}) {
        Layer layer(c.width, c.height);
        layer.fill(255, 0, 0, 0);
        layer.set(c.px, c.py, 255, 255, 255, 255);
        const SamplePattern p = layerPattern(inputsFor(layer.view(), c.width, c.height), layerSettings(64, 0.5f, 0));
        // Block partition: layer column x belongs to cell floor(x * gw / W), layer row
        // y to the last grid row a with ceil(a * H / gh) <= y.
        const int col = c.px * c.gw / c.width;
        int row = 0;
        while (row + 1 < c.gh && ((row + 1) * c.height + c.gh - 1) / c.gh <= c.py) {
            ++row;
        }
        const double scale = std::max(c.width, c.height);
        const double sx = c.width / scale;
        const double sy = c.height / scale;
        const double x0 = -2.0 * ((col + 1.0) / c.gw - 0.5) * sx;
        const double x1 = -2.0 * (static_cast<double>(col) / c.gw - 0.5) * sx;
        const double y0 = -2.0 * ((row + 1.0) / c.gh - 0.5) * sy;
        const double y1 = -2.0 * (static_cast<double>(row) / c.gh - 0.5) * sy;
        for (const SampleOffset& o : p) {
            ASSERT_GE(o.x, x0 - 1e-6) << c.width << "x" << c.height;
            ASSERT_LE(o.x, x1 + 1e-6) << c.width << "x" << c.height;
            ASSERT_GE(o.y, y0 - 1e-6) << c.width << "x" << c.height;
            ASSERT_LE(o.y, y1 + 1e-6) << c.width << "x" << c.height;
        }
    }
}

TEST(AccumulateShapeRow, CellsSumTheirBlocks) {
    struct Case {
        int width, height, gw, gh;
    };
    for (const Case& c : {Case{300, 100, 128, 100}, Case{40, 200, 40, 128}, Case{7, 5, 7, 5}}) {
        Layer layer(c.width, c.height);
        layer.fill(255, 0, 0, 0);
        const PixelView view = layer.view();
        std::vector<double> cells(c.gw * c.gh, 0.0);
        const ShapeGrid grid{&view, c.width, c.height, c.gw, c.gh, 1, cells.data()};
        for (int a = 0; a < c.gh; ++a) {
            accumulateShapeRow(grid, a);
        }
        double total = 0.0;
        for (int a = 0; a < c.gh; ++a) {
            double rowSum = 0.0;
            for (int i = 0; i < c.gw; ++i) {
                const double w = cells[a * c.gw + i];
                // Nearly equal blocks: whole pixels, no cell empty, none twice the size.
                EXPECT_EQ(w, std::floor(w));
                EXPECT_GE(w, 1.0);
                EXPECT_LE(w, 4.0);
                rowSum += w;
            }
            // Every grid row sums whole layer rows.
            EXPECT_EQ(std::fmod(rowSum, c.width), 0.0) << a;
            total += rowSum;
        }
        EXPECT_EQ(total, static_cast<double>(c.width) * c.height);
    }
    // Luminance weights premultiplied Rec. 709 luma; alpha reads alpha.
    Layer one(1, 1);
    one.set(0, 0, 255, 51, 102, 204);
    const PixelView view = one.view();
    double luma = 0.0;
    double alpha = 0.0;
    accumulateShapeRow(ShapeGrid{&view, 1, 1, 1, 1, 0, &luma}, 0);
    accumulateShapeRow(ShapeGrid{&view, 1, 1, 1, 1, 1, &alpha}, 0);
    EXPECT_NEAR(luma, 0.2126 * 0.2 + 0.7152 * 0.4 + 0.0722 * 0.8, 1e-6);
    EXPECT_EQ(alpha, 1.0);
}

TEST(LayerPattern, AspectIsHeldBetweenOneHundredthAndOneHundred) {
    const SanitizedSettings s = layerSettings(500, 0.3f, 0);

    Layer tall(10, 100);
    tall.fill(255, 0, 0, 0);
    tall.set(0, 0, 255, 255, 255, 255);
    tall.set(9, 99, 255, 255, 255, 255);
    const SamplePattern at100 = layerPattern(inputsFor(tall.view(), 10, 100, 100.0), s);
    EXPECT_TRUE(bitwiseEqual(layerPattern(inputsFor(tall.view(), 10, 100, 1000.0), s), at100));
    // 10 pixels 100 wide each: 1000 across, 100 down, so y spans +-0.1.
    expectSpan(at100, 1.0, 0.1);

    Layer wide(100, 10);
    wide.fill(255, 0, 0, 0);
    wide.set(0, 0, 255, 255, 255, 255);
    wide.set(99, 9, 255, 255, 255, 255);
    const SamplePattern at001 = layerPattern(inputsFor(wide.view(), 100, 10, 0.01), s);
    EXPECT_TRUE(bitwiseEqual(layerPattern(inputsFor(wide.view(), 100, 10, 0.0), s), at001));
    // 100 pixels 0.01 wide: 1 across, 10 down, so x spans +-0.1.
    expectSpan(at001, 0.1, 1.0);

    // A non-finite aspect never yields non-finite offsets.
    for (double aspect : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (const SampleOffset& o : layerPattern(inputsFor(wide.view(), 100, 10, aspect), s)) {
            ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y)) << aspect;
            ASSERT_LE(std::fabs(o.x), 1.0f);
            ASSERT_LE(std::fabs(o.y), 1.0f);
        }
    }
}

TEST(LayerPattern, ZeroSizeTakesTheViewsSize) {
    Layer layer(8, 8);
    layer.fill(255, 0, 0, 0);
    layer.set(0, 0, 255, 255, 255, 255);
    const SanitizedSettings s = layerSettings(50, 0.4f, 0);
    EXPECT_TRUE(
        bitwiseEqual(layerPattern(inputsFor(layer.view(), 0, 0), s), layerPattern(inputsFor(layer.view(), 8, 8), s)));
}

TEST(LayerPattern, RotationAndDeterminismThroughTheEntryPoint) {
    Layer layer(50, 70);
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 50; ++x) {
            const uint8_t v = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            layer.set(x, y, 255, v, static_cast<uint8_t>(255 - v), v);
        }
    }
    const RenderInputs in = inputsFor(layer.view(), 50, 70);
    RenderSettings s = layerSettings(384, 0.8f, 0);
    const SamplePattern flat = layerPattern(in, sanitizeSettings(s));
    EXPECT_TRUE(bitwiseEqual(buildSamplePattern(in, s), flat));
    EXPECT_TRUE(bitwiseEqual(layerPattern(in, sanitizeSettings(s)), flat));
    for (const SampleOffset& o : flat) {
        ASSERT_LE(std::fabs(o.x), 1.0f);
        ASSERT_LE(std::fabs(o.y), 1.0f);
    }
    s.rotation = -90.0f;
    const SamplePattern turned = buildSamplePattern(in, s);
    ASSERT_EQ(turned.size(), flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        EXPECT_EQ(turned[i].x, flat[i].y);
        EXPECT_EQ(turned[i].y, -flat[i].x);
    }
}

}  // namespace
}  // namespace vesk
