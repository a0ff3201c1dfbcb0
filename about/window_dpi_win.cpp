// GetDpiForWindow arrived with Windows 10 version 1607. Imported by name, it
// would keep the whole module from loading on anything older, so it is found
// at run time and the screen's DPI stands in where it is missing.
#include "about/window_dpi_win.h"

namespace vesk {
namespace {

constexpr UINT kDefaultDpi = 96;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

GetDpiForWindowFunction findGetDpiForWindow() {
    // user32 is loaded already: the module imports its dialog functions from it.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    const FARPROC found = GetProcAddress(user32, "GetDpiForWindow");
    // Through a function type without arguments, the one cast between
    // function pointer types GCC does not warn about.
    return reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void (*)()>(found));
}

// A window's device context, released when the scope ends.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

UINT screenDpi(HWND window) {
    const WindowDc dc(window);
    if (dc.get() == nullptr) return kDefaultDpi;
    const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
    return dpi > 0 ? UINT(dpi) : kDefaultDpi;
}

}  // namespace

UINT windowDpi(HWND window) {
    static const GetDpiForWindowFunction getDpiForWindow = findGetDpiForWindow();
    if (getDpiForWindow != nullptr) {
        // 0 means the handle was no window; the screen's DPI is then the best guess.
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
    }
    return screenDpi(window);
}

}  // namespace vesk
