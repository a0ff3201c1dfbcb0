// The source pixels the dense gather reads, with the first effect's edge rule: repeated from the read region's edge, or transparent beyond it
#pragma once

#include <cstdint>

#include "core/pixel_view.h"
#include "core/rect.h"

namespace vesk {

// The layer over the region a frame reads (the output grown by the
// aperture, within the layer's bounds). With Repeat Edge Pixels a read
// beyond the region takes the nearest pixel of its edge; without, it is
// transparent black. The first effect's gather reads its source buffer the
// same way.
struct LensSource {
    PixelView view;
    Rect region{};
    bool repeatEdges = true;

    Rgba at(int32_t x, int32_t y) const;
    // at(x + i, y) for i < count.
    void readRow(int32_t x, int32_t y, int32_t count, Rgba* out) const;
};

}  // namespace vesk
