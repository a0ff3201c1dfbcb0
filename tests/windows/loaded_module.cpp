// Finds and loads the .aex once per test process, failing loudly when it is missing
#include "tests/windows/loaded_module.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vesk::testing {
namespace {

std::wstring programDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return L".\\";
        // A result equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and so on, until the path fits.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const auto slash = path.find_last_of(L"\\/");
            // The slash stays on the result so that a file name can be appended directly.
            return slash == std::wstring::npos ? L".\\" : path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::wstring modulePath() {
    // A variable that is set but empty counts as unset.
    if (const wchar_t* overridden = _wgetenv(L"VESK_MODULE_PATH"); overridden != nullptr && *overridden != 0) {
        return overridden;
    }
    return programDirectory() + L"vesk_Solvane.aex";
}

HMODULE loadedModule() {
    // The static initialiser runs once, even with several threads calling. Changing
    // VESK_MODULE_PATH after the first call therefore has no effect on the module used.
    static const HMODULE module = [] {
        const std::wstring path = modulePath();
        HMODULE loaded = LoadLibraryW(path.c_str());
        if (loaded == nullptr) {
            std::fprintf(stderr, "LoadLibraryW(%ls) failed with error %lu\n", path.c_str(),
                         static_cast<unsigned long>(GetLastError()));
            std::exit(3);
        }
        return loaded;
    }();
    return module;
}

}  // namespace vesk::testing
