// The GPU path under Wine, with the module's code linked into this program so
// that frame reports and the renderer factory are reachable. (The tests that
// go through the loaded .aex, as a host would, are in gpu_aex_frames_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gpu/gpu_backend.h"
#include "gpu/gpu_error.h"
#include "gpu/gpu_gate.h"
#include "host/global_setup.h"
#include "gpu/gpu_renderer.h"
#include "tests/concurrency/host_frame.h"
#include "tests/gpu_windows/adapter_name.h"
#include "tests/gpu_windows/gpu_tolerance.h"

namespace vesk {
namespace {

using testing::HostFrame;

std::vector<float> cpuFrame(const RenderSettings& settings, int32_t w, int32_t h) {
    HostFrame f(w, h);
    f.settings = settings;
    f.settings.cpuOnly = 1;
    EXPECT_TRUE(f.render());
    EXPECT_FALSE(f.report.usedGpu);
    return f.output;
}

class GpuUnderWine : public ::testing::Test {
protected:
    void SetUp() override { globalSetdown(); }
    void TearDown() override {
        setGpuRendererFactoryForTesting({});
        globalSetdown();
    }
};

TEST_F(GpuUnderWine, TheRendererRunsOnTheHardwareAdapterDxgiListsFirst) {
    const std::string expected = testing::firstHardwareAdapterName();
    ASSERT_FALSE(expected.empty()) << "no hardware adapter: is the X display missing?";
    GpuRenderer renderer;
    EXPECT_EQ(renderer.backendName(), expected);
}

struct DispatchCase {
    int32_t width, height, samples;
    int32_t dispatches;
    int64_t largest;
};

// 300 x 100 at 64 samples: tiles of 256 columns and all 100 rows, so
// (16, 13, 1) and (3, 13, 1) groups, the larger 64 x 256 x 100 samples.
// 512 x 112 at 1000 samples: tiles of 256 x 56, four full ones of 14,336,000
// samples, with a wait for the GPU after every second one.
TEST_F(GpuUnderWine, AFrameRunsOnTheGpuWithTheDispatchesTheTilingPredicts) {
    const std::string adapter = testing::firstHardwareAdapterName();
    for (const DispatchCase& c : {DispatchCase{300, 100, 64, 2, 1638400}, DispatchCase{512, 112, 1000, 4, 14336000}}) {
        HostFrame f(c.width, c.height);
        f.settings.sampleCount = c.samples;
        f.settings.gain = 0.0f;
        f.settings.threshold = 0.0f;
        ASSERT_TRUE(f.render());
        EXPECT_TRUE(f.report.usedGpu);
        EXPECT_EQ(f.report.backend, adapter);
        EXPECT_EQ(f.report.dispatchCount, c.dispatches);
        EXPECT_EQ(f.report.maxDispatchWork, c.largest);
        EXPECT_GT(f.report.gpuMs, 0.0);
        EXPECT_FALSE(f.untouched());
        const testing::Comparison cmp = testing::compareFloatFrames(f.output, cpuFrame(f.settings, c.width, c.height),
                                                                    c.width, testing::wineTolerance(false, 0.0));
        EXPECT_TRUE(cmp.within) << cmp.describe();
        std::printf("%dx%d at %d samples: %s\n", c.width, c.height, c.samples, cmp.describe().c_str());
    }
}

// Renders with the real renderer, then fails as a lost device would, after
// the output has been written.
class FailingAfterRendering final : public GpuBackend {
public:
    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& s, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override {
        real_.renderGpu(buffer, inputs, output, s, context, pattern, report);
        for (int32_t j = 0; j < output.height; ++j)
            for (int32_t i = 0; i < output.width; ++i) writePixel(output, i, j, Rgba{9, 9, 9, 1});
        throw GPUError(int32_t(0x887A0005u), "device removed");
    }
    const std::string& backendName() const override { return real_.backendName(); }

private:
    GpuRenderer real_;
};

TEST_F(GpuUnderWine, AFailedGpuFrameIsRenderedOnTheCpuAndTheGpuIsTriedAgainAfterSetdown) {
    int built = 0;
    setGpuRendererFactoryForTesting([&built] {
        ++built;
        return std::unique_ptr<GpuBackend>(std::make_unique<FailingAfterRendering>());
    });
    HostFrame failed(96, 64);
    const std::vector<float> expected = cpuFrame(failed.settings, 96, 64);
    ASSERT_TRUE(failed.render());
    EXPECT_EQ(failed.output, expected);  // the CPU's frame, bit for bit
    EXPECT_FALSE(failed.report.usedGpu);
    EXPECT_EQ(failed.report.backend, "CPU");
    EXPECT_EQ(failed.allocations.load(), testing::fallbackAllocations());
    EXPECT_EQ(failed.releases.load(), testing::fallbackAllocations());
    EXPECT_EQ(failed.mostHeld.load(), 1);
    EXPECT_TRUE(sharedGpuGate().disabled.load());

    HostFrame later(96, 64);
    ASSERT_TRUE(later.render());
    EXPECT_EQ(later.output, expected);
    EXPECT_FALSE(later.report.usedGpu);
    EXPECT_EQ(built, 1);

    // Global set-down, then the Direct3D renderer itself on the next frame.
    setGpuRendererFactoryForTesting({});
    globalSetdown();
    HostFrame retried(96, 64);
    ASSERT_TRUE(retried.render());
    EXPECT_TRUE(retried.report.usedGpu);
    EXPECT_EQ(retried.report.backend, testing::firstHardwareAdapterName());
}

TEST_F(GpuUnderWine, ANoDeviceFailureWhileBuildingSendsTheFrameToTheCpu) {
    setGpuRendererFactoryForTesting(
        []() -> std::unique_ptr<GpuBackend> { throw GPUError(kGpuErrorFail, "No compatible Direct3D 11 GPU"); });
    HostFrame f(64, 48);
    const std::vector<float> expected = cpuFrame(f.settings, 64, 48);
    ASSERT_TRUE(f.render());
    EXPECT_EQ(f.output, expected);
    EXPECT_FALSE(f.report.usedGpu);
    EXPECT_TRUE(sharedGpuGate().disabled.load());
}

// Counts the host's abort polls from the moment the GPU render starts, and
// says stop at the chosen one.
std::atomic<int> pollsSinceGpuStart{-1};
std::atomic<int> stopAtGpuPoll{0};

class MarkingStart final : public GpuBackend {
public:
    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& s, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override {
        pollsSinceGpuStart = 0;
        return real_.renderGpu(buffer, inputs, output, s, context, pattern, report);
    }
    const std::string& backendName() const override { return real_.backendName(); }

private:
    GpuRenderer real_;
};

// Stopped at the first tile, or later among the dispatches and waits: false,
// the buffer given back, and the GPU still serves the next frame.
TEST_F(GpuUnderWine, AnAbortDuringGpuWorkEndsTheFrameAndKeepsTheGpu) {
    setGpuRendererFactoryForTesting([] { return std::unique_ptr<GpuBackend>(std::make_unique<MarkingStart>()); });
    for (int stopAt : {1, 3, 6}) {
        pollsSinceGpuStart = -1;
        stopAtGpuPoll = stopAt;
        HostFrame f(512, 112);
        f.settings.sampleCount = 1000;
        f.context.abort = [](void*) {
            if (pollsSinceGpuStart.load() < 0) return false;
            return ++pollsSinceGpuStart >= stopAtGpuPoll.load();
        };
        EXPECT_FALSE(f.render()) << "stop at poll " << stopAt;
        EXPECT_TRUE(f.report.usedGpu);  // the GPU render ran, to its stop
        EXPECT_LE(f.report.dispatchCount, 4);
        EXPECT_FALSE(sharedGpuGate().disabled.load());
        EXPECT_EQ(f.allocations.load(), 1);
        EXPECT_EQ(f.releases.load(), 1);
        if (stopAt == 1) {
            EXPECT_EQ(f.report.dispatchCount, 0);
        }
    }
    HostFrame next(64, 48);
    ASSERT_TRUE(next.render());
    EXPECT_TRUE(next.report.usedGpu);
    EXPECT_FALSE(next.untouched());
}

}  // namespace
}  // namespace vesk
