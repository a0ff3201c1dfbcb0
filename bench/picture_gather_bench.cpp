// Gather throughput on pictures like real footage, per level, on one thread:
// a night scene (sparse lights on a dark opaque ground), an opaque textured
// daylight frame with few highlights, and a keyed element over nothing (wide
// transparent regions), each at gain 0 and 20, threshold off and on. The
// figure is samples per second of the thread's CPU time, so other work on a
// shared machine moves it less than wall time would. A band of rows from the
// middle of a 1920x1080 picture is gathered per iteration with the module's
// own circle pattern (Balanced, 96 samples, radius 15, Repeat Edge Pixels on,
// 8-bit output); the planes are built once, outside the timed loop.
//
// bench/picture_levels.sh runs an old and a new build of this benchmark in
// turn and prints their ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cli/demo_scene.h"
#include "bench/block_cache.h"
#include "core/render_settings.h"
#include "cpu/gather.h"
#include "cpu/gather_dispatch.h"
#include "cpu/gather_planes.h"
#include "exec/executor.h"
#include "kernel/sample_pattern.h"
#if defined(__x86_64__)
#include "cpu/opts/gather_avx2.h"
#include "cpu/opts/gather_avx512.h"
#endif

namespace vesk {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kBandRows = 48;
constexpr float kRadius = 15.0f;
constexpr int32_t kSamples = 96;

enum class Picture { night, daylight, keyed };

// What an 8-bit PNG read gives: byte / 255.
float eightBit(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }

// Smooth value noise in 0..1 with a period of `cell` pixels, deterministic.
float valueNoise(int32_t x, int32_t y, int32_t cell, uint32_t seed) {
    auto lattice = [seed](int32_t i, int32_t j) {
        return float(patternHash(uint32_t(i) * 73856093u ^ uint32_t(j) * 19349663u ^ seed) & 0xffffu) / 65535.0f;
    };
    const int32_t i = x / cell;
    const int32_t j = y / cell;
    const float fx = float(x % cell) / float(cell);
    const float fy = float(y % cell) / float(cell);
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * sx;
    const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Opaque textured daylight: mid-tone foliage and stone at several scales,
// a brighter sky band at the top and a few small specular highlights.
Rgba daylightPixel(int32_t x, int32_t y) {
    const float texture = 0.45f * valueNoise(x, y, 64, 1u) + 0.35f * valueNoise(x, y, 9, 2u) +
                          0.2f * valueNoise(x, y, 2, 3u);
    const float sky = y < kHeight / 5 ? 0.35f : 0.0f;
    float r = 0.15f + 0.5f * texture + sky;
    float g = 0.2f + 0.55f * texture + sky;
    float b = 0.1f + 0.35f * texture + sky * 1.4f;
    const bool glint = (patternHash(uint32_t(x / 3) * 2654435761u ^ uint32_t(y / 3) * 40503u) % 4000u) == 0u;
    if (glint) {
        r = g = b = 1.0f;
    }
    return Rgba{eightBit(r), eightBit(g), eightBit(b), 1.0f};
}

// A keyed element over nothing: the daylight texture inside a large soft
// blob and a few holes, transparent elsewhere, premultiplied.
Rgba keyedPixel(int32_t x, int32_t y) {
    const float dx = (float(x) - 0.45f * kWidth) / (0.3f * kWidth);
    const float dy = (float(y) - 0.5f * kHeight) / (0.42f * kHeight);
    const float wobble = 0.15f * valueNoise(x, y, 80, 7u);
    const float d = std::sqrt(dx * dx + dy * dy) + wobble;
    float a = std::clamp((1.05f - d) * 40.0f, 0.0f, 1.0f);
    if (valueNoise(x, y, 48, 9u) > 0.78f) {
        a = 0.0f;  // holes where the key took the background out
    }
    const float alpha = eightBit(a);
    const Rgba c = daylightPixel(x, y);
    return Rgba{eightBit(c.r * alpha), eightBit(c.g * alpha), eightBit(c.b * alpha), alpha};
}

struct Scene {
    SourceBuffer buffer;
    std::vector<unsigned char> out;
    SamplePattern pattern;
    GatherContext context;
};

void fillScene(Scene& scene, Picture picture, float gain, bool threshold) {
    scene.buffer.setRect(Rect{0, 0, kWidth, kHeight});
    scene.buffer.allocate(RenderContext{});
    if (picture == Picture::night) {
        const cli::Image night = cli::makeNightScene(kWidth, kHeight);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const float* p = night.at(x, y);
                scene.buffer.pixels[std::size_t(y) * kWidth + x] =
                    Rgba{eightBit(p[0]), eightBit(p[1]), eightBit(p[2]), eightBit(p[3])};
            }
        }
    } else {
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                scene.buffer.pixels[std::size_t(y) * kWidth + x] =
                    picture == Picture::daylight ? daylightPixel(x, y) : keyedPixel(x, y);
            }
        }
    }
    RenderSettings settings;
    settings.radius = kRadius;
    settings.gain = gain;
    settings.threshold = threshold ? 0.6f : 0.0f;
    settings.softness = 0.2f;
    settings.sampleCount = kSamples;
    settings.repeatEdges = true;
    const SanitizedSettings sanitized = sanitizeSettings(settings);
    scene.pattern = builtInPattern(sanitized);

    scene.out.assign(std::size_t(kWidth) * kBandRows * 4, 0);
    GatherContext& ctx = scene.context;
    const int32_t top = (kHeight - kBandRows) / 2;
    ctx.output = PixelView{scene.out.data(), kWidth, kBandRows, int64_t{kWidth} * 4, 0, top, kDepth8};
    ctx.pattern = &scene.pattern;
    ctx.buffer = &scene.buffer;
    ctx.radiusX = kRadius;
    ctx.radiusY = kRadius;
    ctx.settings = sanitized;
}

void pictureGather(benchmark::State& state, Picture picture, GatherLevel level) {
    if (supportedGatherLevel() < level) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    const auto gain = static_cast<float>(state.range(0));
    const bool threshold = state.range(1) != 0;
    Scene scene;
    fillScene(scene, picture, gain, threshold);
    const GatherPlanes planes(scene.context);
    for (int32_t r = 0; r < planes.height(); ++r) {
        planes.fillRow(r);
    }
    void (*simdRows)(const GatherFrame&, int32_t, int32_t, int32_t, int32_t) = nullptr;
#if defined(__x86_64__)
    simdRows = level == GatherLevel::Avx512 ? gatherRowsAvx512 : gatherRowsAvx2;
#endif
    for (auto _ : state) {
        if (level == GatherLevel::Scalar) {
            for (int32_t j = 0; j < kBandRows; ++j) {
                gatherRow(scene.context, j);
            }
        } else {
            simdRows(planes.frame(), 0, kBandRows, 0, planes.frame().width);
        }
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    const double samples = double(kWidth) * kBandRows * double(scene.pattern.size());
    // A rate counter divides by the thread's CPU time.
    state.counters["Gsamples"] =
        benchmark::Counter(samples / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

void pictureArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"gain", "threshold"})
        ->Args({0, 0})
        ->Args({0, 1})
        ->Args({20, 0})
        ->Args({20, 1})
        ->Unit(benchmark::kMillisecond);
}

// The opaque daylight target is stated at gain 10.
void daylightArgs(benchmark::internal::Benchmark* b) {
    pictureArgs(b);
    b->Args({10, 0});
}

// The whole gather stage of a 1920x1080 night frame (the planes filled from
// 8-bit host pixels, then every row) on the module's worker pool with 1 and 2
// workers, in wall time: the pool's spread of the stage over threads, serial
// parts included. The caller polls and does no rows itself, as in a host.
// The frame's memory comes from an allocator that keeps freed blocks for the
// next frame, as a host's memory manager does.
void frameGatherOnWorkers(benchmark::State& state) {
    const auto workers = static_cast<int32_t>(state.range(0));
    BlockCache cache;
    RenderContext memory;
    allocateThrough(cache, memory);
    Scene scene;
    fillScene(scene, Picture::night, 20.0f, false);
    scene.out.assign(std::size_t(kWidth) * kHeight * 4, 0);
    std::vector<unsigned char> layer(std::size_t(kWidth) * kHeight * 4);
    for (std::size_t p = 0; p < std::size_t(kWidth) * kHeight; ++p) {
        const Rgba c = scene.buffer.pixels[p];
        const float argb[4] = {c.a, c.r, c.g, c.b};
        for (int k = 0; k < 4; ++k) {
            layer[p * 4 + std::size_t(k)] = static_cast<unsigned char>(std::lround(argb[k] * 255.0f));
        }
    }
    GatherContext& ctx = scene.context;
    ctx.output = PixelView{scene.out.data(), kWidth, kHeight, int64_t{kWidth} * 4, 0, 0, kDepth8};
    ctx.source = PixelView{layer.data(), kWidth, kHeight, int64_t{kWidth} * 4, 0, 0, kDepth8};
    setSharedExecutorWorkers(workers);
    releaseSharedExecutor();
    const GatherLevel level = selectedGatherLevel();
    for (auto _ : state) {
        SourceBuffer unused;
        unused.setRect(Rect{0, 0, kWidth, kHeight});
        if (!gatherFrame(ctx, unused, memory, nullptr, level)) {
            state.SkipWithError("the gather stopped");
            break;
        }
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    setSharedExecutorWorkers(0);
    releaseSharedExecutor();
    state.SetLabel(gatherLevelName(level));
    const double samples = double(kWidth) * kHeight * double(scene.pattern.size());
    state.counters["Gsamples"] = benchmark::Counter(samples / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(frameGatherOnWorkers)->ArgName("workers")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

#define VESK_PICTURE_BENCH(picture, args)                                                                     \
    BENCHMARK_CAPTURE(pictureGather, picture##_scalar, Picture::picture, GatherLevel::Scalar)->Apply(args); \
    BENCHMARK_CAPTURE(pictureGather, picture##_avx2, Picture::picture, GatherLevel::Avx2)->Apply(args);     \
    BENCHMARK_CAPTURE(pictureGather, picture##_avx512, Picture::picture, GatherLevel::Avx512)->Apply(args)

#if defined(__x86_64__)
VESK_PICTURE_BENCH(night, pictureArgs);
VESK_PICTURE_BENCH(daylight, daylightArgs);
VESK_PICTURE_BENCH(keyed, pictureArgs);
#endif

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
