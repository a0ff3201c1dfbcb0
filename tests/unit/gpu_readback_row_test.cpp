// Turning the GPU's mapped result into output pixels: rows found at the row
// pitch the driver reports, cross-faded with the source by the Effect Mix.
#include "gpu/readback_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vesk {
namespace {

constexpr int32_t kWidth = 3;
constexpr int32_t kHeight = 2;
constexpr std::size_t kPitch = kWidth * 16 + 40;  // padded rows, as drivers may give

struct Readback {
    std::vector<unsigned char> mapped = std::vector<unsigned char>(kPitch * kHeight);
    std::vector<float> out = std::vector<float>(std::size_t(kWidth) * kHeight * 4, -1.0f);
    std::vector<uint8_t> source8 = std::vector<uint8_t>(std::size_t(kWidth) * kHeight * 4);
    ReadbackContext context;

    Readback(float mix, int32_t originX, int32_t originY) {
        // Padding holds NaN: reading it would show in the output.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t i = 0; i + 4 <= mapped.size(); i += 4) std::memcpy(&mapped[i], &nan, 4);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const Rgba g{0.1f * float(x + 1), 0.2f * float(y + 1), 0.5f, 0.5f + 0.25f * float(y)};
                std::memcpy(&mapped[std::size_t(y) * kPitch + std::size_t(x) * 16], &g, 16);
            }
        // An opaque white 8-bit source whose layer origin is (originX, originY).
        std::fill(source8.begin(), source8.end(), uint8_t{255});
        context.data = mapped.data();
        context.rowPitch = kPitch;
        context.output = PixelView{out.data(), kWidth, kHeight, kWidth * 16, originX, originY, kDepthFloat};
        context.settings.mix = mix;
        context.source = PixelView{source8.data(), kWidth, kHeight, kWidth * 4, originX, originY, kDepth8};
    }
    // Output pixel as R, G, B, A (stored A, R, G, B).
    Rgba at(int32_t x, int32_t y) const {
        const float* p = &out[(std::size_t(y) * kWidth + x) * 4];
        return {p[1], p[2], p[3], p[0]};
    }
    void run() {
        for (int32_t y = 0; y < kHeight; ++y) readbackRow(context, y);
    }
};

TEST(ReadbackRow, FullMixWritesTheGpuResultFoundAtTheRowPitch) {
    Readback r(1.0f, 5, -3);
    r.run();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba v = r.at(x, y);
            EXPECT_EQ(v.r, 0.1f * float(x + 1));
            EXPECT_EQ(v.g, 0.2f * float(y + 1));
            EXPECT_EQ(v.b, 0.5f);
            EXPECT_EQ(v.a, 0.5f + 0.25f * float(y));
        }
}

// (g - s) * m + s with an opaque white source: mix 0.5 gives the mean, and a
// transparent black result at mix 0.25 gives 0.75 in every channel.
TEST(ReadbackRow, MixBelowOneCrossFadesWithTheSourceAtTheSameLayerPosition) {
    Readback r(0.5f, 2, 4);
    r.run();
    const Rgba v = r.at(1, 1);
    EXPECT_FLOAT_EQ(v.r, (0.2f + 1.0f) / 2);
    EXPECT_FLOAT_EQ(v.g, (0.4f + 1.0f) / 2);
    EXPECT_FLOAT_EQ(v.b, 0.75f);
    EXPECT_FLOAT_EQ(v.a, (0.75f + 1.0f) / 2);

    Readback z(0.25f, 0, 0);
    std::fill(z.mapped.begin(), z.mapped.end(), 0);
    z.run();
    const Rgba w = z.at(2, 0);
    EXPECT_EQ(w.r, 0.75f);
    EXPECT_EQ(w.g, 0.75f);
    EXPECT_EQ(w.b, 0.75f);
    EXPECT_EQ(w.a, 0.75f);
}

// The source is placed by layer coordinates: with the output origin moved one
// column left of the source, the output's first column lies outside it.
TEST(ReadbackRow, SourceOutsideItsViewCountsAsTransparent) {
    Readback r(0.5f, 0, 0);
    r.context.source.originX = 1;
    std::fill(r.mapped.begin(), r.mapped.end(), 0);
    r.run();
    EXPECT_EQ(r.at(0, 0).a, 0.0f);
    EXPECT_EQ(r.at(1, 0).a, 0.5f);
}

}  // namespace
}  // namespace vesk
