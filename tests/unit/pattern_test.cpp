// The built-in patterns, hash and rotation checked against independent formulas, determinism included
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

#include "kernel/sample_pattern.h"
#include "kernel/shape_table.h"

namespace vesk {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// The hash written out once more, with 64-bit products masked back to 32 bits.
uint32_t referenceHash(uint32_t seed) {
    // Both factors stay below 2^32, so the product fits 64 bits and the mask gives the same result
    // as 32-bit wrap-around. Seed 0 hashes to 0.
    uint64_t x = seed;
    x ^= x >> 16;
    x = (x * 0x21F0AAADull) & 0xFFFFFFFFull;
    x ^= x >> 15;
    x = (x * 0x735A2D97ull) & 0xFFFFFFFFull;
    x ^= x >> 15;
    return static_cast<uint32_t>(x);
}

float referenceDraw(uint32_t seed) {
    // Dropping the low 8 bits leaves a 24-bit integer, which a float holds exactly. The largest
    // draw is 16777215 / 16777216, so rounding cannot lift it to 1.
    return static_cast<float>(static_cast<double>(referenceHash(seed) >> 8) / 16777216.0);
}

// The fields line up with innerRadius, densityBias, armCount, armStep and twist of ShapeRow, in
// that order. An n of 0 means no arms, and the golden angle is used as the step instead.
struct Row {
    double a, b;
    int n, k;
    double c;
};
// The aperture constants, kept apart from the module's own table.
const Row kReferenceRows[7] = {
    {0.0635, 0.0423, 0, 0, 0.0},  {0.8965, 0.0183, 0, 0, 0.0},  {0.3572, 0.0392, 0, 0, 0.0},
    {0.0424, 0.0424, 5, 2, 2.0},  {0.0424, 0.0424, 3, 1, 0.23}, {0.0424, 0.0424, 5, 2, -0.18},
    {0.0424, 0.0424, 8, 3, 0.17},
};

// The values come back sanitised, so a test that needs an out-of-range field at the point of use
// has to set it afterwards.
SanitizedSettings settingsFor(int shape, int count, float jitter, float rotation = 0.0f) {
    RenderSettings s;
    s.shape = Shape(shape);
    s.sampleCount = count;
    s.jitter = jitter;
    s.rotation = rotation;
    return sanitizeSettings(s);
}

// Computed in double so that measuring adds no float rounding of its own.
double lengthOf(const SampleOffset& o) { return std::hypot(static_cast<double>(o.x), static_cast<double>(o.y)); }

// Angle measured counter-clockwise with y flipped back to point up.
double angleOf(const SampleOffset& o) { return std::atan2(-static_cast<double>(o.y), static_cast<double>(o.x)); }

// Distance of an angle from the nearest multiple of `period`.
double offMultiple(double angle, double period) {
    // std::remainder rounds to the nearest multiple, so the result lies within half a period of
    // zero. An angle just short of a full turn, 6.28 with period 2 pi, gives about 0.003, where
    // fmod would give 6.28.
    const double r = std::remainder(angle, period);
    return std::fabs(r);
}

bool bitwiseEqual(const SamplePattern& p, const SamplePattern& q) {
    // Sizes are compared first, so memcmp stays within both buffers. Comparing bytes is stricter
    // than comparing values: -0 and +0 differ here.
    return p.size() == q.size() && std::memcmp(p.data(), q.data(), p.size() * sizeof(SampleOffset)) == 0;
}

// One sample recomputed straight from the recipe, in double, for comparison.
SampleOffset referenceSample(int shape, int n, float jitter, int i) {
    const Row& r = kReferenceRows[(shape >= 0 && shape < 7) ? shape : 0];
    // u and t are the squares of the inner radius and of the rim, both shifted by b. Interpolating
    // between them, taking the root and subtracting b gives radius a at fraction 0 and radius 1 at
    // fraction 1.
    const double u = (r.b + r.a) * (r.b + r.a);
    const double t = (r.b + 1) * (r.b + 1);
    // With arms, each sample turns by k arms: n = 5 and k = 2 give 144 degrees. Without arms it
    // turns by the golden angle, about 137.5 degrees, and the test on n avoids dividing by zero.
    const double step = r.n > 0 ? r.k * kTwoPi / r.n : (3.0 - std::sqrt(5.0)) * kPi;
    int core = 0;
    double rc = 0.0;
    if (shape == 0 && n >= 128) {
        core = static_cast<int>(std::ceil(n * 0.04));
        // This is the radius the outer formula gives for sample number core without jitter, so the
        // core disc ends where the remaining samples begin. For n = 128, core is ceil(5.12) = 6
        // and rc is about 0.2067.
        rc = std::sqrt(core * (t - u) / (n - 1) + u) - r.b;
    }
    // Seeds advance by five per sample; w drives the radius and w + 1 the angle. Sample 0
    // therefore uses 173 and 174.
    const uint32_t w = 173u + 5u * static_cast<uint32_t>(i);
    // The draw is scaled in float, to follow the rounding of a float computation, and then
    // widened. The result lies between -jitter / 2 and jitter / 2.
    const double j1 = static_cast<float>((referenceDraw(w) - 0.5f) * jitter);
    const double frac = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    // Jitter moves a sample by at most 0.45 of the spacing between neighbours. The clamp on the
    // next line keeps the first sample from going inside the inner radius and the last from
    // passing the rim. One sample has no spacing, hence the test on n.
    double e = n > 1 ? frac + j1 * 0.9 / (n - 1) : 0.0;
    e = e < 0.0 ? 0.0 : (e > 1.0 ? 1.0 : e);
    // In the core, j1 * 0.9 stays within 0.45 either way, so the value under the root is at least
    // 0.05 / core and below 1. The root is thus defined and the sample stays inside rc.
    const double d = i < core ? rc * std::sqrt((j1 * 0.9 + i + 0.5) / core) : std::sqrt(u + (t - u) * e) - r.b;
    // The angular jitter narrows as samples get denser or lie farther out: 96 samples at radius 1
    // give 0.65 / 9.8, about 0.066 radians. The floor of 0.15 and the cap of 0.35 keep it bounded
    // near the centre and for small counts.
    const double h = std::fmin(0.65 / (std::sqrt(static_cast<double>(n)) * std::fmax(0.15, d)), 0.35);
    const double j2 = static_cast<float>(2.0f * (referenceDraw(w + 1) - 0.5f) * jitter);
    const double theta = j2 * h + r.c * frac + i * step;
    // The sine is negated because y grows downwards on screen while theta runs counter-clockwise.
    return {static_cast<float>(std::cos(theta) * d), static_cast<float>(-std::sin(theta) * d)};
}

TEST(PatternHash, MatchesIndependentMixAndDrawsTopBits) {
    // Covers both ends of the 32-bit range and the seeds a pattern uses: 173 and 174 for the first
    // sample, and 5168 = 173 + 5 * 999 for the radius of the last of 1000.
    for (uint32_t seed : {0u, 1u, 173u, 174u, 5168u, 0x7FFFFFFFu, 0xFFFFFFFFu, 123456789u}) {
        EXPECT_EQ(patternHash(seed), referenceHash(seed)) << seed;
        EXPECT_EQ(jitterDraw(seed), referenceDraw(seed)) << seed;
    }
    // Draws stay in [0, 1) and are spread: their mean over many seeds is near 1/2.
    double sum = 0.0;
    for (uint32_t s = 0; s < 20000; ++s) {
        const float d = jitterDraw(173u + 5u * s);
        ASSERT_GE(d, 0.0f);
        ASSERT_LT(d, 1.0f);
        sum += d;
    }
    // The mean of 20000 independent uniform draws has a standard deviation of about 0.002, so 0.01
    // leaves roughly five of them. The seeds are fixed, so the outcome does not vary from run to
    // run.
    EXPECT_NEAR(sum / 20000.0, 0.5, 0.01);
}

TEST(ShapeTableRows, OutOfRangeIndicesUseTheCircle) {
    for (int shape = 0; shape < 7; ++shape) {
        const ShapeRow& row = ShapeTable::row(shape);
        EXPECT_EQ(row.innerRadius, kReferenceRows[shape].a);
        EXPECT_EQ(row.densityBias, kReferenceRows[shape].b);
        EXPECT_EQ(row.armCount, kReferenceRows[shape].n);
        EXPECT_EQ(row.armStep, kReferenceRows[shape].k);
        EXPECT_EQ(row.twist, kReferenceRows[shape].c);
    }
    for (int shape : {-1, 7, 8, 1000}) {
        // Addresses are compared, so an out-of-range index must return the circle's own row and
        // not a copy with equal values.
        EXPECT_EQ(&ShapeTable::row(shape), &ShapeTable::row(0)) << shape;
    }
}

TEST(BuiltInPattern, SamplesFollowTheRecipe) {
    struct Case {
        int shape;
        int count;
        float jitter;
    };
    // The counts lie on both sides of 128, where the circle gains its core, and include 2, the
    // smallest count whose spacing count - 1 does not need the single-sample exception.
    const Case cases[] = {{0, 96, 0.1f}, {0, 384, 0.7f}, {1, 48, 1.0f},   {2, 192, 0.0f},
                          {3, 96, 0.3f}, {4, 2, 1.0f},   {5, 1000, 0.5f}, {6, 128, 0.1f}};
    for (const Case& c : cases) {
        const SamplePattern p = builtInPattern(settingsFor(c.shape, c.count, c.jitter));
        ASSERT_EQ(p.size(), static_cast<std::size_t>(c.count));
        // Small counts repeat indices, which does no harm: count 2 gives 0, 1, 0, 1, 1. For the
        // 384-sample circle the first two indices fall in the core of 16 samples and the rest
        // outside it.
        for (int i : {0, 1, c.count / 3, c.count / 2, c.count - 1}) {
            const SampleOffset r = referenceSample(c.shape, c.count, c.jitter, i);
            EXPECT_NEAR(p[i].x, r.x, 1e-6) << "shape " << c.shape << " n " << c.count << " i " << i;
            EXPECT_NEAR(p[i].y, r.y, 1e-6) << "shape " << c.shape << " n " << c.count << " i " << i;
        }
    }
}

TEST(BuiltInPattern, SingleSampleSitsAtTheInnerRadius) {
    // Seed 174 is 173 + 1, the angle draw of sample 0, scaled to the range -1 to 1 before jitter
    // is applied.
    const float angleDraw = 2.0f * (referenceDraw(174) - 0.5f);
    for (int shape = 0; shape < 7; ++shape) {
        for (float jitter : {0.0f, 0.4f, 1.0f}) {
            const SamplePattern p = builtInPattern(settingsFor(shape, 1, jitter));
            ASSERT_EQ(p.size(), 1u);
            // With one sample the position along the radius is 0 whatever the jitter, so the
            // length is the shape's inner radius. Arm step and twist add nothing to the angle of
            // sample 0 either, which leaves jitter alone to turn it.
            EXPECT_NEAR(lengthOf(p[0]), kReferenceRows[shape].a, 1e-6) << shape;
            // H is capped at 0.35 for every shape with one sample.
            const double expected = static_cast<double>(static_cast<float>(angleDraw * jitter)) * 0.35;
            EXPECT_NEAR(angleOf(p[0]), expected, 1e-6) << shape << " jitter " << jitter;
        }
    }
}

TEST(BuiltInPattern, CircleCoreAppearsFrom128Samples) {
    struct Case {
        int count;
        int core;
    };
    // Each core is ceil(count * 0.04): 128 gives 5.12 and so 6, 192 gives 7.68 and so 8. At 127
    // the rule does not apply yet.
    for (const Case c : {Case{127, 0}, Case{128, 6}, Case{192, 8}, Case{384, 16}, Case{1000, 40}}) {
        const SamplePattern p = builtInPattern(settingsFor(0, c.count, 0.0f));
        if (c.core == 0) {
            // Without a core nothing lies inside the inner radius.
            for (const SampleOffset& o : p) {
                EXPECT_GE(lengthOf(o), 0.0635 - 1e-6);
            }
            continue;
        }
        // The inner radius and the density bias of the circle row, written out; 1.0423 is the rim
        // radius 1 plus the bias.
        const double u = (0.0423 + 0.0635) * (0.0423 + 0.0635);
        const double t = 1.0423 * 1.0423;
        const double rc = std::sqrt(c.core * (t - u) / (c.count - 1) + u) - 0.0423;
        // The bounds sit close to the extremes of the cases: about 0.1906 for 1000 samples and
        // 0.2067 for 128.
        EXPECT_GT(rc, 0.19);
        EXPECT_LT(rc, 0.2067);
        for (int i = 0; i < c.core; ++i) {
            EXPECT_LT(lengthOf(p[i]), rc) << c.count << " " << i;
            EXPECT_NEAR(lengthOf(p[i]), rc * std::sqrt((i + 0.5) / c.core), 1e-6);
        }
        // The first sample outside the core starts at the core's rim.
        EXPECT_NEAR(lengthOf(p[c.core]), rc, 1e-6) << c.count;
        // The core fills the hole that the inner radius would leave. The tightest case is 128
        // samples, where sample 0 lies at 0.2067 * sqrt(0.5 / 6), about 0.060.
        EXPECT_LT(lengthOf(p[0]), 0.0635);
    }
}

TEST(BuiltInPattern, ArmsAreExactWithoutJitter) {
    for (int shape = 3; shape <= 6; ++shape) {
        const Row& r = kReferenceRows[shape];
        const int count = 96;
        const SamplePattern p = builtInPattern(settingsFor(shape, count, 0.0f));
        for (int i = 0; i < count; ++i) {
            const double frac = static_cast<double>(i) / (count - 1);
            // The twist grows with the fraction along the pattern, so it is taken off first and
            // what remains is the plain arm angle.
            const double onArm = angleOf(p[i]) - r.c * frac;
            // Sample i sits on arm (i * k) mod n.
            const double arm = static_cast<double>((i * r.k) % r.n) * kTwoPi / r.n;
            EXPECT_LT(offMultiple(onArm - arm, kTwoPi), 2e-6) << "shape " << shape << " i " << i;
        }
    }
    // Circle, Ring and Donut turn by the golden angle from sample to sample.
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (int shape = 0; shape <= 2; ++shape) {
        const SamplePattern p = builtInPattern(settingsFor(shape, 96, 0.0f));
        for (int i = 1; i < 96; ++i) {
            // These three rows have no twist, so neighbours differ by the golden angle alone.
            // atan2 jumps at half a turn, which is why the difference is measured to the nearest
            // full turn.
            EXPECT_LT(offMultiple(angleOf(p[i]) - angleOf(p[i - 1]) - golden, kTwoPi), 2e-6);
        }
    }
}

TEST(BuiltInPattern, NoOffsetLeavesTheUnitDisc) {
    // Coordinates are rounded to float when the pattern is built and again when it is turned, so a
    // rim sample may end up slightly over 1.
    const float eps = 1.0f + 2.0f * std::numeric_limits<float>::epsilon();
    for (int shape = 0; shape < 7; ++shape) {
        for (int count : {1, 2, 48, 96, 127, 128, 384, 1000}) {
            for (float jitter : {0.0f, 0.1f, 0.5f, 1.0f}) {
                for (float rotation : {0.0f, 33.0f, 90.0f, 137.5f, -200.0f, 1e6f}) {
                    RenderInputs none;
                    const SamplePattern p = buildSamplePattern(none, settingsFor(shape, count, jitter, rotation));
                    ASSERT_EQ(p.size(), static_cast<std::size_t>(count));
                    for (const SampleOffset& o : p) {
                        ASSERT_LE(lengthOf(o), eps) << shape << " " << count << " " << jitter << " " << rotation;
                    }
                }
            }
            // A single sample sits at the inner radius, so the rim check applies from two samples
            // on, where the last one has fraction 1.
            if (count > 1) {
                // Without jitter the last sample reaches the rim.
                const SamplePattern p = builtInPattern(settingsFor(shape, count, 0.0f));
                EXPECT_NEAR(lengthOf(p.back()), 1.0, 1e-6);
            }
        }
    }
}

TEST(BuiltInPattern, ShapesOutsideTheTableGiveTheCircle) {
    const SamplePattern circle = builtInPattern(settingsFor(0, 192, 0.3f));
    for (int shape : {-5, -1, 7, 8, 1000}) {
        EXPECT_TRUE(bitwiseEqual(builtInPattern(settingsFor(shape, 192, 0.3f)), circle)) << shape;
    }
    // The ring must differ, or the comparisons above would also pass if the shape were ignored.
    EXPECT_FALSE(bitwiseEqual(builtInPattern(settingsFor(1, 192, 0.3f)), circle));
}

TEST(BuiltInPattern, SameSettingsGiveBitIdenticalPatterns) {
    for (int shape = 0; shape < 7; ++shape) {
        const RenderSettings s = settingsFor(shape, 384, 0.25f, 17.0f);
        RenderInputs none;
        EXPECT_TRUE(bitwiseEqual(buildSamplePattern(none, s), buildSamplePattern(none, s)));
    }
}

TEST(Rotation, QuarterTurnsAreExact) {
    const SamplePattern base = builtInPattern(settingsFor(5, 384, 0.6f));
    struct Case {
        float degrees;
        float cosine;
        float sine;
    };
    const Case cases[] = {{90.0f, 0.0f, 1.0f},    {-90.0f, 0.0f, -1.0f}, {180.0f, -1.0f, 0.0f},
                          {-180.0f, -1.0f, 0.0f}, {270.0f, 0.0f, -1.0f}, {360.0f, 1.0f, 0.0f},
                          {0.0f, 1.0f, 0.0f},     {450.0f, 0.0f, 1.0f},  {-720.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SamplePattern p = base;
        rotatePattern(p, c.degrees);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Exact products with 0 and +-1 leave no rounding.
            const float x = c.cosine == 0.0f ? -c.sine * base[i].y : c.cosine * base[i].x;
            const float y = c.cosine == 0.0f ? c.sine * base[i].x : c.cosine * base[i].y;
            ASSERT_EQ(p[i].x, x) << c.degrees << " " << i;
            ASSERT_EQ(p[i].y, y) << c.degrees << " " << i;
        }
    }
    SamplePattern p90 = base;
    SamplePattern p450 = base;
    SamplePattern m90 = base;
    SamplePattern p270 = base;
    rotatePattern(p90, 90.0f);
    rotatePattern(p450, 450.0f);
    rotatePattern(m90, -90.0f);
    rotatePattern(p270, 270.0f);
    // 450 is 90 plus a full turn and 270 is -90 plus one. Comparing bytes demands that wrapping
    // the angle gives the same result down to the sign of zero.
    EXPECT_TRUE(bitwiseEqual(p90, p450));
    EXPECT_TRUE(bitwiseEqual(m90, p270));
}

TEST(Rotation, OtherAnglesTurnClockwiseOnScreen) {
    for (float degrees : {30.0f, -45.0f, 100.0f, 390.0f, 179.5f}) {
        SamplePattern p{{1.0f, 0.0f}, {0.0f, 1.0f}, {0.3f, -0.4f}};
        const SamplePattern before = p;
        rotatePattern(p, degrees);
        // Wraps to between -180 and 180 degrees before converting, so 390 is checked as a turn of
        // 30.
        const double r = std::remainder(static_cast<double>(degrees), 360.0) * kPi / 180.0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const double x = before[i].x * std::cos(r) - before[i].y * std::sin(r);
            const double y = before[i].y * std::cos(r) + before[i].x * std::sin(r);
            EXPECT_NEAR(p[i].x, x, 1e-6) << degrees;
            EXPECT_NEAR(p[i].y, y, 1e-6) << degrees;
        }
    }
    // A point to the right moves down (y grows) under a small positive turn.
    SamplePattern right{{1.0f, 0.0f}};
    rotatePattern(right, 10.0f);
    EXPECT_GT(right[0].y, 0.0f);
}

TEST(BuildSamplePattern, SanitisesItsOwnCopy) {
    RenderInputs none;
    RenderSettings s = settingsFor(2, 5000, 0.2f, 0.0f);
    EXPECT_EQ(buildSamplePattern(none, s).size(), 1000u);
    // Set after settingsFor has sanitised s, so buildSamplePattern has to raise the 0 to 1 by
    // itself.
    s.sampleCount = 0;
    EXPECT_EQ(buildSamplePattern(none, s).size(), 1u);

    // A NaN jitter is no jitter; a NaN rotation is no rotation. (Turning by 0
    // still maps a -0 coordinate to +0, so the reference is turned as well.)
    RenderSettings bad = settingsFor(4, 96, std::nanf(""), std::nanf(""));
    SamplePattern calm = builtInPattern(settingsFor(4, 96, 0.0f));
    rotatePattern(calm, 0.0f);
    EXPECT_TRUE(bitwiseEqual(buildSamplePattern(none, bad), calm));

    // Shape 9 becomes the Custom Layer, which without a layer is the Circle,
    // rotated like any other pattern.
    SamplePattern circle = builtInPattern(settingsFor(0, 96, 0.1f));
    rotatePattern(circle, 90.0f);
    EXPECT_TRUE(bitwiseEqual(buildSamplePattern(none, settingsFor(9, 96, 0.1f, 90.0f)), circle));
}

// Frames whose shape settings differ, in any order and from several host
// threads, each get the pattern their own settings give: a pattern kept from
// an earlier frame is never handed to a frame it does not fit.
TEST(BuildSamplePattern, EachFrameGetsItsOwnSettingsPattern) {
    // From the second entry to the sixth, one value changes at a time: shape, count, jitter,
    // rotation, then the sign of the rotation. A reuse check that skipped one of them would return
    // the previous entry's pattern.
    const RenderSettings variants[] = {
        settingsFor(0, 96, 0.1f, 0.0f),  settingsFor(5, 96, 0.1f, 0.0f),  settingsFor(5, 97, 0.1f, 0.0f),
        settingsFor(5, 97, 0.3f, 0.0f),  settingsFor(5, 97, 0.3f, 12.5f), settingsFor(5, 97, 0.3f, -12.5f),
        settingsFor(1, 384, 0.0f, 90.0f), settingsFor(9, 96, 0.1f, 90.0f),
    };
    std::vector<SamplePattern> expected;
    for (const RenderSettings& s : variants) {
        // Built from the two separate steps, without buildSamplePattern, so a wrongly reused
        // pattern cannot slip into the reference.
        SamplePattern p = builtInPattern(sanitizeSettings(s));
        rotatePattern(p, sanitizeSettings(s).rotation);
        expected.push_back(p);
    }
    RenderInputs none;
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(variants); ++i) {
            // Asking twice in a row covers a repeat with unchanged settings; the second round
            // covers coming back to a variant after the others have been built.
            EXPECT_TRUE(bitwiseEqual(buildSamplePattern(none, variants[i]), expected[i])) << i;
            EXPECT_TRUE(bitwiseEqual(buildSamplePattern(none, variants[i]), expected[i])) << i;
        }

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 200; ++k) {
                // Each thread starts one variant further on, so at the same k the four threads ask
                // for different patterns. In 200 steps a thread goes through the eight variants 25
                // times.
                const std::size_t i = std::size_t(t + k) % std::size(variants);
                // Mismatches are counted in an atomic and checked after the join, which keeps the
                // test assertions on the main thread.
                if (!bitwiseEqual(buildSamplePattern(none, variants[i]), expected[i])) ++wrong;
            }
        });
    // The threads hold references to locals of this test, so they must finish before the count is
    // read and before those locals go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vesk
