// The seam between the GPU gate and whatever renders on the GPU: Direct3D 11 in the module, stand-ins in tests
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/pixel_view.h"
#include "core/source_buffer.h"
#include "kernel/sample_pattern.h"
#include "core/render_context.h"
#include "core/render_report.h"
#include "core/render_settings.h"

namespace vesk {

// What the GPU gate owns and drives: the Direct3D 11 renderer in the module,
// a stand-in in tests. The gate builds one through makeGpuBackend() and uses
// it only while it holds its lock.
class GpuBackend {
public:
    virtual ~GpuBackend() = default;

    // One frame from the filled source buffer into the output (mixed with the
    // source). True when every output pixel was written, false when the host
    // asked to stop. Failures of the GPU are raised as GPUError.
    virtual bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                           const SanitizedSettings& sanitized, const RenderContext& context,
                           const SamplePattern& pattern, RenderReport* report) = 0;

    // What a report names as the frame's backend.
    virtual const std::string& backendName() const = 0;
};

using GpuBackendFactory = std::function<std::unique_ptr<GpuBackend>()>;

// Builds the process's GPU backend: the Direct3D 11 renderer, unless a test
// has put a factory of its own in place. Throws GPUError when no GPU serves.
std::unique_ptr<GpuBackend> makeGpuBackend();

// Tests replace how the backend is built (an empty factory restores the
// Direct3D 11 renderer). The factory runs with the gate's lock held.
void setGpuRendererFactoryForTesting(GpuBackendFactory factory);

}  // namespace vesk
