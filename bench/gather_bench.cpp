// Throughput of the gather levels on one thread, the scalar reference beside
// the SIMD gathers: rows are handed to the row function directly, without the
// worker pool, so the figure is the per-core cost of a sample. The SIMD
// levels' planes are built once, outside the timed loop, like the source
// buffer (a whole frame, planes included, is bench/frame_levels.sh's job).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cpu/gather.h"
#include "cpu/gather_dispatch.h"
#include "cpu/gather_planes.h"
#if defined(__x86_64__)
#include "cpu/opts/gather_avx2.h"
#include "cpu/opts/gather_avx512.h"
#endif
#include "core/render_settings.h"

namespace vesk {
namespace {

constexpr int32_t kOutputWidth = 256;
constexpr int32_t kOutputHeight = 64;
constexpr float kRadius = 12.0f;

// An even spread of offsets over the unit disc (golden-angle spiral), enough
// for a realistic memory access pattern without depending on the pattern builder.
SamplePattern discPattern(int32_t count) {
    SamplePattern pattern;
    pattern.reserve(static_cast<std::size_t>(count));
    const double goldenAngle = 2.399963229728653;
    for (int32_t k = 0; k < count; ++k) {
        const double r = std::sqrt((k + 0.5) / count);
        const double a = k * goldenAngle;
        pattern.push_back(SampleOffset{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    return pattern;
}

void gatherRows(benchmark::State& state, GatherLevel level) {
    if (supportedGatherLevel() < level) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    const auto samples = static_cast<int32_t>(state.range(0));
    const bool threshold = state.range(1) != 0;

    // The buffer covers the output grown by the radius on every side, filled
    // with a mix of dark, mid and bright pixels so every branch is taken.
    const int32_t margin = static_cast<int32_t>(std::ceil(kRadius)) + 1;
    SourceBuffer buffer;
    buffer.setRect(Rect{-margin, -margin, kOutputWidth + margin, kOutputHeight + margin});
    buffer.allocate(RenderContext{});
    for (int32_t y = 0; y < buffer.height(); ++y) {
        for (int32_t x = 0; x < buffer.width(); ++x) {
            const float a = ((x + y) % 7 == 0) ? 0.0f : 1.0f;
            const float v = static_cast<float>((x * 13 + y * 7) % 17) / 8.0f;
            buffer.pixels[y * buffer.width() + x] = Rgba{v * a, 0.5f * v * a, 0.25f * a, a};
        }
    }

    std::vector<float> out(static_cast<std::size_t>(kOutputWidth) * kOutputHeight * 4);
    const SamplePattern pattern = discPattern(samples);

    GatherContext ctx;
    ctx.output = PixelView{out.data(), kOutputWidth, kOutputHeight, int64_t{kOutputWidth} * 16, 0, 0, kDepthFloat};
    ctx.pattern = &pattern;
    ctx.buffer = &buffer;
    ctx.radiusX = kRadius;
    ctx.radiusY = kRadius;
    RenderSettings settings;
    settings.gain = 2.0f;
    settings.threshold = threshold ? 0.6f : 0.0f;
    settings.softness = 0.2f;
    settings.mix = 1.0f;
    settings.sampleCount = samples;
    settings.repeatEdges = false;
    ctx.settings = sanitizeSettings(settings);

    const GatherPlanes planes(ctx);
    for (int32_t r = 0; r < planes.height(); ++r) {
        planes.fillRow(r);
    }
    void (*simdRows)(const GatherFrame&, int32_t, int32_t, int32_t, int32_t) = nullptr;
#if defined(__x86_64__)
    simdRows = level == GatherLevel::Avx512 ? gatherRowsAvx512 : gatherRowsAvx2;
#endif

    for (auto _ : state) {
        if (level == GatherLevel::Scalar) {
            for (int32_t j = 0; j < kOutputHeight; ++j) {
                gatherRow(ctx, j);
            }
        } else {
            simdRows(planes.frame(), 0, kOutputHeight, 0, planes.frame().width);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double samplesPerFrame = double(kOutputWidth) * kOutputHeight * samples;
    state.counters["samples/s"] = benchmark::Counter(samplesPerFrame, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] =
        benchmark::Counter(double(kOutputWidth) * kOutputHeight, benchmark::Counter::kIsIterationInvariantRate);
}

void gatherArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"samples", "threshold"})
        ->Args({96, 0})
        ->Args({96, 1})
        ->Args({384, 0})
        ->Args({384, 1})
        ->Unit(benchmark::kMillisecond);
}

// One benchmark per gather level, named after it; bench/frame_levels.sh
// reads the figures of each as a multiple of the scalar reference's.
void BM_Gather(benchmark::State& state, GatherLevel level) { gatherRows(state, level); }
BENCHMARK_CAPTURE(BM_Gather, scalar, GatherLevel::Scalar)->Apply(gatherArgs);
#if defined(__x86_64__)
BENCHMARK_CAPTURE(BM_Gather, avx2, GatherLevel::Avx2)->Apply(gatherArgs);
BENCHMARK_CAPTURE(BM_Gather, avx512, GatherLevel::Avx512)->Apply(gatherArgs);
#endif

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
