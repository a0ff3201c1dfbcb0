// solvane lens in linear light: a PNG's curve from its chunks, files back level for level, edges as the linear mean
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/png_transfer.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// The sRGB curve as IEC 61966-2-1 defines it, written out here so that the
// tool's own is checked against the standard, not against itself.
double srgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbEncode(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }

std::string bigEndian(uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// The PNG file with one more chunk right after its header chunk, where the
// colour chunks belong.
std::string withChunk(const std::string& png, const std::string& type, const std::string& data) {
    std::string chunk = type + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
    chunk = bigEndian(uint32_t(data.size())) + chunk + bigEndian(uint32_t(crc));
    const std::size_t afterHeader = 8 + 8 + 13 + 4;  // signature, IHDR's length, type, data and CRC
    return png.substr(0, afterHeader) + chunk + png.substr(afterHeader);
}

// The colour chunks a test file carries.
struct Chunks {
    const char* name;
    bool srgb;
    uint32_t gamma;  // gAMA's value, gamma x 100000; 0: no gAMA chunk
    bool chrm;
};

// A PNG at `path` with `chunks`.
void writeTagged(const std::string& path, const Png& png, const Chunks& chunks) {
    writePng(path, png);
    std::string bytes = readText(path);
    if (chunks.chrm) {
        std::string white;  // the sRGB primaries and white point, x 100000
        for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) white += bigEndian(v);
        bytes = withChunk(bytes, "cHRM", white);
    }
    if (chunks.gamma != 0) bytes = withChunk(bytes, "gAMA", bigEndian(chunks.gamma));
    if (chunks.srgb) bytes = withChunk(bytes, "sRGB", std::string(1, '\0'));
    writeText(path, bytes);
}

TEST(LensTransfer, TheChunksSayWhichCurve) {
    struct Case {
        Chunks chunks;
        bool srgb;
        double gamma;
    };
    const Case cases[] = {
        {{"no colour chunk", false, 0, false}, true, 0.0},
        {{"sRGB", true, 0, false}, true, 0.0},
        {{"gAMA 0.45455", false, 45455, false}, false, 0.45455},
        {{"gAMA 1, linear", false, 100000, false}, false, 1.0},
        {{"sRGB beats gAMA", true, 55555, false}, true, 0.0},
        {{"gAMA 0 is no curve", false, 0, false}, true, 0.0},
        {{"cHRM alone names no curve", false, 0, true}, true, 0.0},
        {{"gAMA with cHRM", false, 50000, true}, false, 0.5},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks.name);
        writeTagged(dir.file("in.png"), opaquePng(7, 4, 3), c.chunks);
        const cli::TransferCurve curve = cli::pngTransferCurve(dir.file("in.png"));
        EXPECT_EQ(curve.kind == cli::TransferCurve::Kind::srgb, c.srgb);
        if (!c.srgb) {
            EXPECT_DOUBLE_EQ(curve.gamma, c.gamma);
        }
    }
}

// Every code value beside every alpha but 0, the colour channels staggered.
Png everyCode(int bits) {
    Png png;
    png.bits = bits;
    png.channels = 4;
    const int32_t maxCode = bits == 16 ? 65535 : 255;
    const std::vector<uint16_t> alphas = bits == 16 ? std::vector<uint16_t>{1, 300, 32768, 65534, 65535}
                                                    : std::vector<uint16_t>{1, 3, 17, 128, 254, 255};
    // 8 bits: every code; 16 bits: every 97th and the ends.
    std::vector<uint16_t> codes;
    for (int32_t k = 0; k <= maxCode; k += bits == 16 ? 97 : 1) codes.push_back(uint16_t(k));
    codes.push_back(uint16_t(maxCode));
    png.width = int32_t(codes.size());
    png.height = int32_t(alphas.size());
    png.samples.resize(std::size_t(png.width) * std::size_t(png.height) * 4);
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x) {
            for (int c = 0; c < 3; ++c) png.at(x, y, c) = codes[(std::size_t(x) + std::size_t(c) * 5) % codes.size()];
            png.at(x, y, 3) = alphas[std::size_t(y)];
        }
    return png;
}

// Decoded, rendered so that nothing changes, encoded: the same file content,
// level for level, on every pixel with any coverage, at both depths, through
// the radius-free path (Effect Mix 0) and through the gather with an
// aperture of one pixel.
TEST(LensTransfer, ARenderThatChangesNothingGivesTheFileBack) {
    const Chunks curves[] = {{"sRGB by default", false, 0, false}, {"gAMA 0.45455", false, 45455, false}};
    const std::vector<std::vector<std::string>> unchanged = {{"--mix", "0"}, {"--radius", "0.2"}};
    TempDir dir;
    for (const int bits : {8, 16})
        for (const Chunks& curve : curves)
            for (const std::vector<std::string>& options : unchanged) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + curve.name + ", " + options[0] + " " + options[1]);
                const Png in = everyCode(bits);
                writeTagged(dir.file("in.png"), in, curve);
                std::vector<std::string> args = {"lens", dir.file("in.png"), dir.file("out.png"), "--gain", "20"};
                args.insert(args.end(), options.begin(), options.end());
                const RunResult r = runSolvane(args);
                ASSERT_EQ(r.status, 0) << r.err;
                const Png out = readPng(dir.file("out.png"));
                ASSERT_EQ(out.bits, bits);
                ASSERT_EQ(out.width, in.width);
                ASSERT_EQ(out.height, in.height);
                int64_t differing = 0;
                for (int32_t y = 0; y < in.height; ++y)
                    for (int32_t x = 0; x < in.width; ++x)
                        for (int c = 0; c < 4; ++c) differing += out.at(x, y, c) != in.at(x, y, c);
                EXPECT_EQ(differing, 0);
                // And the file says which curve its values follow, as the one read did.
                const cli::TransferCurve read = cli::pngTransferCurve(dir.file("in.png"));
                const cli::TransferCurve written = cli::pngTransferCurve(dir.file("out.png"));
                EXPECT_EQ(written.kind, read.kind);
                EXPECT_EQ(written.gamma, read.gamma);
            }
}

// A grey-to-white edge blurred: in linear light each output pixel is the
// encoded mean of the linear values under the aperture. The ground truth is
// the engine's mean of those linear values, rendered from an OpenEXR holding
// them (the standard's curve applied here); the stored-value mean
// (--no-linear) is darker wherever the edge is blurred.
TEST(LensTransfer, AnEdgeIsTheEncodedMeanOfTheLinearValues) {
    struct Case {
        Chunks chunks;
        double (*decode)(double);
        double (*encode)(double);
    };
    const Case cases[] = {
        {{"sRGB", true, 0, false}, srgbDecode, srgbEncode},
        {{"gAMA 0.5", false, 50000, false}, [](double v) { return v * v; }, [](double l) { return std::sqrt(l); }},
    };
    constexpr int32_t kWidth = 24, kHeight = 3;
    constexpr uint16_t kDark = 40, kLight = 230;
    Png in;
    in.width = kWidth;
    in.height = kHeight;
    in.channels = 3;
    in.samples.resize(std::size_t(kWidth * kHeight * 3));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) in.at(x, y, c) = x < kWidth / 2 ? kDark : kLight;
    const std::vector<std::string> blur = {"--radius", "4", "--shape", "polygon", "--blades", "5", "--depth", "32"};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks.name);
        writeTagged(dir.file("in.png"), in, c.chunks);
        Exr linear;
        linear.width = kWidth;
        linear.height = kHeight;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    linear.rgba.push_back(ch == 3 ? 1.0f : float(c.decode(in.at(x, y, 0) / 255.0)));
        writeExr(dir.file("linear.exr"), linear, false);
        auto lens = [&](const std::string& from, const std::string& to, std::vector<std::string> extra) {
            std::vector<std::string> args = {"lens", dir.file(from), dir.file(to)};
            args.insert(args.end(), blur.begin(), blur.end());
            args.insert(args.end(), extra.begin(), extra.end());
            const RunResult r = runSolvane(args);
            EXPECT_EQ(r.status, 0) << r.err;
            return readExr(dir.file(to));
        };
        const Exr truth = lens("linear.exr", "truth.exr", {});
        const Exr inLinearLight = lens("in.png", "linear-light.exr", {});
        const Exr asStored = lens("in.png", "as-stored.exr", {"--no-linear"});
        ASSERT_EQ(inLinearLight.rgba.size(), truth.rgba.size());
        ASSERT_EQ(asStored.rgba.size(), truth.rgba.size());
        const double darkLight = c.decode(kDark / 255.0), lightLight = c.decode(kLight / 255.0);
        double worst = 0.0;
        int32_t blurred = 0, brighter = 0;
        for (std::size_t i = 0; i < truth.rgba.size(); i += 4) {
            const double expected = c.encode(truth.rgba[i]);
            worst = std::max(worst, std::abs(inLinearLight.rgba[i] - expected));
            blurred += truth.rgba[i] > darkLight + 1e-4 && truth.rgba[i] < lightLight - 1e-4;
            brighter += inLinearLight.rgba[i] > asStored.rgba[i] + 1e-4;
            EXPECT_GE(inLinearLight.rgba[i], asStored.rgba[i] - 1e-6) << "pixel " << i / 4;
        }
        EXPECT_LT(worst, 1e-6) << "largest difference from the encoded linear mean";  // 2.7e-8 measured
        // Wherever the aperture straddles the edge, and only there.
        EXPECT_GT(blurred, 0);
        EXPECT_EQ(brighter, blurred);
    }
}

}  // namespace
}  // namespace vesk::clitest
