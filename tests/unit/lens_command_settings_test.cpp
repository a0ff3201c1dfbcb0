// The Lens controls' conversion into the engine's settings: each value's units, and which controls are read at all
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "render/lens_command_settings.h"

namespace vesk {
namespace {

using I = LensParamIndex;

// Stored values by control, and the order the conversion asked for them.
class Values final : public LensControlSource {
public:
    std::map<I, double> sliders;
    std::map<I, int32_t> integers;
    PF_Fixed x = 0, y = 0;
    mutable std::vector<I> reads;

    double slider(I index) const override {
        reads.push_back(index);
        auto it = sliders.find(index);
        return it == sliders.end() ? 0.0 : it->second;
    }
    int32_t integer(I index) const override {
        reads.push_back(index);
        auto it = integers.find(index);
        return it == integers.end() ? 1 : it->second;
    }
    PF_Fixed pointX(I index) const override {
        reads.push_back(index);
        return x;
    }
    PF_Fixed pointY(I index) const override {
        reads.push_back(index);
        return y;
    }
};

const std::vector<I> kAlwaysBefore = {I::Radius, I::Shape, I::AspectRatio, I::Rotation, I::HighlightGain,
                                      I::HighlightWeighting, I::LumaThreshold, I::LumaSoftness};
const std::vector<I> kAlwaysAfter = {I::View, I::RepeatEdges, I::EffectMix};

std::vector<I> joined(std::vector<I> a, const std::vector<I>& middle, const std::vector<I>& b) {
    a.insert(a.end(), middle.begin(), middle.end());
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LensCommandSettings, ConvertsEachControlsUnits) {
    Values v;
    v.sliders = {{I::Radius, 42.5}, {I::AspectRatio, 2}, {I::HighlightGain, 3}, {I::LumaThreshold, 25},
                 {I::LumaSoftness, 40}, {I::EffectMix, 75}, {I::Blades, 6.6}, {I::Curvature, 0.4}};
    v.integers = {{I::Shape, 9}, {I::Rotation, 45 << 15}, {I::HighlightWeighting, 2}, {I::View, 4},
                  {I::RepeatEdges, 0}};
    const LensSettings s = lensSettingsFrom(v, false);
    EXPECT_EQ(s.base.radius, 42.5f);
    EXPECT_EQ(s.aperture.shape, LensShape::polygon);
    EXPECT_EQ(s.aperture.blades, 7);  // rounded to a whole blade
    EXPECT_EQ(s.aperture.curvature, 0.4f);
    EXPECT_EQ(s.aperture.aspect, 2.0f);
    EXPECT_EQ(s.base.rotation, 22.5f);
    EXPECT_EQ(s.base.shape, Shape::circle);
    EXPECT_EQ(s.base.gain, 3.0f);
    EXPECT_EQ(s.weighting, LensWeighting::channel);
    EXPECT_EQ(s.base.threshold, 0.25f);
    EXPECT_EQ(s.base.softness, 0.4f);
    EXPECT_EQ(s.view, LensView::blurRadius);
    EXPECT_FALSE(s.base.repeatEdges);
    EXPECT_EQ(s.base.mix, 0.75f);
    EXPECT_FALSE(s.depth.enabled);
}

// Which controls each combination reads, in order: what a setting does not
// use is never checked out.
TEST(LensCommandSettings, ReadsOnlyTheControlsTheSettingsUse) {
    struct Case {
        const char* what;
        std::map<I, int32_t> integers;
        bool depthLayer;
        std::vector<I> middle;  // between the shape and weighting reads and the last three
    };
    const Case cases[] = {
        {"circle, no depth layer", {}, false, {}},
        {"custom layer", {{I::Shape, 8}}, false, {}},
        {"artist", {}, true,
         {I::DepthChannel, I::DepthMode, I::InvertDepth, I::UseFocusPoint, I::Focus, I::InFocusRange, I::NearBlur,
          I::FarBlur}},
        {"artist at a point", {{I::UseFocusPoint, 1}}, true,
         {I::DepthChannel, I::DepthMode, I::InvertDepth, I::UseFocusPoint, I::FocusPoint, I::FocusPoint,
          I::InFocusRange, I::NearBlur, I::FarBlur}},
        {"camera", {{I::DepthMode, 2}}, true,
         {I::DepthChannel, I::DepthMode, I::UseFocusPoint, I::DepthEncoding, I::FocalLength, I::FStop,
          I::FocusDistance, I::SensorWidth}},
        {"direct", {{I::DepthMode, 3}}, true, {I::DepthChannel, I::DepthMode, I::InvertDepth}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values v;
        v.integers = c.integers;
        v.integers.emplace(I::UseFocusPoint, 0);
        v.integers.emplace(I::InvertDepth, 0);
        v.integers.emplace(I::RepeatEdges, 1);
        v.integers.emplace(I::Rotation, 0);
        (void)lensSettingsFrom(v, c.depthLayer);
        std::vector<I> before = kAlwaysBefore;
        if (c.integers.count(I::Shape) && c.integers.at(I::Shape) == 8)
            before.insert(before.begin() + 4, I::ShapeChannel);
        EXPECT_EQ(v.reads, joined(before, c.middle, kAlwaysAfter));
    }
}

TEST(LensCommandSettings, DepthControlsAndOutOfRangePopups) {
    Values v;
    v.integers = {{I::DepthChannel, 2}, {I::DepthMode, 2}, {I::UseFocusPoint, 1}, {I::DepthEncoding, 2},
                  {I::View, 0}, {I::Shape, 8}, {I::ShapeChannel, 2}};
    v.sliders = {{I::FocalLength, 35}, {I::FStop, 4}, {I::SensorWidth, 23.5}};
    v.x = 3 << 16;
    v.y = (7 << 16) + (1 << 14);
    LensSettings s = lensSettingsFrom(v, true);
    EXPECT_TRUE(s.depth.enabled);
    EXPECT_EQ(s.depth.channel, DepthChannel::alpha);
    EXPECT_EQ(s.depth.mode, DepthMode::camera);
    EXPECT_TRUE(s.depth.focusAtPoint);
    EXPECT_EQ(s.depth.focusX, 3.0f);
    EXPECT_EQ(s.depth.focusY, 7.25f);
    EXPECT_EQ(s.depth.encoding, DepthEncoding::inverse);
    EXPECT_EQ(s.depth.focalLength, 35.0f);
    EXPECT_EQ(s.depth.fStop, 4.0f);
    EXPECT_EQ(s.depth.sensorWidth, 23.5f);
    EXPECT_EQ(s.depth.focusDistance, LensDepthSettings{}.focusDistance);  // the point sets it
    EXPECT_EQ(s.view, LensView::final);
    EXPECT_EQ(s.aperture.shape, LensShape::customLayer);
    EXPECT_EQ(s.base.shape, Shape::customLayer);
    EXPECT_EQ(s.base.shapeChannel, 1);
    // Popup values no host sends count as the nearest choice.
    v.integers[I::DepthMode] = 9;
    v.integers[I::View] = 12;
    v.integers[I::DepthChannel] = -3;
    s = lensSettingsFrom(v, true);
    EXPECT_EQ(s.depth.mode, DepthMode::direct);
    EXPECT_EQ(s.view, LensView::blurRadius);
    EXPECT_EQ(s.depth.channel, DepthChannel::luminance);
}

}  // namespace
}  // namespace vesk
