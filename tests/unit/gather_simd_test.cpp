// The SIMD gathers must write exactly the bytes of the scalar reference
// gatherRow; these tests compare their raw output over seeded random frames
// that reach every branch of the sample loop, and check the run-time choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cpu/gather.h"
#include "cpu/gather_dispatch.h"

#include "cpu/gather_planes.h"
#include "cpu/gather_shared.h"
#include "tests/unit/gather_emulated16.h"

#if defined(__x86_64__)
#include "cpu/opts/gather_avx2.h"
#include "cpu/opts/gather_avx512.h"
#endif

namespace vesk {
namespace {

#if defined(__x86_64__)

// The SIMD gathers, each with the level it needs and its name; the gather
// text over emulated lanes runs everywhere and stands in for the sixteen-lane
// gather where the processor has no AVX-512.
struct SimdGather {
    GatherLevel level;
    void (*rows)(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end);
    const char* name;
};
const SimdGather kSimdGathers[] = {{GatherLevel::Avx2, gatherRowsAvx2, "avx2"},
                                   {GatherLevel::Avx512, gatherRowsAvx512, "avx512"},
                                   {GatherLevel::Scalar, gatherRowsEmulated16, "emulated 16 lanes"}};

bool runs(GatherLevel level) { return supportedGatherLevel() >= level; }

// Every output row through one level, with its planes built as gatherFrame
// builds them, each row in parts of `part` pixels (0: whole rows). Rows go
// in pairs, as the pool hands them out, from row `pairsFrom` on (the rows
// above it one at a time), so that a pair may start at any row.
void gatherWith(const SimdGather& simd, const GatherContext& context, int32_t part = 0, int32_t pairsFrom = 0) {
    const GatherPlanes planes(context);
    for (int32_t r = 0; r < planes.height(); ++r) {
        planes.fillRow(r);
    }
    const int32_t width = context.output.width;
    const int32_t height = context.output.height;
    const int32_t step = part > 0 ? part : width;
    for (int32_t j = 0; j < height;) {
        const int32_t rows = j < pairsFrom || j + 1 == height ? 1 : 2;
        for (int32_t first = 0; first < width; first += step) {
            simd.rows(planes.frame(), j, rows, first, std::min(first + step, width));
        }
        j += rows;
    }
}

int64_t bytesPerPixel(int32_t depth) { return depth == kDepth8 ? 4 : depth == kDepth16 ? 8 : 16; }

// Which buffer pixels a frame draws from.
enum class Values {
    Sanitised,  // what fillSourceBuffer can produce, including overbright and near-transparent pixels
    Raw,        // anything a float can hold: NaN, infinities, negatives, the float maximum
    Opaque,     // alpha 1 everywhere, as most layers are: the samples skip the division by alpha
};

// How far the source buffer reaches compared with what the samples reach.
enum class Reach {
    Larger,    // covers the output grown by the radius and more
    Smaller,   // covers part of it: samples fall off every side
    Empty,     // an empty rectangle (one spare entry, never read)
    Unfilled,  // no pixels at all
};

class Frame {
public:
    Frame(uint32_t seed, float threshold) : random_(seed), threshold_(threshold) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }
    int32_t between(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random_); }

    // A premultiplied pixel of one of the kinds that steer the sample loop.
    Rgba pixel(Values values) {
        if (values == Values::Opaque) {
            switch (between(0, 3)) {
                case 0:
                    return {0.0f, 0.0f, 0.0f, 1.0f};
                case 1:
                    return {uniform(0.0f, 1.0f), uniform(0.0f, 1.0f), uniform(0.0f, 1.0f), 1.0f};
                case 2:
                    return {uniform(0.0f, 24.0f), uniform(0.0f, 3.0f), uniform(0.0f, 17.0f), 1.0f};
                default:
                    return greyAtLuma(threshold_);
            }
        }
        const int32_t kinds = values == Values::Raw ? 10 : 7;
        switch (between(0, kinds - 1)) {
            case 0:
                return {};
            case 1: {  // ordinary premultiplied colour
                const float a = uniform(0.0f, 1.0f);
                return {a * uniform(0.0f, 1.0f), a * uniform(0.0f, 1.0f), a * uniform(0.0f, 1.0f), a};
            }
            case 2: {  // overbright: straight colour beyond the weight cap of 16
                const float a = uniform(0.05f, 1.0f);
                return {a * uniform(0.0f, 24.0f), a * uniform(0.0f, 3.0f), a * uniform(0.0f, 17.0f), a};
            }
            case 3: {  // alpha on either side of the transparency floor 1e-6
                const float floorAlpha = 0.000001f;
                const float choices[] = {floorAlpha, std::nextafter(floorAlpha, 0.0f), std::nextafter(floorAlpha, 1.0f),
                                         2.0f * floorAlpha};
                const float a = choices[between(0, 3)];
                return {a * uniform(0.0f, 2.0f), a * uniform(0.0f, 20.0f), a * 0.5f, a};
            }
            case 4: {  // tiny values, subnormals included
                const float choices[] = {1e-30f, 1e-40f, 1e-7f, std::numeric_limits<float>::denorm_min()};
                const float a = choices[between(0, 3)];
                return {a, 0.5f * a, choices[between(0, 3)], a};
            }
            case 5:
                return between(0, 1) == 0 ? Rgba{1.0f, 1.0f, 1.0f, 1.0f} : Rgba{6.0f, 3.0f, 0.9f, 1.0f};
            case 6:
                return greyAtLuma(threshold_);
            case 7:  // zero alpha but colour left behind
                return {uniform(0.0f, 2.0f), uniform(0.0f, 1.0f), uniform(0.0f, 1.0f), 0.0f};
            case 8: {  // non-finite channels
                const float inf = std::numeric_limits<float>::infinity();
                const float choices[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.5f};
                return {choices[between(0, 3)], choices[between(0, 3)], choices[between(0, 3)], choices[between(0, 3)]};
            }
            default: {  // out-of-range finite values and negative zero
                const float big = std::numeric_limits<float>::max();
                const float choices[] = {big, -big, -1.0f, -0.0f, 1e6f, 3e38f};
                return {choices[between(0, 5)], choices[between(0, 5)], choices[between(0, 5)], choices[between(0, 5)]};
            }
        }
    }

    // Fills the buffer; half the pixels repeat a neighbour so that flat
    // patches give exact corner values to the bilinear blend.
    void fill(SourceBuffer& buffer, Values values) {
        const int32_t w = buffer.width();
        for (int32_t y = 0; y < buffer.height(); ++y) {
            for (int32_t x = 0; x < w; ++x) {
                Rgba& p = buffer.pixels[static_cast<std::size_t>(y) * w + x];
                const int32_t copy = between(0, 3);
                if (copy == 0 && x > 0) {
                    p = buffer.pixels[static_cast<std::size_t>(y) * w + x - 1];
                } else if (copy == 1 && y > 0) {
                    p = buffer.pixels[static_cast<std::size_t>(y - 1) * w + x];
                } else {
                    p = pixel(values);
                }
            }
        }
    }

    // The first offsets land on whole pixels when the radius is whole; the
    // rest spread over the unit disc and a little beyond it.
    SamplePattern pattern(int32_t count) {
        SamplePattern p{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 1.0f}};
        p.resize(static_cast<std::size_t>(std::min<int32_t>(count, 4)));
        while (static_cast<int32_t>(p.size()) < count) {
            p.push_back({uniform(-1.1f, 1.1f), uniform(-1.1f, 1.1f)});
        }
        return p;
    }

    // Random bytes for 8 and 16 bits (16-bit values up to 65535, alpha
    // included); random floats, some out of range, for float views.
    void fillView(std::vector<unsigned char>& bytes, int32_t depth) {
        if (depth == kDepthFloat) {
            for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
                const float v = uniform(-0.5f, 2.5f);
                std::memcpy(&bytes[k], &v, 4);
            }
        } else {
            for (unsigned char& b : bytes) {
                b = static_cast<unsigned char>(between(0, 255));
            }
        }
    }

private:
    // An opaque grey whose luma, worked out as the gather does, is the
    // threshold itself (or as near as a float grey gets), so that a sample
    // landing on it tests the highlight step at equality.
    static Rgba greyAtLuma(float luma) {
        float grey = luma;
        for (int32_t step = 0; step < 16; ++step) {
            const float got = 0.2126f * grey + 0.7152f * grey + 0.0722f * grey;
            if (got == luma) {
                break;
            }
            grey = std::nextafter(grey, got < luma ? 2.0f * luma + 1.0f : 0.0f);
        }
        return {grey, grey, grey, 1.0f};
    }

    std::mt19937 random_;
    float threshold_;
};

struct FrameSetup {
    int32_t width;
    int32_t samples;
    float radius;
    bool repeatEdges;
    float mix;
    Reach reach;
};

// The output grown by the radius, the rectangle every sample can reach.
Rect sampleReach(const PixelView& out, float radius) {
    const auto margin = static_cast<int32_t>(std::ceil(radius * 1.1f)) + 1;
    return Rect{out.originX - margin, out.originY - margin, out.originX + out.width + margin,
                out.originY + out.height + margin};
}

// Depth, gain, (threshold, softness) and the kind of buffer values.
using FrameKnobs = std::tuple<int32_t, float, std::pair<float, float>, Values>;

class GatherLevelTest : public ::testing::TestWithParam<FrameKnobs> {};

TEST_P(GatherLevelTest, EveryLevelWritesTheSameBytesAsTheScalarReference) {
    const auto [depth, gain, thresholdSoftness, values] = GetParam();
    const int32_t samplesTable[] = {1, 7, 48, 96};
    const float radiusTable[] = {0.5f, 40.0f, 1.0f, 3.7f};
    const Reach reachTable[] = {Reach::Larger, Reach::Smaller, Reach::Larger, Reach::Smaller,
                                Reach::Larger, Reach::Smaller, Reach::Empty,  Reach::Unfilled};

    // Every combination of the knobs below, each with widths 1..37 in turn
    // and a frame of its own drawn from a fixed seed. The SIMD levels gather
    // rows whole, or cut into parts of 5 pixels (across their lanes) or of
    // 16, in turn, and take them in pairs from the first or the second row:
    // a pixel's bytes must not depend on where its row is cut or which row
    // it is gathered with.
    std::vector<FrameSetup> setups;
    for (int32_t samples : samplesTable) {
        for (float radius : radiusTable) {
            for (bool repeatEdges : {false, true}) {
                for (float mix : {0.25f, 1.0f}) {
                    // Rotates through the reaches so that each meets every
                    // other knob; mostly buffers with pixels in reach.
                    const auto n = static_cast<int32_t>(setups.size());
                    const Reach reach = reachTable[(n + n / 4) % 8];
                    setups.push_back({1 + n % 37, samples, radius, repeatEdges, mix, reach});
                }
            }
        }
    }

    int64_t coloured = 0;  // output pixels that are not transparent black
    for (std::size_t n = 0; n < setups.size(); ++n) {
        const FrameSetup& setup = setups[n];
        Frame frame(static_cast<uint32_t>(1000 * n + static_cast<uint32_t>(depth) * 97 + 13), thresholdSoftness.first);
        SCOPED_TRACE(::testing::Message()
                     << "frame " << n << ": width " << setup.width << ", " << setup.samples << " samples, radius "
                     << setup.radius << ", repeatEdges " << setup.repeatEdges << ", mix " << setup.mix << ", reach "
                     << static_cast<int>(setup.reach));

        constexpr int32_t kHeight = 3;
        const int64_t rowBytes = setup.width * bytesPerPixel(depth) + 8;  // padded rows
        std::vector<unsigned char> scalarBytes(static_cast<std::size_t>(rowBytes * kHeight), 0xA5);
        std::vector<unsigned char> simdBytes = scalarBytes;
        PixelView out{nullptr, setup.width, kHeight, rowBytes, frame.between(-60, 60), frame.between(-60, 60), depth};

        // The mix reads a source view that covers only part of the output.
        std::vector<unsigned char> sourceBytes(static_cast<std::size_t>((setup.width + 4) * 2 * bytesPerPixel(depth)));
        frame.fillView(sourceBytes, depth);
        const PixelView source{sourceBytes.data(), setup.width + 4, 2,    (setup.width + 4) * bytesPerPixel(depth),
                               out.originX - 2,    out.originY + 1, depth};

        SourceBuffer buffer;
        const Rect reach = sampleReach(out, setup.radius);
        switch (setup.reach) {
            case Reach::Larger:
                buffer.setRect(Rect{reach.left - frame.between(0, 3), reach.top - frame.between(0, 3),
                                    reach.right + frame.between(0, 3), reach.bottom + frame.between(0, 3)});
                break;
            case Reach::Smaller: {
                const int32_t left = out.originX + frame.between(-2, setup.width / 2);
                const int32_t top = out.originY + frame.between(-1, 1);
                buffer.setRect(Rect{left, top, left + frame.between(1, setup.width + 1), top + frame.between(1, 3)});
                break;
            }
            case Reach::Empty:
            case Reach::Unfilled:
                buffer.setRect(Rect{out.originX, out.originY, out.originX, out.originY + 2});
                break;
        }
        if (setup.reach != Reach::Unfilled) {
            buffer.allocate(RenderContext{});
            frame.fill(buffer, values);
        }

        const SamplePattern pattern = frame.pattern(setup.samples);
        RenderSettings settings;
        settings.gain = gain;
        settings.threshold = thresholdSoftness.first;
        settings.softness = thresholdSoftness.second;
        settings.mix = setup.mix;
        settings.sampleCount = setup.samples;
        settings.repeatEdges = setup.repeatEdges;
        GatherContext context{out, &pattern, &buffer, setup.radius, setup.radius, sanitizeSettings(settings), source};

        context.output.pixels = scalarBytes.data();
        for (int32_t j = 0; j < kHeight; ++j) {
            gatherRow(context, j);
        }
        const int32_t part = n % 3 == 0 ? 0 : n % 3 == 1 ? 5 : 16;
        if (part > 0) {
            // The reference cut the same way writes the same bytes as whole.
            std::vector<unsigned char> partBytes(scalarBytes.size(), 0xA5);
            context.output.pixels = partBytes.data();
            for (int32_t j = 0; j < kHeight; ++j) {
                for (int32_t first = 0; first < setup.width; first += part) {
                    gatherRowPart(context, j, first, std::min(first + part, setup.width));
                }
            }
            ASSERT_EQ(partBytes, scalarBytes) << "reference in parts of " << part;
        }
        for (const SimdGather& simd : kSimdGathers) {
            if (!runs(simd.level)) {
                continue;
            }
            SCOPED_TRACE(simd.name);
            std::fill(simdBytes.begin(), simdBytes.end(), static_cast<unsigned char>(0xA5));
            context.output.pixels = simdBytes.data();
            gatherWith(simd, context, part, static_cast<int32_t>(n / 3 % 2));
            for (int32_t j = 0; j < kHeight; ++j) {
                for (int32_t i = 0; i < setup.width; ++i) {
                    const std::size_t at = static_cast<std::size_t>(j * rowBytes + i * bytesPerPixel(depth));
                    const auto size = static_cast<std::size_t>(bytesPerPixel(depth));
                    ASSERT_EQ(0, std::memcmp(&scalarBytes[at], &simdBytes[at], size))
                        << "pixel (" << i << ", " << j << "), parts of " << part;
                    coloured +=
                        std::any_of(&simdBytes[at], &simdBytes[at] + size, [](unsigned char b) { return b != 0; });
                }
            }
            // Row padding is never written.
            ASSERT_EQ(scalarBytes, simdBytes);
        }
    }
    // The frames are not all transparent black, which any two levels agree on.
    EXPECT_GT(coloured, 0);
}

std::string knobsName(const ::testing::TestParamInfo<FrameKnobs>& info) {
    const auto [depth, gain, thresholdSoftness, values] = info.param;
    const char* depths[] = {"Depth8", "Depth16", "Float"};
    auto tenths = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 10.0f))); };
    return std::string(depths[depth]) + "_Gain" + std::to_string(static_cast<int>(gain)) + "_Threshold" +
           tenths(thresholdSoftness.first) + "_Softness" + tenths(thresholdSoftness.second) +
           (values == Values::Raw      ? "_RawValues"
            : values == Values::Opaque ? "_Opaque"
                                       : "");
}

INSTANTIATE_TEST_SUITE_P(Frames, GatherLevelTest,
                         ::testing::Combine(::testing::Values(kDepth8, kDepth16, kDepthFloat),
                                            ::testing::Values(0.0f, 1.0f, 10000.0f),
                                            ::testing::Values(std::pair{0.0f, 0.2f}, std::pair{0.3f, 0.0f},
                                                              std::pair{0.3f, 0.2f}, std::pair{1.5f, 0.0f},
                                                              std::pair{1.5f, 0.2f}),
                                            ::testing::Values(Values::Sanitised, Values::Raw, Values::Opaque)),
                         knobsName);

// Columns where the float sum offset + X rounds up to a whole number for
// some pixels and not for their neighbours, so that one lane's floor jumps by
// two or stays put: the levels must leave their plain-load path there.
TEST(GatherLevelFallbackTest, LanesWhoseFloorsAreNotConsecutiveMatchTheReference) {
    // Below 1024 floats are 2^-14 apart, above 2^-13: 1023 + (1 - 2^-14) is
    // exact (floor 1023) while 1024 + (1 - 2^-14) is a tie rounded to 1025
    // (floor 1025). The same happens at every power of two, on both sides of 0.
    const float offset = 1.0f - 1.0f / 16384.0f;
    ASSERT_EQ(std::floor(offset + 1023.0f), 1023.0f);
    ASSERT_EQ(std::floor(offset + 1024.0f), 1025.0f);

    struct Case {
        int32_t originX;  // first output column
        int32_t width;
        float radius;
        bool repeatEdges;
    };
    const Case cases[] = {
        {1024 - 5, 40, 1.0f, false}, {1024 - 13, 33, 1.0f, true}, {-1024 - 9, 40, 1.0f, false},
        {2048 - 30, 37, 2.0f, true}, {4096 - 3, 19, 4.0f, false}, {1024 - 16, 48, 1.0f, false},
    };
    Frame frame(77, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.originX << ", width " << c.width << ", radius " << c.radius
                                          << ", repeatEdges " << c.repeatEdges);
        constexpr int32_t kHeight = 2;
        const int64_t rowBytes = c.width * 16;
        PixelView out{nullptr, c.width, kHeight, rowBytes, c.originX, 7, kDepthFloat};
        // The buffer stops inside the output on the right, so that lanes
        // also leave it there.
        SourceBuffer buffer;
        buffer.setRect(Rect{c.originX - 8, 0, c.originX + c.width - 6, 20});
        buffer.allocate(RenderContext{});
        frame.fill(buffer, Values::Sanitised);
        // Entries whose x offset, scaled by the radius, is the rounding one.
        SamplePattern pattern{
            {offset / c.radius, 0.0f}, {-offset / c.radius, 0.5f}, {0.25f, -0.75f}, {offset / c.radius, 1.0f / 3.0f}};
        RenderSettings settings;
        settings.gain = 3.0f;
        settings.mix = 1.0f;
        settings.sampleCount = static_cast<int32_t>(pattern.size());
        settings.repeatEdges = c.repeatEdges;
        GatherContext context{out, &pattern, &buffer, c.radius, c.radius, sanitizeSettings(settings), PixelView{}};

        std::vector<unsigned char> scalarBytes(static_cast<std::size_t>(rowBytes * kHeight), 0xA5);
        context.output.pixels = scalarBytes.data();
        for (int32_t j = 0; j < kHeight; ++j) {
            gatherRow(context, j);
        }
        for (const SimdGather& simd : kSimdGathers) {
            if (!runs(simd.level)) {
                continue;
            }
            SCOPED_TRACE(simd.name);
            std::vector<unsigned char> simdBytes(scalarBytes.size(), 0xA5);
            context.output.pixels = simdBytes.data();
            gatherWith(simd, context);
            EXPECT_EQ(scalarBytes, simdBytes);
        }
    }
}

// Every output pixel of `context` through the reference and through each
// level this processor runs; the levels must write the reference's bytes.
void expectEveryLevelMatches(GatherContext context, int64_t bytes) {
    std::vector<unsigned char> scalarBytes(static_cast<std::size_t>(bytes), 0xA5);
    context.output.pixels = scalarBytes.data();
    for (int32_t j = 0; j < context.output.height; ++j) {
        gatherRow(context, j);
    }
    for (const SimdGather& simd : kSimdGathers) {
        if (!runs(simd.level)) {
            continue;
        }
        SCOPED_TRACE(simd.name);
        std::vector<unsigned char> simdBytes(scalarBytes.size(), 0xA5);
        context.output.pixels = simdBytes.data();
        gatherWith(simd, context);
        EXPECT_EQ(scalarBytes, simdBytes);
    }
}

// A frame whose pattern entries are offsets in pixels (radius 1), with every
// entry counted, at `gain`, without threshold or mix.
GatherContext offsetsContext(const PixelView& out, const SamplePattern& pattern, const SourceBuffer& buffer, float gain,
                             bool repeatEdges) {
    RenderSettings settings;
    settings.gain = gain;
    settings.sampleCount = static_cast<int32_t>(pattern.size());
    settings.repeatEdges = repeatEdges;
    return GatherContext{out, &pattern, &buffer, 1.0f, 1.0f, sanitizeSettings(settings), PixelView{}};
}

// The load column is taken as floor(offset) + X without a vector floor only
// when the offset's fraction lies far enough below the next whole number that
// offset + X cannot round up to it anywhere in the frame. Near 1024, 2048 and
// 4096 the float spacing changes, so fractions just either side of the margin
// (and of the whole number) meet sums that do and do not round up.
TEST(GatherLevelExactColumnTest, FractionsEitherSideOfAWholeNumberMatchTheReference) {
    struct Case {
        int32_t originX;
        int32_t width;
        bool repeatEdges;
    };
    const Case cases[] = {{1024 - 20, 48, false}, {-1024 - 24, 48, true}, {2048 - 30, 40, true},
                          {4096 - 9, 33, false},  {-3, 40, true}};
    // Offsets: whole numbers, fractions 2^-k below and above whole numbers,
    // on both sides of 0.
    std::vector<float> offsets;
    for (float whole : {0.0f, 3.0f, -2.0f}) {
        offsets.push_back(whole);
        for (int32_t k = 8; k <= 18; ++k) {
            offsets.push_back(whole - std::ldexp(1.0f, -k));
            offsets.push_back(whole + std::ldexp(1.0f, -k));
        }
        offsets.push_back(std::nextafter(whole, -10.0f));
        offsets.push_back(std::nextafter(whole, 10.0f));
    }
    Frame frame(91, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.originX << ", width " << c.width << ", repeatEdges "
                                          << c.repeatEdges);
        constexpr int32_t kHeight = 2;
        const int64_t rowBytes = c.width * 16;
        const PixelView out{nullptr, c.width, kHeight, rowBytes, c.originX, 3, kDepthFloat};
        SourceBuffer buffer;
        buffer.setRect(Rect{c.originX - 6, 0, c.originX + c.width + 6, 9});
        buffer.allocate(RenderContext{});
        frame.fill(buffer, Values::Sanitised);
        SamplePattern pattern;
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            pattern.push_back({offsets[k], static_cast<float>(k % 5) * 0.25f - 0.5f});
        }
        const GatherContext context = offsetsContext(out, pattern, buffer, 2.0f, c.repeatEdges);

        // The margin sorts the offsets as the proof says: whole numbers and
        // fractions far below the next one take the exact column, those
        // within a float spacing of it do not.
        const GatherPlanes planes(context);
        std::vector<GatherTap> taps(pattern.size());
        planGatherRow(planes.frame(), 0, taps.data());
        const double margin = planes.frame().exactColumnMargin;
        ASSERT_GT(margin, 0.0);
        ASSERT_LT(margin, 1.0 / 256.0);
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const float below = std::ceil(offsets[k]) - offsets[k];
            const bool far = below == 0.0f || below > margin;
            EXPECT_EQ(far, taps[k].exactColumn) << "offset " << offsets[k];
            if (taps[k].exactColumn) {
                EXPECT_EQ(std::floor(offsets[k]), static_cast<float>(taps[k].column)) << "offset " << offsets[k];
            }
        }
        expectEveryLevelMatches(context, rowBytes * kHeight);
    }
}

// Two rows gathered in one pass share an entry's middle buffer row only when
// the second row's taps are the first's one row down with the same fraction.
// Where offset + Y crosses a power of two between the rows (near 1024, 2048
// and their negatives) the float sums round on different spacings and the
// fractions may differ by a bit; fractions just either side of whole numbers
// move the floor too. Each entry must come out as the reference's in both
// rows, with the opaque shortcut on in one row of a pair and off in the other.
TEST(GatherLevelRowPairTest, EntriesSharedOrNotAcrossAPowerOfTwoMatchTheReference) {
    struct Case {
        int32_t originY;
        int32_t height;
        bool repeatEdges;
    };
    const Case cases[] = {{1024 - 4, 7, false}, {-1024 - 3, 6, true}, {2048 - 5, 9, true}, {-2, 5, false}};
    std::vector<float> offsets;
    for (float whole : {0.0f, 2.0f, -3.0f}) {
        offsets.push_back(whole);
        for (int32_t k = 12; k <= 22; k += 2) {
            offsets.push_back(whole - std::ldexp(1.0f, -k));
            offsets.push_back(whole + std::ldexp(1.0f, -k));
        }
        offsets.push_back(whole + 0.3f);
        offsets.push_back(whole - 0.7f);
    }
    Frame frame(57, 0.0f);
    int32_t shared = 0, apart = 0;  // entries of row pairs
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.originY << ", height " << c.height << ", repeatEdges "
                                          << c.repeatEdges);
        constexpr int32_t kWidth = 40;
        const int64_t rowBytes = kWidth * 16;
        const PixelView out{nullptr, kWidth, c.height, rowBytes, 5, c.originY, kDepthFloat};
        SourceBuffer buffer;
        buffer.setRect(Rect{-2, c.originY - 5, kWidth + 12, c.originY + c.height + 5});
        buffer.allocate(RenderContext{});
        frame.fill(buffer, Values::Opaque);
        // One buffer row a little translucent: the pairs whose rows read it
        // blend alpha in one row and take the shortcut in the other.
        const int32_t translucentRow = 3;
        for (int32_t x = 0; x < buffer.width(); ++x) {
            buffer.pixels[std::size_t(translucentRow) * std::size_t(buffer.width()) + std::size_t(x)].a = 0.75f;
        }
        SamplePattern pattern;
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            pattern.push_back({static_cast<float>(k % 7) * 0.37f - 1.1f, offsets[k]});
        }
        const GatherContext context = offsetsContext(out, pattern, buffer, 3.0f, c.repeatEdges);

        const GatherPlanes planes(context);
        std::vector<GatherTap> upper(pattern.size()), lower(pattern.size());
        for (int32_t j = 0; j + 1 < c.height; ++j) {
            planGatherRow(planes.frame(), j, upper.data());
            planGatherRow(planes.frame(), j + 1, lower.data());
            for (std::size_t k = 0; k < pattern.size(); ++k) {
                const bool same = lower[k].rowAt == upper[k].rowBelow &&
                                  std::memcmp(&lower[k].fy, &upper[k].fy, sizeof(float)) == 0;
                ++(same ? shared : apart);
            }
        }
        expectEveryLevelMatches(context, rowBytes * c.height);
    }
    // The frames have both kinds of entries.
    EXPECT_GT(shared, 0);
    EXPECT_GT(apart, 0);
}

// Where both buffer rows hold alpha exactly 1 across a sample's columns the
// levels neither blend nor divide by alpha. An alpha one float below or above
// 1 anywhere in those columns must end the shortcut; non-finite colours in
// opaque pixels must pass through it as they pass through the reference.
TEST(GatherLevelOpaqueRunTest, AlphaOneNextToOneUlpAwayMatchesTheReference) {
    const float below = std::nextafter(1.0f, 0.0f);
    const float above = std::nextafter(1.0f, 2.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float oddAlpha;     // the alpha of the odd pixels; 1 leaves the buffer opaque
        int32_t oddColumn;  // buffer column of the odd pixels, in every row
        bool rawColours;    // opaque pixels with NaN and infinite colours
    };
    const Case cases[] = {
        {"all opaque", 1.0f, 0, false},          {"one below 1 mid-row", below, 20, false},
        {"one above 1 mid-row", above, 21, false}, {"one below 1 at the left edge", below, 0, false},
        {"one below 1 at the right edge", below, 39, false}, {"opaque with NaN and infinities", 1.0f, 0, true},
        {"NaN and infinities, one below 1", below, 12, true},
    };
    constexpr int32_t kBufferWidth = 40;
    constexpr int32_t kBufferHeight = 8;
    for (const Case& c : cases) {
        for (const bool repeatEdges : {false, true}) {
            for (const float gain : {0.0f, 20.0f}) {
                for (const float threshold : {0.0f, 0.3f}) {
                    SCOPED_TRACE(::testing::Message() << c.name << ", repeatEdges " << repeatEdges << ", gain " << gain
                                                      << ", threshold " << threshold);
                    Frame frame(5, threshold);
                    SourceBuffer buffer;
                    buffer.setRect(Rect{-4, -2, kBufferWidth - 4, kBufferHeight - 2});
                    buffer.allocate(RenderContext{});
                    for (int32_t y = 0; y < kBufferHeight; ++y) {
                        for (int32_t x = 0; x < kBufferWidth; ++x) {
                            Rgba p{frame.uniform(0.0f, 3.0f), frame.uniform(0.0f, 1.0f), frame.uniform(0.0f, 0.5f),
                                   1.0f};
                            if (c.rawColours && (x + y) % 3 == 0) {
                                const float odd[] = {nan, inf, -inf};
                                p.r = odd[(x + 2 * y) % 3];
                                p.b = odd[(2 * x + y) % 3];
                            }
                            if (x == c.oddColumn && c.oddAlpha != 1.0f) {
                                p.a = c.oddAlpha;
                            }
                            buffer.pixels[static_cast<std::size_t>(y) * kBufferWidth + x] = p;
                        }
                    }
                    // Enough entries that some sample's last lane reaches the
                    // odd column from the left at a fraction above one half.
                    const SamplePattern pattern = frame.pattern(40);
                    RenderSettings settings;
                    settings.gain = gain;
                    settings.threshold = threshold;
                    settings.softness = 0.2f;
                    settings.sampleCount = static_cast<int32_t>(pattern.size());
                    settings.repeatEdges = repeatEdges;
                    constexpr int32_t kWidth = 37;
                    constexpr int32_t kHeight = 3;
                    const PixelView out{nullptr, kWidth, kHeight, kWidth * 16, -4, 0, kDepthFloat};
                    const GatherContext context{out,  &pattern, &buffer, 9.0f, 2.0f, sanitizeSettings(settings),
                                                PixelView{}};

                    // The shortcut's bounds: the longest opaque run of every
                    // row, which stops at the odd column.
                    const GatherPlanes planes(context);
                    for (int32_t r = 0; r < planes.height(); ++r) {
                        planes.fillRow(r);
                    }
                    const GatherFrame& f = planes.frame();
                    const int32_t oddPlaneColumn = c.oddColumn + buffer.x0 - f.planeX0;
                    const int32_t begin = f.opaqueRuns[0];
                    const int32_t end = f.opaqueRuns[1];
                    if (c.oddAlpha == 1.0f) {
                        // Opaque everywhere the planes hold the buffer; the
                        // zero pads of unrepeated edges are not.
                        EXPECT_LE(begin, buffer.x0 - f.planeX0);
                        EXPECT_GE(end, buffer.x1 - f.planeX0);
                    } else {
                        EXPECT_TRUE(end <= oddPlaneColumn || begin > oddPlaneColumn) << begin << " " << end;
                        EXPECT_GT(end - begin, 8);
                    }
                    expectEveryLevelMatches(context, int64_t{kWidth} * 16 * kHeight);
                }
            }
        }
    }
}

// At or below the frame's plain-weight bound a channel weighs 5 without the
// power. The bound must be the last straight colour that weighs 5: samples
// landing exactly on pixels at the bound, one float above it and darker, and
// nothing brighter, must weigh as in the reference, for gains from 0 (every
// colour up to the cap weighs 5) to the largest, opaque and translucent.
TEST(GatherLevelPlainWeightTest, StraightColourAtTheBoundAndOneFloatAboveMatchTheReference) {
    for (const float gain : {0.0f, 1.0f, 20.0f, 10000.0f}) {
        for (const float alpha : {1.0f, 0.5f}) {
            for (const float threshold : {0.0f, 0.3f}) {
                SCOPED_TRACE(::testing::Message() << "gain " << gain << ", alpha " << alpha << ", threshold "
                                                  << threshold);
                SourceBuffer buffer;
                buffer.setRect(Rect{0, 0, 40, 6});
                buffer.allocate(RenderContext{});
                RenderSettings settings;
                settings.gain = gain;
                settings.threshold = threshold;
                settings.softness = 0.2f;
                SamplePattern pattern{{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}};
                settings.sampleCount = static_cast<int32_t>(pattern.size());
                const GatherContext context{PixelView{nullptr, 30, 3, 30 * 16, 4, 1, kDepthFloat},
                                            &pattern,
                                            &buffer,
                                            1.0f,
                                            1.0f,
                                            sanitizeSettings(settings),
                                            PixelView{}};

                const float bound = GatherPlanes(context).frame().plainWeightUpTo;
                const float next = std::nextafter(bound, 100.0f);
                if (gain == 0.0f) {
                    EXPECT_EQ(16.0f, bound);
                } else {
                    EXPECT_EQ(5.0f, gatherWeight(bound, gain));
                    EXPECT_EQ(6.0f, gatherWeight(next, gain));
                }
                // Whole offsets land on pixels: the blended value is the
                // pixel's, and its straight colour is colour / alpha exactly
                // (alpha 0.5 halves and doubles without rounding). No channel
                // lies above `next`, so a bound one float too high would let
                // whole groups of lanes weigh `next` as 5.
                for (int32_t y = 0; y < 6; ++y) {
                    for (int32_t x = 0; x < 40; ++x) {
                        const int32_t kind = (x + 2 * y) % 5;
                        const float dark = 0.25f * bound;
                        const Rgba straight = kind == 0   ? Rgba{bound, dark, dark, 1.0f}
                                              : kind == 1 ? Rgba{next, dark, bound, 1.0f}
                                              : kind == 2 ? Rgba{dark, next, dark, 1.0f}
                                              : kind == 3 ? Rgba{dark, dark, next, 1.0f}
                                                          : Rgba{dark, 0.0f, dark, 1.0f};
                        buffer.pixels[static_cast<std::size_t>(y) * 40 + x] =
                            Rgba{straight.r * alpha, straight.g * alpha, straight.b * alpha, alpha};
                    }
                }
                expectEveryLevelMatches(context, int64_t{30} * 16 * 3);
            }
        }
    }
}

TEST(GatherDispatchTest, PicksTheLevelFromTheProcessorAndTheOverrides) {
    using L = GatherLevel;
    struct Case {
        L supported;
        const char* forceScalar;
        const char* level;
        L expected;
    };
    const Case cases[] = {
        {L::Avx512, nullptr, nullptr, L::Avx512},  {L::Avx2, nullptr, nullptr, L::Avx2},
        {L::Scalar, nullptr, nullptr, L::Scalar},  {L::Avx512, "1", nullptr, L::Scalar},
        {L::Avx512, "1", "avx512", L::Scalar},     {L::Avx2, "0", nullptr, L::Avx2},
        {L::Avx2, "", nullptr, L::Avx2},           {L::Avx2, "yes", nullptr, L::Avx2},
        {L::Avx512, nullptr, "avx2", L::Avx2},     {L::Avx512, nullptr, "scalar", L::Scalar},
        {L::Avx512, "0", "avx2", L::Avx2},         {L::Avx2, nullptr, "avx512", L::Avx2},
        {L::Scalar, nullptr, "avx512", L::Scalar}, {L::Scalar, nullptr, "avx2", L::Scalar},
        {L::Avx512, nullptr, "AVX2", L::Avx512},   {L::Avx512, nullptr, "", L::Avx512},
        {L::Avx2, nullptr, "sse", L::Avx2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseGatherLevel(c.supported, c.forceScalar, c.level), c.expected)
            << "supported " << gatherLevelName(c.supported) << ", VESK_FORCE_SCALAR "
            << (c.forceScalar ? c.forceScalar : "(unset)") << ", VESK_GATHER_LEVEL " << (c.level ? c.level : "(unset)");
    }
}

TEST(GatherDispatchTest, SelectsForThisProcessWithinWhatTheProcessorRuns) {
    const GatherLevel expected =
        chooseGatherLevel(supportedGatherLevel(), std::getenv("VESK_FORCE_SCALAR"), std::getenv("VESK_GATHER_LEVEL"));
    EXPECT_EQ(selectedGatherLevel(), expected);
    EXPECT_EQ(selectedGatherLevel(), expected);  // the choice is kept
    EXPECT_LE(selectedGatherLevel(), supportedGatherLevel());
}

#endif

}  // namespace
}  // namespace vesk
