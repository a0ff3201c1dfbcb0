// The SIMD levels' planes filled straight from the layer hold exactly what
// they hold when filled from a source buffer converted from the same layer,
// at every depth, inside and outside the layer, with and without repeated
// edges; the rows a frame's calls plan for them hold every tap they read,
// for an aperture wholly on one side of the pixel too; and their memory is
// the host's when the host lends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "cpu/frame_setup.h"
#include "cpu/gather.h"
#include "cpu/gather_dispatch.h"
#include "cpu/gather_planes.h"
#include "core/source_buffer.h"
#include "kernel/sample_pattern.h"

namespace vesk {
namespace {

int32_t bytesPerPixel(int32_t depth) { return depth == kDepth8 ? 4 : depth == kDepth16 ? 8 : 16; }

// A layer of random host pixels (transparent ones included), with row padding
// and an origin away from (0, 0).
struct Layer {
    Layer(int32_t depth, uint32_t seed) {
        view.width = 37;
        view.height = 23;
        view.depth = depth;
        view.originX = 5;
        view.originY = -3;
        view.rowBytes = int64_t{view.width} * bytesPerPixel(depth) + 12;
        bytes.resize(std::size_t(view.rowBytes) * std::size_t(view.height));
        std::mt19937 random(seed);
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
        if (depth == kDepthFloat) {
            // Floats in a plausible range rather than random bit patterns.
            auto* f = reinterpret_cast<float*>(bytes.data());
            std::uniform_real_distribution<float> value(-0.5f, 3.0f);
            for (std::size_t i = 0; i < bytes.size() / 4; ++i) f[i] = value(random);
        }
        view.pixels = bytes.data();
    }
    std::vector<unsigned char> bytes;
    PixelView view;
};

struct Fixture {
    explicit Fixture(const Layer& layer, bool repeatEdges) {
        pattern = {{-1.0f, -1.0f}, {1.0f, 0.5f}, {0.25f, 1.0f}, {-0.75f, 0.0f}};
        RenderSettings s;
        s.radius = 6;
        s.repeatEdges = repeatEdges;
        gather.settings = sanitizeSettings(s);
        gather.pattern = &pattern;
        gather.radiusX = 6.0f;
        gather.radiusY = 4.0f;
        gather.source = layer.view;
        gather.buffer = &buffer;
        output.resize(std::size_t(30) * 20 * 4);
        gather.output = PixelView{output.data(), 30, 20, 30 * 16, 2, -6, kDepthFloat};
        // The gather region reaches past the layer on the left and at the top.
        buffer.setRect(Rect{0, -6, 40, 18});
    }
    SamplePattern pattern;
    SourceBuffer buffer;
    std::vector<float> output;
    GatherContext gather;
};

// Every column of every plane row, channel by channel, as bits.
std::vector<uint32_t> planeContents(const GatherPlanes& planes) {
    const GatherFrame& f = planes.frame();
    std::vector<uint32_t> bits;
    const int32_t columns = f.planeX1 - f.planeX0;
    for (int32_t r = 0; r < planes.height(); ++r)
        for (int32_t c = 0; c < 4; ++c) {
            const float* channel = f.planes + r * f.rowStride + c * f.channelStride;
            for (int32_t x = 0; x < columns; ++x) {
                uint32_t b;
                std::memcpy(&b, channel + x, 4);
                bits.push_back(b);
            }
        }
    return bits;
}

TEST(GatherPlanes, FilledFromTheLayerTheyHoldWhatTheConvertedBufferGives) {
    for (const int32_t depth : {int32_t(kDepth8), int32_t(kDepth16), int32_t(kDepthFloat)})
        for (const bool repeatEdges : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << (repeatEdges ? ", edges repeat" : ""));
            const Layer layer(depth, 17u + uint32_t(depth));

            Fixture viaBuffer(layer, repeatEdges);
            viaBuffer.buffer.allocate(RenderContext{});
            for (int32_t r = 0; r < viaBuffer.buffer.height(); ++r)
                fillSourceBuffer(viaBuffer.buffer, layer.view, r);
            const GatherPlanes fromBuffer(viaBuffer.gather);
            for (int32_t r = 0; r < fromBuffer.height(); ++r) fromBuffer.fillRow(r);

            Fixture direct(layer, repeatEdges);
            const GatherPlanes fromLayer(direct.gather, GatherPlanes::From::Layer, RenderContext{});
            for (int32_t r = 0; r < fromLayer.height(); ++r) fromLayer.fillRow(r);

            EXPECT_FALSE(direct.buffer.filled()) << "no source buffer is made for planes filled from the layer";
            ASSERT_EQ(fromLayer.height(), 24);
            ASSERT_EQ(fromLayer.frame().planeX0, fromBuffer.frame().planeX0);
            ASSERT_EQ(fromLayer.frame().planeX1, fromBuffer.frame().planeX1);
            EXPECT_LT(fromLayer.frame().planeX0, 0) << "the planes reach past the region on the left";
            EXPECT_EQ(planeContents(fromLayer), planeContents(fromBuffer));
            // And each value is the conversion of the layer's pixel, or 0 outside it.
            const GatherFrame& f = fromLayer.frame();
            const Rgba inside = readPixel(layer.view, 10, 4);
            EXPECT_EQ(f.planes[(4 + 6) * f.rowStride + (10 - f.planeX0)], inside.r);
            EXPECT_EQ(f.planes[(4 + 6) * f.rowStride + 3 * f.channelStride + (10 - f.planeX0)], inside.a);
            EXPECT_EQ(f.planes[0 * f.rowStride + (10 - f.planeX0)], 0.0f) << "row -6 is above the layer";
        }
}

// The plane row index of a tap's row, or -1 for the zero row.
int32_t planeRowOf(const GatherFrame& f, const float* row) {
    return row == f.zeroRow ? -1 : int32_t((row - f.planes) / f.rowStride);
}

TEST(GatherPlanes, TheRowsReadByOutputRowsHoldEveryTapOfThem) {
    const Layer layer(kDepth8, 3u);
    // Whole and fractional offsets, taps above, inside and below the buffer.
    for (const float radiusY : {4.0f, 3.7f, 11.25f})
        for (const bool repeatEdges : {false, true}) {
            SCOPED_TRACE(testing::Message() << "radius " << radiusY << (repeatEdges ? ", edges repeat" : ""));
            Fixture f(layer, repeatEdges);
            f.gather.radiusY = radiusY;
            const GatherPlanes planes(f.gather, GatherPlanes::From::Layer, RenderContext{});
            const GatherFrame& frame = planes.frame();
            std::vector<GatherTap> taps(f.pattern.size());
            for (int32_t rows = 1; rows <= 2; ++rows)
                for (int32_t j = 0; j + rows <= f.gather.output.height; ++j) {
                    int32_t first = 0;
                    int32_t end = 0;
                    planes.rowsReadBy(j, rows, first, end);
                    EXPECT_LE(0, first);
                    EXPECT_LE(end, planes.height());
                    const int32_t span = int32_t(2.0f * radiusY) + 1;
                    EXPECT_LE(end - first, rows + span + 3) << "no more than the taps and a row each side";
                    for (int32_t row = j; row < j + rows; ++row) {
                        planGatherRow(frame, row, taps.data());
                        for (const GatherTap& tap : taps)
                            for (const float* read : {tap.rowAt, tap.rowBelow}) {
                                const int32_t r = planeRowOf(frame, read);
                                if (r >= 0) {
                                    EXPECT_TRUE(first <= r && r < end) << "row " << row << " reads " << r;
                                }
                            }
                    }
                }
        }
}

// A Custom Layer shape drawn in one corner of its layer gives an aperture
// wholly on one side of the pixel: with a radius well past the layer's
// height, the first output rows (or the last) have every tap beyond the
// layer, and so have the rows gathered after them, whose planes a call fills
// ahead; with repeated edges each of those taps reads the edge row. The
// frame through a SIMD level, its planes filled as the calls plan their
// rows, must give the bytes of the scalar reference.
TEST(GatherPlanes, AnApertureOnOneSideWithRepeatedEdgesGivesTheReference) {
    if (supportedGatherLevel() == GatherLevel::Scalar) GTEST_SKIP() << "no SIMD level on this processor";
    struct Corner {
        const char* name;
        int x, y;        // the shape's one pixel, in an 8 x 8 shape layer
        float sideOfY;   // the sign of every offset's y
    };
    const Corner corners[] = {{"shape at the bottom right: taps above", 7, 7, -1.0f},
                              {"shape at the top left: taps below", 0, 0, 1.0f}};
    uint32_t seed = 40;
    for (const Corner& corner : corners) {
        SCOPED_TRACE(corner.name);
        std::vector<unsigned char> shapeBytes(8 * 8 * 4, 0);
        unsigned char* white = &shapeBytes[std::size_t(corner.y * 8 + corner.x) * 4];
        white[0] = white[1] = white[2] = white[3] = 255;
        const Layer layer(kDepth8, ++seed);
        RenderInputs inputs;
        inputs.source = layer.view;
        inputs.shapeLayer = PixelView{shapeBytes.data(), 8, 8, 8 * 4, 0, 0, kDepth8};
        inputs.shapeWidth = 8;
        inputs.shapeHeight = 8;
        RenderSettings settings;
        settings.shape = Shape::customLayer;
        settings.radius = 40.0f;
        settings.sampleCount = 24;
        settings.repeatEdges = true;
        const SanitizedSettings s = sanitizeSettings(settings);
        const SamplePattern pattern = buildSamplePattern(inputs, s);
        ASSERT_FALSE(pattern.empty());
        for (const SampleOffset& o : pattern) ASSERT_GT(o.y * corner.sideOfY, 0.5f) << "every tap on one side";

        // The output is the layer's own rectangle, as with repeated edges.
        const Rect region{layer.view.originX, layer.view.originY, layer.view.originX + layer.view.width,
                          layer.view.originY + layer.view.height};
        auto render = [&](GatherLevel level) {
            std::vector<float> out(std::size_t(layer.view.width) * std::size_t(layer.view.height) * 4, -1.0f);
            const PixelView destination{out.data(), layer.view.width, layer.view.height, layer.view.width * 16,
                                        layer.view.originX, layer.view.originY, kDepthFloat};
            SourceBuffer buffer;
            buffer.setRect(region);
            const GatherContext gather = makeGatherContext(destination, pattern, buffer, s, RenderContext{}, layer.view);
            EXPECT_TRUE(gatherFrame(gather, buffer, RenderContext{}, nullptr, level));
            return out;
        };
        const std::vector<float> reference = render(GatherLevel::Scalar);
        const std::vector<float> simd = render(supportedGatherLevel());
        ASSERT_EQ(simd.size(), reference.size());
        EXPECT_EQ(std::memcmp(simd.data(), reference.data(), simd.size() * sizeof(float)), 0);
        EXPECT_NE(reference[0], -1.0f) << "the reference wrote its output";
    }
}

// A host allocator that hands out counted heap blocks with a handle of its own.
struct CountingHost {
    int allocations = 0;
    int releases = 0;
    std::size_t lastBytes = 0;
    static HostBlock allocate(std::size_t bytes, void* self) {
        auto* host = static_cast<CountingHost*>(self);
        ++host->allocations;
        host->lastBytes = bytes;
        return {::operator new(bytes), reinterpret_cast<void*>(uintptr_t(0x1000) + uintptr_t(host->allocations))};
    }
    static void release(HostBlock block, void* self) {
        ++static_cast<CountingHost*>(self)->releases;
        ::operator delete(block.data);
    }
};

TEST(GatherPlanes, TheirMemoryComesFromTheHostWhenItLendsAndFromTheHeapOtherwise) {
    const Layer layer(kDepthFloat, 5u);
    CountingHost counting;
    RenderContext lending;
    lending.allocate = &CountingHost::allocate;
    lending.release = &CountingHost::release;
    lending.allocatorContext = &counting;
    {
        Fixture f(layer, false);
        const GatherPlanes planes(f.gather, GatherPlanes::From::Layer, lending);
        EXPECT_TRUE(planes.fromHost());
        EXPECT_EQ(counting.allocations, 1);
        EXPECT_EQ(counting.lastBytes, planes.bytes());
        EXPECT_GE(planes.bytes(), std::size_t(40) * 24 * 16);
        EXPECT_EQ(counting.releases, 0);
    }
    EXPECT_EQ(counting.releases, 1) << "the planes give the host's block back when they go";

    Fixture f(layer, false);
    const GatherPlanes planes(f.gather, GatherPlanes::From::Layer, RenderContext{});
    EXPECT_FALSE(planes.fromHost());
    EXPECT_EQ(counting.allocations, 1);
    EXPECT_GT(planes.bytes(), 0u);
}

}  // namespace
}  // namespace vesk
