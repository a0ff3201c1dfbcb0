// A module file's version resource as Windows' file properties read it, and the host's packed effect version unpacked
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk::testing {

struct VersionResource {
    std::array<uint32_t, 4> fileVersion{};     // FILEVERSION, major to build
    std::array<uint32_t, 4> productVersion{};  // PRODUCTVERSION
    uint32_t fileType = 0;                     // VFT_DLL for a module
    // The US English strings, UTF-16 (translation 0409 04B0).
    std::wstring fileVersionText;
    std::wstring productVersionText;
    std::wstring productName;
    std::wstring companyName;
    std::wstring fileDescription;
    std::wstring legalCopyright;
    std::wstring originalFilename;
};

// Printable ASCII of a resource string, '?' for anything else.
std::string narrow(const std::wstring& text);

// Empty when the file has no version resource or cannot be read.
std::optional<VersionResource> readVersionResource(const std::wstring& path);

// The effect version the module reports at global set-up, split into the
// fields the host packs it from.
struct EffectVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t bug = 0;
    uint32_t stage = 0;  // 3: release
    uint32_t build = 0;
};
EffectVersion unpackEffectVersion(uint32_t packed);

// "" when the resource says the same version as the effect (at the release
// stage, the only one the module ships), otherwise what differs.
std::string versionDisagreement(const VersionResource& resource, uint32_t packedEffectVersion);

}  // namespace vesk::testing
