// The byte-grid table of PNG output against the conversion it stands in for
#include "cli/straight_alpha.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vesk::cli {
namespace {

float byteValue(int k) { return float(k * (1.0 / 255.0)); }

TEST(StraightAlphaTest, TheByteGridTableGivesWhatTheConversionGives) {
    const ByteGridStraight& table = ByteGridStraight::instance();
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            // Each colour channel a different byte, so a mixed-up channel shows.
            const float pixel[4] = {byteValue(c), byteValue(255 - c), byteValue(c / 2), byteValue(a)};
            uint32_t expected[4];
            toStraight(pixel, 255.0, expected);
            uint8_t got[4] = {};
            ASSERT_TRUE(table.lookUp(pixel, got)) << a << ", " << c;
            for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], expected[k]) << "alpha " << a << ", colour " << c;
        }
    }
}

TEST(StraightAlphaTest, PixelsOffTheByteGridAreLeftToTheConversion) {
    const ByteGridStraight& table = ByteGridStraight::instance();
    const float half = byteValue(128);
    const float offGrid[] = {std::nextafter(half, 0.0f),
                             std::nextafter(half, 1.0f),
                             -0.0f,
                             -byteValue(3),
                             std::nextafter(1.0f, 2.0f),
                             std::numeric_limits<float>::quiet_NaN(),
                             0.3f};
    for (const float v : offGrid) {
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(std::to_string(v) + " in channel " + std::to_string(channel));
            float pixel[4] = {half, half, half, byteValue(200)};
            pixel[channel] = v;
            std::array<uint8_t, 4> got = {1, 2, 3, 4};
            EXPECT_FALSE(table.lookUp(pixel, got.data()));
            EXPECT_EQ(got, (std::array<uint8_t, 4>{1, 2, 3, 4}));  // nothing written
        }
    }
}

}  // namespace
}  // namespace vesk::cli
