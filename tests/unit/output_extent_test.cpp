// How far the output grows and what input it asks for, across radius, resolution, aspect and shape
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/gather_radius.h"
#include "render/output_extent.h"

namespace vesk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

RenderSettings settingsWith(float radius, float mix, int32_t shape, bool repeatEdges) {
    RenderSettings s;
    s.radius = radius;
    s.mix = mix;
    s.shape = Shape(shape);
    s.repeatEdges = repeatEdges;
    return s;
}

RenderContext contextWith(double dsX, double dsY, double par) {
    RenderContext c;
    c.downsampleX = dsX;
    c.downsampleY = dsY;
    c.pixelAspect = par;
    return c;
}

TEST(KernelExtent, MarginFollowsRadiusResolutionAspectAndShape) {
    struct Case {
        const char* what;
        float radius, mix;
        int32_t shape;
        double dsX, dsY, par;
        int32_t ex, ey;
    };
    const Case cases[] = {
        {"radius 20", 20, 1, 0, 1, 1, 1, 21, 21},
        {"half resolution", 20, 1, 0, 0.5, 0.5, 1, 11, 11},
        {"pixel aspect 2", 20, 1, 0, 1, 1, 2, 11, 21},
        {"layer shape reaches sqrt 2", 10, 1, 7, 1, 1, 1, 16, 16},
        {"pixel aspect 0 counts as 0.01", 1, 1, 0, 1, 1, 0, 101, 2},
        {"no mix, no margin", 20, 0, 0, 1, 1, 1, 0, 0},
        {"radius 0 still reaches one pixel", 0, 1, 0, 1, 1, 1, 1, 1},
        {"radius 0.0005", 0.0005f, 1, 0, 1, 1, 1, 2, 2},
        // Found by the effect fuzzer: a downsample of -126/133 gave frame
        // set-up a negative output width.
        {"negative resolution factors reach as far as zero ones", 3, 0.5f, 0, -126.0 / 133, -2, -111.0 / 148, 1, 1},
        {"zero resolution factors", 500, 1, 7, 0, 0, 1, 1, 1},
        // Found by the effect fuzzer: a downsample of 4.6 million put sample
        // coordinates beyond the integer range.
        {"huge resolution factors are held to 100", 500, 1, 0, 1e7, 4.6e6, 1, 50001, 50001},
        {"a NaN factor counts as zero, a NaN aspect as 0.01", 5, 1, 0, 1, kNaN, kNaN, 501, 1},
        {"pixel aspect above 100 is held to 100", 500, 1, 0, 1, 1, 1e6, 6, 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KernelExtent e = kernelExtent(sanitizeSettings(settingsWith(c.radius, c.mix, c.shape, false)),
                                            contextWith(c.dsX, c.dsY, c.par));
        EXPECT_EQ(e.ex, c.ex);
        EXPECT_EQ(e.ey, c.ey);
        // The gather's own radii never reach beyond the margin.
        if (c.mix > 0) {
            const SanitizedSettings s = sanitizeSettings(settingsWith(c.radius, c.mix, c.shape, false));
            const double k = c.shape == 7 ? std::sqrt(2.0) : 1.0;
            const RenderContext context = contextWith(c.dsX, c.dsY, c.par);
            EXPECT_LE(std::ceil(std::fabs(gatherRadiusX(s, context)) * k), e.ex);
            EXPECT_LE(std::ceil(std::fabs(gatherRadiusY(s, context)) * k), e.ey);
        }
    }
}

TEST(OutputExtent, GrowsOnlyWhenTheEffectCanReachOutside) {
    const Rect layer{0, 0, 100, 50};
    const RenderContext c = contextWith(1, 1, 1);
    EXPECT_EQ(outputExtent(layer, settingsWith(20, 1, 0, false), c), (Rect{-21, -21, 121, 71}));
    EXPECT_EQ(outputExtent(layer, settingsWith(20, 1, 0, true), c), layer);
    EXPECT_EQ(outputExtent(layer, settingsWith(20, 0, 0, false), c), layer);
    EXPECT_EQ(outputExtent(layer, settingsWith(0.0005f, 1, 0, false), c), layer);
    EXPECT_EQ(outputExtent(layer, settingsWith(0, 1, 0, false), c), layer);
    // A layer grown by an earlier effect grows on from its own corner.
    EXPECT_EQ(outputExtent(Rect{-30, -5, 100, 50}, settingsWith(20, 1, 0, false), c), (Rect{-51, -26, 121, 71}));
    // NaN settings are sanitised: a NaN mix means no effect.
    EXPECT_EQ(outputExtent(layer, settingsWith(20, std::nanf(""), 0, false), c), layer);
}

TEST(InputRequest, GrowsByTheReachAndStaysInsideTheInput) {
    const Rect bounds{0, 0, 100, 50};
    const RenderContext c = contextWith(1, 1, 1);
    EXPECT_EQ(inputRequest(Rect{10, 5, 30, 15}, bounds, settingsWith(20, 1, 0, false), c), (Rect{0, 0, 51, 36}));
    // Repeat Edge Pixels and the minimum radius do not shrink what is read.
    EXPECT_EQ(inputRequest(Rect{40, 20, 50, 30}, bounds, settingsWith(0, 1, 0, true), c), (Rect{39, 19, 51, 31}));
    EXPECT_EQ(inputRequest(Rect{40, 20, 50, 30}, bounds, settingsWith(0.0005f, 1, 0, true), c), (Rect{38, 18, 52, 32}));
    // Mix 0: just the result, cut to the input.
    EXPECT_EQ(inputRequest(Rect{-10, 40, 20, 60}, bounds, settingsWith(20, 0, 0, false), c), (Rect{0, 40, 20, 50}));
    // Entirely outside the input: nothing.
    EXPECT_EQ(inputRequest(Rect{300, 300, 400, 400}, bounds, settingsWith(20, 1, 0, false), c), Rect{});
}

TEST(ScaledSize, RoundsUpAtReducedResolution) {
    EXPECT_EQ(scaledSize(1920, 0.5), 960);
    EXPECT_EQ(scaledSize(1000, 1.0 / 3.0), 334);
    EXPECT_EQ(scaledSize(100, 1.0), 100);
}

}  // namespace
}  // namespace vesk
