// The pin on Windows: a reference of the module's own on itself, taken by address
#include <windows.h>

#include "core/module_pin.h"
#include "core/process_exit.h"

namespace vesk {

ModulePin::ModulePin() {
    HMODULE self = nullptr;
    // Any address inside the module names it; this constructor's will do.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&processIsExiting)), &self))
        module_ = self;
}

ModulePin::~ModulePin() {
    // Released from inside a command (the host holds its own reference then),
    // never at process exit, when the loader is already tearing everything down.
    if (module_ != nullptr && !processIsExiting()) FreeLibrary(static_cast<HMODULE>(module_));
}

}  // namespace vesk
