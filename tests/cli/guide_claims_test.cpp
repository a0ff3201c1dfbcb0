// Each picture of the user guide shows what its section says: measured on the
// committed pictures (which GuidePictures holds equal to fresh renders), so a
// change to the effect, the scene or a strip that leaves a picture current
// but no longer showing its claim fails here. The panels are found from the
// sheet's layout alone: cells of equal size in rows under a title line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/guide_scenes.h"
#include "params/lens_param_table.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

using cli::kSingleLightWidth;
using cli::kStreetFocalLength;
using cli::kStreetHorizon;
using cli::kStreetLampDistances;
using cli::kStreetSensorWidth;

// The contact sheet's layout: a gutter around and between cells, a title
// line above them and a label line under each row.
constexpr int32_t kGutter = 14;
constexpr int32_t kHeader = 46;
constexpr int32_t kLabel = 30;

// One panel's pixels as Rec. 709 luma, 0..255.
struct Panel {
    int32_t width = 0, height = 0;
    std::vector<double> luma;
    double at(int32_t x, int32_t y) const { return luma[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A guide picture cut into its panels.
struct Strip {
    std::string name;
    int32_t cellWidth = 0, cellHeight = 0;
    std::vector<Panel> panels;
};

Strip strip(const std::string& file, int32_t columns, int32_t count) {
    Strip s{file, 0, 0, {}};
    const Png png = readPng(std::string(VESK_GUIDE_DIR) + "/img/" + file);
    const int32_t rows = (count + columns - 1) / columns;
    s.cellWidth = (png.width - (columns + 1) * kGutter) / columns;
    s.cellHeight = (png.height - kHeader - kGutter - rows * kLabel) / rows;
    for (int32_t n = 0; n < count; ++n) {
        Panel p{s.cellWidth, s.cellHeight, {}};
        const int32_t left = kGutter + (n % columns) * (s.cellWidth + kGutter);
        const int32_t top = kHeader + (n / columns) * (s.cellHeight + kLabel);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                p.luma.push_back(0.2126 * png.at(left + x, top + y, 0) + 0.7152 * png.at(left + x, top + y, 1) +
                                 0.0722 * png.at(left + x, top + y, 2));
        s.panels.push_back(std::move(p));
    }
    return s;
}

double meanDifference(const Panel& a, const Panel& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.luma.size(); ++i) sum += std::abs(a.luma[i] - b.luma[i]);
    return sum / double(a.luma.size());
}

// The share of pixels brighter than `level`.
double litShare(const Panel& p, double level) {
    return double(std::count_if(p.luma.begin(), p.luma.end(), [level](double v) { return v > level; })) /
           double(p.luma.size());
}

double percentile(const Panel& p, double q) {
    std::vector<double> v = p.luma;
    const std::size_t k = std::min(v.size() - 1, std::size_t(q * double(v.size())));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

// How grainy: the mean step between neighbouring pixels.
double roughness(const Panel& p) {
    double sum = 0;
    for (int32_t y = 0; y + 1 < p.height; ++y)
        for (int32_t x = 0; x + 1 < p.width; ++x)
            sum += std::abs(p.at(x + 1, y) - p.at(x, y)) + std::abs(p.at(x, y + 1) - p.at(x, y));
    return sum / double((p.width - 1) * (p.height - 1));
}

// How dotted the lit parts are: where the 5 x 5 neighbourhood is lit, how far
// pixels stray from their neighbourhood's mean, relative to that mean. Solid
// discs stay near it; separate dots swing from dark to bright.
double dottiness(const Panel& p) {
    constexpr int32_t kHalf = 2;
    constexpr double kLit = 30;
    double stray = 0, lit = 0;
    for (int32_t y = kHalf; y + kHalf < p.height; ++y)
        for (int32_t x = kHalf; x + kHalf < p.width; ++x) {
            double mean = 0;
            for (int32_t j = -kHalf; j <= kHalf; ++j)
                for (int32_t i = -kHalf; i <= kHalf; ++i) mean += p.at(x + i, y + j);
            mean /= double((2 * kHalf + 1) * (2 * kHalf + 1));
            if (mean <= kLit) continue;
            stray += std::abs(p.at(x, y) - mean);
            lit += mean;
        }
    return lit > 0 ? stray / lit : 0;
}

double boxMean(const Panel& p, int32_t cx, int32_t cy, int32_t half) {
    double sum = 0;
    for (int32_t y = cy - half; y <= cy + half; ++y)
        for (int32_t x = cx - half; x <= cx + half; ++x) sum += p.at(x, y);
    return sum / double((2 * half + 1) * (2 * half + 1));
}

// Every value above the one before it (or below, for falling).
void expectMonotonic(const std::vector<double>& values, bool rising, const std::string& what) {
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_TRUE(rising ? values[i] > values[i - 1] : values[i] < values[i - 1])
            << what << ": panel " << i << " gives " << values[i] << " after " << values[i - 1];
}

// The untouched scene, as the Shape strip's first panel shows it.
const Panel& source() {
    static const Strip shapes = strip("shape.png", 4, 8);
    return shapes.panels[0];
}

TEST(GuideClaims, RadiusZeroLeavesTheLayerAndLargerRadiiSpreadTheLights) {
    const Strip s = strip("radius.png", 5, 5);
    EXPECT_LT(meanDifference(s.panels[0], source()), 0.5) << "Radius 0 is not the untouched layer";
    std::vector<double> lit;
    for (const Panel& p : s.panels) lit.push_back(litShare(p, 60));
    expectMonotonic(lit, true, "share of lit pixels as the radius grows");
    // The guide points from the last panel to Quality: Balanced's samples
    // spread over a disc of radius 40 break the lights into dots.
    // (Measured: 0.19 at Radius 10, 0.50 at 20, 0.64 at 40.)
    EXPECT_GT(dottiness(s.panels[4]), 1.2 * dottiness(s.panels[3]))
        << "Radius 40 at Balanced is not dottier than Radius 20";
    EXPECT_GT(dottiness(s.panels[4]), 3 * dottiness(s.panels[2]))
        << "Radius 40 at Balanced is not clearly dottier than Radius 10";
}

// The mean luma of the disc of radius `radius` around (cx, cy).
double discMean(const Panel& p, double cx, double cy, double radius) {
    double sum = 0;
    int count = 0;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius) {
                sum += p.at(x, y);
                ++count;
            }
    return sum / double(count);
}

// The footage-scale strip: a part of a full-HD frame with lights 8 (top
// row) and 4 pixels across (bottom row), four each, at Radius 20; under it
// the same shot in 4K at Radius 40, shown at half size. Columns: the source,
// then Highlight Gain 50, 500, 2000 and 10000. A light's disc is measured
// inside 0.7 of its radius, against the light's own brightness.
TEST(GuideClaims, FootageLightsNeedTheGainTheGuideGivesForTheirSizeAtHdAnd4k) {
    const Strip s = strip("highlight-gain-hd.png", 5, 10);
    constexpr double kDisc = 0.7 * 20;
    // The mean over a row's four lights of their discs' share of their own brightness.
    auto share = [&](std::size_t panel, int row) {
        const Panel& p = s.panels[panel];
        const Panel& src = s.panels[panel < 5 ? 0 : 5];
        const double cy = p.height * (row == 0 ? 0.25 : 0.75);
        double sum = 0;
        for (int i = 0; i < 4; ++i) {
            const double cx = p.width * (i + 0.5) / 4;
            sum += discMean(p, cx, cy, kDisc) / boxMean(src, int32_t(cx), int32_t(cy), 0);
        }
        return sum / 4;
    };
    // Measured, HD then 4K, 8-pixel lights / 4-pixel lights: gain 50 0.18 /
    // 0.05 and 0.21 / 0.07; 500 0.60 / 0.20 and 0.65 / 0.28; 2000 0.85 /
    // 0.45 and 0.88 / 0.58; 10000 0.95 / 0.76 and 0.96 / 0.86.
    for (std::size_t first : {std::size_t(0), std::size_t(5)}) {
        SCOPED_TRACE(first == 0 ? "HD" : "4K");
        EXPECT_LT(share(first + 1, 0), 0.25) << "at gain 50 the 8-pixel lights' discs are not dim";
        EXPECT_LT(share(first + 1, 1), 0.1) << "at gain 50 the 4-pixel lights' discs are not dim";
        EXPECT_GT(share(first + 3, 0), 0.8) << "gain 2000 does not make the 8-pixel lights' discs bright";
        EXPECT_GT(share(first + 4, 1), 0.7) << "gain 10000 does not make the 4-pixel lights' discs bright";
        for (std::size_t gain = 2; gain <= 3; ++gain)
            EXPECT_LT(share(first + gain, 1), 0.7 * share(first + gain, 0))
                << "panel " << gain << ": the lights half as wide are not clearly dimmer at the same gain";
    }
    EXPECT_LT(share(3, 1), 0.5) << "gain 2000 already makes the 4-pixel lights' discs bright in HD";
    for (std::size_t gain = 1; gain < 5; ++gain)
        for (int row = 0; row < 2; ++row) {
            EXPECT_GT(share(5 + gain, row), share(gain, row) - 0.02)
                << "panel " << gain << ", row " << row << ": the same gain is dimmer in 4K";
            EXPECT_LT(share(5 + gain, row), share(gain, row) + 0.2)
                << "panel " << gain << ", row " << row << ": 4K at the same gain is far brighter than HD";
        }
}

TEST(GuideClaims, HighlightGainMakesLightsBrightWhileTheDarkStaysDark) {
    const Strip s = strip("highlight-gain.png", 5, 5);
    std::vector<double> bright;
    for (const Panel& p : s.panels) bright.push_back(litShare(p, 200));
    expectMonotonic(bright, true, "share of near-white pixels as the gain grows");
    EXPECT_GT(bright.back(), 3 * bright.front()) << "gain 250 hardly brightens the lights over gain 0";
    EXPECT_LT(percentile(s.panels.front(), 0.999), percentile(s.panels.back(), 0.999) - 20)
        << "at gain 0 the lights are not dimmer than at 250";
    EXPECT_LE(percentile(s.panels.back(), 0.5), percentile(s.panels.front(), 0.5) + 2)
        << "the dark parts brighten with the gain";
}

// The ladder of lights: sixteen in two rows of eight, at straight luma 0.12,
// 0.18, 0.30, 0.40, 0.60, 0.70, 0.85, 0.95, then 1.2, 1.4, 1.7, 2.3, 2.6,
// 3.0, 3.5 and 4.0; panels at thresholds 0%, 25%, 50%, 100% and 200%.
TEST(GuideClaims, LumaThresholdKeepsTheLightsAboveItAndTurnsTheRestTransparent) {
    const Strip s = strip("luma-threshold.png", 5, 5);
    const double levels[] = {0.12, 0.18, 0.30, 0.40, 0.60, 0.70, 0.85, 0.95,
                             1.20, 1.40, 1.70, 2.30, 2.60, 3.00, 3.50, 4.00};
    const double thresholds[] = {0, 0.5, 0.9, 1.5, 2.5};
    auto light = [&](std::size_t panel, int i) {
        const Panel& p = s.panels[panel];
        return boxMean(p, p.width * (2 * (i % 8) + 1) / 16, int32_t(p.height * (i < 8 ? 0.3 : 0.7)), 1);
    };
    EXPECT_GT(percentile(s.panels[0], 0.5), 2) << "at 0% the ground should still show";
    for (std::size_t panel = 1; panel < 5; ++panel) {
        EXPECT_LE(percentile(s.panels[panel], 0.5), 0.5) << "panel " << panel << ": the ground is not transparent";
        for (int i = 0; i < 16; ++i) {
            if (levels[i] < thresholds[panel])
                EXPECT_LT(light(panel, i), 1) << "panel " << panel << ": light " << i << " is below the threshold";
            else
                EXPECT_GT(light(panel, i), 20) << "panel " << panel << ": light " << i << " is above the threshold";
        }
        // (Measured: 10.5, 0.93, 4.1 and 3.5; 50% and 100% over the night
        // scene differed from 25% by 0.07 and 0.29.)
        EXPECT_GT(meanDifference(s.panels[panel], s.panels[panel - 1]), 0.5)
            << "panel " << panel << " looks like the one before it";
    }
}

// The graded lights: eight in a row at straight luma 0.40, 0.50, 0.55, 0.60,
// 0.65, 0.75, 0.85 and 1.00, at a threshold of 50%.
TEST(GuideClaims, LumaSoftnessFadesTheLightsJustAboveTheThreshold) {
    const Strip s = strip("luma-softness.png", 5, 5);
    // Panels: the source, then softness 0%, 10%, 25% and 50%.
    auto light = [&](std::size_t panel, int32_t i) {
        const Panel& p = s.panels[panel];
        return boxMean(p, p.width * (2 * i + 1) / 16, p.height / 2, 6);
    };
    const double hard40 = light(1, 0), hard55 = light(1, 2), hard100 = light(1, 7);
    EXPECT_LT(hard40, 2) << "a light below the threshold still shows";
    for (int32_t i = 1; i < 8; ++i) EXPECT_GT(light(1, i), 15) << "light " << i << " is above the threshold";
    std::vector<double> fading;
    for (std::size_t panel = 1; panel <= 4; ++panel) fading.push_back(light(panel, 2));
    expectMonotonic(fading, false, "the 55% light as the softness grows");
    EXPECT_LT(light(4, 2), 0.5 * hard55) << "at 50% softness the 55% light keeps most of its brightness";
    EXPECT_LT(light(4, 3), 0.5 * light(1, 3)) << "at 50% softness the 60% light keeps most of its brightness";
    EXPECT_NEAR(light(4, 7), hard100, 0.1 * hard100) << "softness changes the brightest light";
}

TEST(GuideClaims, HigherQualityMakesSmootherDiscs) {
    const Strip s = strip("quality.png", 5, 5);
    // Panels: Draft, Balanced, High, Ultra, then Custom with 24 samples.
    std::vector<double> dots;
    for (std::size_t i = 0; i < 4; ++i) dots.push_back(dottiness(s.panels[i]));
    expectMonotonic(dots, false, "dottiness from Draft to Ultra");
    EXPECT_LT(dots[3], 0.5 * dots[0]) << "Ultra's discs are hardly more solid than Draft's";
    EXPECT_GT(dottiness(s.panels[4]), dots[0]) << "24 samples are not sparser than Draft";
}

TEST(GuideClaims, EveryBuiltInShapeLooksDifferent) {
    const Strip s = strip("shape.png", 4, 8);
    for (std::size_t a = 1; a < s.panels.size(); ++a)
        for (std::size_t b = a + 1; b < s.panels.size(); ++b)
            EXPECT_GT(meanDifference(s.panels[a], s.panels[b]), 1.0) << "shapes " << a << " and " << b << " look alike";
}

TEST(GuideClaims, CustomLayerChannelsGiveHeartsAndSquaresWithoutStripes) {
    const Strip s = strip("custom-layer.png", 4, 4);
    // Panels: the shape layer, Luminance and Alpha with many samples, Alpha at High.
    EXPECT_GT(litShare(s.panels[2], 40), 1.5 * litShare(s.panels[1], 40))
        << "the alpha's squares do not cover clearly more than the luminance's hearts";
    EXPECT_GT(roughness(s.panels[3]), 2 * roughness(s.panels[2]))
        << "the stripes at High do not show against the many-sample render";
}

// The lit blobs of a panel (8-connected pixels above `level`), by centroid.
std::vector<std::pair<double, double>> blobs(const Panel& p, double level) {
    std::vector<int> seen(p.luma.size(), 0);
    std::vector<std::pair<double, double>> found;
    for (int32_t y0 = 0; y0 < p.height; ++y0)
        for (int32_t x0 = 0; x0 < p.width; ++x0) {
            if (seen[std::size_t(y0 * p.width + x0)] || p.at(x0, y0) <= level) continue;
            std::vector<std::pair<int32_t, int32_t>> stack = {{x0, y0}};
            seen[std::size_t(y0 * p.width + x0)] = 1;
            double sx = 0, sy = 0;
            int n = 0;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                sx += x;
                sy += y;
                ++n;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) {
                        const int32_t u = x + i, v = y + j;
                        if (u < 0 || v < 0 || u >= p.width || v >= p.height) continue;
                        int& mark = seen[std::size_t(v * p.width + u)];
                        if (!mark && p.at(u, v) > level) {
                            mark = 1;
                            stack.push_back({u, v});
                        }
                    }
            }
            found.push_back({sx / n, sy / n});
        }
    return found;
}

// How unevenly the dots are spaced: the spread of each dot's distance to its
// nearest neighbour, relative to the mean of those distances.
double spacingSpread(const std::vector<std::pair<double, double>>& dots) {
    std::vector<double> nearest;
    for (std::size_t a = 0; a < dots.size(); ++a) {
        double best = 1e9;
        for (std::size_t b = 0; b < dots.size(); ++b)
            if (a != b)
                best = std::min(best, std::hypot(dots[a].first - dots[b].first, dots[a].second - dots[b].second));
        nearest.push_back(best);
    }
    double mean = 0, spread = 0;
    for (double d : nearest) mean += d / double(nearest.size());
    for (double d : nearest) spread += (d - mean) * (d - mean) / double(nearest.size());
    return std::sqrt(spread) / mean;
}

// Panels: jitter 0%, 10%, 30%, 60% and 100%; under them the top of the white
// ring of each, four times larger (its left edge at x 25, its top at y 46).
TEST(GuideClaims, JitterMovesTheSamplesMoreAsItGrowsAndUnevensTheDotsSpacing) {
    const Strip s = strip("sampling-jitter.png", 5, 10);
    std::vector<double> moved;
    for (std::size_t i = 0; i < 5; ++i) moved.push_back(meanDifference(s.panels[i], s.panels[0]));
    expectMonotonic(moved, true, "difference from 0% jitter");
    for (std::size_t i = 0; i < 5; ++i) {
        const Panel& zoom = s.panels[5 + i];
        double off = 0;
        for (int32_t y = 0; y < zoom.height; ++y)
            for (int32_t x = 0; x < zoom.width; ++x)
                off += std::abs(zoom.at(x, y) - s.panels[i].at(25 + x / 4, 46 + y / 4));
        EXPECT_LT(off / double(zoom.luma.size()), 0.01)
            << "zoom " << i << " is not panel " << i << " four times larger";
    }
    std::vector<double> spread;
    for (std::size_t i = 5; i < 10; ++i) spread.push_back(spacingSpread(blobs(s.panels[i], 60)));
    // Measured: 0.21, 0.23, 0.44, 0.40 and 0.49.
    EXPECT_LT(spread[0], 0.25) << "at 0% the dots around the ring are not evenly spaced";
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_GT(spread[i], 1.5 * spread[0]) << "zoom " << i << ": the dots are spaced as evenly as at 0%";
}

TEST(GuideClaims, TheFiveStarRepeatsEverySeventyTwoDegrees) {
    const Strip s = strip("sampling-rotation.png", 5, 5);
    // Panels: 0, 18, 36, 54 and 72 degrees.
    const double turned = meanDifference(s.panels[0], s.panels[2]);
    EXPECT_GT(turned, 1.0) << "36 degrees does not turn the star visibly";
    EXPECT_LT(meanDifference(s.panels[0], s.panels[4]), 0.2 * turned) << "72 degrees is not the star at 0 again";
}

TEST(GuideClaims, EffectMixFadesFromTheLayerToTheEffect) {
    const Strip s = strip("effect-mix.png", 5, 5);
    EXPECT_LT(meanDifference(s.panels[0], source()), 0.5) << "Effect Mix 0% is not the untouched layer";
    std::vector<double> away;
    for (const Panel& p : s.panels) away.push_back(meanDifference(p, s.panels[0]));
    expectMonotonic(away, true, "difference from 0% mix");
}

// Each picture's text names the size of its panels, which is the size of
// the scene it shows (for Repeat Edge Pixels off, of the grown result).
TEST(GuideClaims, EachPictureNamesTheSizeOfItsPanels) {
    const std::string guide = readText(std::string(VESK_GUIDE_DIR) + "/README.md");
    const struct {
        const char* file;
        int32_t columns, count;
    } pictures[] = {{"radius.png", 5, 5},
                    {"highlight-gain.png", 5, 5},
                    {"highlight-gain-hd.png", 5, 10},
                    {"luma-threshold.png", 5, 5},
                    {"luma-softness.png", 5, 5},
                    {"quality.png", 5, 5},
                    {"shape.png", 4, 8},
                    {"custom-layer.png", 4, 4},
                    {"sampling-jitter.png", 5, 10},
                    {"sampling-rotation.png", 5, 5},
                    {"effect-mix.png", 5, 5},
                    {"repeat-edge-pixels.png", 2, 2}};
    for (const auto& picture : pictures) {
        const Strip s = strip(picture.file, picture.columns, picture.count);
        const std::size_t end = guide.find(std::string("](img/") + picture.file + ")");
        ASSERT_NE(end, std::string::npos) << "the guide does not show " << picture.file;
        const std::size_t start = guide.rfind("![", end);
        const std::string alt = guide.substr(start, end - start);
        const std::string size = std::to_string(s.cellWidth) + " × " + std::to_string(s.cellHeight);
        EXPECT_NE(alt.find(size), std::string::npos) << picture.file << ": its text does not say " << size << ":\n"
                                                     << alt;
    }
}

TEST(GuideClaims, RepeatEdgePixelsOffGrowsTheLayerByTheRadiusAndAPixel) {
    // Radius 20 on a 256 x 160 layer: the larger cell is the grown result.
    const Strip s = strip("repeat-edge-pixels.png", 2, 2);
    EXPECT_EQ(s.cellWidth, 256 + 2 * 21);
    EXPECT_EQ(s.cellHeight, 160 + 2 * 21);
}

// The Lens chapter's pictures.

// One channel (0 red, 1 green, 2 blue) of panel n, 0..255, cut as strip() cuts.
Panel channel(const std::string& file, int32_t columns, int32_t count, int32_t n, int32_t c) {
    const Png png = readPng(std::string(VESK_GUIDE_DIR) + "/img/" + file);
    const int32_t rows = (count + columns - 1) / columns;
    Panel p{(png.width - (columns + 1) * kGutter) / columns, 0, {}};
    p.height = (png.height - kHeader - kGutter - rows * kLabel) / rows;
    const int32_t left = kGutter + (n % columns) * (p.width + kGutter);
    const int32_t top = kHeader + (n / columns) * (p.height + kLabel);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) p.luma.push_back(png.at(left + x, top + y, c));
    return p;
}

// The mean difference between two panels over the columns [x0, x1).
double bandDifference(const Panel& a, const Panel& b, int32_t x0, int32_t x1) {
    double sum = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = x0; x < x1; ++x) sum += std::abs(a.at(x, y) - b.at(x, y));
    return sum / double((x1 - x0) * a.height);
}

// The lit pixels' bounding box inside a box of the panel.
struct Extent {
    int32_t width = 0, height = 0;
};
Extent litExtent(const Panel& p, int32_t cx, int32_t cy, int32_t half, double level) {
    int32_t x0 = cx + half, x1 = cx - half, y0 = cy + half, y1 = cy - half;
    for (int32_t y = cy - half; y <= cy + half; ++y)
        for (int32_t x = cx - half; x <= cx + half; ++x)
            if (p.at(x, y) > level) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return {x1 - x0 + 1, y1 - y0 + 1};
}

// Eight equal lights at Radius 14. Panels: the Circle; the Polygon with 5, 6
// and 8 blades; 6 blades at Curvature 0.5 and 1, and turned 30 degrees; the
// Circle at Aspect Ratio 0.5 and 2; the 5 Star.
TEST(GuideClaims, LensIrisAndAspectRatioShapeTheBokehAsTheGuideSays) {
    const Strip s = strip("lens-aperture.png", 5, 10);
    constexpr double kLit = 128;
    std::vector<double> area;
    for (const Panel& p : s.panels) area.push_back(litShare(p, kLit));
    // A regular polygon with its corners on the circle covers
    // n sin(2 pi / n) / (2 pi) of it: the guide's 76%, 83% and 90%. Each
    // light is a disc of its own, which widens the bokeh by its radius
    // all round: the polygon's area plus its perimeter times that radius
    // plus the light's own area, against the circle grown by it.
    // (Measured: 0.804, 0.859, 0.903 against 0.790, 0.850, 0.914.)
    const double blades[] = {5, 6, 8};
    const double r = 14, grow = cli::kApertureLightRadius;
    for (std::size_t i = 0; i < 3; ++i) {
        const double n = blades[i];
        const double polygon = 0.5 * n * r * r * std::sin(2 * M_PI / n);
        const double perimeter = 2 * n * r * std::sin(M_PI / n);
        const double expected = (polygon + perimeter * grow + M_PI * grow * grow) / (M_PI * (r + grow) * (r + grow));
        EXPECT_NEAR(area[1 + i] / area[0], expected, 0.02) << n << " blades";
    }
    expectMonotonic({area[1], area[2], area[3], area[0]}, true, "lit area from 5 blades to the Circle");
    EXPECT_GT(area[4], area[2]) << "Curvature 0.5 does not round the 6 blades out";
    EXPECT_LT(area[4], area[0]) << "Curvature 0.5 is already the Circle";
    EXPECT_NEAR(area[5], area[0], 0.02 * area[0]) << "Curvature 1 is not the Circle";
    EXPECT_LT(meanDifference(s.panels[5], s.panels[0]), 0.5) << "Curvature 1 does not look like the Circle";
    EXPECT_NEAR(area[6], area[2], 0.02 * area[2]) << "turning the iris changes its size";
    EXPECT_GT(meanDifference(s.panels[6], s.panels[2]), 0.5) << "turning 6 blades by 30 degrees shows nothing";
    // Light 0, alone in its quarter of the panel.
    const int32_t cx = s.cellWidth / 8, cy = s.cellHeight / 4, half = 30;
    const Extent circle = litExtent(s.panels[0], cx, cy, half, kLit);
    const Extent tall = litExtent(s.panels[7], cx, cy, half, kLit);
    const Extent wide = litExtent(s.panels[8], cx, cy, half, kLit);
    EXPECT_NEAR(double(wide.width) / wide.height, 2.0, 0.25) << "Aspect Ratio 2 is not twice as wide as tall";
    EXPECT_NEAR(double(tall.width) / tall.height, 0.5, 0.07) << "Aspect Ratio 0.5 is not twice as tall as wide";
    EXPECT_NEAR(wide.width, circle.width, 2) << "above 1 the aperture does not keep its width";
    EXPECT_NEAR(tall.height, circle.height, 2) << "below 1 the aperture does not keep its height";
    for (std::size_t a = 0; a < s.panels.size(); ++a)
        for (std::size_t b = a + 1; b < s.panels.size(); ++b)
            if (!(a == 0 && b == 5)) {
                EXPECT_GT(meanDifference(s.panels[a], s.panels[b]), 0.3) << "panels " << a << " and " << b
                                                                         << " look alike";
            }
}

// One light 6 pixels across in the middle of a 440 x 440 layer; the first
// effect at Radius 15, 60 and 200 over the Lens effect at the same radii.
TEST(GuideClaims, OneLightGivesDotsThroughTheFirstEffectAndASolidDiscThroughLens) {
    const Strip s = strip("lens-both-effects.png", 3, 6);
    const double radii[] = {15, 60, 200};
    const double centre = s.cellWidth / 2.0;
    // Inside 0.8 of the radius: the disc's mean, and the share of its
    // pixels lit above the dark ground (luma 5).
    constexpr double kLit = 12;
    auto disc = [&](const Panel& p, double radius) {
        double mean = 0, lit = 0, count = 0;
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) < 0.8 * radius) {
                    mean += p.at(x, y);
                    lit += p.at(x, y) > kLit ? 1 : 0;
                    ++count;
                }
        return std::pair{mean / count, lit / count};
    };
    std::vector<double> firstLit, lensMean;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("radius " + std::to_string(radii[i]));
        firstLit.push_back(disc(s.panels[i], radii[i]).second);
        const auto [mean, lit] = disc(s.panels[3 + i], radii[i]);
        lensMean.push_back(mean);
        EXPECT_EQ(lit, 1.0) << "the Lens disc has holes";
        // The disc reaches the radius, widened by the light's own half width.
        const double area = litShare(s.panels[3 + i], 0.5 * (mean + 5)) * s.cellWidth * s.cellHeight;
        EXPECT_NEAR(std::sqrt(area / M_PI), radii[i], 0.5 * kSingleLightWidth + 1) << "the Lens disc's size";
    }
    // (Measured: 1.00, 0.24 and 0.02 of the disc lit.)
    EXPECT_GT(firstLit[0], 0.95) << "the first effect's samples do not fill the disc at Radius 15";
    EXPECT_LT(firstLit[1], 0.5) << "the first effect's disc is not dotted at Radius 60";
    EXPECT_LT(firstLit[2], 0.1) << "the first effect's disc is not a scatter of points at Radius 200";
    expectMonotonic(lensMean, false, "the Lens disc's brightness as the radius grows");
}

// The street's camera: 85 mm at f/1.4 on a 36 mm sensor, the frame 256
// pixels wide; the blur radius by the guide's formula, negative in front.
double streetRadius(double distance, double focus) {
    const double f = kStreetFocalLength / 1000.0;
    const double c = f * f / (1.4 * (focus - f)) * std::abs(distance - focus) / distance;  // metres
    const double r = 0.5 * c * 1000.0 * 256.0 / kStreetSensorWidth;
    return distance < focus ? -r : r;
}

// Panels: the source, the Z pass in the Depth view, then Focus Distance 2, 8
// and 40 metres.
TEST(GuideClaims, CameraModeKeepsTheLampAtTheFocusDistanceSharp) {
    const Strip s = strip("lens-camera.png", 5, 5);
    const Panel& source = s.panels[0];
    // How far the picture around a lamp strays from the source's, against
    // the source's own light there.
    auto change = [&](const Panel& p, std::size_t i) {
        const cli::LampPlace lamp = cli::streetLamp(s.cellWidth, s.cellHeight, i);
        const int32_t half = int32_t(lamp.radius) + 10;
        double moved = 0, there = 0;
        for (int32_t y = std::max(0, int32_t(lamp.y) - half); y <= int32_t(lamp.y) + half; ++y)
            for (int32_t x = int32_t(lamp.x) - half; x <= std::min(s.cellWidth - 1, int32_t(lamp.x) + half); ++x) {
                moved += std::abs(p.at(x, y) - source.at(x, y));
                there += source.at(x, y);
            }
        return moved / there;
    };
    for (const auto& [panel, focus] : {std::pair{2, 2.0}, {3, 8.0}, {4, 40.0}}) {
        SCOPED_TRACE("focus " + std::to_string(focus));
        // (Measured: 0.003 to 0.22 for the sharp lamps, the nearest taking
        // a faint ring from the blurred layers behind its edge, 0.54 to 5.2
        // for those blurred by more than 2 pixels.)
        for (std::size_t i = 0; i < kStreetLampDistances.size(); ++i) {
            // The formula's blur in the picture's pixels (Radius 12 is never reached).
            const double blur = std::abs(streetRadius(kStreetLampDistances[i], focus));
            const double moved = change(s.panels[std::size_t(panel)], i);
            if (blur < 0.5) {
                EXPECT_LT(moved, 0.25) << "lamp " << i << " is not sharp";
            } else if (blur > 2) {
                EXPECT_GT(moved, 0.5) << "lamp " << i << ", blur " << blur << " px";
            }
        }
    }
    // The Z pass: the ground's depth grows towards the horizon, shown darker near.
    const Panel& z = s.panels[1];
    std::vector<double> rows;
    for (int32_t y = s.cellHeight - 1; y > int32_t(s.cellHeight * kStreetHorizon) + 8; y -= 8) rows.push_back(z.at(128, y));
    expectMonotonic(rows, true, "the Z pass from the bottom row up to the horizon");
}

// Panels: Final, Depth, In-Focus Zone, Blur Radius (all at Focus Distance
// 8, Radius 12), then the legend: a ramp from near to far.
TEST(GuideClaims, TheBlurRadiusViewShowsTheFormulasRadiusAndTheZoneItsSharpRows) {
    constexpr double kRadius = 12;
    const Panel red = channel("lens-views.png", 5, 5, 3, 0);
    const Panel blue = channel("lens-views.png", 5, 5, 3, 2);
    const Panel zoneRed = channel("lens-views.png", 5, 5, 2, 0);
    const Panel zoneGreen = channel("lens-views.png", 5, 5, 2, 1);
    double worst = 0;
    int sharpRows = 0;
    for (int32_t y = int32_t(red.height * kStreetHorizon) + 1; y < red.height; ++y) {
        const double truth = streetRadius(cli::streetGroundDistance(red.width, red.height, y), 8.0);
        // In front blue is the radius's share of Radius, behind red is.
        const double shown = (truth < 0 ? -blue.at(128, y) : red.at(128, y)) / 255.0 * kRadius;
        worst = std::max(worst, std::abs(shown - truth));
        if (std::abs(std::abs(truth) - 0.5) < 0.05) continue;
        const bool tinted = zoneGreen.at(128, y) > zoneRed.at(128, y) + 20;
        sharpRows += tinted ? 1 : 0;
        EXPECT_EQ(tinted, std::abs(truth) < 0.5) << "row " << y << ": blur " << truth << " px";
    }
    // One level of an 8-bit picture is 0.047 pixels of a Radius of 12.
    EXPECT_LT(worst, 0.05) << "the Blur Radius view strays from the formula";
    EXPECT_GT(sharpRows, 3) << "the In-Focus Zone shows no sharp band on the ground";
    const Panel lr = channel("lens-views.png", 5, 5, 4, 0);
    const Panel lb = channel("lens-views.png", 5, 5, 4, 2);
    const int32_t mid = lr.height / 2;
    EXPECT_GT(lb.at(4, mid), 200) << "the legend's near end is not bright blue";
    EXPECT_LT(lr.at(4, mid), 0.4 * lb.at(4, mid));
    EXPECT_GT(lr.at(lr.width - 5, mid), 200) << "the legend's far end is not bright red";
    EXPECT_LT(lb.at(lr.width - 5, mid), 0.4 * lr.at(lr.width - 5, mid));
    EXPECT_LT(lr.at(lr.width / 2, mid) + lb.at(lr.width / 2, mid), 2) << "the legend is not black where sharp";
}

// The night scene with a ramp of depths, white (near) at the left. Panels:
// the depth layer, Focus 0.5, In-Focus Range 0.4, Near Blur 0, Far Blur 0.
TEST(GuideClaims, ArtistModeBlursEachSideOfTheFocusByItsOwnControl) {
    const Strip s = strip("lens-artist.png", 5, 5);
    const int32_t w = s.cellWidth, third = w / 3;
    auto left = [&](std::size_t n) { return bandDifference(s.panels[n], source(), 0, third); };
    auto middle = [&](std::size_t n) { return bandDifference(s.panels[n], source(), third, w - third); };
    auto right = [&](std::size_t n) { return bandDifference(s.panels[n], source(), w - third, w); };
    EXPECT_GT(s.panels[0].at(2, 80), s.panels[0].at(w / 2, 80));
    EXPECT_GT(s.panels[0].at(w / 2, 80), s.panels[0].at(w - 3, 80)) << "the painted depth does not fall to the right";
    EXPECT_LT(middle(1), 0.5 * left(1)) << "Focus 0.5 does not keep the middle sharper than the near side";
    EXPECT_LT(middle(1), 0.5 * right(1)) << "Focus 0.5 does not keep the middle sharper than the far side";
    EXPECT_LT(middle(2), 0.6 * middle(1)) << "the In-Focus Range does not widen the sharp band";
    EXPECT_LT(left(3), 0.3 * right(3)) << "Near Blur 0 does not leave the near side sharp";
    EXPECT_LT(right(4), 0.3 * left(4)) << "Far Blur 0 does not leave the far side sharp";
}

// Five frames of Focus from 1 to 0 over a depth from 1 at the left to 0 at
// the right: the sharp band moves from left to right.
TEST(GuideClaims, TheFocusPullMovesTheSharpBandAcrossTheScene) {
    const Strip s = strip("lens-focus-pull.png", 5, 5);
    const double focus[] = {1.0, 0.75, 0.5, 0.25, 0.0};
    const int32_t w = s.cellWidth;
    // Each frame's focus lies where the depth 1 - (x + 0.5) / w is it: a
    // band a tenth of the width around there changes least from the source
    // in that frame.
    for (std::size_t k = 0; k < 5; ++k) {
        const int32_t at = int32_t(std::lround((1.0 - focus[k]) * w));
        const int32_t x0 = std::max(0, at - w / 20), x1 = std::min(w, at + w / 20);
        std::vector<double> change;
        for (const Panel& p : s.panels) change.push_back(bandDifference(p, source(), x0, x1));
        EXPECT_EQ(std::size_t(std::min_element(change.begin(), change.end()) - change.begin()), k)
            << "the band at Focus " << focus[k] << " is not sharpest in frame " << k + 1;
    }
}

TEST(GuideClaims, EachLensPictureNamesTheSizeOfItsPanels) {
    const std::string guide = readText(std::string(VESK_GUIDE_DIR) + "/README.md");
    const struct {
        const char* file;
        int32_t columns, count;
    } pictures[] = {{"lens-aperture.png", 5, 10}, {"lens-both-effects.png", 3, 6}, {"lens-camera.png", 5, 5},
                    {"lens-artist.png", 5, 5},    {"lens-focus-pull.png", 5, 5},   {"lens-views.png", 5, 5}};
    for (const auto& picture : pictures) {
        const Strip s = strip(picture.file, picture.columns, picture.count);
        const std::size_t end = guide.find(std::string("](img/") + picture.file + ")");
        ASSERT_NE(end, std::string::npos) << "the guide does not show " << picture.file;
        const std::size_t start = guide.rfind("![", end);
        const std::string size = std::to_string(s.cellWidth) + " × " + std::to_string(s.cellHeight);
        EXPECT_NE(guide.substr(start, end - start).find(size), std::string::npos)
            << picture.file << ": its text does not say " << size;
    }
}

// The Lens chapter's controls table words each control as the Lens effect
// does, as the first effect's table does: one description for the guide,
// `solvane info` and the other hosts.
TEST(GuideClaims, TheLensControlsTableGivesEachControlTheEffectsOwnWords) {
    const std::string guide = readText(std::string(VESK_GUIDE_DIR) + "/README.md");
    const std::size_t table = guide.find("### The Lens controls");
    ASSERT_NE(table, std::string::npos) << "the guide has no Lens controls table";
    std::size_t last = table;
    for (const ParamRow& row : registeredLensParams()) {
        if (row.type == PF_Param_GROUP_END) continue;
        const std::string name(row.name);
        const std::size_t at = guide.find("\n| " + name + " |", table);
        ASSERT_NE(at, std::string::npos) << "the Lens controls table has no row for " << name;
        EXPECT_GT(at, last) << name << " is out of the panel's order";
        last = at;
        const std::string line = guide.substr(at + 1, guide.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find("| " + std::string(row.description) + " "), std::string::npos)
            << "the guide's row for " << name << " does not say \"" << row.description << "\":\n"
            << line;
    }
}

}  // namespace
}  // namespace vesk::clitest
