// Reads a PE file's headers, exports and imports, to check how the built module links
#include "tests/windows/pe_image.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace vesk::testing {
namespace {

constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint16_t kMagicPe32Plus = 0x20B;
// This and the next two are indexes into the optional header's table of data directories.
constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kDelayImportDirectory = 13;

// The order of the fields matters: readPeImage fills this by position.
struct Section {
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

// Bounds-checked little-endian access to the file's bytes. Offsets taken from the file can be used
// unchecked by callers, because a bad one throws in need() or offsetOf().
class File {
public:
    explicit File(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint16_t u16(std::size_t at) const {
        need(at, 2);
        return uint16_t(bytes_[at] | bytes_[at + 1] << 8);
    }
    uint32_t u32(std::size_t at) const {
        need(at, 4);
        return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16;
    }
    std::string cString(std::size_t at) const {
        std::string text;
        // Each byte is checked, so a string with no terminator throws at the end of the file.
        for (;; ++at) {
            need(at, 1);
            if (bytes_[at] == 0) return text;
            text.push_back(char(bytes_[at]));
        }
    }

    void setSections(std::vector<Section> sections) { sections_ = std::move(sections); }

    // The file offset of a relative virtual address inside a section's data.
    std::size_t offsetOf(uint32_t rva) const {
        for (const Section& s : sections_) {
            // Either size can be the larger one: raw data is padded to the file alignment, while a
            // section may take more room in memory than in the file.
            const uint32_t span = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < span) {
                // Past the raw data the section exists only as zeros in memory, so there is no
                // file offset to return and the lookup ends in the exception.
                if (rva - s.virtualAddress >= s.rawSize) break;
                // With a section at address 0x1000 and raw offset 0x400, address 0x1010 becomes
                // offset 0x410.
                return std::size_t(s.rawOffset) + (rva - s.virtualAddress);
            }
        }
        throw std::runtime_error("address " + std::to_string(rva) + " lies in no section's data");
    }

private:
    void need(std::size_t at, std::size_t n) const {
        // Written as a subtraction after the first test, so that a huge offset cannot overflow at
        // + n and pass.
        if (at > bytes_.size() || bytes_.size() - at < n) throw std::runtime_error("PE file ends early");
    }
    std::span<const uint8_t> bytes_;
    std::vector<Section> sections_;
};

std::string lower(std::string_view text) {
    std::string out(text);
    // Only ASCII letters change, whatever the locale.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

}  // namespace

PeImage readPeImage(std::span<const uint8_t> bytes) {
    File file(bytes);
    if (file.u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
    const std::size_t pe = file.u32(0x3C);
    if (file.u32(pe) != 0x00004550) throw std::runtime_error("no PE signature");

    PeImage image;
    const std::size_t coff = pe + 4;
    image.machine = file.u16(coff);
    const uint16_t sectionCount = file.u16(coff + 2);
    const uint16_t optionalSize = file.u16(coff + 16);
    image.characteristics = file.u16(coff + 18);

    const std::size_t optional = coff + 20;
    image.optionalMagic = file.u16(optional);
    if (image.optionalMagic != kMagicPe32Plus) return image;  // nothing more read of a 32-bit file
    const uint32_t directoryCount = file.u32(optional + 108);
    auto directory = [&](uint32_t index) -> std::array<uint32_t, 2> {
        if (index >= directoryCount || 112 + 8 * std::size_t(index) + 8 > optionalSize) return {0, 0};
        const std::size_t at = optional + 112 + 8 * std::size_t(index);
        return {file.u32(at), file.u32(at + 4)};
    };

    std::vector<Section> sections;
    const std::size_t table = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = table + 40 * std::size_t(i);
        sections.push_back({file.u32(at + 12), file.u32(at + 8), file.u32(at + 16), file.u32(at + 20)});
    }
    file.setSections(std::move(sections));

    if (const auto [rva, size] = directory(kExportDirectory); rva != 0 && size != 0) {
        const std::size_t at = file.offsetOf(rva);
        image.exportedFunctionCount = file.u32(at + 20);
        const uint32_t nameCount = file.u32(at + 24);
        const std::size_t names = file.offsetOf(file.u32(at + 32));
        for (uint32_t i = 0; i < nameCount; ++i) {
            image.exportNames.push_back(file.cString(file.offsetOf(file.u32(names + 4 * std::size_t(i)))));
        }
    }
    if (const auto [rva, size] = directory(kImportDirectory); rva != 0 && size != 0) {
        for (std::size_t at = file.offsetOf(rva);; at += 20) {
            const uint32_t name = file.u32(at + 12);
            if (name == 0 && file.u32(at) == 0 && file.u32(at + 16) == 0) break;
            const std::string dll = file.cString(file.offsetOf(name));
            image.importedDlls.push_back(dll);
            // The lookup table, or the address table where a linker left none.
            const uint32_t lookup = file.u32(at) != 0 ? file.u32(at) : file.u32(at + 16);
            for (std::size_t entry = file.offsetOf(lookup);; entry += 8) {
                const uint64_t thunk = uint64_t(file.u32(entry)) | uint64_t(file.u32(entry + 4)) << 32;
                if (thunk == 0) break;
                if ((thunk >> 63) != 0) {
                    // Appended rather than "#" + number: GCC 12 at -O3 warns
                    // falsely (-Wrestrict, its bug 105651) on that insertion.
                    std::string ordinal = "#";
                    ordinal += std::to_string(thunk & 0xFFFF);
                    image.importedFunctions.push_back({dll, ordinal});
                } else {
                    // A hint, then the name.
                    image.importedFunctions.push_back({dll, file.cString(file.offsetOf(uint32_t(thunk)) + 2)});
                }
            }
        }
    }
    if (const auto [rva, size] = directory(kDelayImportDirectory); rva != 0 && size != 0) {
        for (std::size_t at = file.offsetOf(rva);; at += 32) {
            const uint32_t name = file.u32(at + 4);
            if (name == 0) break;
            image.delayImportedDlls.push_back(file.cString(file.offsetOf(name)));
        }
    }
    return image;
}

bool isWindowsSystemDll(std::string_view name) {
    static constexpr std::string_view system[] = {
        "kernel32.dll", "user32.dll",   "gdi32.dll",   "shell32.dll", "ole32.dll",  "oleaut32.dll",      "advapi32.dll",
        "msvcrt.dll",   "ucrtbase.dll", "ntdll.dll",   "d3d11.dll",   "dxgi.dll",   "windowscodecs.dll", "comctl32.dll",
        "comdlg32.dll", "shlwapi.dll",  "uxtheme.dll", "dwmapi.dll",  "shcore.dll", "bcrypt.dll",        "version.dll",
    };
    const std::string n = lower(name);
    // API-set names are matched by prefix, as there are too many to list, but the ending still
    // counts: "api-ms-win-evil" is refused. Names in the table above must be lower case, since n
    // is.
    if (n.starts_with("api-ms-win-") || n.starts_with("ext-ms-win-")) return n.ends_with(".dll");
    return std::find(std::begin(system), std::end(system), n) != std::end(system);
}

std::string_view windowsReleaseIntroducing(std::string_view function) {
    // Functions a module like this one may come to call, with the release
    // that brought each; the module must find them at run time instead.
    static constexpr std::pair<std::string_view, std::string_view> late[] = {
        {"GetDpiForWindow", "Windows 10 version 1607"},
        {"GetDpiForSystem", "Windows 10 version 1607"},
        {"GetSystemMetricsForDpi", "Windows 10 version 1607"},
        {"SystemParametersInfoForDpi", "Windows 10 version 1607"},
        {"AdjustWindowRectExForDpi", "Windows 10 version 1607"},
        {"SetThreadDpiAwarenessContext", "Windows 10 version 1607"},
        {"GetWindowDpiAwarenessContext", "Windows 10 version 1607"},
        {"SetThreadDescription", "Windows 10 version 1607"},
        {"GetThreadDescription", "Windows 10 version 1607"},
        {"GetDpiForMonitor", "Windows 8.1"},
        {"SetProcessDpiAwareness", "Windows 8.1"},
        {"CreateDXGIFactory2", "Windows 8.1"},
        {"GetSystemTimePreciseAsFileTime", "Windows 8"},
        {"CreateFile2", "Windows 8"},
        {"GetCurrentThreadStackLimits", "Windows 8"},
        {"SetThreadInformation", "Windows 8"},
        {"WaitOnAddress", "Windows 8"},
        {"WakeByAddressSingle", "Windows 8"},
        {"WakeByAddressAll", "Windows 8"},
    };
    for (const auto& [name, release] : late) {
        if (name == function) return release;
    }
    return {};
}

std::vector<std::string> moduleImageProblems(const PeImage& image) {
    std::vector<std::string> problems;
    if (image.machine != kMachineAmd64) problems.push_back("machine is not x64");
    if ((image.characteristics & kFileDll) == 0) problems.push_back("not a DLL");
    if (image.optionalMagic != kMagicPe32Plus) problems.push_back("not PE32+");

    std::vector<std::string> names = image.exportNames;
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{"EffectMain", "LensEffectMain", "PluginDataEntryFunction2"}) {
        std::string list;
        for (const std::string& n : image.exportNames) list += " " + n;
        problems.push_back("exports:" + list);
    }
    if (image.exportedFunctionCount != image.exportNames.size()) {
        problems.push_back(std::to_string(image.exportedFunctionCount) + " exported functions, " +
                           std::to_string(image.exportNames.size()) + " of them by name");
    }
    for (const auto* list : {&image.importedDlls, &image.delayImportedDlls}) {
        for (const std::string& dll : *list) {
            if (!isWindowsSystemDll(dll)) problems.push_back("imports " + dll);
        }
    }
    for (const ImportedFunction& f : image.importedFunctions) {
        if (const std::string_view release = windowsReleaseIntroducing(f.name); !release.empty())
            problems.push_back("imports " + f.name + ", new in " + std::string(release));
    }
    return problems;
}

}  // namespace vesk::testing
