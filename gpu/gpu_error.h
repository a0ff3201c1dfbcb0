// A GPU failure as its own exception, caught by the GPU branch to fall back to the CPU, never shown to the host
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk {

// A failure of the GPU path: the HRESULT of the failing Direct3D or DXGI call
// (or the code chosen for a condition that has none) and what was being done.
// The GPU branch answers it by rendering the frame on the CPU, and unless the
// GPU merely ran short of memory for the frame, by keeping the process on the
// CPU; it never reaches the host.
struct GPUError : std::runtime_error {
    GPUError(int32_t code, const std::string& message) : std::runtime_error(message), hresult(code) {}

    int32_t hresult;
};

// Raises a GPUError for a failed Direct3D or DXGI call (an HRESULT is failed
// when negative).
inline void checkHresult(int32_t hresult, const char* message) {
    if (hresult < 0) throw GPUError(hresult, message);
}

// The codes the GPU path raises itself, with the values Windows gives them.
constexpr int32_t kGpuErrorFail = int32_t(0x80004005u);        // E_FAIL
constexpr int32_t kGpuErrorDeviceHung = int32_t(0x887A0006u);  // DXGI_ERROR_DEVICE_HUNG

// The codes with which Direct3D refuses memory: E_OUTOFMEMORY (also what
// HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY) gives), HRESULT_FROM_WIN32(
// ERROR_NOT_ENOUGH_MEMORY) and D3DERR_OUTOFVIDEOMEMORY. Such a failure says
// the frame was too large for the memory free now, not that the device is
// unusable: a smaller frame, or the same one later, may well fit.
constexpr int32_t kGpuMemoryShortages[] = {int32_t(0x8007000Eu), int32_t(0x80070008u), int32_t(0x8876017Cu)};

constexpr bool isGpuMemoryShortage(int32_t hresult) {
    for (const int32_t code : kGpuMemoryShortages)
        if (hresult == code) return true;
    return false;
}

}  // namespace vesk
