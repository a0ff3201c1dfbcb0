// How a GPU frame is cut into dispatches: tile height from the sample count,
// thread groups per tile, and where the unfinished work is waited for.
#include "gpu/tile_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vesk {
namespace {

std::vector<TileDispatch> plan(int32_t w, int32_t h, int32_t samples) {
    std::vector<TileDispatch> tiles;
    EXPECT_TRUE(forEachTile(w, h, samples, [&](const TileDispatch& d) {
        tiles.push_back(d);
        return true;
    }));
    return tiles;
}

struct RowsCase {
    int32_t samples;
    int32_t rows;
};

// 16,000,000 / (samples x 256), down to a multiple of 8, within 8..256:
// 1 -> 62500 -> 256; 64 -> 976 -> 256; 245 -> 255.1 -> 248; 1000 -> 62.5 -> 56.
TEST(TilePlan, TileHeightKeepsOneDispatchWithinSixteenMillionSamples) {
    for (const RowsCase& c : {RowsCase{1, 256}, RowsCase{64, 256}, RowsCase{245, 248}, RowsCase{1000, 56},
                              RowsCase{250, 248}, RowsCase{251, 248}, RowsCase{489, 120}}) {
        EXPECT_EQ(tileRowsFor(c.samples), c.rows) << c.samples << " samples";
        // Never more than the budget for a full tile, and a multiple of 8.
        EXPECT_LE(int64_t(c.samples) * 256 * c.rows, kDispatchSampleBudget) << c.samples;
        EXPECT_EQ(c.rows % 8, 0);
    }
    // Beyond the host's range the floor of 8 rows holds.
    EXPECT_EQ(tileRowsFor(100000), 8);
}

TEST(TilePlan, ThreeHundredByHundredAtSixtyFourSamplesIsTwoDispatches) {
    const std::vector<TileDispatch> tiles = plan(300, 100, 64);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].tileX, 0);
    EXPECT_EQ(tiles[0].tileY, 0);
    EXPECT_EQ(tiles[0].tileWidth, 256);
    EXPECT_EQ(tiles[0].tileHeight, 100);
    EXPECT_EQ(tiles[0].groupsX, 16u);
    EXPECT_EQ(tiles[0].groupsY, 13u);
    EXPECT_EQ(tiles[0].work, 64 * 256 * 100);
    EXPECT_EQ(tiles[1].tileX, 256);
    EXPECT_EQ(tiles[1].tileWidth, 44);
    EXPECT_EQ(tiles[1].groupsX, 3u);
    EXPECT_EQ(tiles[1].groupsY, 13u);
    EXPECT_EQ(tiles[1].work, 64 * 44 * 100);
    int64_t largest = 0;
    for (const TileDispatch& d : tiles) largest = std::max(largest, d.work);
    EXPECT_EQ(largest, 1638400);
    EXPECT_FALSE(tiles[0].waitFirst);
    EXPECT_FALSE(tiles[1].waitFirst);
}

// Every output pixel is covered by exactly one dispatch thread that writes,
// for sizes that do and do not divide evenly into tiles and thread groups.
TEST(TilePlan, TilesCoverTheOutputExactlyOnce) {
    struct Size {
        int32_t w, h, samples;
    };
    for (const Size& s :
         {Size{1, 1, 1}, Size{17, 9, 3}, Size{256, 256, 1}, Size{257, 300, 245}, Size{600, 130, 1000}}) {
        std::vector<int> covered(std::size_t(s.w) * s.h, 0);
        for (const TileDispatch& d : plan(s.w, s.h, s.samples)) {
            // The thread groups reach over the tile; the extra threads write nothing.
            EXPECT_GE(int64_t(d.groupsX) * kThreadGroupWidth, d.tileWidth);
            EXPECT_LT(int64_t(d.groupsX - 1) * kThreadGroupWidth, d.tileWidth);
            EXPECT_GE(int64_t(d.groupsY) * kThreadGroupHeight, d.tileHeight);
            EXPECT_LT(int64_t(d.groupsY - 1) * kThreadGroupHeight, d.tileHeight);
            EXPECT_LE(d.tileWidth, kTileWidth);
            EXPECT_LE(d.work, kDispatchSampleBudget);
            for (int32_t y = d.tileY; y < d.tileY + d.tileHeight; ++y)
                for (int32_t x = d.tileX; x < d.tileX + d.tileWidth; ++x) ++covered[std::size_t(y) * s.w + x];
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), int64_t(covered.size())) << s.w << "x" << s.h;
    }
}

// 4000 x 4000 at 1000 samples: tiles of 256 x 56, a full one 14,336,000
// samples; two sum to 28,672,000, a third would pass 32,000,000, so the GPU
// is waited for before every odd-numbered full tile after the first two.
TEST(TilePlan, NoMoreThanTwoFullTilesAreInFlightBetweenWaits) {
    const std::vector<TileDispatch> tiles = plan(4000, 4000, 1000);
    const int64_t fullTile = 1000 * 56 * 256;
    ASSERT_EQ(fullTile, 14336000);
    // ceil(4000 / 256) = 16 columns, ceil(4000 / 56) = 72 rows of tiles.
    ASSERT_EQ(tiles.size(), 16u * 72u);
    int64_t inFlight = 0;
    int fullInFlight = 0;
    int waits = 0;
    for (const TileDispatch& d : tiles) {
        if (d.waitFirst) {
            // A wait only where the next tile would break the budget.
            EXPECT_GT(inFlight + d.work, kInFlightSampleBudget);
            inFlight = 0;
            fullInFlight = 0;
            ++waits;
        }
        inFlight += d.work;
        if (d.work == fullTile) ++fullInFlight;
        EXPECT_LE(inFlight, kInFlightSampleBudget);
        EXPECT_LE(fullInFlight, 2);
    }
    EXPECT_FALSE(tiles.front().waitFirst);
    EXPECT_TRUE(tiles[2].waitFirst);
    EXPECT_GT(waits, int(tiles.size()) / 3);
}

TEST(TilePlan, AVisitThatSaysStopEndsThePlan) {
    int visits = 0;
    EXPECT_FALSE(forEachTile(1000, 1000, 100, [&](const TileDispatch&) { return ++visits < 3; }));
    EXPECT_EQ(visits, 3);
    EXPECT_TRUE(forEachTile(0, 10, 1, [](const TileDispatch&) { return false; }));
}

}  // namespace
}  // namespace vesk
