// Swaps one entry of a Direct3D class's method table, so tests can watch or fail calls the renderer makes
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace vesk::testing {

// Every object of a Direct3D class shares its method table: an entry swapped
// through one object (one the test made itself) redirects the calls made on
// every other, the renderer's too, until it is put back.
class SwappedEntry {
public:
    SwappedEntry(void* object, int slot, void* replacement) : entry_(*static_cast<void***>(object) + slot) {
        original_ = *entry_;
        write(replacement);
    }
    ~SwappedEntry() { write(original_); }
    SwappedEntry(const SwappedEntry&) = delete;
    SwappedEntry& operator=(const SwappedEntry&) = delete;

    // The method the entry held before: call it to pass a call on.
    void* original() const { return original_; }

private:
    void write(void* value) {
        DWORD old = 0;
        const bool writable = VirtualProtect(entry_, sizeof *entry_, PAGE_READWRITE, &old) != FALSE;
        EXPECT_TRUE(writable) << "the method table cannot be written";
        if (!writable) return;
        *entry_ = value;
        VirtualProtect(entry_, sizeof *entry_, old, &old);
    }

    void** entry_;
    void* original_ = nullptr;
};

// Positions in ID3D11Device's method table, in the interface's declaration
// order (after QueryInterface, AddRef and Release).
enum DeviceSlot : int {
    kCreateBuffer = 3,
    kCreateTexture2D = 5,
    kCreateShaderResourceView = 7,
    kCreateUnorderedAccessView = 8,
    kCreateComputeShader = 18,
    kCreateSamplerState = 23,
    kCreateQuery = 24,
};

// Positions in ID3D11DeviceContext's method table, in the interface's
// declaration order (after IUnknown's three and ID3D11DeviceChild's four).
enum ContextSlot : int {
    kContextMap = 14,
    kContextGetData = 29,
    kContextDispatch = 41,
    kContextFlush = 111,
};

}  // namespace vesk::testing
