// The module under test as a host would have it: the .aex loaded from disk, not linked in
#pragma once

#include <windows.h>

#include <string>

namespace vesk::testing {

// Where the module under test lies: VESK_MODULE_PATH if set, otherwise
// vesk_Solvane.aex next to this test program.
std::wstring modulePath();

// The module, loaded once per process with LoadLibraryW and kept loaded until
// the process ends. A module that cannot be loaded ends the process with a
// message: no test of this program means anything without it.
HMODULE loadedModule();

}  // namespace vesk::testing
