// `solvane pattern` prints exactly the pattern the module's own builder
// returns: every number, read back as a float, is bit for bit the module's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/sample_pattern.h"
#include "core/render_settings.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// Reads the CSV strictly: the exact header, indices counting up from 0, and nothing after y on a
// line. The checks are EXPECTs because ASSERT can't be used in a function that returns a value, so
// parsing goes on after a mismatch.
std::vector<SampleOffset> parseCsv(const std::string& text) {
    std::vector<SampleOffset> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "index,x,y");
    std::size_t expectIndex = 0;
    while (std::getline(in, line)) {
        char* end = nullptr;
        const long index = std::strtol(line.c_str(), &end, 10);
        EXPECT_EQ(std::size_t(index), expectIndex++);
        EXPECT_EQ(*end, ',');
        SampleOffset o;
        // end stands on the comma here, so end + 1 is the first character of the number. strtof
        // then moves end to whatever stopped it, which the next check looks at.
        o.x = std::strtof(end + 1, &end);
        EXPECT_EQ(*end, ',');
        o.y = std::strtof(end + 1, &end);
        EXPECT_EQ(*end, '\0');
        out.push_back(o);
    }
    return out;
}

std::vector<SampleOffset> parseJsonOffsets(const std::string& text) {
    std::vector<SampleOffset> out;
    std::size_t at = text.find("\"offsets\": [");
    EXPECT_NE(at, std::string::npos);
    // Steps past the bracket that opens the list, so that the loop's next '[' is the first pair
    // and not the list itself.
    at = text.find('[', at) + 1;
    // Each '[' from here to the end of the text is taken as an x, y pair, so the search relies on
    // no other array following the offsets.
    while ((at = text.find('[', at)) != std::string::npos) {
        char* end = nullptr;
        SampleOffset o;
        o.x = std::strtof(text.c_str() + at + 1, &end);
        EXPECT_EQ(std::strncmp(end, ", ", 2), 0);
        o.y = std::strtof(end + 2, &end);
        EXPECT_EQ(*end, ']');
        out.push_back(o);
        // Resumes at the ']' just checked, so the same pair isn't found twice.
        at = std::size_t(end - text.c_str());
    }
    return out;
}

// Copies the bits out so that floats are compared as integers. With == on the floats, 0 and -0
// would pass as equal.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// The size is asserted before the loop, which indexes printed by the module's count and would run
// past the end of a shorter list.
void expectSameBits(const std::vector<SampleOffset>& printed, const SamplePattern& module) {
    ASSERT_EQ(printed.size(), module.size());
    for (std::size_t i = 0; i < module.size(); ++i) {
        EXPECT_EQ(bitsOf(printed[i].x), bitsOf(module[i].x)) << "x of sample " << i;
        EXPECT_EQ(bitsOf(printed[i].y), bitsOf(module[i].y)) << "y of sample " << i;
    }
}

// The settings the host would hand the module for these control values: the
// percent control scaled in double, the 16.16 angle scaled in float.
RenderSettings settingsFor(int shape, int samples, double jitterPercent, double rotationDegrees) {
    RenderSettings s;
    s.shape = Shape(shape);
    s.sampleCount = samples;
    s.jitter = float(jitterPercent * 0.01);
    // The factor is 1/65536. 12.25 degrees become the integer 802816 and, scaled back, 12.25
    // again; an angle finer than 1/65536 degree is rounded to the nearest step first.
    s.rotation = float(int32_t(std::lround(rotationDegrees * 65536.0))) * 1.52587890625e-05f;
    return s;
}

// shape is the name given on the command line and shapeIndex the same shape's Shape value for the
// module. The two must agree, or the comparison is between different patterns.
struct PatternCase {
    const char* shape;
    int shapeIndex;
    int samples;
    double jitter;
    double rotation;
};

class PatternOutput : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternOutput, CsvAndJsonMatchTheModuleBitForBit) {
    const PatternCase c = GetParam();
    // Empty inputs are enough here, since none of the cases uses a layer as its shape.
    const SamplePattern module =
        buildSamplePattern(RenderInputs{}, settingsFor(c.shapeIndex, c.samples, c.jitter, c.rotation));
    // std::to_string writes six decimals, 73.3 as 73.300000, so jitter and rotation values in the
    // table must not need more than six.
    std::vector<std::string> args = {"pattern",
                                     "--shape",
                                     c.shape,
                                     "--samples",
                                     std::to_string(c.samples),
                                     "--jitter",
                                     std::to_string(c.jitter),
                                     "--rotation",
                                     std::to_string(c.rotation)};
    // The format has to stay the last argument and in one piece: args.back() swaps it for JSON
    // below, leaving everything else the same for both runs.
    args.push_back("--format=csv");
    RunResult r = runSolvane(args);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSameBits(parseCsv(r.out), module);
    args.back() = "--format=json";
    r = runSolvane(args);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSameBits(parseJsonOffsets(r.out), module);
    EXPECT_NE(r.out.find("\"sampleCount\": " + std::to_string(c.samples)), std::string::npos);
}

// Besides covering each built-in shape, the cases reach the edges: a single sample, jitter of 0
// and 100 percent, negative angles, and 450 degrees, which is more than a full turn.
INSTANTIATE_TEST_SUITE_P(Shapes, PatternOutput,
                         ::testing::Values(PatternCase{"circle", 0, 96, 10, 0},
                                           PatternCase{"circle", 0, 1000, 35.5, 12.25},
                                           PatternCase{"ring", 1, 48, 0, 90}, PatternCase{"donut", 2, 192, 100, -45.5},
                                           PatternCase{"spiral", 3, 7, 50, 450}, PatternCase{"star3", 4, 1, 10, 0},
                                           PatternCase{"star5", 5, 384, 73.3, 180},
                                           PatternCase{"star8", 6, 333, 12.5, -270.125}));

TEST(PatternOutput, QualityChoicesGiveTheirSampleCounts) {
    const std::pair<const char*, int> qualities[] = {{"draft", 48}, {"balanced", 96}, {"high", 192}, {"ultra", 384}};
    for (auto [name, count] : qualities) {
        SCOPED_TRACE(name);
        const RunResult r = runSolvane({"pattern", "--quality", name, "--shape", "star5", "--format", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The command is given no jitter or rotation, so 10 percent and 0 degrees here must match
        // its defaults. 5 is star5, as in the table above.
        expectSameBits(parseCsv(r.out), buildSamplePattern(RenderInputs{}, settingsFor(5, count, 10, 0)));
    }
}

// A layer shape: the module reads the layer's pixels as the host hands them
// over, 8-bit A, R, G, B premultiplied (opaque here, so as stored).
TEST(PatternOutput, LayerShapeMatchesTheModule) {
    TempDir dir;
    Png png;
    png.width = 23;
    png.height = 11;
    png.channels = 3;
    png.samples.assign(std::size_t(23 * 11 * 3), 0);
    // Lights scattered samples, with a different level per channel: 255, 215 or 175. Pixel (0, 0)
    // becomes 255, 0, 0, since only channel 0 gives a multiple of 9 there, so swapped channels
    // would not go unnoticed.
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x)
            for (int c = 0; c < 3; ++c)
                png.at(x, y, c) = uint16_t(((x * 7 + y * 13 + c * 5) % 9 == 0) ? 255 - c * 40 : 0);
    writePng(dir.file("shape.png"), png);

    std::vector<uint8_t> argb(std::size_t(png.width * png.height * 4));
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x) {
            // Rows are packed without padding, 4 bytes a pixel, which is why the view below gets a
            // row length of width * 4, 92 bytes here.
            uint8_t* p = argb.data() + (std::size_t(y) * std::size_t(png.width) + std::size_t(x)) * 4;
            p[0] = 255;
            for (int c = 0; c < 3; ++c) p[1 + c] = uint8_t(png.at(x, y, c));
        }
    RenderInputs inputs;
    inputs.shapeLayer = PixelView{argb.data(), png.width, png.height, int64_t(png.width) * 4, 0, 0, kDepth8};
    inputs.shapeWidth = png.width;
    inputs.shapeHeight = png.height;

    for (const char* channel : {"luminance", "alpha"}) {
        SCOPED_TRACE(channel);
        RenderSettings s = settingsFor(int(Shape::customLayer), 200, 20, 15);
        // 1 selects alpha and 0 luminance. Alpha is 255 everywhere in this picture, so the two
        // runs read very different data from the same file.
        s.shapeChannel = std::string(channel) == "alpha" ? 1 : 0;
        const RunResult r =
            runSolvane({"pattern", "--shape", "layer", "--shape-layer", dir.file("shape.png"), "--shape-channel",
                        channel, "--samples", "200", "--jitter", "20", "--rotation", "15", "--format", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        expectSameBits(parseCsv(r.out), buildSamplePattern(inputs, s));
    }
}

// A usage error: status 2, a message naming the option that is needed, and nothing on standard
// output that could be mistaken for a pattern.
TEST(PatternOutput, LayerShapeNeedsALayer) {
    const RunResult r = runSolvane({"pattern", "--shape", "layer"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--shape-layer"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

// Checks only that a readable PNG of the default size comes out, not what is drawn in it.
TEST(PatternOutput, PictureIsAPng) {
    TempDir dir;
    const RunResult r = runSolvane({"pattern", "--shape", "star8", "--format", "png", "--output", dir.file("p.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png png = readPng(dir.file("p.png"));
    EXPECT_EQ(png.width, 512);
    EXPECT_EQ(png.height, 512);
}

}  // namespace
}  // namespace vesk::clitest
