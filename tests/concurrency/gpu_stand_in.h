// A GPU backend the tests can hold, fail or release at will, so the GPU gate's rules can be checked
#pragma once

// A GPU backend for tests of the GPU gate: it "renders" with the CPU gather
// (so a frame it finishes is exactly the CPU frame), and can be told to wait
// for the test, fail with GPUError, or fail with another exception. It
// records what happened to it so that tests can check the gate's rules.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "cpu/frame_setup.h"
#include "cpu/gather.h"
#include "exec/executor.h"
#include "gpu/gpu_backend.h"
#include "gpu/gpu_error.h"
#include "render/render_frame.h"

namespace vesk::testing {

// A one-way door: threads wait at it until it is opened.
class Door {
public:
    explicit Door(bool initiallyOpen) : open_(initiallyOpen) {}
    void open() {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = true;
        signal_.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = false;
    }
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        signal_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool open_;
};

enum class RenderOutcome { Render, GpuFailure, OtherFailure, OutOfMemory };

// Everything a test configures and observes, shared by the factory and the
// backends it builds (a backend may outlive the test's interest in it).
struct StandInRecord {
    std::atomic<int> built{0};      // backends constructed
    std::atomic<int> destroyed{0};  // backends destroyed
    std::atomic<int> renders{0};    // renderGpu calls begun
    std::atomic<int> active{0};     // renderGpu calls running now
    std::atomic<int> mostActive{0};
    std::atomic<int> entered{0};   // renderGpu calls that reached the door
    std::atomic<int> finished{0};  // renderGpu calls that returned normally
    // Order of events, for checks of what came first.
    std::atomic<int> clock{0};
    std::atomic<int> lastRenderEnd{-1};
    std::atomic<int> lastDestroy{-1};

    RenderOutcome outcome = RenderOutcome::Render;  // set before frames start
    int32_t failureCode = int32_t(0x887A0005u);     // GpuFailure's HRESULT: DXGI_ERROR_DEVICE_REMOVED
    Door door{true};
};

class StandInGpu final : public GpuBackend {
public:
    explicit StandInGpu(std::shared_ptr<StandInRecord> record) : record_(std::move(record)) { ++record_->built; }
    ~StandInGpu() override {
        record_->lastDestroy = record_->clock++;
        ++record_->destroyed;
    }

    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& s, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override {
        ++record_->renders;
        const int nowActive = ++record_->active;
        int most = record_->mostActive.load();
        while (nowActive > most && !record_->mostActive.compare_exchange_weak(most, nowActive)) {
        }
        ++record_->entered;
        record_->door.pass();
        struct Leave {
            StandInRecord& r;
            ~Leave() {
                r.lastRenderEnd = r.clock++;
                --r.active;
            }
        } leave{*record_};

        switch (record_->outcome) {
            case RenderOutcome::GpuFailure:
                scribble(output);
                throw GPUError(record_->failureCode, "GPU failure injected by the test");
            case RenderOutcome::OtherFailure:
                throw std::runtime_error("not a GPU failure");
            case RenderOutcome::OutOfMemory:
                throw std::bad_alloc();
            case RenderOutcome::Render:
                break;
        }
        const GatherContext g = makeGatherContext(output, pattern, buffer, s, context, inputs.source);
        const bool result = sharedExecutor()->rows(
            output.height, [&](int j) { gatherRow(g, j); }, context);
        if (report != nullptr) report->dispatchCount = 1;
        ++record_->finished;
        return result;
    }

    const std::string& backendName() const override { return name_; }

private:
    // A failing GPU may leave anything in the output; the CPU must redo it all.
    static void scribble(const PixelView& output) {
        for (int32_t j = 0; j < output.height; ++j)
            for (int32_t i = 0; i < output.width; ++i) writePixel(output, i, j, Rgba{0.5f, 0.25f, 1.0f, 0.75f});
    }

    std::shared_ptr<StandInRecord> record_;
    std::string name_ = "Stand-in GPU";
};

enum class BuildOutcome { Build, GpuFailure, OtherFailure };

// Installs a factory for the duration of a test and removes it afterwards.
class StandInFactory {
public:
    StandInFactory() : record(std::make_shared<StandInRecord>()) {
        setGpuRendererFactoryForTesting([record = record, calls = &calls, build = &build] {
            ++*calls;
            switch (build->load()) {
                case BuildOutcome::GpuFailure:
                    throw GPUError(int32_t(0x80004005u), "No compatible Direct3D 11 GPU");
                case BuildOutcome::OtherFailure:
                    throw std::runtime_error("not a GPU failure");
                case BuildOutcome::Build:
                    break;
            }
            return std::unique_ptr<GpuBackend>(std::make_unique<StandInGpu>(record));
        });
    }
    ~StandInFactory() { setGpuRendererFactoryForTesting({}); }
    StandInFactory(const StandInFactory&) = delete;
    StandInFactory& operator=(const StandInFactory&) = delete;

    std::shared_ptr<StandInRecord> record;
    std::atomic<int> calls{0};
    std::atomic<BuildOutcome> build{BuildOutcome::Build};
};

}  // namespace vesk::testing
