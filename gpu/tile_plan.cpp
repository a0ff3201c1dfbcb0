// Walks a GPU frame tile by tile, waiting on in-flight work so no batch trips the system's GPU watchdog
#include "gpu/tile_plan.h"

#include <algorithm>

namespace vesk {

// Sizes tiles by sample cost and tracks how much work is unfinished. At 1000 samples, 16000000 /
// 256000 gives 62 rows, rounded down to 56; the lower clamp of 8 wins over the budget for extreme
// counts.
int32_t tileRowsFor(int32_t sampleCount) {
    const int64_t samples = std::max<int64_t>(sampleCount, 1);
    int64_t rows = kDispatchSampleBudget / (samples * kTileWidth);
    rows = rows / 8 * 8;
    return int32_t(std::clamp<int64_t>(rows, 8, 256));
}

bool forEachTile(int32_t outputWidth, int32_t outputHeight, int32_t sampleCount,
                 const std::function<bool(const TileDispatch&)>& visit) {
    const int32_t tileRows = tileRowsFor(sampleCount);
    int64_t inFlight = 0;
    // Stepping by the clipped size lands exactly on the edge, so the index cannot overflow.
    for (int32_t tileY = 0; tileY < outputHeight; tileY += std::min(tileRows, outputHeight - tileY)) {
        for (int32_t tileX = 0; tileX < outputWidth; tileX += std::min(kTileWidth, outputWidth - tileX)) {
            TileDispatch d;
            d.tileX = tileX;
            d.tileY = tileY;
            d.tileWidth = std::min(outputWidth - tileX, kTileWidth);
            d.tileHeight = std::min(outputHeight - tileY, tileRows);
            // Rounds up: a 44-column tile needs 3 groups of 16.
            d.groupsX = uint32_t((d.tileWidth + kThreadGroupWidth - 1) / kThreadGroupWidth);
            d.groupsY = uint32_t((d.tileHeight + kThreadGroupHeight - 1) / kThreadGroupHeight);
            d.work = int64_t(sampleCount) * d.tileHeight * d.tileWidth;
            d.waitFirst = inFlight > 0 && inFlight + d.work > kInFlightSampleBudget;
            // Relies on visit really waiting. With 14336000 samples per tile, two fit in flight
            // and the third waits.
            if (d.waitFirst) inFlight = 0;
            if (!visit(d)) return false;
            inFlight += d.work;
        }
    }
    return true;
}

}  // namespace vesk
