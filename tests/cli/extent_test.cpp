// The output covers the whole result rectangle the effect reports: the
// layer grown by the kernel's reach unless Repeat Edge Pixels is on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

constexpr int32_t kWidth = 12;
constexpr int32_t kHeight = 9;

// An opaque dark picture with a few bright pixels, as 8-bit RGBA and as a
// float EXR.
Png smallPng() {
    Png png;
    png.width = kWidth;
    png.height = kHeight;
    png.samples.assign(std::size_t(kWidth * kHeight * 4), 0);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            png.at(x, y, 0) = uint16_t(20 + 3 * x);
            png.at(x, y, 1) = uint16_t(10 + 5 * y);
            png.at(x, y, 2) = 40;
            png.at(x, y, 3) = 255;
        }
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 4}, std::pair{11, 8}})
        for (int c = 0; c < 3; ++c) png.at(x, y, c) = 255;
    return png;
}

Exr smallExr() {
    const Png png = smallPng();
    Exr e;
    e.width = kWidth;
    e.height = kHeight;
    e.rgba.resize(std::size_t(kWidth * kHeight * 4));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                e.at(x, y, c) = png.at(x, y, c) / 255.0f * (c < 3 && png.at(x, y, 0) == 255 ? 4.0f : 1.0f);
    return e;
}

// A small aperture picture for the Custom Layer shape.
Png shapePng() {
    Png png;
    png.width = 7;
    png.height = 5;
    png.channels = 3;
    png.samples.assign(std::size_t(7 * 5 * 3), 0);
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 2; x < 6; ++x)
            for (int c = 0; c < 3; ++c) png.at(x, y, c) = 255;
    return png;
}

struct GrowthCase {
    double radius;
    const char* shape;
};

class Growth : public ::testing::TestWithParam<GrowthCase> {};

// The reach is ceil(radius x k) + 1 pixels on every side, k = 1 for the
// built-in shapes (offsets within the unit disc) and the square root of 2 for
// a layer shape (offsets within the unit square).
TEST_P(Growth, OutputGrowsByTheKernelsReach) {
    const GrowthCase g = GetParam();
    TempDir dir;
    writePng(dir.file("in.png"), smallPng());
    writePng(dir.file("shape.png"), shapePng());
    const std::string shape = g.shape;
    const double k = shape == "layer" ? std::sqrt(2.0) : 1.0;
    const int32_t reach = int32_t(std::ceil(g.radius * k)) + 1;
    const std::string radius = std::to_string(g.radius);
    std::vector<std::string> common = {"--radius", radius, "--shape", shape, "--shape-layer", dir.file("shape.png"),
                                       "--gain",   "50"};

    auto sizeOf = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"render", dir.file("in.png"), dir.file(name)};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runSolvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const Png out = readPng(dir.file(name));
        return std::pair{out.width, out.height};
    };
    EXPECT_EQ(sizeOf("grown.png", {"--no-repeat-edges"}), (std::pair{kWidth + 2 * reach, kHeight + 2 * reach}));
    EXPECT_EQ(sizeOf("edges.png", {"--repeat-edges"}), (std::pair{kWidth, kHeight}));
    EXPECT_EQ(sizeOf("mix0.png", {"--no-repeat-edges", "--mix", "0"}), (std::pair{kWidth, kHeight}));
    EXPECT_EQ(sizeOf("crop.png", {"--no-repeat-edges", "--crop"}), (std::pair{kWidth, kHeight}));
}

INSTANTIATE_TEST_SUITE_P(Radii, Growth,
                         ::testing::Values(GrowthCase{3, "circle"}, GrowthCase{3.5, "circle"}, GrowthCase{0.5, "ring"},
                                           GrowthCase{10, "star5"}, GrowthCase{10, "layer"}, GrowthCase{2.2, "layer"}));

class FloatRender : public ::testing::Test {
protected:
    void SetUp() override { writeExr(dir.file("in.exr"), smallExr(), false); }
    Exr render(const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"render", dir.file("in.exr"), dir.file(name), "--radius",
                                         "4",      "--gain",           "20",           "--no-repeat-edges"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runSolvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readExr(dir.file(name));
    }
    TempDir dir;
};

// --crop renders only the layer's own area, which is where the layer sits in
// the grown output: (reach, reach) from its top-left corner.
TEST_F(FloatRender, CropIsTheLayersAreaOfTheGrownOutput) {
    const Exr full = render("full.exr", {});
    const Exr crop = render("crop.exr", {"--crop"});
    constexpr int32_t reach = 5;  // ceil(4) + 1
    ASSERT_EQ(full.width, kWidth + 2 * reach);
    ASSERT_EQ(full.height, kHeight + 2 * reach);
    ASSERT_EQ(crop.width, kWidth);
    ASSERT_EQ(crop.height, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(crop.at(x, y, c), full.at(x + reach, y + reach, c)) << x << "," << y << " channel " << c;
}

// Outside the layer the samples see transparency: the glow reaches into the
// margin, and the outermost ring, one pixel beyond the radius, stays clear.
TEST_F(FloatRender, MarginHoldsTheGlowAndEndsClear) {
    const Exr full = render("full.exr", {"--jitter", "0"});
    bool glow = false;
    for (int32_t y = 0; y < full.height; ++y)
        for (int32_t x = 0; x < full.width; ++x) {
            const bool ring = x == 0 || y == 0 || x == full.width - 1 || y == full.height - 1;
            const bool inside = x >= 5 && y >= 5 && x < 5 + kWidth && y < 5 + kHeight;
            if (ring)
                EXPECT_EQ(full.at(x, y, 3), 0.0f) << x << "," << y;
            else if (!inside && full.at(x, y, 3) > 0.0f)
                glow = true;
        }
    EXPECT_TRUE(glow);
}

// Asking for the output one row at a time, as a host rendering in tiles may,
// gives the same pixels as asking for it at once; the classic path agrees.
TEST_F(FloatRender, BandsAndPathsAgree) {
    const Exr whole = render("whole.exr", {"--band-rows", "1000"});
    const Exr rows = render("rows.exr", {"--band-rows", "1"});
    const Exr three = render("three.exr", {"--band-rows", "3"});
    ASSERT_EQ(rows.rgba.size(), whole.rgba.size());
    EXPECT_EQ(rows.rgba, whole.rgba);
    EXPECT_EQ(three.rgba, whole.rgba);

    const Exr smart16 = render("smart16.exr", {"--depth", "16"});
    const Exr classic16 = render("classic16.exr", {"--depth", "16", "--path", "classic"});
    ASSERT_EQ(smart16.width, whole.width);
    EXPECT_EQ(classic16.width, smart16.width);
    EXPECT_EQ(classic16.height, smart16.height);
    EXPECT_EQ(classic16.rgba, smart16.rgba);
}

}  // namespace
}  // namespace vesk::clitest
