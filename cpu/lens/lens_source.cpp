// Reads the dense gather's source with the edge rule, a row at a time so that the layer's own row reader does the work
#include "cpu/lens/lens_source.h"

#include <algorithm>

namespace vesk {

Rgba LensSource::at(int32_t x, int32_t y) const {
    Rgba p;
    readRow(x, y, 1, &p);
    return p;
}

void LensSource::readRow(int32_t x, int32_t y, int32_t count, Rgba* out) const {
    if (count <= 0) return;
    if (region.empty()) {
        std::fill(out, out + count, Rgba{});
        return;
    }
    if (y < region.top || y >= region.bottom) {
        if (!repeatEdges) {
            std::fill(out, out + count, Rgba{});
            return;
        }
        y = std::clamp(y, region.top, region.bottom - 1);
    }
    const int64_t end = int64_t{x} + count;
    const int32_t inBegin = int32_t(std::clamp<int64_t>(region.left, x, end));
    const int32_t inEnd = int32_t(std::clamp<int64_t>(region.right, inBegin, end));
    Rgba* const inside = out + (inBegin - x);
    if (inEnd > inBegin) readPixels(view, inBegin, y, inEnd - inBegin, inside);
    const Rgba left = repeatEdges ? readPixel(view, region.left, y) : Rgba{};
    const Rgba right = repeatEdges ? readPixel(view, region.right - 1, y) : Rgba{};
    std::fill(out, inside, left);
    std::fill(out + (inEnd - x), out + count, right);
}

}  // namespace vesk
