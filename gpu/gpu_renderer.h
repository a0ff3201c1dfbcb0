// The Direct3D 11 compute renderer: device, gather shader and frame-sized textures behind the GPU backend seam
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "gpu/gpu_backend.h"

#ifdef _WIN32
#include <windows.h>
#include <d3d11.h>
#include <wrl/client.h>
#endif

namespace vesk {

// The Direct3D 11 compute renderer: one device on the first hardware adapter
// that offers feature level 11.0, the gather shader, its samplers and constant
// buffers, and the textures of the current frame size. Built by the GPU gate
// on the first GPU frame and used only by the thread holding the gate's lock.
// Without Direct3D (native builds) construction always fails with GPUError,
// exactly as on a machine without a suitable GPU.
class GpuRenderer final : public GpuBackend {
public:
    // Throws GPUError (or std::bad_alloc); nothing is left behind then.
    GpuRenderer();
    ~GpuRenderer() override;
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& sanitized, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override;
    const std::string& backendName() const override { return adapterName; }

#ifdef _WIN32
    // Makes the size-bound textures and views match; reuses them when the
    // four sizes are unchanged.
    void ensureTargets(int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight);
    // Marks the end of a piece of submitted work (a dispatch, the copy), so
    // that waits can see the GPU progress through the queue.
    void markQueuedPiece();
    // Waits for every queued piece, those an aborted frame left behind too;
    // false when the host asked to stop. Throws GPUError when the wait takes
    // longer than kGpuStallLimit, not counting the leftovers (queued_work.h).
    bool waitForGpu(const RenderContext& context);
#endif

private:
#ifdef _WIN32
    template <typename T>
    using Com = Microsoft::WRL::ComPtr<T>;

    // Released in the reverse of this order (see the destructor).
    Com<ID3D11Device> device;
    Com<ID3D11DeviceContext> context;
#endif
    std::string adapterName;
#ifdef _WIN32
    Com<ID3D11ComputeShader> shader;
    Com<ID3D11SamplerState> samplers[2];  // [0] transparent border, [1] clamp to the edge
    Com<ID3D11Buffer> settingsBuffer;
    Com<ID3D11Buffer> patternBuffer;
    Com<ID3D11Texture2D> inputTexture;
    Com<ID3D11Texture2D> outputTexture;
    Com<ID3D11Texture2D> readbackTexture;
    Com<ID3D11ShaderResourceView> inputView;
    Com<ID3D11UnorderedAccessView> outputView;
    // One event query per queued piece, oldest first, and the finished ones
    // kept for reuse.
    std::deque<Com<ID3D11Query>> queuedPieces;
    std::vector<Com<ID3D11Query>> spareQueries;
    // How many of the oldest queued pieces an earlier, aborted frame left.
    std::size_t inheritedPieces = 0;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    HANDLE waitTimer = nullptr;  // high-resolution waitable timer; null: back off with Sleep
#endif
};

}  // namespace vesk
