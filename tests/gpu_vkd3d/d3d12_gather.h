// A second Direct3D front end for the module's gather shader, to check its output against the CPU gather
#pragma once

// The gather shader's bytecode, exactly as the module embeds it, run through
// a second Direct3D implementation: vkd3d's Direct3D 12 on Vulkan (natively,
// on Mesa's lavapipe). It plays the Direct3D 11 renderer's part behind the
// GPU gate: the same Settings and Pattern records, the same tiles in the same
// order with the same waits, the same readback row function; only the API
// around them differs.
#include <memory>
#include <string>

#include "gpu/gpu_backend.h"

namespace vesk::testing {

class D3d12Gather final : public GpuBackend {
public:
    // Throws GPUError when vkd3d offers no device or the shader is refused.
    D3d12Gather();
    ~D3d12Gather() override;
    D3d12Gather(const D3d12Gather&) = delete;
    D3d12Gather& operator=(const D3d12Gather&) = delete;

    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& sanitized, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override;
    const std::string& backendName() const override;

    struct Device;

private:
    std::unique_ptr<Device> device_;
};

// The process's one D3d12Gather (a device takes a while to build), kept to
// the end of the process and handed to the GPU gate through a factory whose
// backends all forward to it.
D3d12Gather& sharedD3d12Gather();
GpuBackendFactory d3d12GatherFactory();
// What the last GPUError through that factory's backends said (the gate
// itself keeps no message).
std::string& lastFailure();

}  // namespace vesk::testing
