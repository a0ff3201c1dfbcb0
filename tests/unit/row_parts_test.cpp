// Where the gather cuts a row: parts of a bounded number of pixel-samples on lane-aligned pixels, whole rows when cheap
#include "cpu/row_parts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vesk {
namespace {

struct PartsCase {
    int32_t rowWidth, samples, rows;
    int32_t width, perRow;
};

TEST(RowPartsTest, RowsAreCutIntoLaneAlignedPartsOfBoundedWork) {
    const PartsCase cases[] = {
        {3840, 1000, 2160, 64, 60},  // 4K at Custom 1000: 64 pixels a part
        {3840, 96, 2160, 640, 6},    // 4K at Balanced: 682 pixels' worth, down to a multiple of 64
        {1920, 96, 1080, 640, 3},
        {1000, 1000, 10, 64, 16},    // the last part narrower (40 pixels)
        {600, 96, 1080, 600, 1},     // a part's worth or less: whole rows
        {3840, 1, 2160, 3840, 1},    // one sample: whole rows
        {3840, 0, 2160, 3840, 1},    // no sample count: taken as one
        {64, 1000, 5, 64, 1},        // narrower than the smallest part
        {2000000000, 1000, 135, 64, 31250000},         // 68 pairs of rows: 2 125 000 000 calls
        {2000000000, 1000, 137, 2000000000, 1},        // 69 pairs, more calls than the pool counts: whole rows
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rowWidth << " pixels, " << c.samples << " samples, " << c.rows << " rows");
        const RowParts parts = RowParts::of(c.rowWidth, c.samples, c.rows);
        EXPECT_EQ(parts.width, c.width);
        EXPECT_EQ(parts.perRow, c.perRow);
        if (parts.perRow > 1) {
            EXPECT_EQ(parts.width % RowParts::kAlign, 0);
            EXPECT_LE(int64_t{parts.width} * c.samples, RowParts::kPartSamples);
        }
    }
}

// Every pixel of every row is covered by exactly one call, in row order; a
// call takes the same part of two rows, the last call of an odd count one.
TEST(RowPartsTest, TheCallsCoverEveryPixelOnce) {
    constexpr int32_t kWidth = 1000, kRows = 3;
    const RowParts parts = RowParts::of(kWidth, 1000, kRows);
    ASSERT_EQ(parts.calls(kRows), 32);
    EXPECT_EQ(parts.rowsOf(0, kRows), 2);
    EXPECT_EQ(parts.row(16), 2);
    EXPECT_EQ(parts.rowsOf(31, kRows), 1);
    int32_t covered[kRows][kWidth] = {};
    for (int32_t k = 0; k < parts.calls(kRows); ++k) {
        ASSERT_LT(parts.first(k), parts.end(k, kWidth));
        for (int32_t j = parts.row(k); j < parts.row(k) + parts.rowsOf(k, kRows); ++j)
            for (int32_t i = parts.first(k); i < parts.end(k, kWidth); ++i) ++covered[j][i];
    }
    for (int32_t j = 0; j < kRows; ++j)
        for (int32_t i = 0; i < kWidth; ++i) ASSERT_EQ(covered[j][i], 1) << "pixel (" << i << ", " << j << ")";
    EXPECT_EQ(parts.end(parts.calls(kRows) - 1, kWidth), kWidth);
    EXPECT_EQ(parts.first(15), 960);
}

}  // namespace
}  // namespace vesk
