// A GPU failure as its own exception, caught by the GPU branch to fall back to the CPU, never shown to the host
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk {

// A failure of the GPU path: the HRESULT of the failing Direct3D or DXGI call
// (or the code chosen for a condition that has none) and what was being done.
// The GPU branch answers it by switching the process to the CPU; it never
// reaches the host.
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

}  // namespace vesk
