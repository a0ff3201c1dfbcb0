// The built module's linkage read from its headers, so tests can hold it to what a host can load
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::testing {

// One function the file imports by name from a DLL; by ordinal, the name is
// "#" and the ordinal.
struct ImportedFunction {
    std::string dll;
    std::string name;
    bool operator==(const ImportedFunction&) const = default;
};

// What a PE file says about its linkage, read from its headers alone.
struct PeImage {
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint16_t optionalMagic = 0;
    uint32_t exportedFunctionCount = 0;  // named or by ordinal only
    std::vector<std::string> exportNames;
    std::vector<std::string> importedDlls;
    std::vector<ImportedFunction> importedFunctions;  // of the import directory, not the delay-load one
    std::vector<std::string> delayImportedDlls;
};

// Parses the DOS, COFF and optional headers, the section table and the
// export, import and delay-import directories. Throws std::runtime_error on
// anything malformed or out of bounds.
PeImage readPeImage(std::span<const uint8_t> file);

// Whether a DLL of this name ships with Windows (case-insensitive): the
// system libraries the module may use, and the API-set contracts.
bool isWindowsSystemDll(std::string_view name);

// The Windows release that first has this system function, for the functions
// that arrived after the oldest release the module loads on; empty for any
// other (case-sensitive, as Windows matches import names).
std::string_view windowsReleaseIntroducing(std::string_view function);

// Everything that keeps the file from being the module as shipped: not an
// x64 PE32+ DLL, an export other than the two entry points, an import of a
// DLL that is not part of Windows, or a function imported by name that older
// Windows releases lack (which would keep the whole module from loading
// there). Empty when the file is fine.
std::vector<std::string> moduleImageProblems(const PeImage& image);

}  // namespace vesk::testing
