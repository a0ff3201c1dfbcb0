// The module's gather shader bytecode on a second Direct3D implementation
// (vkd3d's Direct3D 12 on Mesa's lavapipe), against the CPU gather.
//
// Frames go through renderFrame twice, once through the GPU gate with the
// D3D12 backend and once with Processing set to CPU, from the same layer, and
// must agree within the tolerance the texture filter's sub-texel precision
// allows (tests/gpu_windows/gpu_tolerance.h). Where every sample lands on a
// texel centre the filter has nothing to round, and the shader must give the
// CPU gather's floats bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/frame_setup.h"
#include "cpu/gather.h"
#include "exec/source_fill.h"
#include "core/pixel_view.h"
#include "core/source_buffer.h"
#include "gpu/gpu_backend.h"
#include "gpu/gpu_gate.h"
#include "host/global_setup.h"
#include "kernel/sample_pattern.h"
#include "render/render_frame.h"
#include "tests/gpu_vkd3d/d3d12_gather.h"
#include "tests/gpu_windows/gpu_tolerance.h"

namespace vesk {
namespace {

using testing::Comparison;

enum class Scene { WhitePoint, Noise };

// A small integer hash, so that the noise is the same on every machine.
uint32_t mixBits(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float unit(uint32_t seed) { return float(mixBits(seed) >> 8) / 16777216.0f; }

// A host layer of any depth, filled through writePixel so that the 8 and 16
// bit layers hold what the host would.
struct Layer {
    std::vector<unsigned char> bytes;
    PixelView view;

    Layer(int32_t w, int32_t h, int32_t depth, int32_t originX = 0, int32_t originY = 0) {
        const int64_t bytesPerPixel = depth == kDepthFloat ? 16 : depth == kDepth16 ? 8 : 4;
        const int64_t rowBytes = int64_t(w) * bytesPerPixel + 8;  // padded rows, as hosts have them
        bytes.assign(std::size_t(rowBytes * h), 0);
        view = PixelView{bytes.data(), w, h, rowBytes, originX, originY, depth};
    }

    void paint(Scene scene) {
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x) writePixel(view, x, y, colourAt(scene, x, y));
    }

    Rgba colourAt(Scene scene, int32_t x, int32_t y) const {
        if (scene == Scene::WhitePoint) return x == view.width / 2 && y == view.height / 2 ? Rgba{1, 1, 1, 1} : Rgba{};
        const uint32_t seed = uint32_t(y * 7919 + x) * 4u;
        const float pick = unit(seed);
        const float a = pick < 0.1f ? 0.0f : pick < 0.25f ? 0.45f : 1.0f;
        // One pixel in eight is a highlight, above 1 where the depth holds it.
        const float gain = unit(seed + 1) < 0.125f ? (view.depth == kDepthFloat ? 3.0f : 1.0f) : 0.8f;
        return Rgba{unit(seed + 2) * gain * a, unit(seed + 3) * gain * a, unit(seed + 4) * gain * a, a};
    }

    // Premultiplied float channels as the filter reads them.
    std::vector<float> floats() const {
        std::vector<float> v;
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x) {
                const Rgba c = readPixel(view, x + view.originX, y + view.originY);
                v.insert(v.end(), {c.r, c.g, c.b, c.a});
            }
        return v;
    }
};

// A float output of the given size and origin, every channel starting at a
// value no frame writes.
struct Output {
    std::vector<float> pixels;
    PixelView view;

    Output(int32_t x, int32_t y, int32_t w, int32_t h) : pixels(std::size_t(w) * h * 4, -7.0f) {
        view = PixelView{pixels.data(), w, h, int64_t(w) * 16, x, y, kDepthFloat};
    }
    // Channels in R, G, B, A order.
    std::vector<float> rgba() const {
        std::vector<float> v;
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x) {
                const Rgba c = readPixel(view, x + view.originX, y + view.originY);
                v.insert(v.end(), {c.r, c.g, c.b, c.a});
            }
        return v;
    }
};

RenderContext layerContext(const PixelView& layer, double downsampleY = 1.0, double pixelAspect = 1.0) {
    RenderContext context;
    context.width = layer.width;
    context.height = layer.height;
    context.downsampleY = downsampleY;
    context.pixelAspect = pixelAspect;
    context.inputBounds = {layer.originX, layer.originY, layer.originX + layer.width, layer.originY + layer.height};
    return context;
}

class D3d12AgainstCpu : public ::testing::Test {
protected:
    void SetUp() override {
        globalSetdown();
        setGpuRendererFactoryForTesting(testing::d3d12GatherFactory());
    }
    void TearDown() override {
        setGpuRendererFactoryForTesting({});
        globalSetdown();
    }
};

struct FrameCase {
    const char* name;
    Scene scene;
    int32_t depth;
    int32_t shape;  // 0 Circle .. 6 8 Star
    int32_t samples;
    float radius;
    float gain;
    float threshold;
    float softness;
    float mix;
    bool repeatEdges;
    int32_t layerWidth, layerHeight;
    int32_t outX, outY, outWidth, outHeight;  // the output view, in layer coordinates
    int32_t dispatches;                       // tiles of 256 columns and 8..256 rows
    double downsampleY = 1.0;
    double pixelAspect = 1.0;
};

// Renders the case on the GPU and on the CPU; returns the comparison.
Comparison renderAndCompare(const FrameCase& c) {
    Layer layer(c.layerWidth, c.layerHeight, c.depth);
    layer.paint(c.scene);
    RenderInputs inputs;
    inputs.source = layer.view;
    const RenderContext context = layerContext(layer.view, c.downsampleY, c.pixelAspect);

    RenderSettings s;
    s.radius = c.radius;
    s.gain = c.gain;
    s.threshold = c.threshold;
    s.softness = c.softness;
    s.mix = c.mix;
    s.jitter = 0.3f;
    s.rotation = 10.0f;
    s.sampleCount = c.samples;
    s.shape = Shape(c.shape);
    s.repeatEdges = c.repeatEdges;

    Output gpu(c.outX, c.outY, c.outWidth, c.outHeight);
    RenderReport gpuReport;
    EXPECT_TRUE(renderFrame(inputs, gpu.view, s, context, &gpuReport));
    EXPECT_TRUE(gpuReport.usedGpu) << "the frame did not reach the D3D12 backend";
    EXPECT_EQ(gpuReport.backend, testing::sharedD3d12Gather().backendName());
    EXPECT_EQ(gpuReport.dispatchCount, c.dispatches);
    EXPECT_FALSE(sharedGpuGate().disabled.load()) << "the D3D12 backend failed: " << testing::lastFailure();

    s.cpuOnly = 1;
    Output cpu(c.outX, c.outY, c.outWidth, c.outHeight);
    RenderReport cpuReport;
    EXPECT_TRUE(renderFrame(inputs, cpu.view, s, context, &cpuReport));
    EXPECT_FALSE(cpuReport.usedGpu);

    const std::vector<float> expected = cpu.rgba();
    const double range = testing::neighbourRange(layer.floats(), c.layerWidth, c.layerHeight, !c.repeatEdges);
    const Comparison cmp =
        testing::compareFloatFrames(gpu.rgba(), expected, c.outWidth, testing::plainMeanTolerance(range, c.mix, 0.0));
    // Agreement proves nothing about a frame the tolerance could hide.
    float brightest = 0.0f;
    for (float v : expected) brightest = std::max(brightest, v);
    EXPECT_GT(brightest, 2.0 * cmp.tolerance) << c.name << ": the CPU frame is too dim to compare";
    return cmp;
}

void runCases(const std::vector<FrameCase>& cases) {
    for (const FrameCase& c : cases) {
        const Comparison cmp = renderAndCompare(c);
        std::printf("%-28s %s\n", c.name, cmp.describe().c_str());
        EXPECT_TRUE(cmp.within) << c.name << ": " << cmp.describe();
    }
}

// A white point on a transparent layer through every built-in aperture: the
// shape itself, drawn by the shader. With 24 samples one sample alone moves
// an output pixel by more than the tolerance, so a misplaced one shows. The
// output reaches beyond the layer on every side, 50 x 44 pixels: partial
// thread groups both ways.
TEST_F(D3d12AgainstCpu, AWhitePointDrawsEveryShapeAsTheCpuDoes) {
    std::vector<FrameCase> cases;
    const char* names[] = {"white point circle", "white point ring",   "white point donut", "white point spiral",
                           "white point 3 star", "white point 5 star", "white point 8 star"};
    for (int32_t shape = 0; shape < 7; ++shape)
        cases.push_back({names[shape], Scene::WhitePoint, kDepthFloat, shape, 24, 9.0f, 1.0f, 0.0f, 0.1f, 1.0f, false,
                         30, 24, -10, -10, 50, 44, 1});
    runCases(cases);
}

// Noise through each depth's conversion into the source buffer, the edges
// repeated and not, hard and soft thresholds, gains up to 10000, output
// origins inside and outside the layer, sizes that leave thread groups part
// empty, several tiles a frame, 1000 samples.
TEST_F(D3d12AgainstCpu, NoiseFramesAgreeWithinTheSubTexelTolerance) {
    runCases({
        {"noise 8 bit", Scene::Noise, kDepth8, 0, 64, 4.5f, 2.0f, 0.0f, 0.1f, 1.0f, true, 37, 21, 0, 0, 37, 21, 1},
        {"noise 16 bit", Scene::Noise, kDepth16, 0, 64, 4.5f, 2.0f, 0.0f, 0.1f, 1.0f, true, 37, 21, 0, 0, 37, 21, 1},
        {"noise float", Scene::Noise, kDepthFloat, 0, 64, 4.5f, 2.0f, 0.0f, 0.1f, 1.0f, true, 37, 21, 0, 0, 37, 21, 1},
        {"edges off, grown output", Scene::Noise, kDepthFloat, 1, 48, 5.0f, 0.0f, 0.0f, 0.1f, 1.0f, false, 33, 19, -6,
         -6, 45, 31, 1},
        {"edges on, inner output", Scene::Noise, kDepth16, 2, 48, 5.0f, 0.0f, 0.0f, 0.1f, 1.0f, true, 40, 30, 7, 5, 23,
         17, 1},
        {"edges off, inner output", Scene::Noise, kDepth8, 3, 48, 6.0f, 1.0f, 0.0f, 0.1f, 1.0f, false, 40, 30, 9, 3, 21,
         19, 1},
        {"hard threshold", Scene::Noise, kDepthFloat, 0, 80, 4.0f, 1.0f, 0.5f, 0.0f, 1.0f, true, 36, 20, 0, 0, 36, 20,
         1},
        {"threshold above 1", Scene::Noise, kDepthFloat, 4, 80, 4.0f, 1.0f, 1.25f, 0.3f, 1.0f, false, 36, 20, 0, 0, 36,
         20, 1},
        {"soft threshold", Scene::Noise, kDepth16, 5, 80, 4.0f, 3.0f, 0.35f, 0.3f, 1.0f, false, 36, 20, -2, -3, 40, 26,
         1},
        {"gain 100", Scene::Noise, kDepthFloat, 6, 64, 3.5f, 100.0f, 0.0f, 0.1f, 1.0f, true, 30, 18, 0, 0, 30, 18, 1},
        {"gain 10000, soft threshold", Scene::Noise, kDepthFloat, 0, 64, 3.5f, 10000.0f, 0.2f, 0.4f, 1.0f, false, 30,
         18, 0, 0, 30, 18, 1},
        {"gain 10000, 8 bit", Scene::Noise, kDepth8, 1, 64, 3.5f, 10000.0f, 0.0f, 0.1f, 1.0f, true, 30, 18, 0, 0, 30,
         18, 1},
        {"mix 0.6", Scene::Noise, kDepth8, 0, 40, 4.0f, 2.0f, 0.3f, 0.2f, 0.6f, false, 30, 18, 0, 0, 30, 18, 1},
        {"aspect and downsampling",
         Scene::Noise,
         kDepthFloat,
         5,
         40,
         4.0f,
         2.0f,
         0.0f,
         0.1f,
         1.0f,
         false,
         30,
         18,
         -3,
         0,
         36,
         18,
         1,
         0.5,
         1.5},
        {"two tiles across", Scene::Noise, kDepthFloat, 0, 24, 3.0f, 2.0f, 0.0f, 0.1f, 1.0f, true, 300, 12, 0, 0, 300,
         12, 2},
        {"1000 samples, three tiles down", Scene::Noise, kDepthFloat, 0, 1000, 6.0f, 4.0f, 0.3f, 0.2f, 1.0f, false, 20,
         120, 0, 0, 20, 120, 3},
    });
}

// Samples on texel centres: a pattern of whole multiples of 1/4 with radius 4
// (and 8 down, from a vertical downsampling of 2), a source buffer of 32 x 16
// (so that the texture coordinates scale back to the centres exactly), and
// alphas that are powers of two (so that dividing by alpha and multiplying by
// its reciprocal agree). The filter then weighs one texel by exactly 1.
struct ExactCase {
    const char* name;
    float gain;
    float threshold;
    float softness;
    float mix;
    bool repeatEdges;
};

TEST_F(D3d12AgainstCpu, SamplesOnTexelCentresGiveTheCpuGathersFloatsExactly) {
    Layer layer(40, 24, kDepthFloat, -4, 2);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t seed = uint32_t(y * 40 + x) * 4u;
            const uint32_t pick = mixBits(seed) % 8;
            const float a = pick == 0 ? 0.0f : pick == 1 ? 0.25f : pick == 2 ? 0.5f : 1.0f;
            auto level = [&](uint32_t k) { return float(mixBits(seed + k) % 160) / 64.0f * a; };  // up to 2.5
            writePixel(layer.view, x, y, Rgba{level(1), level(2), level(3), a});
        }
    RenderInputs inputs;
    inputs.source = layer.view;
    const RenderContext context = layerContext(layer.view, 2.0);

    SamplePattern pattern;
    for (int32_t i = 0; i < 57; ++i)
        pattern.push_back({float(int32_t(mixBits(uint32_t(i)) % 13) - 6) / 4.0f,
                           float(int32_t(mixBits(uint32_t(i) + 99) % 9) - 4) / 4.0f});

    for (const ExactCase& c : {ExactCase{"plain mean, edges off", 0.0f, 0.0f, 0.1f, 1.0f, false},
                               ExactCase{"gain 7, edges on", 7.0f, 0.0f, 0.1f, 1.0f, true},
                               ExactCase{"gain 10000, hard threshold", 10000.0f, 0.6f, 0.0f, 1.0f, false},
                               ExactCase{"soft threshold, mix 0.5", 2.0f, 0.3f, 0.25f, 0.5f, true}}) {
        RenderSettings s;
        s.radius = 4.0f;
        s.gain = c.gain;
        s.threshold = c.threshold;
        s.softness = c.softness;
        s.mix = c.mix;
        s.sampleCount = int32_t(pattern.size());
        s.repeatEdges = c.repeatEdges;
        s = sanitizeSettings(s);

        SourceBuffer buffer;
        buffer.setRect({-1, 5, 31, 21});  // 32 x 16, inside the layer
        ASSERT_TRUE(prepareSourceBuffer(buffer, inputs.source, context, nullptr));

        Output gpu(-9, 1, 45, 23);  // beyond the buffer on every side
        RenderReport report;
        ASSERT_TRUE(testing::sharedD3d12Gather().renderGpu(buffer, inputs, gpu.view, sanitizeSettings(s), context,
                                                           pattern, &report));
        EXPECT_EQ(report.dispatchCount, 1);

        Output cpu(-9, 1, 45, 23);
        const GatherContext gather =
            makeGatherContext(cpu.view, pattern, buffer, sanitizeSettings(s), context, inputs.source);
        for (int32_t j = 0; j < cpu.view.height; ++j) gatherRow(gather, j);

        const Comparison cmp = testing::compareFloatFrames(gpu.rgba(), cpu.rgba(), cpu.view.width, 0.0);
        std::printf("%-28s %s\n", c.name, cmp.describe().c_str());
        EXPECT_EQ(cmp.differing, 0) << c.name << ": " << cmp.describe();
        float brightest = 0.0f;
        for (float v : cpu.rgba()) brightest = std::max(brightest, v);
        EXPECT_GT(brightest, 0.05f) << c.name << ": the CPU frame is empty";
    }
}

}  // namespace
}  // namespace vesk
