// Builds without Direct3D 11: every frame takes the CPU, as on a machine
// without a compatible GPU.
#include "gpu/gpu_error.h"
#include "gpu/gpu_renderer.h"

namespace vesk {

GpuRenderer::GpuRenderer() { throw GPUError(kGpuErrorFail, "No compatible Direct3D 11 GPU"); }

GpuRenderer::~GpuRenderer() = default;

bool GpuRenderer::renderGpu(const SourceBuffer&, const RenderInputs&, const PixelView&, const SanitizedSettings&,
                            const RenderContext&, const SamplePattern&, RenderReport*) {
    throw GPUError(kGpuErrorFail, "No compatible Direct3D 11 GPU");
}

}  // namespace vesk
