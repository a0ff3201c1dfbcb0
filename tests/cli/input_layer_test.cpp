// The input layer read for a render against the picture it stands in for, for every kind of PNG
#include "cli/world_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/image_io.h"
#include "cli_support.h"

namespace vesk::cli {
namespace {

using clitest::Png;
using clitest::TempDir;

// Every straight colour under every alpha when it has 4 channels and 8 bits;
// else a spread of values.
Png picture(int32_t channels, int32_t bits, bool interlaced) {
    Png png;
    png.channels = channels;
    png.bits = bits;
    png.interlaced = interlaced;
    // Only the 4-channel, 8-bit picture is 256 by 256, so that x can run through every colour
    // level and y through every alpha. The other layouts make do with 37 by 11.
    png.width = channels == 4 && bits == 8 ? 256 : 37;
    png.height = channels == 4 && bits == 8 ? 256 : 11;
    png.samples.resize(std::size_t(png.width) * std::size_t(png.height) * std::size_t(channels));
    const int32_t top = bits == 16 ? 65535 : 255;
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                const bool alpha = c == channels - 1 && (channels == 2 || channels == 4);
                // In the large picture alpha is the row and the colours are staggered by 85: at x
                // = 200 the three channels hold 200, 29 and 114. Elsewhere the remainder by top +
                // 1 keeps values within 0..top.
                const int32_t value =
                    png.width == 256 ? (alpha ? y : (x + 85 * c) % 256) : (x * 7919 + y * 104729 + c * 31) % (top + 1);
                // Every fifth column of a small picture with alpha gets alpha 0 over non-zero
                // colour. The large one already has that in row 0.
                png.at(x, y, c) = uint16_t(alpha && png.width != 256 && x % 5 == 0 ? 0 : value);
            }
    return png;
}

// Depth and size are asserted first, because memcmp relies on both rows being equally long. Only
// width times bytes per pixel is compared, so padding at the end of a row doesn't count.
void expectSameWorld(const hostsim::World& got, const hostsim::World& expected) {
    ASSERT_EQ(got.depth(), expected.depth());
    ASSERT_EQ(got.width(), expected.width());
    ASSERT_EQ(got.height(), expected.height());
    const auto bytes = std::size_t(got.width()) * std::size_t(got.bytesPerPixel());
    for (int32_t y = 0; y < got.height(); ++y)
        ASSERT_EQ(std::memcmp(got.row(y), expected.row(y), bytes), 0) << "row " << y;
}

TEST(InputLayerTest, EveryPngGivesTheWorldItsPictureGives) {
    struct Case {
        int32_t channels, bits;
        bool interlaced;
        std::optional<int32_t> depth;
    };
    const Case cases[] = {
        {4, 8, false, std::nullopt},
        {4, 8, true, 0},
        {3, 8, false, 0},
        {2, 8, true, std::nullopt},
        {1, 8, false, std::nullopt},
        {4, 8, false, 1},
        {4, 8, false, 2},
        {4, 16, false, std::nullopt},
        {3, 16, true, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits" +
                     (c.interlaced ? ", interlaced" : "") + ", depth " +
                     (c.depth ? std::to_string(*c.depth) : "unset"));
        const std::string path = dir.file("in.png");
        clitest::writePng(path, picture(c.channels, c.bits, c.interlaced));
        const InputLayer layer = readInputLayer(path, c.depth, true);
        const Image image = readImage(path);
        // An unset depth must mean the picture's natural depth, so that is what the expected world
        // is built with.
        expectSameWorld(*layer.world, *makeWorld(image, c.depth.value_or(image.naturalDepth)));
        EXPECT_EQ(layer.place.layerWidth, image.width);
        EXPECT_EQ(layer.place.layerHeight, image.height);
        EXPECT_EQ(layer.place.left, 0);
        EXPECT_EQ(layer.place.top, 0);
    }
}

}  // namespace
}  // namespace vesk::cli
