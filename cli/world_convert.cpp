// Converts between the tool's float pictures and host worlds, quantising as the host stores pixels
#include "cli/world_convert.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vesk::cli {
namespace {

// The host's 8-bit premultiplied bytes of every straight 8-bit colour and
// alpha, made once by quantising readImage's floats in a world: what
// readImage and makeWorld give, without the picture between them.
class PremultipliedBytes {
public:
    PremultipliedBytes() {
        hostsim::World table(256, 256, 0);
        std::vector<float> row(256 * 4);
        for (int a = 0; a < 256; ++a) {
            const float alpha = premultipliedByte(uint8_t(a), 255);
            for (int c = 0; c < 256; ++c) {
                const float colour = premultipliedByte(uint8_t(c), uint8_t(a));
                row[std::size_t(c) * 4 + 0] = row[std::size_t(c) * 4 + 1] = row[std::size_t(c) * 4 + 2] = colour;
                row[std::size_t(c) * 4 + 3] = alpha;
            }
            table.setRow(a, 0, 256, row.data());
            for (int c = 0; c < 256; ++c) colour_[std::size_t(a)][std::size_t(c)] = table.row(a)[c * 4 + 1];
            alpha_[std::size_t(a)] = table.row(a)[0];
        }
    }

    // A row of straight R, G, B, A bytes as premultiplied host A, R, G, B.
    void convert(const uint8_t* rgba, int32_t count, uint8_t* argb) const {
        for (int32_t i = 0; i < count; ++i, rgba += 4, argb += 4) {
            const auto& colour = colour_[rgba[3]];
            argb[0] = alpha_[rgba[3]];
            argb[1] = colour[rgba[0]];
            argb[2] = colour[rgba[1]];
            argb[3] = colour[rgba[2]];
        }
    }

private:
    std::array<std::array<uint8_t, 256>, 256> colour_{};  // [alpha][colour]
    std::array<uint8_t, 256> alpha_{};
};

}  // namespace

InputLayer readInputLayer(const std::string& path, std::optional<int32_t> depth, bool layerOnly) {
    InputLayer layer;
    if (!depth || *depth == 0) {
        static const PremultipliedBytes premultiplied;
        const bool read = readPng8(
            path,
            [&layer](int32_t width, int32_t height) {
                // Every row is converted into it as the file is read.
                layer.world =
                    std::make_unique<hostsim::World>(width, height, 0, 0, 0, 0, 0, hostsim::World::Pixels::unset);
                // A PNG is its layer, whole.
                layer.place = PicturePlace{0, 0, width, height, 0, 0};
            },
            [&layer](int32_t y, const uint8_t* rgba) {
                premultiplied.convert(rgba, layer.world->width(), layer.world->row(y));
            });
        if (read) return layer;
    }
    const Image picture = readImage(path);
    std::optional<Image> cropped;
    if (layerOnly) cropped = layerArea(picture);
    const Image& source = cropped ? *cropped : picture;
    layer.world = makeWorld(source, depth.value_or(picture.naturalDepth));
    layer.place = source;
    return layer;
}

std::unique_ptr<hostsim::World> makeWorld(const Image& image, int32_t depth) {
    auto world = std::make_unique<hostsim::World>(image.width, image.height, depth, 0, 0, 0, 0,
                                                  hostsim::World::Pixels::unset);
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

}  // namespace vesk::cli
