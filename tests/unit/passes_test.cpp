// The no-gather passes on host rows of every depth: zero-radius fading and clearing
#include "cpu/passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A row of host pixels of one depth, channel values given as stored (A, R, G, B).
struct HostRow {
    int32_t depth;
    int32_t width;
    // Filled with 0x5A, so a byte that a pass leaves alone can be told from one it writes. For 3
    // pixels at 8 bits a row takes 4 * (3 + 1) = 16 bytes, the last 4 of them padding.
    std::vector<unsigned char> bytes;
    // Points into bytes, so bytes must keep its size, and a copy of a HostRow would still view the
    // first one's buffer.
    PixelView view;

    HostRow(int32_t depth, int32_t width, int32_t originX, int32_t originY, int32_t rows = 1)
        : depth(depth), width(width), bytes(static_cast<std::size_t>(rowBytes(depth, width) * rows), 0x5A) {
        view = PixelView{bytes.data(), width, rows, rowBytes(depth, width), originX, originY, depth};
    }
    // Any depth other than kDepth8 and kDepth16 counts as float, 16 bytes a pixel.
    static int64_t pixelBytes(int32_t depth) { return depth == kDepth8 ? 4 : depth == kDepth16 ? 8 : 16; }
    // One pixel of padding at the end of every row.
    static int64_t rowBytes(int32_t depth, int32_t width) { return pixelBytes(depth) * (width + 1); }

    // Values are in stored units and are cast, not clamped, so they must fit the channel type.
    // Neither i nor j is checked against the row.
    void set(int32_t i, const std::vector<double>& argb, int32_t j = 0) {
        unsigned char* p = bytes.data() + j * view.rowBytes + i * pixelBytes(depth);
        for (int k = 0; k < 4; ++k) {
            if (depth == kDepth8) {
                p[k] = static_cast<unsigned char>(argb[static_cast<std::size_t>(k)]);
            } else if (depth == kDepth16) {
                const auto v = static_cast<uint16_t>(argb[static_cast<std::size_t>(k)]);
                std::memcpy(p + 2 * k, &v, 2);
            } else {
                const auto v = static_cast<float>(argb[static_cast<std::size_t>(k)]);
                std::memcpy(p + 4 * k, &v, 4);
            }
        }
    }
    // Returns stored units widened to double. That is exact for all three channel types, so
    // callers can compare results with EXPECT_EQ.
    std::vector<double> get(int32_t i, int32_t j = 0) const {
        const unsigned char* p = bytes.data() + j * view.rowBytes + i * pixelBytes(depth);
        std::vector<double> argb(4);
        for (int k = 0; k < 4; ++k) {
            if (depth == kDepth8) {
                argb[static_cast<std::size_t>(k)] = p[k];
            } else if (depth == kDepth16) {
                uint16_t v;
                std::memcpy(&v, p + 2 * k, 2);
                argb[static_cast<std::size_t>(k)] = v;
            } else {
                float v;
                std::memcpy(&v, p + 4 * k, 4);
                argb[static_cast<std::size_t>(k)] = v;
            }
        }
        return argb;
    }
    // Looks at the one padding pixel that follows the last real pixel of row j; a pass that writes
    // one pixel too many changes its 0x5A bytes.
    bool paddingUntouched(int32_t j = 0) const {
        const unsigned char* p = bytes.data() + j * view.rowBytes + width * pixelBytes(depth);
        for (int64_t k = 0; k < pixelBytes(depth); ++k) {
            if (p[k] != 0x5A) {
                return false;
            }
        }
        return true;
    }
};

// Fixes the radius at 0 and sanitises the result, since the pass takes SanitizedSettings. Fields
// not set here keep the RenderSettings defaults.
SanitizedSettings passSettings(float mix, float threshold, float softness) {
    RenderSettings s;
    s.mix = mix;
    s.threshold = threshold;
    s.softness = softness;
    s.radius = 0.0f;
    return sanitizeSettings(s);
}

// Mix 0: the source comes through the float conversion and back.
TEST(RadiusFreeTest, MixZeroCopiesTheSourceThroughFloat) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        int32_t depth;
        std::vector<double> stored;    // A, R, G, B
        std::vector<double> expected;  // A, R, G, B
    };
    // The float values are exactly representable, so the round trip can be checked for equality.
    // At 16 bits, 65535 reads as about 1.99997 and is capped on the way out to 32768.
    const std::vector<Case> cases = {
        {"8-bit passes unchanged", kDepth8, {255, 12, 200, 0}, {255, 12, 200, 0}},
        {"8-bit colour above alpha passes unchanged", kDepth8, {17, 250, 1, 99}, {17, 250, 1, 99}},
        {"8-bit alpha 0 loses its colour", kDepth8, {0, 200, 100, 50}, {0, 0, 0, 0}},
        {"16-bit in range passes unchanged", kDepth16, {32768, 1, 16384, 32767}, {32768, 1, 16384, 32767}},
        {"16-bit above 32768 is capped", kDepth16, {40000, 65535, 32769, 7}, {32768, 32768, 32768, 7}},
        {"16-bit alpha 0 loses its colour", kDepth16, {0, 9, 9, 9}, {0, 0, 0, 0}},
        {"float colour above 1 survives", kDepthFloat, {0.5, 3.0, 0.25, -0.5}, {0.5, 3.0, 0.25, -0.5}},
        {"float NaN colour becomes 0", kDepthFloat, {1.0, nan, 0.5, 2.0e7}, {1.0, 0.0, 0.5, 1.0e6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRow source(c.depth, 1, 0, 0);
        source.set(0, c.stored);
        HostRow output(c.depth, 1, 0, 0);
        // The threshold of 0.5 must have no effect at mix 0. The pixel 32768, 1, 16384, 32767 has
        // a luma of about 0.43 and would vanish at full mix, yet it has to come back unchanged.
        radiusFreeRow(output.view, source.view, passSettings(0.0f, 0.5f, 0.0f), 0);
        EXPECT_EQ(output.get(0), c.expected);
        EXPECT_TRUE(output.paddingUntouched());
    }
}

// Straight Rec. 709 luma, computed independently of the pass.
double straightLuma(const std::vector<double>& argb) {
    // The channels are premultiplied, so dividing by alpha gives the straight value; alpha 0 gives
    // 0 instead of a division by zero. The result appears in the trace text and takes no part in
    // the expected values.
    return argb[0] > 0 ? (0.2126 * argb[1] + 0.7152 * argb[2] + 0.0722 * argb[3]) / argb[0] : 0.0;
}

TEST(RadiusFreeTest, HighlightCurveFadesByTheMix) {
    struct Case {
        std::string name;
        float mix;
        float threshold;
        float softness;
        std::vector<double> pixel;  // A, R, G, B as float, premultiplied
        double keep;                // expected factor on every channel
    };
    // The factor is 1 - mix * (1 - curve): below a hard threshold the curve is 0, so mix 0.5 keeps
    // 0.5 and mix 1 keeps nothing. The last case has a premultiplied luma of 0.2, under the
    // threshold, but a straight luma of 0.2 / 0.25 = 0.8, so it stays.
    const std::vector<Case> cases = {
        {"below a hard threshold vanishes", 1.0f, 0.5f, 0.0f, {0.5, 0.1, 0.2, 0.05}, 0.0},
        {"just above a hard threshold stays", 1.0f, 0.5f, 0.0f, {1.0, 0.51, 0.51, 0.51}, 1.0},
        {"above a hard threshold stays", 1.0f, 0.5f, 0.0f, {0.5, 0.4, 0.3, 0.45}, 1.0},
        {"below the threshold at half mix is halved", 0.5f, 0.5f, 0.0f, {1.0, 0.3, 0.3, 0.3}, 0.5},
        {"no threshold passes at any mix", 0.7f, 0.0f, 0.3f, {0.8, 0.1, 0.6, 0.2}, 1.0},
        {"middle of the soft band is half", 1.0f, 0.9f, 0.5f, {1.0, 0.95, 0.95, 0.95}, 0.5},
        {"transparent stays transparent", 0.5f, 0.5f, 0.0f, {0.0, 0.0, 0.0, 0.0}, 0.0},
        {"straight luma, not premultiplied", 1.0f, 0.5f, 0.0f, {0.25, 0.2, 0.2, 0.2}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " (straight luma " + std::to_string(straightLuma(c.pixel)) + ")");
        HostRow source(kDepthFloat, 1, 0, 0);
        source.set(0, c.pixel);
        HostRow output(kDepthFloat, 1, 0, 0);
        radiusFreeRow(output.view, source.view, passSettings(c.mix, c.threshold, c.softness), 0);
        const std::vector<double> got = output.get(0);
        // Alpha is scaled by the same factor as the colours, which keeps the pixel premultiplied.
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], c.pixel[k] * c.keep, 1e-5) << "channel "
                                                           << "ARGB"[k];
        }
    }
}

TEST(RadiusFreeTest, ReadsTheSourceAtTheOutputsLayerPosition) {
    // Source: 3 pixels at layer (4, 5); output: 3 pixels at layer (5, 5), so
    // its last pixel lies beyond the source.
    HostRow source(kDepth8, 3, 4, 5);
    source.set(0, {255, 10, 10, 10});
    source.set(1, {255, 20, 20, 20});
    source.set(2, {255, 30, 30, 30});
    HostRow output(kDepth8, 3, 5, 5);
    // Output pixel i lies at layer x = 5 + i, which is source pixel i + 1. The last one is at x =
    // 7, past the source's 4 to 6, and must come out transparent. Mix 0 makes the pass a plain
    // copy, so the values show which pixel was read.
    radiusFreeRow(output.view, source.view, passSettings(0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(output.get(0), (std::vector<double>{255, 20, 20, 20}));
    EXPECT_EQ(output.get(1), (std::vector<double>{255, 30, 30, 30}));
    EXPECT_EQ(output.get(2), (std::vector<double>{0, 0, 0, 0}));
}

TEST(ClearTest, WritesTransparentBlackToItsRowOnly) {
    for (int32_t depth : {kDepth8, kDepth16, kDepthFloat}) {
        SCOPED_TRACE(depth);
        HostRow output(depth, 3, 7, -2, 2);
        for (int32_t j = 0; j < 2; ++j) {
            for (int32_t i = 0; i < 3; ++i) {
                // Non-zero values in both rows make it visible that the zeros come from the clear
                // and that row 0 was left alone.
                output.set(i, {1, 2, 3, 4}, j);
            }
        }
        // The row number counts from the top of the buffer, not in layer coordinates: with the
        // origin at y = -2, row 1 is layer row -1.
        clearRow(output.view, 1);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(output.get(i, 1), (std::vector<double>{0, 0, 0, 0})) << "pixel " << i;
            EXPECT_EQ(output.get(i, 0), (std::vector<double>{1, 2, 3, 4})) << "pixel " << i;
        }
        EXPECT_TRUE(output.paddingUntouched(0));
        EXPECT_TRUE(output.paddingUntouched(1));
    }
}

}  // namespace
}  // namespace vesk
