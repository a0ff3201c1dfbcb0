// The module's own handle on Windows, needed to read its dialog template and resources
#pragma once

#include <windows.h>

namespace vesk {

// The handle of the module this code lives in (the .aex, not the host's
// executable), without taking a reference on it; null when Windows cannot say.
HMODULE thisModule();

}  // namespace vesk
