// How a GPU frame is cut into dispatches small enough that no batch of work runs long enough to be killed
#pragma once

#include <cstdint>
#include <functional>

namespace vesk {

// How a GPU frame is cut into dispatches. Each dispatch covers one tile of the
// output, at most 256 columns wide and as many rows as keep it within the
// per-dispatch sample budget; the unfinished work is waited for whenever the
// next tile would take it past the in-flight budget, so no batch of GPU work
// runs long enough to trip the system's GPU watchdog.
constexpr int32_t kTileWidth = 256;
constexpr int64_t kDispatchSampleBudget = 16000000;
constexpr int64_t kInFlightSampleBudget = 32000000;
constexpr int32_t kThreadGroupWidth = 16;
constexpr int32_t kThreadGroupHeight = 8;

// Rows per tile for this many samples per pixel: a multiple of 8 in 8..256.
int32_t tileRowsFor(int32_t sampleCount);

struct TileDispatch {
    int32_t tileX = 0;
    int32_t tileY = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    uint32_t groupsX = 0;  // thread groups of the dispatch
    uint32_t groupsY = 0;
    int64_t work = 0;        // samples: sampleCount x tileWidth x tileHeight
    bool waitFirst = false;  // wait for the GPU before issuing this one
};

// Hands the dispatches of an output of the given size to visit, row of tiles
// by row of tiles, left to right. Stops as soon as visit returns false and
// returns false then; true when every tile was visited.
bool forEachTile(int32_t outputWidth, int32_t outputHeight, int32_t sampleCount,
                 const std::function<bool(const TileDispatch&)>& visit);

}  // namespace vesk
