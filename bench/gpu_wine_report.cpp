// GPU frames under Wine: what the tiling did and what the CPU side of a GPU
// frame cost. Under Wine, Direct3D 11 runs on Mesa's software rasteriser, so
// the GPU time printed here is CPU time spent emulating a GPU; it says nothing
// about the speed of the GPU path on real hardware and is not reported as such.
// What carries over to real hardware: the dispatch counts and sizes, and the
// CPU-side passes (the source conversion before the upload and the readback
// into the host's pixels), which run on the worker pool either way.
//
// Run under Wine with an X display, e.g.
//   xvfb-run -a cmake/wine-run.sh build-win/wineprefix build-win/vesk_gpu_wine_report.exe
#include <algorithm>
#include <cstdio>
#include <vector>

#include "gpu/gpu_gate.h"
#include "host/global_setup.h"
#include "render/render_frame.h"

namespace {

using namespace vesk;

struct Case {
    int32_t width, height, samples;
};

struct Figures {
    bool usedGpu = false;
    int32_t dispatches = 0;
    int64_t largestDispatch = 0;
    std::vector<double> prefilterMs, readbackMs, emulatedGpuMs;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Figures measure(const Case& c, int repeats) {
    std::vector<float> source(std::size_t(c.width) * c.height * 4), output(source.size());
    for (std::size_t i = 0; i < source.size(); i += 4) {
        source[i] = 1.0f;
        source[i + 1] = float(i % 97) / 97.0f;
        source[i + 2] = float(i % 89) / 89.0f;
        source[i + 3] = 0.2f;
    }
    RenderInputs inputs;
    inputs.source = PixelView{source.data(), c.width, c.height, int64_t(c.width) * 16, 0, 0, kDepthFloat};
    const PixelView out{output.data(), c.width, c.height, int64_t(c.width) * 16, 0, 0, kDepthFloat};
    RenderContext context;
    context.width = c.width;
    context.height = c.height;
    RenderSettings settings;
    settings.radius = 8.0f;
    settings.gain = 2.0f;
    settings.threshold = 0.3f;
    settings.sampleCount = c.samples;
    Figures f;
    for (int r = 0; r < repeats; ++r) {
        RenderReport report;
        renderFrame(inputs, out, settings, context, &report);
        f.usedGpu = report.usedGpu;
        f.dispatches = report.dispatchCount;
        f.largestDispatch = report.maxDispatchWork;
        f.prefilterMs.push_back(report.prefilterMs);
        f.readbackMs.push_back(report.readbackMs);
        f.emulatedGpuMs.push_back(report.gpuMs);
    }
    return f;
}

}  // namespace

int main() {
    const Case cases[] = {{300, 100, 64}, {1280, 720, 48}, {1920, 1080, 96}, {1024, 1024, 384}};
    std::printf(
        "GPU frames under Wine (Direct3D 11 on a software rasteriser: the emulated GPU time is CPU\n"
        "time, not a GPU figure). Median of 3 frames.\n\n");
    std::printf("%-18s %-4s %10s %16s %14s %14s %18s\n", "frame x samples", "GPU", "dispatches", "largest dispatch",
                "conversion ms", "readback ms", "(emulated GPU ms)");
    for (const Case& c : cases) {
        const Figures f = measure(c, 3);
        std::printf("%5dx%-5d x %4d %-4s %10d %16lld %14.2f %14.2f %18.1f\n", c.width, c.height, c.samples,
                    f.usedGpu ? "yes" : "no", f.dispatches, static_cast<long long>(f.largestDispatch),
                    median(f.prefilterMs), median(f.readbackMs), median(f.emulatedGpuMs));
    }
    vesk::globalSetdown();
    return 0;
}
