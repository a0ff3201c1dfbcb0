// Converts between the tool's float pictures and host worlds, quantising as the host stores pixels
#include "cli/world_convert.h"

#include <algorithm>

namespace vesk::cli {

std::unique_ptr<hostsim::World> makeWorld(const Image& image, int32_t depth) {
    auto world = std::make_unique<hostsim::World>(image.width, image.height, depth);
    for (int32_t y = 0; y < image.height; ++y) world->setRow(y, 0, image.width, image.at(0, y));
    return world;
}

Image layerArea(const Image& image) {
    if (image.left == 0 && image.top == 0 && image.width == image.layerWidth && image.height == image.layerHeight)
        return image;
    Image out(image.layerWidth, image.layerHeight);
    out.naturalDepth = image.naturalDepth;
    out.fileX = image.fileX;
    out.fileY = image.fileY;
    for (int32_t y = std::max(0, image.top); y < std::min(out.height, image.top + image.height); ++y)
        for (int32_t x = std::max(0, image.left); x < std::min(out.width, image.left + image.width); ++x) {
            const float* p = image.at(x - image.left, y - image.top);
            std::copy(p, p + 4, out.at(x, y));
        }
    return out;
}

void copyWorld(const hostsim::World& world, const PF_LRect& worldRect, Image& into, int32_t intoLeft, int32_t intoTop) {
    const int32_t left = std::max(worldRect.left, intoLeft);
    const int32_t top = std::max(worldRect.top, intoTop);
    const int32_t right = std::min({worldRect.right, worldRect.left + world.width(), intoLeft + into.width});
    const int32_t bottom = std::min({worldRect.bottom, worldRect.top + world.height(), intoTop + into.height});
    if (right <= left) return;
    for (int32_t y = top; y < bottom; ++y)
        world.getRow(y - worldRect.top, left - worldRect.left, right - left, into.at(left - intoLeft, y - intoTop));
}

}  // namespace vesk::cli
