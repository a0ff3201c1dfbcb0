// With Effect Mix 0 the effect hands the layer back unchanged, so a file
// rendered that way must come back as it went in, within what the formats
// and the host's pixel depths can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfTiledOutputFile.h>

#include "cli/image_io.h"

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// Sample values that probe the ends and the middle of each scale.
const uint16_t kValues8[] = {0, 1, 2, 63, 127, 128, 200, 254, 255};
const uint16_t kAlphas8[] = {0, 1, 3, 17, 100, 128, 200, 254, 255};
const uint16_t kValues16[] = {0, 1, 2, 255, 256, 12345, 32767, 32768, 32769, 40000, 65534, 65535};
const uint16_t kAlphas16[] = {0, 1, 300, 4097, 32768, 50000, 65534, 65535};

// Every combination of colour and alpha, the colour channels staggered so
// that R, G and B differ within a pixel.
Png makePng(int bits, int channels) {
    const uint16_t* values = bits == 16 ? kValues16 : kValues8;
    const std::size_t nv = bits == 16 ? std::size(kValues16) : std::size(kValues8);
    const uint16_t* alphas = bits == 16 ? kAlphas16 : kAlphas8;
    const std::size_t na = bits == 16 ? std::size(kAlphas16) : std::size(kAlphas8);
    Png png;
    png.bits = bits;
    png.channels = channels;
    png.width = int32_t(nv);
    png.height = int32_t(na);
    png.samples.resize(std::size_t(png.width * png.height * channels));
    const bool alpha = channels == 2 || channels == 4;
    const int colours = alpha ? channels - 1 : channels;
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x) {
            for (int c = 0; c < colours; ++c) png.at(x, y, c) = values[(std::size_t(x) + std::size_t(c) * 3) % nv];
            if (alpha) png.at(x, y, channels - 1) = alphas[std::size_t(y)];
        }
    return png;
}

struct PngCase {
    int bits;
    int channels;
    const char* path;
};

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

// 8 bits: the host keeps premultiplied 8-bit values, so an opaque pixel comes
// back exactly; a pixel of alpha A loses at most 0.5 + 127.5 / A levels of
// colour to the premultiplied rounding. 16 bits: the host's scale is 0..32768,
// one bit short of the file's 0..65535, so opaque colour and every alpha come
// back within 1 level; colour of alpha A within 1 + 131072 / A levels.
// Pixels of alpha 0 have no colour in the host and come back (0, 0, 0, 0).
TEST_P(PngRoundTrip, MixZeroGivesTheInputBack) {
    const PngCase p = GetParam();
    TempDir dir;
    const Png in = makePng(p.bits, p.channels);
    writePng(dir.file("in.png"), in);
    const RunResult r = runSolvane({"render", dir.file("in.png"), dir.file("out.png"), "--mix", "0", "--path", p.path,
                                    "--no-repeat-edges", "--radius", "40"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png out = readPng(dir.file("out.png"));
    ASSERT_EQ(out.width, in.width);
    ASSERT_EQ(out.height, in.height);
    ASSERT_EQ(out.bits, p.bits);
    ASSERT_EQ(out.channels, 4);
    const double maxValue = p.bits == 16 ? 65535.0 : 255.0;
    const bool hasAlpha = p.channels == 2 || p.channels == 4;
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t x = 0; x < in.width; ++x) {
            const double a = hasAlpha ? in.at(x, y, p.channels - 1) : maxValue;
            double s[3];
            for (int c = 0; c < 3; ++c) s[c] = in.at(x, y, p.channels <= 2 ? 0 : c);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " alpha " << a);
            if (a == 0) {
                for (int c = 0; c < 4; ++c) EXPECT_EQ(out.at(x, y, c), 0);
                continue;
            }
            const double alphaTolerance = p.bits == 16 ? 1.0 : 0.0;
            EXPECT_LE(std::abs(out.at(x, y, 3) - a), alphaTolerance);
            double tolerance;
            if (a == maxValue)
                tolerance = p.bits == 16 ? 1.0 : 0.0;
            else
                tolerance = p.bits == 16 ? 1.0 + 131072.0 / a : 0.5 + 127.5 / a;
            for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(out.at(x, y, c) - s[c]), tolerance) << "channel " << c;
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngRoundTrip,
                         ::testing::Values(PngCase{8, 4, "smart"}, PngCase{8, 3, "smart"}, PngCase{8, 2, "smart"},
                                           PngCase{8, 1, "smart"}, PngCase{16, 4, "smart"}, PngCase{16, 3, "smart"},
                                           PngCase{8, 4, "classic"}, PngCase{16, 4, "classic"}));

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// Premultiplied colours, over-bright and negative ones included, with alphas
// from none to more than full.
Exr makeExr() {
    const float colours[] = {0.0f, 0.25f, 1.0f / 3.0f, 0.999f, 1.5f, 3.75f, 100.0f, -0.5f, 1e-5f};
    const float alphas[] = {1.0f, 0.5f, 0.1f, 1e-3f, 0.0f, 1.25f};
    Exr e;
    e.width = int32_t(std::size(colours));
    e.height = int32_t(std::size(alphas));
    e.rgba.resize(std::size_t(e.width * e.height * 4));
    for (int32_t y = 0; y < e.height; ++y)
        for (int32_t x = 0; x < e.width; ++x) {
            for (int c = 0; c < 3; ++c)
                e.at(x, y, c) = colours[(std::size_t(x) + std::size_t(c) * 2) % std::size(colours)];
            e.at(x, y, 3) = alphas[std::size_t(y)];
        }
    return e;
}

// At 32 bits the host holds floats as they are: every pixel with coverage
// comes back bit for bit (alpha above 1 is held to 1); no coverage, no colour.
TEST(ExrRoundTrip, FloatAndHalfComeBackBitForBit) {
    for (bool half : {false, true}) {
        SCOPED_TRACE(half ? "half" : "float");
        TempDir dir;
        const Exr in = makeExr();
        writeExr(dir.file("in.exr"), in, half);
        const RunResult r = runSolvane({"render", dir.file("in.exr"), dir.file("out.exr"), "--mix", "0"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Exr out = readExr(dir.file("out.exr"));
        ASSERT_EQ(out.width, in.width);
        ASSERT_EQ(out.height, in.height);
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                auto stored = [&](int c) { return half ? float(Imath::half(in.at(x, y, c))) : in.at(x, y, c); };
                const float a = stored(3);
                if (a == 0.0f) {
                    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.at(x, y, c), 0.0f);
                    continue;
                }
                EXPECT_EQ(out.at(x, y, 3), std::min(a, 1.0f));
                for (int c = 0; c < 3; ++c) EXPECT_EQ(bitsOf(out.at(x, y, c)), bitsOf(stored(c))) << "channel " << c;
            }
    }
}

// At 8 and 16 bits the host cannot hold colour above 1: a float picture
// rendered there comes back quantised to the depth's scale and clamped to 1
// (16-bit values above 32768 do not survive the output).
TEST(ExrRoundTrip, IntegerDepthsQuantiseAndClamp) {
    struct Depth {
        const char* name;
        double scale;
    };
    for (Depth d : {Depth{"8", 255.0}, Depth{"16", 32768.0}}) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        Exr in = makeExr();
        // Opaque only: premultiplied rounding is covered by the PNG cases.
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x) in.at(x, y, 3) = 1.0f;
        writeExr(dir.file("in.exr"), in, false);
        const RunResult r =
            runSolvane({"render", dir.file("in.exr"), dir.file("out.exr"), "--mix", "0", "--depth", d.name});
        ASSERT_EQ(r.status, 0) << r.err;
        const Exr out = readExr(dir.file("out.exr"));
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = std::clamp(double(in.at(x, y, c)), 0.0, 1.0);
                    // Within a millionth: levels are 1/255 or 1/32768 apart.
                    EXPECT_NEAR(out.at(x, y, c), std::round(v * d.scale) / d.scale, 1e-6)
                        << "pixel " << x << "," << y << " channel " << c << " in " << in.at(x, y, c);
                }
    }
}

// Every compression the OpenEXR library writes, in scan lines and in tiles
// (one level and mipmaps), with the data window off the origin, reads back:
// the reader's checks of the chunks must refuse damage, never a file the
// library wrote. The lossless ones give the half values back exactly.
TEST(ExrCompressions, EveryOneTheLibraryWritesReadsBack) {
    constexpr int32_t kWidth = 37, kHeight = 23;
    std::vector<Imath::half> pixels(std::size_t(kWidth) * kHeight * 4);
    // Smooth ramps, which the lossy compressions keep close.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4 + std::size_t(c)] =
                    Imath::half(0.1f * float(c) + 0.01f * float(x) + 0.02f * float(y));
    const Imath::Box2i window(Imath::V2i(-3, 5), Imath::V2i(-3 + kWidth - 1, 5 + kHeight - 1));
    const char* names[4] = {"R", "G", "B", "A"};
    Imf::FrameBuffer frame;
    char* base = reinterpret_cast<char*>(pixels.data()) - (window.min.x + window.min.y * kWidth) * 8;
    for (int c = 0; c < 4; ++c) frame.insert(names[c], Imf::Slice(Imf::HALF, base + c * 2, 8, std::size_t(8) * kWidth));
    struct Kind {
        Imf::Compression compression;
        const char* name;
        bool lossless;
    };
    const Kind kinds[] = {{Imf::NO_COMPRESSION, "none", true},  {Imf::RLE_COMPRESSION, "rle", true},
                          {Imf::ZIPS_COMPRESSION, "zips", true}, {Imf::ZIP_COMPRESSION, "zip", true},
                          {Imf::PIZ_COMPRESSION, "piz", true},   {Imf::PXR24_COMPRESSION, "pxr24", true},
                          {Imf::B44_COMPRESSION, "b44", false},  {Imf::B44A_COMPRESSION, "b44a", false},
                          {Imf::DWAA_COMPRESSION, "dwaa", false}, {Imf::DWAB_COMPRESSION, "dwab", false}};
    TempDir dir;
    for (const Kind& kind : kinds) {
        for (int layout = 0; layout < 3; ++layout) {
            const std::string path = dir.file(std::string(kind.name) + "-" + std::to_string(layout) + ".exr");
            SCOPED_TRACE(path);
            Imf::Header header(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(39, 29)), window);
            header.compression() = kind.compression;
            for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::HALF));
            if (layout == 0) {
                Imf::OutputFile out(path.c_str(), header);
                out.setFrameBuffer(frame);
                out.writePixels(kHeight);
            } else {
                header.setTileDescription(
                    Imf::TileDescription(16, 8, layout == 1 ? Imf::ONE_LEVEL : Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN));
                Imf::TiledOutputFile out(path.c_str(), header);
                out.setFrameBuffer(frame);
                for (int level = 0; level < out.numLevels(); ++level)
                    out.writeTiles(0, out.numXTiles(level) - 1, 0, out.numYTiles(level) - 1, level);
            }
            cli::Image image{0, 0};
            ASSERT_NO_THROW(image = cli::readImage(path));
            ASSERT_EQ(image.width, kWidth);
            ASSERT_EQ(image.height, kHeight);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const float written = float(pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4 + std::size_t(c)]);
                        const float read = image.at(x, y)[c];
                        if (kind.lossless) {
                            ASSERT_EQ(read, written) << "pixel " << x << "," << y << " channel " << c;
                        } else {
                            ASSERT_NEAR(read, written, 0.05f) << "pixel " << x << "," << y << " channel " << c;
                        }
                    }
        }
    }
}


}  // namespace
}  // namespace vesk::clitest
