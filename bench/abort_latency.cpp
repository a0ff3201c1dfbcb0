// How long a frame takes to return once the host's abort flag rises: median and 99th percentile over many aborts.
//
//   vesk_abort_latency [ABORTS]     (default 200 per case)
//
// Cases: CPU frames at 1920x1080 and 3840x2160, at Balanced (96 samples) and
// at Custom 1000 samples, aborted while their gather runs; and a small frame
// queued at the GPU gate behind another frame that holds the GPU (a stand-in
// GPU backend that waits until it is released). The latency is the time from
// the moment another thread raises the flag to the moment renderFrame
// returns, which includes handing the frame's memory back: the CPU cases run
// with an allocator that frees to the C library (whose large blocks go back
// to the system, page by page) and with one that keeps freed blocks for the
// next frame, as a host's memory manager does. The worker pool is the host's
// (half the hardware threads). Also printed: how long one row of the widest,
// heaviest case takes on one worker, which is what an abort may have to wait
// for once it has been seen if rows were not cut into parts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/block_cache.h"
#include "core/pixel_view.h"
#include "core/render_context.h"
#include "core/render_report.h"
#include "core/render_settings.h"
#include "exec/executor.h"
#include "gpu/gpu_backend.h"
#include "render/render_frame.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A float frame in plain memory: a dim gradient with bright points, an
// abort flag that another thread raises, and the time of the frame's first
// host allocation (its source copy), after which only the gather is left.
struct Frame {
    int32_t width, height;
    std::vector<float> source, output;
    RenderInputs inputs;
    PixelView destination;
    RenderContext context;
    RenderSettings settings;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> firstAllocationNs{0};
    BlockCache* cache = nullptr;  // null: new and delete

    Frame(int32_t w, int32_t h, int32_t samples, BlockCache* blocks = nullptr)
        : width(w), height(h), source(std::size_t(w) * std::size_t(h) * 4), output(source.size()), cache(blocks) {
        std::mt19937 random(7);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                float* p = &source[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                const float g = 0.05f + 0.1f * float(y) / float(h);
                p[0] = 1.0f;
                p[1] = g * 0.6f;
                p[2] = g * 0.7f;
                p[3] = g;
            }
        for (int i = 0; i < w * h / 5000; ++i) {
            float* p = &source[(std::size_t(random() % uint32_t(h)) * std::size_t(w) + random() % uint32_t(w)) * 4];
            p[1] = 4.0f;
            p[2] = 3.2f;
            p[3] = 2.0f;
        }
        inputs.source = PixelView{source.data(), w, h, int64_t(w) * 16, 0, 0, kDepthFloat};
        destination = PixelView{output.data(), w, h, int64_t(w) * 16, 0, 0, kDepthFloat};
        context.width = w;
        context.height = h;
        context.abort = [](void* self) { return static_cast<Frame*>(self)->stop.load(std::memory_order_relaxed); };
        context.abortContext = this;
        context.allocate = [](std::size_t bytes, void* self) {
            auto* f = static_cast<Frame*>(self);
            int64_t none = 0;
            f->firstAllocationNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
            return HostBlock{f->cache != nullptr ? f->cache->take(bytes) : ::operator new(bytes), nullptr};
        };
        context.release = [](HostBlock block, void* self) {
            auto* f = static_cast<Frame*>(self);
            if (f->cache != nullptr) {
                f->cache->give(block.data);
            } else {
                ::operator delete(block.data);
            }
        };
        context.allocatorContext = this;
        settings.radius = 15.0f;
        settings.gain = 4.0f;
        settings.threshold = 0.6f;
        settings.sampleCount = samples;
        settings.cpuOnly = 1;
    }
    Frame(const Frame&) = delete;
};

struct Outcome {
    bool aborted;
    double latencyMs;
    bool inGather;  // the abort came once the frame's source copy was made
    double gatherStartMs;
};

Outcome abortOnce(Frame& f, std::chrono::microseconds delay) {
    f.stop = false;
    f.firstAllocationNs = 0;
    RenderReport report;
    std::atomic<int64_t> raisedNs{0};
    const Clock::time_point start = Clock::now();
    // Joined when it goes out of scope, whatever renderFrame does.
    std::jthread raiser([&f, &raisedNs, delay] {
        std::this_thread::sleep_for(delay);
        raisedNs.store(Clock::now().time_since_epoch().count());
        f.stop.store(true);
    });
    const bool finished = renderFrame(f.inputs, f.destination, f.settings, f.context, &report);
    const Clock::time_point end = Clock::now();
    raiser.join();
    const Clock::time_point raised{Clock::duration(raisedNs.load())};
    const int64_t allocated = f.firstAllocationNs.load();
    // The planes' set-up time is reported once they are made, when the
    // gather (which fills them as it goes) starts.
    const bool gatherStarted = allocated != 0 && report.prefilterMs > 0.0;
    const double gatherStartMs =
        gatherStarted ? msBetween(start, Clock::time_point(Clock::duration(allocated))) + report.prefilterMs : 0.0;
    return {!finished, msBetween(raised, end), gatherStarted, gatherStartMs};
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[at];
}

// missed: aborts that came before the measured part (and are left out);
// finished: frames done before their abort.
void printRow(const std::string& name, const std::vector<double>& latencies, int missed, int finished) {
    if (latencies.empty()) {
        std::printf("%-42s  no aborted frames\n", name.c_str());
        return;
    }
    std::printf("%-42s %6zu %7d %8d %10.3f %10.3f %10.3f\n", name.c_str(), latencies.size(), missed, finished,
                percentile(latencies, 50), percentile(latencies, 99),
                *std::max_element(latencies.begin(), latencies.end()));
}

// Aborts a CPU frame `aborts` times while its gather runs, at a random
// moment of the gather's first part. Where the gather starts (after the
// source copy and its fill) is learnt from the aborts themselves, since a
// loaded machine moves it: one that came before it counts as missed and
// moves the next ones later.
void cpuCase(const std::string& name, int32_t w, int32_t h, int32_t samples, int aborts, BlockCache* cache) {
    Frame f(w, h, samples, cache);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> within(0.0, 30.0);
    double gatherStartMs = 20.0;
    std::vector<double> latencies;
    int missed = 0, finished = 0;
    while (int(latencies.size()) < aborts && missed + finished < 4 * aborts) {
        const double atMs = gatherStartMs * 1.2 + 2.0 + within(random);
        const Outcome o = abortOnce(f, std::chrono::microseconds(int64_t(atMs * 1000.0)));
        if (!o.aborted) {
            ++finished;  // done before the flag rose: no abort to measure
            gatherStartMs *= 0.8;
        } else if (!o.inGather) {
            ++missed;
            gatherStartMs *= 1.25;
        } else {
            latencies.push_back(o.latencyMs);
            gatherStartMs = o.gatherStartMs;
        }
    }
    printRow(name, latencies, missed, finished);
}

// The GPU stand-in: holds the GPU until released, then renders nothing
// (the frame that waits for it is the one measured).
struct Hold {
    std::mutex lock;
    std::condition_variable signal;
    bool holding = false, released = false;
};

class HoldingGpu final : public GpuBackend {
public:
    explicit HoldingGpu(std::shared_ptr<Hold> hold) : hold_(std::move(hold)) {}
    bool renderGpu(const SourceBuffer&, const RenderInputs&, const PixelView&, const SanitizedSettings&,
                   const RenderContext&, const SamplePattern&, RenderReport*) override {
        std::unique_lock<std::mutex> guard(hold_->lock);
        hold_->holding = true;
        hold_->signal.notify_all();
        hold_->signal.wait(guard, [&] { return hold_->released; });
        return true;
    }
    const std::string& backendName() const override { return name_; }

private:
    std::shared_ptr<Hold> hold_;
    std::string name_ = "Holding stand-in";
};

void gateCase(int aborts) {
    auto hold = std::make_shared<Hold>();
    setGpuRendererFactoryForTesting([hold] { return std::unique_ptr<GpuBackend>(std::make_unique<HoldingGpu>(hold)); });
    Frame holder(64, 48, 96), waiter(64, 48, 96);
    holder.settings.cpuOnly = 0;
    waiter.settings.cpuOnly = 0;
    std::thread first([&] {
        RenderReport report;
        renderFrame(holder.inputs, holder.destination, holder.settings, holder.context, &report);
    });
    {
        std::unique_lock<std::mutex> guard(hold->lock);
        hold->signal.wait(guard, [&] { return hold->holding; });
    }
    std::mt19937 random(13);
    std::uniform_int_distribution<int> within(1000, 9000);
    std::vector<double> latencies;
    int finished = 0;
    while (int(latencies.size()) < aborts) {
        const Outcome o = abortOnce(waiter, std::chrono::microseconds(within(random)));
        if (!o.aborted) {
            ++finished;
            break;  // the gate let it through: the holder is broken
        }
        latencies.push_back(o.latencyMs);
    }
    {
        std::lock_guard<std::mutex> guard(hold->lock);
        hold->released = true;
    }
    hold->signal.notify_all();
    first.join();
    setGpuRendererFactoryForTesting({});
    printRow("queued at the GPU gate, 64x48", latencies, 0, finished);
}

// One row of a 3840-pixel-wide frame at 1000 samples on one worker: a strip
// of a few rows of a 4K frame, less the same strip at 1 sample.
void rowTime() {
    setSharedExecutorWorkers(1);
    releaseSharedExecutor();
    constexpr int32_t kRows = 8;
    auto strip = [](int32_t samples) {
        Frame f(3840, kRows, samples);
        f.context.height = 2160;
        f.context.inputBounds = Rect{0, 0, 3840, kRows};
        RenderReport report;
        double best = 1e30;
        for (int i = 0; i < 3; ++i) {
            const Clock::time_point start = Clock::now();
            renderFrame(f.inputs, f.destination, f.settings, f.context, &report);
            best = std::min(best, msBetween(start, Clock::now()));
        }
        return best;
    };
    const double heavy = strip(1000), light = strip(1);
    setSharedExecutorWorkers(0);
    releaseSharedExecutor();
    std::printf(
        "one 3840-pixel row at 1000 samples on one worker: %.2f ms (best of 3; %d-row strips, 1-sample strip "
        "subtracted)\n",
        (heavy - light) / kRows, kRows);
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
    const int aborts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::printf("worker threads: %d; %d aborts per case; latency from the flag rising to renderFrame returning\n",
                vesk::sharedExecutor()->workerCount(), aborts);
    vesk::rowTime();
    std::printf("%-42s %6s %7s %8s %10s %10s %10s\n", "case", "aborts", "missed", "finished", "median ms", "p99 ms",
                "max ms");
    for (const bool keep : {false, true}) {
        vesk::BlockCache cache;
        const std::string freed = keep ? ", kept" : ", freed";
        vesk::cpuCase("CPU 1920x1080, Balanced (96)" + freed, 1920, 1080, 96, aborts, keep ? &cache : nullptr);
        vesk::cpuCase("CPU 1920x1080, Custom 1000" + freed, 1920, 1080, 1000, aborts, keep ? &cache : nullptr);
        vesk::cpuCase("CPU 3840x2160, Balanced (96)" + freed, 3840, 2160, 96, aborts, keep ? &cache : nullptr);
        vesk::cpuCase("CPU 3840x2160, Custom 1000" + freed, 3840, 2160, 1000, aborts, keep ? &cache : nullptr);
    }
    vesk::gateCase(aborts);
    return 0;
}
