// The figures of the user guide's two tables for footage, measured again: the Highlight Gain that makes a small light's disc bright, and the radius from which each quality breaks that disc into dots
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/lens/depth_radius.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// One white light of `width` pixels across, its edge one pixel soft, in the
// middle of an 8-bit dark ground (8 of 255), as a light is in 8-bit footage.
constexpr int kGround = 8;

struct Disc {
    double share = 0;  // the disc's mean brightness above the ground, of the light's own
    double holes = 0;  // the share of its pixels below half that mean
};

// The light through the effect at Radius `radius`; measured inside 0.7 of
// the radius, where the disc is whole whatever the light's size.
Disc measure(double width, double radius, double gain, const std::string& quality, double jitter = 10) {
    TempDir dir;
    const int32_t size = int32_t(2 * radius + width + 24);
    Png png = opaquePng(0, size, size);
    const double centre = size / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            const double k = std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) png.at(x, y, c) = uint16_t(std::lround(kGround + k * (255 - kGround)));
        }
    writePng(dir.file("light.png"), png);
    std::vector<std::string> args = {"render", dir.file("light.png"), dir.file("out.png"), "--depth", "32", "--quiet"};
    args.insert(args.end(), {"--radius", std::to_string(radius), "--gain", std::to_string(gain)});
    args.insert(args.end(), {"--jitter", std::to_string(jitter)});
    if (quality.rfind("custom:", 0) == 0) {
        args.insert(args.end(), {"--samples", quality.substr(7)});
    } else {
        args.insert(args.end(), {"--quality", quality});
    }
    const RunResult run = runSolvane(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const Png out = readPng(dir.file("out.png"));
    const double top = out.bits == 16 ? 65535.0 : 255.0;
    const double ground = kGround / 255.0;
    std::vector<double> above;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) < 0.7 * radius)
                above.push_back(out.at(x, y, 1) / top - ground);
    Disc disc;
    for (double v : above) disc.share += v / double(above.size());
    for (double v : above) disc.holes += (v < 0.5 * disc.share ? 1.0 : 0.0) / double(above.size());
    disc.share /= 1.0 - ground;
    return disc;
}

// The rows of the guide's table whose header line starts with `header`:
// each row's cells after the first, and the first as the row's name.
struct Row {
    double lightWidth = 0;
    std::vector<std::string> cells;
};
std::vector<Row> guideTable(const std::string& header) {
    std::istringstream guide(readText(std::string(VESK_GUIDE_DIR) + "/README.md"));
    std::vector<Row> rows;
    std::string line;
    bool inside = false;
    while (std::getline(guide, line)) {
        if (line.rfind(header, 0) == 0) {
            inside = true;
            std::getline(guide, line);  // the rule under the header
            continue;
        }
        if (!inside) continue;
        if (line.empty() || line[0] != '|') break;
        Row row;
        std::istringstream cells(line.substr(1));
        std::string cell;
        bool first = true;
        while (std::getline(cells, cell, '|')) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            if (first)
                row.lightWidth = std::atof(cell.c_str());
            else
                row.cells.push_back(cell);
            first = false;
        }
        rows.push_back(row);
    }
    return rows;
}

// The steps the gain table rounds up to.
const std::vector<double> kGainSteps = {25,   50,   100,  200,  300,  500,  700,  1000,
                                        1500, 2000, 3000, 4000, 5000, 7000, 10000};
constexpr double kBright = 0.75;  // a bright disc: three quarters of the light's own brightness

// Each cell: the least gain of the steps that brings the disc to three
// quarters of the light's brightness at High, or "-" where 10000 does not.
TEST(GuideFigures, TheGainTableGivesTheLeastGainThatMakesASmallLightsDiscBright) {
    const std::vector<Row> rows = guideTable("| Light, pixels across | Radius 10 |");
    ASSERT_GE(rows.size(), 3u) << "the guide has no gain table";
    const double radii[] = {10, 20, 40};
    for (const Row& row : rows) {
        ASSERT_EQ(row.cells.size(), 3u);
        for (std::size_t c = 0; c < 3; ++c) {
            SCOPED_TRACE("light " + std::to_string(row.lightWidth) + " px, radius " + std::to_string(radii[c]));
            if (row.cells[c] == "-") {
                EXPECT_LT(measure(row.lightWidth, radii[c], 10000, "high").share, kBright);
                continue;
            }
            const double gain = std::atof(row.cells[c].c_str());
            const auto step = std::find(kGainSteps.begin(), kGainSteps.end(), gain);
            ASSERT_NE(step, kGainSteps.end()) << row.cells[c] << " is not one of the steps";
            EXPECT_GE(measure(row.lightWidth, radii[c], gain, "high").share, kBright);
            if (step != kGainSteps.begin()) {
                EXPECT_LT(measure(row.lightWidth, radii[c], *(step - 1), "high").share, kBright)
                    << "a lower step is already enough";
            }
        }
    }
}

// Each cell: the least whole radius at which two in a hundred of the disc's
// pixels fall below half its mean, at Highlight Gain 10000.
TEST(GuideFigures, TheDotsTableGivesTheRadiusFromWhichEachQualityBreaksADiscIntoDots) {
    const std::vector<Row> rows = guideTable("| Light, pixels across | Draft (48) |");
    ASSERT_GE(rows.size(), 2u) << "the guide has no table of where the samples run out";
    const std::string qualities[] = {"draft", "balanced", "high", "ultra", "custom:1000"};
    constexpr double kDotted = 0.02;
    for (const Row& row : rows) {
        ASSERT_EQ(row.cells.size(), 5u);
        for (std::size_t c = 0; c < 5; ++c) {
            SCOPED_TRACE("light " + std::to_string(row.lightWidth) + " px, " + qualities[c]);
            const double radius = std::atof(row.cells[c].c_str());
            ASSERT_GT(radius, 1);
            EXPECT_GE(measure(row.lightWidth, radius, 10000, qualities[c]).holes, kDotted);
            EXPECT_LT(measure(row.lightWidth, radius - 1, 10000, qualities[c]).holes, kDotted)
                << "a smaller radius already shows dots";
        }
    }
    // The guide: jitter does not fill the gaps. (Measured on a 4-pixel light
    // at Radius 30, High: 0.35 of the disc at 0%, 0.38 at 100%.)
    const double even = measure(4, 30, 10000, "high", 0).holes;
    EXPECT_GT(even, kDotted);
    EXPECT_GE(measure(4, 30, 10000, "high", 100).holes, 0.9 * even) << "full jitter fills the gaps";
}

// The Lens chapter's table of blur radii in Camera mode: the street's lamps
// through an 85 mm lens at f/1.4 on a 36 mm sensor, a full-HD frame. Each
// cell is checked against the guide's own formula, worked here in double
// precision, and against the Lens engine's mapping, so that the text, the
// formula it states and the effect agree.
TEST(GuideFigures, TheCameraTableGivesTheBlurRadiusOfTheGuidesFormulaAndOfTheEngine) {
    const std::vector<Row> rows = guideTable("| Distance (m) | Focus Distance 2 |");
    ASSERT_GE(rows.size(), 3u) << "the guide has no table of Camera mode's blur";
    constexpr double kFocalMm = 85, kFStop = 1.4, kSensorMm = 36;
    constexpr int32_t kWidth = 1920;
    const double focus[] = {2, 8, 40};
    for (const Row& row : rows) {
        ASSERT_EQ(row.cells.size(), 3u);
        const double distance = row.lightWidth;
        for (std::size_t c = 0; c < 3; ++c) {
            SCOPED_TRACE("distance " + std::to_string(distance) + " m, focus " + std::to_string(focus[c]) + " m");
            const double cell = std::atof(row.cells[c].c_str());
            const double f = kFocalMm / 1000.0;
            const double cocMm = 1000.0 * f * f / (kFStop * (focus[c] - f)) * std::abs(distance - focus[c]) / distance;
            double formula = 0.5 * cocMm * kWidth / kSensorMm;
            if (distance < focus[c]) formula = -formula;
            EXPECT_NEAR(cell, formula, 0.05) << "the table is not the formula rounded to a tenth";
            LensDepthSettings camera;
            camera.enabled = true;
            camera.mode = DepthMode::camera;
            camera.focalLength = float(kFocalMm);
            camera.fStop = float(kFStop);
            camera.sensorWidth = float(kSensorMm);
            camera.focusDistance = float(focus[c]);
            const DepthToRadius engine(camera, 500.0f, kWidth, std::numeric_limits<float>::quiet_NaN());
            EXPECT_NEAR(engine(float(distance)), formula, 1e-3 * std::max(1.0, std::abs(formula)))
                << "the engine does not blur as the guide's formula says";
        }
    }
}

}  // namespace
}  // namespace vesk::clitest
