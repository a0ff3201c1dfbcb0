// The banner's PNG bytes, read in place from the module's resource RCDATA 2001.
#include <windows.h>

#include "about/banner_source.h"
#include "about/module_handle_win.h"

namespace vesk {
namespace {

constexpr WORD kBannerResource = 2001;
constexpr WORD kRcData = 10;  // RT_RCDATA, spelled out to stay independent of UNICODE

}  // namespace

BannerPng moduleBannerPng() {
    const HMODULE module = thisModule();
    if (module == nullptr) return std::nullopt;
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kBannerResource), MAKEINTRESOURCEW(kRcData));
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    // Present but unreadable: an empty picture, which fails to decode.
    if (bytes == nullptr) return std::span<const uint8_t>();
    return std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), size);
}

}  // namespace vesk
