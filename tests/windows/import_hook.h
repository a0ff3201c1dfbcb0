// Lets tests watch and answer what the loaded module asks of Windows, where real failures cannot be provoked
#pragma once

#include <windows.h>

namespace vesk::testing {

// Redirects one function that a loaded module imports from a DLL (its import
// address table entry) to `replacement`, for the life of the hook. Lets the
// tests watch what the module asks of Windows (GDI objects, the shell, COM)
// and answer for Windows where the real answer cannot be provoked.
class ImportHook {
public:
    ImportHook(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    // The function the entry held before: call it to pass a call on.
    void* original() const { return original_; }

private:
    void** entry_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace vesk::testing
