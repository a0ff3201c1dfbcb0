// Reads VERSIONINFO through the same calls Explorer's Properties page uses
#include "tests/windows/version_resource.h"

#include <cstdio>
#include <vector>

namespace vesk::testing {
namespace {

// Reads a module file's version block and checks that it agrees with the packed version the effect
// reports. readVersionResource loads the block once, takes the numbers from its fixed part and
// calls this helper for each string; the values are copied out, because VerQueryValueW returns
// pointers into the block. A missing string gives an empty text, while a missing block or fixed
// part gives no result at all. versionDisagreement then compares the numbers and the texts with
// the version that unpackEffectVersion splits into fields.
std::wstring stringValue(const std::vector<char>& block, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || value == nullptr || length == 0) return {};
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

}  // namespace

std::string narrow(const std::wstring& text) {
    std::string out;
    // Replaces one code unit by one character, so the length is kept and a stray control character
    // shows as '?' in a message.
    for (wchar_t c : text) out += (c >= 32 && c < 127) ? char(c) : '?';
    return out;
}

std::optional<VersionResource> readVersionResource(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
    void* fixedValue = nullptr;
    UINT fixedLength = 0;
    // The length is checked before the cast below, so that no field is read past the end of the
    // value.
    if (!VerQueryValueW(block.data(), L"\\", &fixedValue, &fixedLength) || fixedLength < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedValue);
    // This constant marks a VS_FIXEDFILEINFO; other data of sufficient size is turned down.
    if (fixed->dwSignature != 0xFEEF04BDu) return std::nullopt;
    VersionResource r;
    // Each 32-bit half carries two numbers, the more significant one in its high word: 0x00010002
    // gives 1 and 2.
    r.fileVersion = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                     LOWORD(fixed->dwFileVersionLS)};
    r.productVersion = {HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                        HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
    r.fileType = fixed->dwFileType;
    r.fileVersionText = stringValue(block, L"FileVersion");
    r.productVersionText = stringValue(block, L"ProductVersion");
    r.productName = stringValue(block, L"ProductName");
    r.companyName = stringValue(block, L"CompanyName");
    r.fileDescription = stringValue(block, L"FileDescription");
    r.legalCopyright = stringValue(block, L"LegalCopyright");
    r.originalFilename = stringValue(block, L"OriginalFilename");
    return r;
}

EffectVersion unpackEffectVersion(uint32_t v) {
    // The major number is stored in two pieces, its upper four bits at bit 26 and its lower three
    // at bit 19. For 9 both pieces hold 1, and (1 << 3) | 1 is 9 again.
    return {(((v >> 26) & 0xFu) << 3) | ((v >> 19) & 0x7u), (v >> 15) & 0xFu, (v >> 11) & 0xFu, (v >> 9) & 0x3u,
            v & 0x1FFu};
}

std::string versionDisagreement(const VersionResource& r, uint32_t packedEffectVersion) {
    const EffectVersion e = unpackEffectVersion(packedEffectVersion);
    const std::array<uint32_t, 4> effect{e.major, e.minor, e.bug, e.build};
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", e.major, e.minor, e.bug, e.build);
    std::string problems;
    // Appends instead of returning, so one call lists each place that differs.
    auto differs = [&](const char* what, const std::string& got) {
        problems += std::string(what) + " is " + got + " but the effect reports " + text + "; ";
    };
    auto joined = [](const std::array<uint32_t, 4>& v) {
        char s[64];
        std::snprintf(s, sizeof s, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
        return std::string(s);
    };
    // The stage has no place in the four-part number, so the comparisons below could not notice a
    // wrong one.
    if (e.stage != 3) problems += "the effect's version is not at the release stage; ";
    if (r.fileVersion != effect) differs("FILEVERSION", joined(r.fileVersion));
    if (r.productVersion != effect) differs("PRODUCTVERSION", joined(r.productVersion));
    // The text has to match in full, all four parts included: "1.0" does not count as equal to a
    // longer spelling of the same version.
    if (narrow(r.fileVersionText) != text) differs("FileVersion", narrow(r.fileVersionText));
    if (narrow(r.productVersionText) != text) differs("ProductVersion", narrow(r.productVersionText));
    return problems;
}

}  // namespace vesk::testing
