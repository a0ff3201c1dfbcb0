// GPU frames through the loaded vesk_Solvane.aex, driven by the simulated host
// as the real host would: each frame rendered with Processing "Auto" (the GPU
// under Wine's Direct3D 11) and again with Processing "CPU", and the two
// compared within the float rounding measured under Wine (gpu_tolerance.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/gpu_windows/gpu_tolerance.h"
#include "tests/module/entry_points.h"
#include "tests/module/param_positions.h"

namespace vesk {
namespace {

using hostsim::Color;
using hostsim::FrameRun;
using hostsim::Host;
using hostsim::World;

using namespace vesk::testing;  // parameter positions
// Popup values as the host stores them.
constexpr int32_t kProcessingAuto = 1;
constexpr int32_t kProcessingCpu = 2;

constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 80;

using hostsim::depthForBits;
double outputLevel(int bits) { return bits == 8 ? 1.0 / 255 : bits == 16 ? 1.0 / 32768 : 0.0; }

// A dim gradient, a half-transparent band, and small bright plateaus (above
// 1 in the float world) for the highlights.
void paint(World& w, int bits) {
    const float bright = bits == 32 ? 2.0f : 0.95f;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            Color c{0.1f + 0.3f * float(x) / kWidth, 0.25f * float(y) / kHeight, 0.15f, 1.0f};
            const bool spot = (x % 23) >= 10 && (x % 23) < 13 && (y % 17) >= 6 && (y % 17) < 9;
            if (spot) c = {bright, bright * 0.9f, bright * 0.7f, 1.0f};
            if (y >= 60 && y < 68) c = {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 0.5f};
            w.set(x, y, c);
        }
}

// Channel values (R, G, B, A) of a whole world, as the host would read them.
std::vector<double> channels(const World& w) {
    std::vector<double> v;
    v.reserve(std::size_t(w.width()) * w.height() * 4);
    for (int32_t y = 0; y < w.height(); ++y)
        for (int32_t x = 0; x < w.width(); ++x) {
            const Color c = w.get(x, y);
            v.insert(v.end(), {c.r, c.g, c.b, c.a});
        }
    return v;
}

struct Scene {
    const char* name;
    int bits;
    int32_t shape;  // popup value, 1 Circle .. 7 8 Star
    double gain;
    double thresholdPercent;
    double softnessPercent;
    bool repeatEdges;
    double mixPercent;
};

std::string sceneName(const ::testing::TestParamInfo<Scene>& info) { return info.param.name; }

class GpuAgainstCpu : public ::testing::TestWithParam<Scene> {
protected:
    GpuAgainstCpu() : host(testing::moduleEntryPoints()) {
        EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    ~GpuAgainstCpu() override { host.globalSetdown(); }

    Host host;
};

// Sets the controls of a scene and gives the frame's comparison of Auto
// (the GPU) with CPU processing.
struct Pair {
    FrameRun gpu, cpu;
};

Pair renderBoth(Host& host, World& input, const Scene& s) {
    paint(input, s.bits);
    host.setInput(&input);
    host.setPopup(kQuality, 1);  // 48 samples
    host.setSlider(kRadius, 6);
    host.setSlider(kGain, s.gain);
    host.setSlider(kThreshold, s.thresholdPercent);
    host.setSlider(kSoftness, s.softnessPercent);
    host.setPopup(kShape, s.shape);
    host.setCheckbox(kRepeatEdges, s.repeatEdges);
    host.setSlider(kMix, s.mixPercent);
    Pair p;
    host.setPopup(kProcessing, kProcessingAuto);
    p.gpu = host.renderSmart(depthForBits(s.bits));
    host.setPopup(kProcessing, kProcessingCpu);
    p.cpu = host.renderSmart(depthForBits(s.bits));
    return p;
}

testing::Comparison compare(const Pair& p, const Scene& s) {
    const double tolerance = testing::wineTolerance(s.gain > 0 || s.thresholdPercent > 0, outputLevel(s.bits));
    return testing::compareFrames(channels(*p.gpu.output), channels(*p.cpu.output), p.cpu.output->width(), tolerance);
}

TEST_P(GpuAgainstCpu, AGpuFrameMatchesTheCpuFrameWithinWinesRoundingTolerance) {
    const Scene& s = GetParam();
    World input(kWidth, kHeight, depthForBits(s.bits));
    const Pair p = renderBoth(host, input, s);
    ASSERT_EQ(p.gpu.err, PF_Err_NONE);
    ASSERT_EQ(p.cpu.err, PF_Err_NONE);
    ASSERT_TRUE(p.gpu.output && p.cpu.output);
    ASSERT_EQ(p.gpu.output->width(), p.cpu.output->width());
    ASSERT_EQ(p.gpu.output->height(), p.cpu.output->height());
    EXPECT_TRUE(p.gpu.output->paddingIntact());
    const testing::Comparison c = compare(p, s);
    std::printf("%s: %s\n", s.name, c.describe().c_str());
    EXPECT_TRUE(c.within) << c.describe();
}

INSTANTIATE_TEST_SUITE_P(Scenes, GpuAgainstCpu,
                         ::testing::Values(Scene{"Disc8PlainMean", 8, 1, 0, 0, 0, true, 100},
                                           Scene{"Disc16PlainMeanEdgesOff", 16, 1, 0, 0, 0, false, 100},
                                           Scene{"Disc32PlainMeanMix", 32, 1, 0, 0, 0, true, 60},
                                           Scene{"Ring8Gain", 8, 2, 3, 0, 0, true, 100},
                                           Scene{"Star5_16SoftThreshold", 16, 6, 2, 40, 30, false, 100},
                                           Scene{"Star8_32HardThreshold", 32, 7, 1, 50, 0, true, 100},
                                           Scene{"Donut8ThresholdMix", 8, 3, 2, 30, 20, false, 50},
                                           Scene{"Spiral32GainEdgesOff", 32, 4, 4, 0, 0, false, 100},
                                           Scene{"Star3_16Everything", 16, 5, 3, 25, 10, false, 75}),
                         sceneName);

// The two exports do not say which path rendered a frame, but the paths'
// arithmetic does: the CPU gather gives the same float frame every time,
// while the GPU's filter and its division by alpha round differently in some
// pixels. A float frame with "Auto" that differs from the CPU frame (within
// the tolerance) was therefore gathered on the GPU.
TEST(GpuThroughTheModule, AutoFloatFramesAreGatheredOnTheGpu) {
    Host host(testing::moduleEntryPoints());
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    const Scene s{"Float", 32, 1, 1, 0, 0, true, 100};
    World input(kWidth, kHeight, depthForBits(s.bits));
    const Pair first = renderBoth(host, input, s);
    const Pair second = renderBoth(host, input, s);
    ASSERT_TRUE(first.gpu.output && first.cpu.output && second.cpu.output && second.gpu.output);
    // The CPU is deterministic...
    EXPECT_EQ(testing::compareFrames(channels(*first.cpu.output), channels(*second.cpu.output), kWidth, 0).differing,
              0);
    // ...and the GPU frames differ from it, slightly, every time.
    for (const Pair* p : {&first, &second}) {
        const testing::Comparison c = compare(*p, s);
        EXPECT_GT(c.differing, 0) << c.describe();
        EXPECT_TRUE(c.within) << c.describe();
    }
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
}

}  // namespace
}  // namespace vesk
