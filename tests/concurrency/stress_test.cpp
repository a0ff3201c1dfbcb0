// Load from several host threads at once through the command entry: frames of
// different depths and rectangles, random aborts, a UI thread sending UI
// updates and About commands, and global set-down followed by set-up while
// frames are in flight. Every completed frame must equal the same frame
// rendered alone, every aborted one must return 517, and everything taken from
// the host must be given back. Runs for VESK_STRESS_SECONDS (default 2) with
// VESK_STRESS_THREADS render threads (default 4); scripts/stress.sh runs it
// under ThreadSanitizer for as long as asked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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

struct Job {
    int bits;
    PF_LRect request;
};

double envNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

bool sameFrame(const World& a, const World& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.depth() != b.depth()) return false;
    const std::size_t used = std::size_t(a.width()) * std::size_t(a.bytesPerPixel());
    for (int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), used) != 0) return false;
    return true;
}

// A command from a thread of the host's own, with its own output record, as
// the host's UI thread sends it while render threads are busy.
PF_Err sideCommand(Host& host, PF_Cmd cmd, void* extra = nullptr) {
    auto call = host.directCall();
    PF_OutData out{};
    return EffectMain(cmd, &call->in, &out,
                      cmd == PF_Cmd_GLOBAL_SETUP || cmd == PF_Cmd_GLOBAL_SETDOWN ? nullptr : host.params(), nullptr,
                      extra);
}

TEST(Stress, FramesAbortsUiAndSetDownsAtOnce) {
    const double seconds = envNumber("VESK_STRESS_SECONDS", 2);
    const int threads = std::max(1, int(envNumber("VESK_STRESS_THREADS", 4)));

    Host host({&EffectMain, &PluginDataEntryFunction2});
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setSlider(hostIndex(ParamIndex::Radius), 6);
    host.setSlider(hostIndex(ParamIndex::HighlightGain), 3);
    host.setSlider(hostIndex(ParamIndex::LumaThreshold), 25);
    host.setCheckbox(hostIndex(ParamIndex::RepeatEdges), false);
    World input(72, 56, 0);
    for (int32_t y = 0; y < 56; ++y)
        for (int32_t x = 0; x < 72; ++x)
            input.set(x, y,
                      {float((x * 5 + y * 3) % 13) / 12, float((x ^ y) % 7) / 6, 0.3f, (x + y) % 9 ? 1.0f : 0.5f});
    host.setInput(&input);
    // Large enough to go through the worker pool, small enough for many frames.
    const std::vector<Job> jobs = {
        {8, {-8, -8, 80, 64}},  {8, {20, 10, 60, 50}},  {16, {0, 0, 72, 56}},
        {16, {-8, 30, 40, 64}}, {32, {-8, -8, 80, 64}}, {32, {30, -4, 80, 40}},
    };
    std::vector<FrameRun> alone;
    for (const Job& j : jobs) {
        alone.push_back(host.renderSmart(hostsim::depthForBits(j.bits), j.request));
        ASSERT_EQ(alone.back().err, PF_Err_NONE);
        ASSERT_GT(alone.back().output->height(), 0);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> completed{0}, aborted{0}, setdowns{0}, uiCommands{0}, failures{0};
    std::vector<std::string> failureNotes(std::size_t(threads) + 1);

    std::vector<std::thread> renderers;
    for (int t = 0; t < threads; ++t)
        renderers.emplace_back([&, t] {
            std::mt19937 rng(1234u + unsigned(t));
            while (!stop.load()) {
                const std::size_t j = rng() % jobs.size();
                const bool abortThis = rng() % 4 == 0;
                Host::abortThisThreadAfterPolls(abortThis ? int64_t(rng() % 4) : -1);
                FrameRun run = host.renderSmart(hostsim::depthForBits(jobs[j].bits), jobs[j].request);
                Host::abortThisThreadAfterPolls(-1);
                if (run.err == PF_Err_NONE && sameFrame(*run.output, *alone[j].output)) {
                    ++completed;
                } else if (run.err == PF_Interrupt_CANCEL && abortThis) {
                    ++aborted;
                } else {
                    ++failures;
                    failureNotes[std::size_t(t)] = "job " + std::to_string(j) + " returned " + std::to_string(run.err) +
                                                   (run.err == PF_Err_NONE ? " with different pixels" : "");
                }
            }
        });
    std::thread ui([&] {
        std::mt19937 rng(99);
        while (!stop.load()) {
            PF_UserChangedParamExtra about{hostIndex(ParamIndex::About)};
            PF_UserChangedParamExtra radius{hostIndex(ParamIndex::Radius)};
            PF_Err err = PF_Err_NONE;
            switch (rng() % 5) {
                case 0:
                    err = sideCommand(host, PF_Cmd_UPDATE_PARAMS_UI);
                    break;
                case 1:
                    err = sideCommand(host, PF_Cmd_USER_CHANGED_PARAM, &radius);
                    break;
                case 2:
                    err = sideCommand(host, PF_Cmd_USER_CHANGED_PARAM, &about);
                    break;
                case 3:
                    err = sideCommand(host, PF_Cmd_ABOUT);
                    break;
                default:
                    // The host unloads the effect's globals and loads them
                    // again while other threads are still rendering.
                    err = sideCommand(host, PF_Cmd_GLOBAL_SETDOWN);
                    if (err == PF_Err_NONE) err = sideCommand(host, PF_Cmd_GLOBAL_SETUP);
                    if (err == PF_Err_NONE) ++setdowns;
                    break;
            }
            ++uiCommands;
            if (err != PF_Err_NONE) {
                ++failures;
                failureNotes.back() = "UI thread: command returned " + std::to_string(err);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 20));
        }
    });
    while (std::chrono::steady_clock::now() < deadline && failures.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (std::thread& t : renderers) t.join();
    ui.join();

    std::printf(
        "stress: %d render threads, %.1f s: %lld frames completed, %lld aborted, %lld set-downs survived, "
        "%lld UI commands\n",
        threads, seconds, (long long)completed.load(), (long long)aborted.load(), (long long)setdowns.load(),
        (long long)uiCommands.load());
    for (const std::string& note : failureNotes) EXPECT_EQ(note, "");
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(completed.load(), 0);
    EXPECT_GT(setdowns.load(), 0);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

}  // namespace
}  // namespace vesk
