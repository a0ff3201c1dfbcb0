// The module's DllMain. The C runtime calls it before it runs the module's
// static destructors, so a process-exit detach is noted in time for them.
#include <windows.h>

#include "core/process_exit.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // A non-null reserved pointer on detach means the whole process is ending
    // (FreeLibrary passes null).
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) vesk::noteProcessExiting();
    return TRUE;
}
