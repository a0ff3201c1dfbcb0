// The GPU gate: which frames may use the GPU, how frames share it, and how the
// process falls back to the CPU after a GPU failure. The GPU is a stand-in
// that renders with the CPU gather, so a frame it finishes must equal the same
// frame rendered on the CPU bit for bit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gpu/gpu_error.h"
#include "gpu/gpu_gate.h"
#include "host/global_setup.h"
#include "gpu/gpu_renderer.h"
#include "render/render_frame.h"
#include "tests/concurrency/gpu_stand_in.h"
#include "tests/concurrency/host_frame.h"
#include "tests/support/slice_watch.h"

namespace vesk {
namespace {

using testing::BuildOutcome;
using testing::fallbackAllocations;
using testing::HostFrame;
using testing::RenderOutcome;
using testing::StandInFactory;

// The same frame on the CPU, with the gate left alone.
std::vector<float> cpuReference(const RenderSettings& settings, int32_t w = 48, int32_t h = 32) {
    HostFrame f(w, h);
    f.settings = settings;
    f.settings.cpuOnly = 1;
    EXPECT_TRUE(f.render());
    return f.output;
}

// Waits (without a time limit; the test runner has one) until pred holds.
template <typename Pred>
void waitUntil(Pred pred) {
    while (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// renderFrame polls abort twice before it offers the frame to the GPU; a
// frame polled more often than that, without having filled its buffer, is
// waiting for the gate.
bool waitingAtGate(const HostFrame& f) { return f.polls.load() >= 5 && f.allocations.load() == 0; }

class GpuGateTest : public ::testing::Test {
protected:
    void SetUp() override { globalSetdown(); }
    void TearDown() override { globalSetdown(); }

    StandInFactory gpu;
};

TEST_F(GpuGateTest, AnEligibleFrameRunsOnTheGpuAndReportsIt) {
    HostFrame f(48, 32);
    const std::vector<float> expected = cpuReference(f.settings);
    ASSERT_TRUE(f.render());
    EXPECT_EQ(f.output, expected);
    EXPECT_TRUE(f.report.usedGpu);
    EXPECT_EQ(f.report.backend, "Stand-in GPU");
    EXPECT_EQ(f.report.dispatchCount, 1);
    // One source buffer for the frame, of the gather region (the frame grown
    // by the kernel's reach, 4 + 1 pixels, within the source).
    EXPECT_EQ(f.allocations.load(), 1);
    EXPECT_EQ(f.releases.load(), 1);
    EXPECT_EQ(f.report.bufferBytes, uint64_t(48) * 32 * 16);
    EXPECT_EQ(gpu.calls.load(), 1);
    EXPECT_FALSE(sharedGpuGate().disabled.load());
    // The renderer is kept for the next frame.
    HostFrame g(48, 32);
    ASSERT_TRUE(g.render());
    EXPECT_TRUE(g.report.usedGpu);
    EXPECT_EQ(gpu.calls.load(), 1);
    EXPECT_EQ(gpu.record->renders.load(), 2);
}

struct EligibilityCase {
    const char* name;
    int32_t width, height;
    Rect inputBounds;  // empty: the source's own size
    int32_t cpuOnly;
    bool gpu;
};

class GpuEligibility : public GpuGateTest, public ::testing::WithParamInterface<EligibilityCase> {};

// Ineligible frames never touch the gate: not even its lock, which the test
// holds throughout. A frame that tried to take it would poll abort every 2 ms
// until told to stop, after far more polls than the CPU render itself makes
// (the bound leaves room for a slow sanitizer build on a busy machine, where
// the CPU render of a 16385-row frame polls for many seconds).
TEST_P(GpuEligibility, OnlyFramesWithinTheLimitsAndNotCpuOnlyReachTheGate) {
    const EligibilityCase& c = GetParam();
    HostFrame f(c.width, c.height);
    f.settings.sampleCount = 4;
    f.settings.cpuOnly = c.cpuOnly;
    if (c.inputBounds.width() > 0) f.context.inputBounds = c.inputBounds;
    std::unique_lock<std::timed_mutex> held(sharedGpuGate().gpuLock, std::defer_lock);
    if (!c.gpu) {
        held.lock();
        f.stopAfterPolls = 60000;
    }
    ASSERT_TRUE(f.render());
    EXPECT_EQ(f.report.usedGpu, c.gpu);
    EXPECT_EQ(f.report.backend, c.gpu ? "Stand-in GPU" : "CPU");
    EXPECT_EQ(gpu.calls.load(), c.gpu ? 1 : 0);
    EXPECT_FALSE(f.untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, GpuEligibility,
    ::testing::Values(EligibilityCase{"Small", 48, 32, {}, 0, true},
                      EligibilityCase{"CpuProcessing", 48, 32, {}, 1, false},
                      EligibilityCase{"Width16384", 16384, 1, {}, 0, true},
                      EligibilityCase{"Width16385", 16385, 1, {}, 0, false},
                      EligibilityCase{"Height16385", 1, 16385, {}, 0, false},
                      // A destination within the limit whose gather region is not.
                      EligibilityCase{"RegionWidth16394", 16384, 1, Rect{-100, 0, 20000, 1}, 0, false},
                      EligibilityCase{"RegionHeight16394", 1, 16384, Rect{0, -100, 1, 20000}, 0, false}),
    [](const ::testing::TestParamInfo<EligibilityCase>& info) { return std::string(info.param.name); });

TEST_F(GpuGateTest, TwoFramesAtOnceTakeTheGpuOneAfterTheOther) {
    gpu.record->door.close();
    HostFrame first(48, 32), second(48, 32);
    second.settings.threshold = 0.0f;  // a different frame, to catch mix-ups
    const std::vector<float> expectedFirst = cpuReference(first.settings);
    const std::vector<float> expectedSecond = cpuReference(second.settings);

    bool firstResult = false, secondResult = false;
    std::thread a([&] { firstResult = first.render(); });
    waitUntil([&] { return gpu.record->entered.load() == 1; });
    std::thread b([&] { secondResult = second.render(); });
    // The second frame keeps polling abort in short slices while it waits.
    waitUntil([&] { return waitingAtGate(second); });
    EXPECT_EQ(gpu.record->renders.load(), 1);
    gpu.record->door.open();
    a.join();
    b.join();

    EXPECT_TRUE(firstResult);
    EXPECT_TRUE(secondResult);
    EXPECT_EQ(first.output, expectedFirst);
    EXPECT_EQ(second.output, expectedSecond);
    EXPECT_TRUE(first.report.usedGpu);
    EXPECT_TRUE(second.report.usedGpu);
    EXPECT_EQ(gpu.record->renders.load(), 2);
    EXPECT_EQ(gpu.record->mostActive.load(), 1);
    EXPECT_EQ(gpu.calls.load(), 1);
}

TEST_F(GpuGateTest, ManyFramesAtOnceNeverUseTheGpuTogether) {
    constexpr int kFrames = 6;
    std::vector<std::unique_ptr<HostFrame>> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(std::make_unique<HostFrame>(40 + i, 30));
        frames.back()->settings.sampleCount = 8 + i;
    }
    std::vector<std::vector<float>> expected;
    for (const auto& f : frames) expected.push_back(cpuReference(f->settings, f->width, f->height));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (auto& f : frames)
        threads.emplace_back([&f, &failures] {
            if (!f->render()) ++failures;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(frames[i]->output, expected[i]) << "frame " << i;
        EXPECT_TRUE(frames[i]->report.usedGpu) << "frame " << i;
    }
    EXPECT_EQ(gpu.record->mostActive.load(), 1);
    EXPECT_EQ(gpu.record->renders.load(), kFrames);
    EXPECT_EQ(gpu.calls.load(), 1);
}

// However long another frame keeps the GPU, a frame waiting for the gate
// polls abort at least every 2 ms: each timed attempt at the lock asks for a
// deadline no more than 2 ms ahead, and each failed one is followed by a
// poll. The test holds the gate's lock itself; the frame stops at its
// seventh poll, after the two it makes before the gate. What is checked is
// what the waits asked for, never how long they took.
TEST_F(GpuGateTest, AFrameWaitingForTheGateWaitsAtMostTwoMillisecondsBetweenAbortPolls) {
    std::unique_lock<std::timed_mutex> held(sharedGpuGate().gpuLock);
    testing::SliceWatch watch;
    HostFrame f(48, 32);
    f.stopAfterPolls = 6;
    EXPECT_FALSE(f.render());
    const std::vector<testing::SliceWatch::Duration> slices = watch.slices();
    ASSERT_GE(slices.size(), 3u);
    for (const auto slice : slices) {
        EXPECT_GT(slice, std::chrono::steady_clock::duration::zero());
        EXPECT_LE(slice, std::chrono::milliseconds(2))
            << std::chrono::duration_cast<std::chrono::microseconds>(slice).count() << " us";
    }
    EXPECT_GE(std::size_t(f.polls.load()), slices.size());
    // Every one of those waits was at the gate: the frame filled no buffer
    // (so ran no rows) and never reached the renderer.
    EXPECT_EQ(f.allocations.load(), 0);
    EXPECT_EQ(gpu.calls.load(), 0);
}

TEST_F(GpuGateTest, AFrameAbortedWhileWaitingForTheGateEndsWithoutFillingItsBuffer) {
    gpu.record->door.close();
    HostFrame first(48, 32), second(48, 32);
    bool firstResult = false;
    std::optional<bool> secondResult;
    std::thread a([&] { firstResult = first.render(); });
    waitUntil([&] { return gpu.record->entered.load() == 1; });
    // Two polls before the gate, then three slices of waiting, then stop.
    second.stopAfterPolls = 5;
    std::thread b([&] { secondResult = second.render(); });
    b.join();  // returns while the first frame still holds the GPU
    EXPECT_EQ(gpu.record->finished.load(), 0);
    gpu.record->door.open();
    a.join();

    ASSERT_TRUE(secondResult.has_value());
    EXPECT_FALSE(*secondResult);
    EXPECT_EQ(second.allocations.load(), 0);
    EXPECT_TRUE(second.untouched());
    EXPECT_FALSE(second.report.usedGpu);
    EXPECT_TRUE(firstResult);
    EXPECT_EQ(gpu.record->renders.load(), 1);
}

TEST_F(GpuGateTest, AFrameWaitingWhileAnotherFailsFindsTheGpuDisabledAndUsesTheCpu) {
    gpu.record->door.close();
    gpu.record->outcome = RenderOutcome::GpuFailure;
    HostFrame first(48, 32), second(48, 32);
    second.settings.repeatEdges = true;
    const std::vector<float> expectedFirst = cpuReference(first.settings);
    const std::vector<float> expectedSecond = cpuReference(second.settings);
    bool firstResult = false, secondResult = false;
    std::thread a([&] { firstResult = first.render(); });
    waitUntil([&] { return gpu.record->entered.load() == 1; });
    std::thread b([&] { secondResult = second.render(); });
    waitUntil([&] { return waitingAtGate(second); });
    gpu.record->door.open();
    a.join();
    b.join();

    EXPECT_TRUE(firstResult);
    EXPECT_TRUE(secondResult);
    EXPECT_EQ(first.output, expectedFirst);
    EXPECT_EQ(second.output, expectedSecond);
    for (const HostFrame* f : {&first, &second}) {
        EXPECT_FALSE(f->report.usedGpu);
        EXPECT_EQ(f->report.backend, "CPU");
        // The second frame never filled a buffer for the GPU: one copy.
        const int blocks = f == &first ? fallbackAllocations() : 1;
        EXPECT_EQ(f->allocations.load(), blocks);
        EXPECT_EQ(f->releases.load(), blocks);
        EXPECT_EQ(f->mostHeld.load(), 1);
    }
    EXPECT_EQ(gpu.record->renders.load(), 1);
    EXPECT_TRUE(sharedGpuGate().disabled.load());
    EXPECT_EQ(gpu.record->destroyed.load(), 1);
}

// A GPU failure, wherever it happens, costs the frame nothing: it is rendered
// on the CPU (which takes its own copy of the source only after the GPU's
// copy is given back), and every later frame skips the GPU.
struct FailureCase {
    const char* name;
    BuildOutcome build;
    RenderOutcome render;
    bool bufferFilled;  // the renderer was built, so the source buffer was filled for it
};

class GpuFailure : public GpuGateTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GpuFailure, TheSameFrameIsRenderedOnTheCpuAndLaterFramesSkipTheGpu) {
    gpu.build = GetParam().build;
    gpu.record->outcome = GetParam().render;
    HostFrame f(48, 32);
    const std::vector<float> expected = cpuReference(f.settings);
    ASSERT_TRUE(f.render());
    EXPECT_EQ(f.output, expected);
    EXPECT_FALSE(f.report.usedGpu);
    EXPECT_EQ(f.report.backend, "CPU");
    const int blocks = GetParam().bufferFilled ? fallbackAllocations() : 1;
    EXPECT_EQ(f.allocations.load(), blocks);
    EXPECT_EQ(f.releases.load(), blocks);
    EXPECT_EQ(f.mostHeld.load(), 1);
    EXPECT_TRUE(sharedGpuGate().disabled.load());
    EXPECT_EQ(gpu.record->built.load(), gpu.record->destroyed.load());

    // Later frames are declined before the gate: its lock, held here, is
    // never waited for, and nothing is built.
    gpu.build = BuildOutcome::Build;
    gpu.record->outcome = RenderOutcome::Render;
    std::unique_lock<std::timed_mutex> held(sharedGpuGate().gpuLock);
    HostFrame later(48, 32);
    later.stopAfterPolls = 2000;
    ASSERT_TRUE(later.render());
    EXPECT_EQ(later.output, expected);
    EXPECT_FALSE(later.report.usedGpu);
    EXPECT_EQ(gpu.calls.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Where, GpuFailure,
    ::testing::Values(FailureCase{"WhileBuildingTheRenderer", BuildOutcome::GpuFailure, RenderOutcome::Render, false},
                      FailureCase{"WhileRendering", BuildOutcome::Build, RenderOutcome::GpuFailure, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Which GPU failures while rendering cost only the frame: a shortage of
// memory for the frame's resources leaves the renderer and the GPU to the
// next frame; a lost or hung device, or any other failure, turns the GPU off.
struct FailureCodeCase {
    const char* what;
    int32_t hresult;
    bool keepsGpu;
};

TEST_F(GpuGateTest, OnlyAMemoryShortageWhileRenderingLeavesTheGpuOnForTheNextFrame) {
    const FailureCodeCase cases[] = {
        {"E_OUTOFMEMORY", int32_t(0x8007000Eu), true},
        {"HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY)", int32_t(0x80070008u), true},
        {"D3DERR_OUTOFVIDEOMEMORY", int32_t(0x8876017Cu), true},
        {"DXGI_ERROR_DEVICE_REMOVED", int32_t(0x887A0005u), false},
        {"DXGI_ERROR_DEVICE_HUNG", kGpuErrorDeviceHung, false},
        {"DXGI_ERROR_DEVICE_RESET", int32_t(0x887A0007u), false},
        {"E_FAIL", kGpuErrorFail, false},
        {"E_INVALIDARG", int32_t(0x80070057u), false},
    };
    const std::vector<float> expected = cpuReference(HostFrame(48, 32).settings);
    for (const FailureCodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        globalSetdown();
        const int built = gpu.record->built.load();
        const int destroyed = gpu.record->destroyed.load();
        const int calls = gpu.calls.load();
        gpu.record->outcome = RenderOutcome::GpuFailure;
        gpu.record->failureCode = c.hresult;
        HostFrame f(48, 32);
        ASSERT_TRUE(f.render());
        EXPECT_EQ(f.output, expected);
        EXPECT_FALSE(f.report.usedGpu);
        EXPECT_EQ(f.allocations.load(), fallbackAllocations());
        EXPECT_EQ(f.releases.load(), fallbackAllocations());
        EXPECT_EQ(sharedGpuGate().disabled.load(), !c.keepsGpu);
        EXPECT_EQ(sharedGpuGate().renderer != nullptr, c.keepsGpu);
        EXPECT_EQ(gpu.record->built.load(), built + 1);
        EXPECT_EQ(gpu.record->destroyed.load(), destroyed + (c.keepsGpu ? 0 : 1));

        gpu.record->outcome = RenderOutcome::Render;
        HostFrame next(48, 32);
        ASSERT_TRUE(next.render());
        EXPECT_EQ(next.output, expected);
        EXPECT_EQ(next.report.usedGpu, c.keepsGpu);
        // The renderer that met the shortage renders the next frame itself.
        EXPECT_EQ(gpu.calls.load(), calls + 1);
        EXPECT_EQ(gpu.record->built.load(), built + 1);
    }
}

TEST_F(GpuGateTest, GlobalSetdownAfterAFailureLetsTheNextFrameTryTheGpuAgain) {
    gpu.build = BuildOutcome::GpuFailure;
    HostFrame failed(48, 32);
    ASSERT_TRUE(failed.render());
    EXPECT_FALSE(failed.report.usedGpu);
    EXPECT_TRUE(sharedGpuGate().disabled.load());

    globalSetdown();
    EXPECT_FALSE(sharedGpuGate().disabled.load());
    gpu.build = BuildOutcome::Build;
    HostFrame retried(48, 32);
    ASSERT_TRUE(retried.render());
    EXPECT_TRUE(retried.report.usedGpu);
    EXPECT_EQ(retried.report.backend, "Stand-in GPU");
    EXPECT_EQ(gpu.calls.load(), 2);
}

TEST_F(GpuGateTest, GlobalSetdownWaitsForTheGpuFrameInProgressBeforeDestroyingTheRenderer) {
    gpu.record->door.close();
    HostFrame f(48, 32);
    bool result = false;
    std::thread a([&] { result = f.render(); });
    waitUntil([&] { return gpu.record->entered.load() == 1; });
    std::thread setdown([] { globalSetdown(); });
    // Give the set-down time to reach the lock; the order checked below holds
    // however long that takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(gpu.record->destroyed.load(), 0);
    gpu.record->door.open();
    setdown.join();
    a.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(f.report.usedGpu);
    EXPECT_EQ(gpu.record->destroyed.load(), 1);
    EXPECT_LT(gpu.record->lastRenderEnd.load(), gpu.record->lastDestroy.load());
}

// Failures that are not the GPU's reach the host; the gate stays as it was.
TEST_F(GpuGateTest, AnotherFailureWhileBuildingPropagatesAndTheNextFrameTriesAgain) {
    gpu.build = BuildOutcome::OtherFailure;
    HostFrame f(48, 32);
    EXPECT_THROW(f.render(), std::runtime_error);
    EXPECT_FALSE(sharedGpuGate().disabled.load());
    EXPECT_EQ(f.allocations.load(), f.releases.load());
    EXPECT_EQ(gpu.record->built.load(), 0);

    gpu.build = BuildOutcome::Build;
    HostFrame next(48, 32);
    ASSERT_TRUE(next.render());
    EXPECT_TRUE(next.report.usedGpu);
    EXPECT_EQ(gpu.calls.load(), 2);
}

TEST_F(GpuGateTest, AnotherFailureWhileRenderingPropagatesAndKeepsTheRenderer) {
    for (RenderOutcome outcome : {RenderOutcome::OtherFailure, RenderOutcome::OutOfMemory}) {
        gpu.record->outcome = outcome;
        HostFrame f(48, 32);
        if (outcome == RenderOutcome::OutOfMemory)
            EXPECT_THROW(f.render(), std::bad_alloc);
        else
            EXPECT_THROW(f.render(), std::runtime_error);
        EXPECT_FALSE(sharedGpuGate().disabled.load());
        EXPECT_EQ(f.allocations.load(), 1);
        EXPECT_EQ(f.releases.load(), 1);
    }
    EXPECT_EQ(gpu.record->built.load(), 1);
    EXPECT_EQ(gpu.record->destroyed.load(), 0);
    // The lock was given back: the next frame gets the GPU at once.
    gpu.record->outcome = RenderOutcome::Render;
    HostFrame next(48, 32);
    ASSERT_TRUE(next.render());
    EXPECT_TRUE(next.report.usedGpu);
    EXPECT_EQ(gpu.calls.load(), 1);
}

TEST_F(GpuGateTest, AnAbortDuringTheSourceConversionEndsTheFrameAndReleasesTheBuffer) {
    HostFrame f(48, 32);
    // Two polls before the gate; the conversion's first poll says stop.
    f.stopAfterPolls = 2;
    EXPECT_FALSE(f.render());
    EXPECT_EQ(f.allocations.load(), 1);
    EXPECT_EQ(f.releases.load(), 1);
    EXPECT_EQ(gpu.record->renders.load(), 0);
    EXPECT_TRUE(f.untouched());
    // The gate is free again.
    HostFrame next(48, 32);
    ASSERT_TRUE(next.render());
    EXPECT_TRUE(next.report.usedGpu);
}

// Without Direct3D (this build) the real renderer cannot be built: the first
// frame falls back to the CPU and the GPU stays off until set-down.
TEST(GpuWithoutDirect3D, TheRendererReportsNoCompatibleGpuAndFramesUseTheCpu) {
    globalSetdown();
    try {
        GpuRenderer renderer;
        FAIL() << "a renderer was built without Direct3D";
    } catch (const GPUError& e) {
        EXPECT_STREQ(e.what(), "No compatible Direct3D 11 GPU");
        EXPECT_EQ(uint32_t(e.hresult), 0x80004005u);
    }
    HostFrame f(48, 32);
    const std::vector<float> expected = cpuReference(f.settings);
    ASSERT_TRUE(f.render());
    EXPECT_EQ(f.output, expected);
    EXPECT_FALSE(f.report.usedGpu);
    EXPECT_EQ(f.report.backend, "CPU");
    // Nothing was converted for a GPU that could not be had.
    EXPECT_EQ(f.allocations.load(), 1);
    EXPECT_TRUE(sharedGpuGate().disabled.load());
    globalSetdown();
    EXPECT_FALSE(sharedGpuGate().disabled.load());
}

}  // namespace
}  // namespace vesk
