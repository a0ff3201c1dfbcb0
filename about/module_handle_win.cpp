// Finds the .aex's own module handle from an address inside it, so resources come from the module, not the host
#include "about/module_handle_win.h"

namespace vesk {

HMODULE thisModule() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&thisModule), &module))
        return nullptr;
    return module;
}

}  // namespace vesk
