// OpenEXR keeps layer coordinates: the display window is the layer, the data
// window the pixels, on output (a grown result reaches left of and above the
// layer) and on input (pixels outside the display window are overscan).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// A premultiplied picture with bright spots; `dataX`, `dataY` place it in the
// file's coordinates.
Exr scene(int32_t w, int32_t h, int32_t dataX, int32_t dataY) {
    Exr e;
    e.width = w;
    e.height = h;
    e.dataX = dataX;
    e.dataY = dataY;
    e.rgba.assign(std::size_t(w * h * 4), 0.0f);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t fx = x + dataX,
                          fy = y + dataY;  // file coordinates: the same content wherever the window lies
            const bool spot = ((fx + 40) % 6 == 1) && ((fy + 40) % 5 == 2);
            for (int c = 0; c < 3; ++c) e.at(x, y, c) = spot ? 4.0f : 0.05f * float((fx + 2 * fy + c + 80) % 7);
            e.at(x, y, 3) = 1.0f;
        }
    return e;
}

// The part of `e` at file coordinates (x0, y0) of size w x h.
std::vector<float> area(const Exr& e, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    std::vector<float> out;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 4; ++c) out.push_back(e.at(x - e.dataX, y - e.dataY, c));
    return out;
}

class ExrWindows : public ::testing::Test {
protected:
    Exr render(const Exr& input, const std::vector<std::string>& options) {
        writeExr(dir.file("in.exr"), input, false);
        std::vector<std::string> args = {"render", dir.file("in.exr"), dir.file("out.exr")};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = runSolvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readExr(dir.file("out.exr"));
    }
    TempDir dir;
};

// A result grown by the kernel's reach: data window the result rectangle in
// layer coordinates, negative origin included; display window the layer,
// wherever the input placed it.
TEST_F(ExrWindows, GrownResultKeepsLayerCoordinates) {
    for (const auto& [displayX, displayY] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {100, -30}}) {
        SCOPED_TRACE(std::to_string(displayX) + ", " + std::to_string(displayY));
        Exr in = scene(16, 12, displayX, displayY);
        const Exr grown = render(in, {"--radius", "3", "--no-repeat-edges"});
        EXPECT_EQ(grown.displayX, displayX);
        EXPECT_EQ(grown.displayY, displayY);
        EXPECT_EQ(grown.displayWidth, 16);
        EXPECT_EQ(grown.displayHeight, 12);
        const int32_t reachX = (grown.width - 16) / 2, reachY = (grown.height - 12) / 2;
        EXPECT_GE(reachX, 3);
        EXPECT_GE(reachY, 3);
        EXPECT_EQ(grown.dataX, displayX - reachX);
        EXPECT_EQ(grown.dataY, displayY - reachY);
        // Pixels keep their place: away from the edges, the grown result and
        // one that keeps the layer's size agree at the same coordinates.
        const Exr kept = render(in, {"--radius", "3", "--repeat-edges"});
        EXPECT_EQ(kept.dataX, displayX);
        EXPECT_EQ(kept.dataY, displayY);
        EXPECT_EQ(kept.width, 16);
        EXPECT_EQ(area(grown, displayX + 6, displayY + 5, 4, 2), area(kept, displayX + 6, displayY + 5, 4, 2));
        // --crop writes the layer's own area.
        const Exr cropped = render(in, {"--radius", "3", "--no-repeat-edges", "--crop"});
        EXPECT_EQ(cropped.dataX, displayX);
        EXPECT_EQ(cropped.dataY, displayY);
        EXPECT_EQ(cropped.width, 16);
        EXPECT_EQ(area(cropped, displayX, displayY, 16, 12), area(grown, displayX, displayY, 16, 12));
    }
    // A PNG holds the same result from (0, 0).
    const Exr grown = render(scene(16, 12, 0, 0), {"--radius", "3", "--no-repeat-edges"});
    const RunResult r =
        runSolvane({"render", dir.file("in.exr"), dir.file("out.png"), "--radius", "3", "--no-repeat-edges"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png png = readPng(dir.file("out.png"));
    EXPECT_EQ(png.width, grown.width);
    EXPECT_EQ(png.height, grown.height);
}

// An input whose data window reaches beyond its display window: the layer is
// the display window, the pixels outside it its overscan, which the kernel
// reads near the layer's edges instead of repeating the edge.
TEST_F(ExrWindows, InputOverscanIsKept) {
    const int32_t margin = 5;
    Exr withOverscan = scene(16 + 2 * margin, 12 + 2 * margin, -margin, -margin);
    withOverscan.displayWidth = 16;
    withOverscan.displayHeight = 12;
    const Exr layerOnly = scene(16, 12, 0, 0);

    const Exr over = render(withOverscan, {"--radius", "3", "--repeat-edges"});
    EXPECT_EQ(over.displayX, 0);
    EXPECT_EQ(over.displayY, 0);
    EXPECT_EQ(over.displayWidth, 16);
    EXPECT_EQ(over.displayHeight, 12);
    // The result covers the overscan too, in layer coordinates.
    EXPECT_EQ(over.dataX, -margin);
    EXPECT_EQ(over.dataY, -margin);
    EXPECT_EQ(over.width, 16 + 2 * margin);

    const Exr plain = render(layerOnly, {"--radius", "3", "--repeat-edges"});
    EXPECT_EQ(plain.dataX, 0);
    EXPECT_EQ(plain.width, 16);
    // Far from the edges both agree; at the layer's edge the overscan shows.
    EXPECT_EQ(area(over, 6, 5, 4, 2), area(plain, 6, 5, 4, 2));
    EXPECT_NE(area(over, 0, 0, 16, 1), area(plain, 0, 0, 16, 1));

    // With the result growing, the reach is added around the overscan.
    const Exr grown = render(withOverscan, {"--radius", "3", "--no-repeat-edges"});
    EXPECT_LT(grown.dataX, -margin);
    EXPECT_EQ(grown.displayWidth, 16);
}

}  // namespace
}  // namespace vesk::clitest
