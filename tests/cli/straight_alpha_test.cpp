// The table that turns the host's 8-bit pixels into PNG bytes, against the float conversion it stands in for
#include "cli/straight_alpha.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vesk::cli {
namespace {

TEST(StraightAlphaTest, HostBytesGiveWhatTheirFloatsGive) {
    const ByteGridStraight& table = ByteGridStraight::instance();
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            // Each colour channel a different byte, so a mixed-up channel shows.
            const uint8_t argb[4] = {uint8_t(a), uint8_t(c), uint8_t(255 - c), uint8_t(c / 2)};
            // As an 8-bit world reads back: b * (1 / 255) in double, then float.
            const float rgba[4] = {float(c * (1.0 / 255.0)), float((255 - c) * (1.0 / 255.0)),
                                   float((c / 2) * (1.0 / 255.0)), float(a * (1.0 / 255.0))};
            uint32_t expected[4];
            toStraight(rgba, 255.0, expected);
            uint8_t got[4] = {};
            table.fromHostBytes(argb, got);
            for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], expected[k]) << "alpha " << a << ", colour " << c;
        }
    }
}

}  // namespace
}  // namespace vesk::cli
