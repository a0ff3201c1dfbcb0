// The Direct3D 11 renderer's set-up and tear-down (Windows builds).
#include "gpu/gpu_renderer.h"

#include <dxgi1_6.h>

#include <array>
#include <cfloat>

#include "gpu/gpu_error.h"
#include "gpu/shader_bytecode.h"
#include "gpu/shader_constants.h"

// Older mingw-w64 headers do not have it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace vesk {
namespace {

// Construction walks the adapters, keeps the first hardware one that yields a feature level 11_0
// device, and creates the shader, samplers, constant buffers and a first completion query on it. A
// failure in a required step leaves as a GPUError. The wait timer may be missing, and it comes
// last, so no later step can throw and leave its raw handle open. The destructor closes that
// handle and lets go of the device after everything made from it.
template <typename T>
using Com = Microsoft::WRL::ComPtr<T>;

constexpr HRESULT kAdapterNotFound = HRESULT(0x887A0002u);  // DXGI_ERROR_NOT_FOUND

// The adapter's description in UTF-8: at most 255 bytes, up to the first zero.
std::string utf8Name(const WCHAR* description) {
    std::array<char, 256> name{};
    // The size passed is 255, so the last of the 256 zeroed bytes is never written and the string
    // below always finds its end, even when the conversion fails.
    WideCharToMultiByte(CP_UTF8, 0, description, -1, name.data(), int(name.size() - 1), nullptr, nullptr);
    return std::string(name.data());
}

}  // namespace

GpuRenderer::GpuRenderer() {
    Com<IDXGIFactory1> factory;
    checkHresult(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.GetAddressOf())),
                 "DXGI unavailable");
    // Without IDXGIFactory6 adapters come in the system's own order.
    Com<IDXGIFactory6> factory6;
    if (FAILED(factory.As(&factory6))) factory6.Reset();

    for (UINT i = 0;; ++i) {
        Com<IDXGIAdapter1> adapter;
        // Both calls take the same running index, so the loop can treat them alike; with factory6
        // the high-performance adapters come first.
        const HRESULT found = factory6 ? factory6->EnumAdapterByGpuPreference(
                                             i, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, __uuidof(IDXGIAdapter1),
                                             reinterpret_cast<void**>(adapter.GetAddressOf()))
                                       : factory->EnumAdapters1(i, adapter.GetAddressOf());
        // The end of the list is itself a failure code (negative as an HRESULT), so it has to be
        // tested before checkHresult, which would throw on it.
        if (found == kAdapterNotFound) break;
        checkHresult(found, "GPU enumeration failed");

        // An adapter that cannot describe itself keeps the zeroed record and
        // is judged by the device it gives.
        DXGI_ADAPTER_DESC1 desc{};
        (void)adapter->GetDesc1(&desc);
        // Software rasterisers are passed over; a machine that has nothing else runs out of
        // adapters and reaches the throw below the loop.
        if ((desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) continue;

        // GetAddressOf hands out the pointer's slot without releasing what it holds, so both must
        // be empty before the device call writes to them.
        context.Reset();
        device.Reset();
        const D3D_FEATURE_LEVEL wanted[] = {D3D_FEATURE_LEVEL_11_0};
        D3D_FEATURE_LEVEL obtained{};
        // Direct3D requires the UNKNOWN driver type when an explicit adapter is given. With one
        // entry in the wanted list, an adapter that cannot offer 11_0 fails here and the next one
        // is tried.
        const HRESULT created =
            D3D11CreateDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, wanted, 1, D3D11_SDK_VERSION,
                              device.GetAddressOf(), &obtained, context.GetAddressOf());
        if (FAILED(created)) {
            context.Reset();
            device.Reset();
            continue;
        }
        adapterName = utf8Name(desc.Description);
        break;
    }
    // A failed attempt resets the device, so it is set here only if the loop stopped at a working
    // adapter.
    if (!device) throw GPUError(kGpuErrorFail, "No compatible Direct3D 11 GPU");

    checkHresult(
        device->CreateComputeShader(gatherShaderBytecode, gatherShaderBytecodeSize, nullptr, shader.GetAddressOf()),
        "Shader creation failed");

    // Sampler 0 reads transparent black outside the texture, so linear filtering fades across the
    // edge; sampler 1 repeats the edge texels instead.
    for (int i = 0; i < 2; ++i) {
        D3D11_SAMPLER_DESC desc{};
        desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        const D3D11_TEXTURE_ADDRESS_MODE mode = i == 0 ? D3D11_TEXTURE_ADDRESS_BORDER : D3D11_TEXTURE_ADDRESS_CLAMP;
        desc.AddressU = mode;
        desc.AddressV = mode;
        desc.AddressW = mode;
        desc.MipLODBias = 0.0f;
        desc.MaxAnisotropy = 0;
        desc.BorderColor[0] = desc.BorderColor[1] = desc.BorderColor[2] = desc.BorderColor[3] = 0.0f;
        desc.MinLOD = 0.0f;
        desc.MaxLOD = FLT_MAX;
        checkHresult(device->CreateSamplerState(&desc, samplers[i].GetAddressOf()), "Sampler creation failed");
    }

    D3D11_BUFFER_DESC constants{};
    constants.ByteWidth = UINT(kShaderSettingsBytes);
    constants.Usage = D3D11_USAGE_DEFAULT;
    constants.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    checkHresult(device->CreateBuffer(&constants, nullptr, settingsBuffer.GetAddressOf()),
                 "Constant allocation failed");
    // The descriptor is reused with only the size changed, so the pattern buffer gets the same
    // usage and binding as the settings buffer.
    constants.ByteWidth = UINT(kShaderPatternBytes);
    checkHresult(device->CreateBuffer(&constants, nullptr, patternBuffer.GetAddressOf()), "Pattern allocation failed");

    D3D11_QUERY_DESC query{};
    // An event query reports when the GPU has finished the commands issued before it was ended.
    query.Query = D3D11_QUERY_EVENT;
    Com<ID3D11Query> first;
    checkHresult(device->CreateQuery(&query, first.GetAddressOf()), "Completion query creation failed");
    spareQueries.push_back(std::move(first));

    // Without the timer the back-off sleeps instead.
    waitTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       SYNCHRONIZE | TIMER_MODIFY_STATE);
}

GpuRenderer::~GpuRenderer() {
    // Creating the timer may have failed, which leaves a null handle that must not be closed.
    if (waitTimer != nullptr) CloseHandle(waitTimer);
    queuedPieces.clear();
    spareQueries.clear();
    outputView.Reset();
    inputView.Reset();
    readbackTexture.Reset();
    outputTexture.Reset();
    inputTexture.Reset();
    patternBuffer.Reset();
    settingsBuffer.Reset();
    samplers[1].Reset();
    samplers[0].Reset();
    shader.Reset();
    adapterName.clear();
    // The context and then the device go last, after the objects created from them have been
    // released.
    context.Reset();
    device.Reset();
}

}  // namespace vesk
