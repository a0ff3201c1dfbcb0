// The adapter name found independently of the module, to check what the GPU report names
#pragma once

// The first hardware adapter DXGI lists, named as the renderer must name it,
// found here without the module's code.
#include <windows.h>
#include <dxgi.h>

#include <string>

namespace vesk::testing {

inline std::string firstHardwareAdapterName() {
    IDXGIFactory1* factory = nullptr;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) return {};
    std::string name;
    IDXGIAdapter1* adapter = nullptr;
    for (UINT i = 0; name.empty() && factory->EnumAdapters1(i, &adapter) == S_OK; ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0) {
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, desc.Description, -1, nullptr, 0, nullptr, nullptr);
            if (bytes > 1) {
                name.resize(std::size_t(bytes));
                WideCharToMultiByte(CP_UTF8, 0, desc.Description, -1, name.data(), bytes, nullptr, nullptr);
                name.resize(std::size_t(bytes - 1));
            }
        }
        adapter->Release();
    }
    factory->Release();
    return name;
}

}  // namespace vesk::testing
