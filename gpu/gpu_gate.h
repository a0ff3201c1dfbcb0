// The process's single GPU renderer and the lock that keeps its single-threaded context to one frame at a time
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "core/pixel_view.h"
#include "core/source_buffer.h"
#include "gpu/gpu_backend.h"
#include "kernel/sample_pattern.h"
#include "core/rect.h"
#include "core/render_context.h"
#include "core/render_report.h"
#include "core/render_settings.h"

namespace vesk {

constexpr int32_t kMaxGpuExtent = 16384;

// The process's one GPU renderer and the lock that lets one render thread at
// a time use it (a Direct3D 11 immediate context is single-threaded). After
// the first GPU failure the process stays on the CPU until global set-down,
// unless the GPU only lacked the memory for one frame's resources.
struct GpuGate {
    GpuGate() = default;
    ~GpuGate();
    GpuGate(const GpuGate&) = delete;
    GpuGate& operator=(const GpuGate&) = delete;

    std::timed_mutex gpuLock;
    // Created, used and destroyed only with gpuLock held (module unload aside).
    std::unique_ptr<GpuBackend> renderer;
    // Written only with gpuLock held; read without it by the eligibility test.
    std::atomic<bool> disabled{false};
};

GpuGate& sharedGpuGate();

// What became of a frame offered to the GPU.
enum class GpuOutcome {
    done,      // the output is written
    aborted,   // the host aborted while the frame waited or ran; the output is partial
    declined,  // not eligible, or the GPU failed: the driver renders it on the CPU
};

// Renders the frame on the GPU when it is eligible. The frame's source copy
// over `region` is the GPU path's own and is gone when this returns, so a
// declined frame leaves nothing behind for the CPU to account for.
GpuOutcome offerToGpu(const RenderInputs& inputs, const PixelView& destination, const SanitizedSettings& sanitized,
                      const RenderContext& context, RenderReport* report, const Rect& region,
                      const SamplePattern& pattern);

// Global set-down's part: the renderer is destroyed and the GPU made
// eligible again; the next eligible frame builds a new renderer.
void releaseGpu();

}  // namespace vesk
