// Patches a loaded module's import table entry and puts it back, so tests can stand in for Windows
#include "tests/windows/import_hook.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace vesk::testing {
namespace {

// The page holding the entry may be read-only once the module is loaded, so it is made writable
// for the store and then given back its former protection.
void write(void** entry, void* value) {
    DWORD old = 0;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old))
        throw std::runtime_error("cannot unprotect an import entry");
    *entry = value;
    VirtualProtect(entry, sizeof *entry, old, &old);
}

}  // namespace

// Walks the import descriptors to the DLL, then two parallel arrays: OriginalFirstThunk still
// holds the names, while the loader has overwritten FirstThunk with addresses. The same index in
// both belongs to one function.
ImportHook::ImportHook(HMODULE module, const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         imports.VirtualAddress != 0 && d->Name != 0; ++d) {
        // DLL names are compared without regard to case, function names exactly.
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            entry_ = reinterpret_cast<void**>(&addresses->u1.Function);
            // Saved before the write, since the destructor and original() depend on it.
            original_ = *entry_;
            write(entry_, replacement);
            return;
        }
    }
    throw std::runtime_error(std::string("the module does not import ") + dll + "!" + function);
}

// The module must still be loaded here. Hooks on the same entry must end in reverse order, as each
// puts back the value it found.
ImportHook::~ImportHook() { write(entry_, original_); }

}  // namespace vesk::testing
