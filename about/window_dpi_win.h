// The DPI a window is drawn at, on every Windows release the module loads on
#pragma once

#include <windows.h>

namespace vesk {

// The window's own DPI where Windows tracks one per window (Windows 10
// version 1607 and later), otherwise the logical DPI of its screen, which
// older releases apply to every window alike; 96 when neither can be read.
UINT windowDpi(HWND window);

}  // namespace vesk
