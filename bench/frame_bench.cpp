// Whole frames through the module's entry point and the simulated host, as a
// host would render them: 1920x1080 at Balanced quality (96 samples), smart
// render at 8 and 32 bits per channel, on the module's worker pool.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "host/exports.h"
#include "hostsim/host.h"
#include "core/param_index.h"

namespace vesk {
namespace {

using hostsim::Host;
using hostsim::World;

void BM_SmartRenderFrame(benchmark::State& state) {
    const int bits = int(state.range(0));
    Host host({&EffectMain, &PluginDataEntryFunction2});
    if (host.globalSetup() != PF_Err_NONE || host.paramsSetup() != PF_Err_NONE) {
        state.SkipWithError("set-up failed");
        return;
    }
    host.setPopup(hostIndex(ParamIndex::Quality), 2);
    host.setSlider(hostIndex(ParamIndex::Radius), 15);
    host.setSlider(hostIndex(ParamIndex::HighlightGain), 4);
    host.setSlider(hostIndex(ParamIndex::LumaThreshold), 60);
    World input(1920, 1080, hostsim::depthForBits(bits));
    // A night street: dark gradient with scattered lights.
    std::srand(7);
    for (int32_t y = 0; y < 1080; ++y)
        for (int32_t x = 0; x < 1920; ++x) {
            const float g = 0.05f + 0.1f * float(y) / 1080.0f;
            input.set(x, y, {g * 0.6f, g * 0.7f, g, 1});
        }
    for (int i = 0; i < 400; ++i) {
        const int32_t x = std::rand() % 1920, y = std::rand() % 1080;
        const float v = bits == 32 ? 4.0f : 1.0f;
        input.set(x, y, {v, v * 0.8f, v * 0.5f, 1});
    }
    host.setInput(&input);
    for (auto _ : state) {
        const hostsim::FrameRun run = host.renderSmart(hostsim::depthForBits(bits));
        if (run.err != PF_Err_NONE) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(run.output.get());
    }
    state.counters["Msamples/s"] =
        benchmark::Counter(1920.0 * 1080.0 * 96.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    host.globalSetdown();
}
BENCHMARK(BM_SmartRenderFrame)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
