// Serialises render threads on the GPU, polling for abort as they wait; after a GPU failure other than a memory shortage, CPU for good
#include "gpu/gpu_gate.h"

#include <chrono>

#include "core/process_exit.h"
#include "exec/executor.h"
#include "exec/poll_deadline.h"
#include "exec/source_fill.h"
#include "gpu/gpu_error.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace vesk {
namespace {

// A frame waiting for another frame's GPU work polls the host's abort this often.
constexpr std::chrono::steady_clock::duration kGateWaitSlice = std::chrono::milliseconds(2);

std::chrono::steady_clock::time_point gateSliceDeadline() { return pollDeadline(kGateWaitSlice); }

// One timed attempt at the gate's lock. A timed mutex waiting on the steady
// clock goes through pthread_mutex_clocklock, which ThreadSanitizer does not
// see, so its builds are told about the acquisition (the release goes through
// pthread_mutex_unlock, which it sees).
bool tryLockUntil(std::unique_lock<std::timed_mutex>& lock, std::chrono::steady_clock::time_point deadline) {
#if defined(__SANITIZE_THREAD__)
    void* const mutex = lock.mutex()->native_handle();
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const bool locked = lock.try_lock_until(deadline);
    __tsan_mutex_post_lock(mutex, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
                           0);
    return locked;
#else
    return lock.try_lock_until(deadline);
#endif
}

bool eligible(const GpuGate& gate, const PixelView& destination, const RenderSettings& s, const Rect& region) {
    return s.cpuOnly == 0 && region.width() <= kMaxGpuExtent && region.height() <= kMaxGpuExtent &&
           destination.width <= kMaxGpuExtent && destination.height <= kMaxGpuExtent && !gate.disabled.load();
}

// After a GPU failure every frame goes to the CPU until global set-down.
// Called with the gate's lock held.
void disableGpu(GpuGate& gate) {
    gate.disabled.exchange(true);
    gate.renderer.reset();
}

}  // namespace

GpuGate::~GpuGate() {
    // At process exit the Direct3D runtime may already be gone; releasing the
    // device then can crash the exiting process.
    if (processIsExiting()) static_cast<void>(renderer.release());
}

GpuGate& sharedGpuGate() {
    // Destroyed at module unload with whatever renderer it still holds; no
    // render can be running then, so the lock is not taken.
    static GpuGate gate;
    return gate;
}

GpuOutcome offerToGpu(const RenderInputs& inputs, const PixelView& destination, const SanitizedSettings& sanitized,
                      const RenderContext& context, RenderReport* report, const Rect& region,
                      const SamplePattern& pattern) {
    GpuGate& gate = sharedGpuGate();
    if (!eligible(gate, destination, sanitized, region)) return GpuOutcome::declined;

    // Another frame may hold the GPU for a long time; keep answering the host.
    std::unique_lock<std::timed_mutex> lock(gate.gpuLock, std::defer_lock);
    while (!tryLockUntil(lock, gateSliceDeadline())) {
        if (context.aborted()) return GpuOutcome::aborted;
    }
    // The frame that held the gate may have failed meanwhile.
    if (gate.disabled.load()) return GpuOutcome::declined;

    // The renderer first: on a machine without a usable GPU the frame then
    // goes to the CPU before anything is converted for the GPU.
    try {
        if (!gate.renderer) gate.renderer = makeGpuBackend();
    } catch (const GPUError&) {
        disableGpu(gate);
        return GpuOutcome::declined;
    }
    // Released before the CPU could allocate its own copy of a declined
    // frame, so a frame never holds two.
    SourceBuffer buffer;
    buffer.setRect(region);
    if (!prepareSourceBuffer(buffer, inputs.source, context, report)) return GpuOutcome::aborted;
    try {
        const bool finished =
            gate.renderer->renderGpu(buffer, inputs, destination, sanitized, context, pattern, report);
        if (report != nullptr) {
            report->usedGpu = true;
            report->backend = gate.renderer->backendName();
        }
        return finished ? GpuOutcome::done : GpuOutcome::aborted;
    } catch (const GPUError& e) {
        // A frame too large for the GPU memory free now costs only itself:
        // the renderer, which gave up the frame's textures, serves the next one.
        if (!isGpuMemoryShortage(e.hresult)) disableGpu(gate);
        return GpuOutcome::declined;
    }
}

void releaseGpu() {
    GpuGate& gate = sharedGpuGate();
    std::lock_guard<std::timed_mutex> lock(gate.gpuLock);
    gate.renderer.reset();
    gate.disabled.exchange(false);
}

}  // namespace vesk
