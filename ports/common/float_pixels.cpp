// Owned float pixels for a port, and the channel moves between a host's R, G, B, A and the core's A, R, G, B
#include "ports/common/float_pixels.h"

#include <algorithm>

namespace vesk::ports {

FloatPixels::FloatPixels(const Rect& rect) : rect_(rect.empty() ? Rect{} : rect) {
    if (!rect_.empty()) data_.assign(std::size_t(rect_.width()) * std::size_t(rect_.height()) * 4, 0.0f);
}

PixelView FloatPixels::view() {
    PixelView v;
    if (rect_.empty()) return v;
    v.pixels = data_.data();
    v.width = rect_.width();
    v.height = rect_.height();
    v.rowBytes = int64_t(rect_.width()) * 4 * int64_t(sizeof(float));
    v.originX = rect_.left;
    v.originY = rect_.top;
    v.depth = kDepthFloat;
    return v;
}

void alphaFirst(float* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) std::rotate(pixels + 4 * i, pixels + 4 * i + 3, pixels + 4 * i + 4);
}

void alphaLast(float* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) std::rotate(pixels + 4 * i, pixels + 4 * i + 1, pixels + 4 * i + 4);
}

}  // namespace vesk::ports
