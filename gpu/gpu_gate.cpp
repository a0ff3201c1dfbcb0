#include "gpu/gpu_gate.h"

#include "exec/executor.h"

namespace vesk {

// Until the Direct3D 11 path lands every frame is declined and renders on the CPU.
std::optional<bool> offerToGpu(const RenderInputs&, const PixelView&, const RenderSettings&, const RenderContext&,
                               RenderReport*, const Rect&, const SamplePattern&, SourceBuffer&) {
    return std::nullopt;
}

void globalSetdown() { releaseSharedExecutor(); }

}  // namespace vesk
