// Every setting clamped to a finite range, non-finite values to zero, in a table of cases
#include "core/render_settings.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Infinity becomes 0 and not the nearest limit, in clamp01 as well: a finite 3.0e6 gives 1 there,
// while positive infinity gives 0.
TEST(SanitizeTest, NonFiniteBecomesZeroAndTheRestIsHeldToAMillion) {
    struct Case {
        float in;
        float sanitized;
        float unit;  // clamp01
    };
    const Case cases[] = {
        {0.25f, 0.25f, 0.25f},  {-0.5f, -0.5f, 0.0f},     {1.5f, 1.5f, 1.0f},
        {kNaN, 0.0f, 0.0f},     {kInf, 0.0f, 0.0f},       {-kInf, 0.0f, 0.0f},
        {3.0e6f, 1.0e6f, 1.0f}, {-3.0e6f, -1.0e6f, 0.0f}, {1.0e6f, 1.0e6f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(sanitize(c.in), c.sanitized);
        EXPECT_EQ(clamp01(c.in), c.unit);
    }
}

// The first round mostly exceeds the upper limits and the second tries opposite ends, so the
// numeric ranges are seen from both sides.
TEST(SanitizeTest, SettingsAreClampedFieldByField) {
    RenderSettings in;
    in.radius = kInf;
    in.gain = 20000.0f;
    in.mix = 1.5f;
    in.threshold = 12.0f;
    in.softness = kNaN;
    in.jitter = -0.3f;
    // Two full turns come back as 720: a rotation is neither wrapped nor cut to one turn.
    in.rotation = 720.0f;
    in.sampleCount = 0;
    // An enum value below the range falls back to the first shape, and one above it, such as the 9
    // further down, to the last.
    in.shape = Shape(-1);
    in.shapeChannel = 5;
    in.cpuOnly = 1;
    in.repeatEdges = false;
    const SanitizedSettings out = sanitizeSettings(in);
    EXPECT_EQ(out.radius, 0.0f);  // infinite means none, not the largest
    EXPECT_EQ(out.gain, 10000.0f);
    EXPECT_EQ(out.mix, 1.0f);
    EXPECT_EQ(out.threshold, 10.0f);
    EXPECT_EQ(out.softness, 0.0f);
    EXPECT_EQ(out.jitter, 0.0f);
    EXPECT_EQ(out.rotation, 720.0f);
    EXPECT_EQ(out.sampleCount, 1);
    EXPECT_EQ(out.shape, Shape::circle);
    EXPECT_EQ(out.shapeChannel, 5);  // copied untouched
    EXPECT_EQ(out.cpuOnly, 1);
    EXPECT_FALSE(out.repeatEdges);

    // The same object is changed further, so fields not assigned again keep their values from the
    // first round.
    in.mix = kNaN;
    in.sampleCount = 5000;
    in.shape = Shape(9);
    in.rotation = -kInf;
    in.radius = 700.0f;
    in.gain = -1.0f;
    in.threshold = -0.1f;
    const SanitizedSettings second = sanitizeSettings(in);
    EXPECT_EQ(second.radius, 500.0f);
    EXPECT_EQ(second.gain, 0.0f);
    EXPECT_EQ(second.mix, 0.0f);
    EXPECT_EQ(second.threshold, 0.0f);
    EXPECT_EQ(second.rotation, 0.0f);
    EXPECT_EQ(second.sampleCount, 1000);
    EXPECT_EQ(second.shape, Shape::customLayer);

    // A finite negative radius needs its own object, because the rounds above use the field for
    // infinity and for 700.
    RenderSettings negativeRadius;
    negativeRadius.radius = -3.0f;
    EXPECT_EQ(sanitizeSettings(negativeRadius).radius, 0.0f);
}

}  // namespace
}  // namespace vesk
