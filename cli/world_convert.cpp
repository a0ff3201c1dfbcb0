// Converts between the tool's float pictures and host worlds, quantising as the host stores pixels
#include "cli/world_convert.h"

#include <algorithm>

namespace vesk::cli {

std::unique_ptr<hostsim::World> makeWorld(const Image& image, int32_t depth) {
    auto world = std::make_unique<hostsim::World>(image.width, image.height, depth);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const float* p = image.at(x, y);
            world->set(x, y, hostsim::Color{p[0], p[1], p[2], p[3]});
        }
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
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const hostsim::Color c = world.get(x - worldRect.left, y - worldRect.top);
            float* p = into.at(x - intoLeft, y - intoTop);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
}

}  // namespace vesk::cli
