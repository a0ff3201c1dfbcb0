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

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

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

TEST(GuideClaims, LumaThresholdTurnsAllButTheHighlightsTransparent) {
    const Strip s = strip("luma-threshold.png", 5, 5);
    EXPECT_GT(percentile(s.panels[0], 0.5), 3) << "at 0% the sky should still show";
    for (std::size_t i = 1; i < s.panels.size(); ++i)
        EXPECT_LE(percentile(s.panels[i], 0.5), 0.5) << "panel " << i << ": the dark parts are not transparent";
    std::vector<double> lit;
    for (const Panel& p : s.panels) lit.push_back(litShare(p, 20));
    expectMonotonic(lit, false, "share of lit pixels as the threshold rises");
    EXPECT_GT(lit.back(), 0.002) << "at 200% the lights brighter than white are gone too";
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

TEST(GuideClaims, JitterMovesTheSamplesMoreAsItGrows) {
    const Strip s = strip("sampling-jitter.png", 5, 5);
    std::vector<double> moved;
    for (const Panel& p : s.panels) moved.push_back(meanDifference(p, s.panels[0]));
    expectMonotonic(moved, true, "difference from 0% jitter");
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

TEST(GuideClaims, RepeatEdgePixelsOffGrowsTheLayerByTheRadiusAndAPixel) {
    // Radius 20 on a 256 x 160 layer: the larger cell is the grown result.
    const Strip s = strip("repeat-edge-pixels.png", 2, 2);
    EXPECT_EQ(s.cellWidth, 256 + 2 * 21);
    EXPECT_EQ(s.cellHeight, 160 + 2 * 21);
}

}  // namespace
}  // namespace vesk::clitest
