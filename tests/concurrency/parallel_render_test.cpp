// Several host threads rendering at once share the worker pool; each frame
// must come out exactly as it does alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/exports.h"
#include "hostsim/host.h"
#include "core/param_index.h"

namespace vesk {
namespace {

using hostsim::FrameRun;
using hostsim::Host;
using hostsim::World;

// One frame to request: the bit depth to render at and the rectangle wanted, which may reach
// outside the layer.
struct Job {
    int bits;
    PF_LRect request;
};

TEST(ParallelRender, FramesRenderedAtOnceMatchFramesRenderedAlone) {
    Host host({&EffectMain, &PluginDataEntryFunction2});
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setSlider(hostIndex(ParamIndex::Radius), 5);
    host.setSlider(hostIndex(ParamIndex::HighlightGain), 2);
    host.setSlider(hostIndex(ParamIndex::LumaThreshold), 30);
    host.setCheckbox(hostIndex(ParamIndex::RepeatEdges), false);
    World input(96, 80, 0);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 96; ++x)
            input.set(x, y, {float((x * 7 + y) % 11) / 10, float((y * 3) % 7) / 6, 0.2f, 1});
    // One layer for all frames; the host hands it over at each frame's depth.
    host.setInput(&input);
    // Against the 96 by 80 layer, {-10, -10, 60, 50} starts 10 pixels beyond the left and top
    // edges, and the two 16-bit requests meet at row 40.
    const std::vector<Job> jobs = {
        {8, {-10, -10, 60, 50}}, {8, {30, 20, 106, 90}},  {16, {0, 0, 96, 40}},
        {16, {0, 40, 96, 80}},   {32, {-6, -6, 102, 86}}, {32, {10, 10, 40, 70}},
    };

    // These reference frames finish one after another before any thread starts, so nothing
    // competes with them.
    std::vector<FrameRun> alone;
    for (const Job& j : jobs) alone.push_back(host.renderSmart(hostsim::depthForBits(j.bits), j.request));

    // Sized up front so that each thread assigns its own element and the vector never reallocates
    // under them.
    std::vector<FrameRun> together(jobs.size());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while earlier threads may still
    // be running.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back(
            [&, i] { together[i] = host.renderSmart(hostsim::depthForBits(jobs[i].bits), jobs[i].request); });
    for (std::thread& t : threads) t.join();

    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        // Errors are checked before the outputs are dereferenced below.
        ASSERT_EQ(alone[i].err, PF_Err_NONE);
        ASSERT_EQ(together[i].err, PF_Err_NONE);
        const World& a = *alone[i].output;
        const World& b = *together[i].output;
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        // Without this, two empty frames would match without comparing a single pixel.
        ASSERT_GT(a.width(), 0);
        for (int32_t y = 0; y < a.height(); ++y)
            for (int32_t x = 0; x < a.width(); ++x)
                for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(a.raw(x, y, ch), b.raw(x, y, ch)) << x << "," << y;
    }
    // Read after the joins, so a frame still in progress cannot show up as an imbalance.
    EXPECT_EQ(host.ledger().imbalance(), "");
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
}

}  // namespace
}  // namespace vesk
