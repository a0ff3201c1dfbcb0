// Registers and opens the simulated host's main window on Windows
#include "hostsim/main_window.h"

#include <stdexcept>

namespace vesk::hostsim {
namespace {

// Opens a visible top-level window whose messages all get the system's default handling. The
// constructor registers the class on first use, then creates and shows the window; the destructor
// destroys it and must run on the creating thread, as Windows requires.
constexpr wchar_t kClassName[] = L"VeskSimulatedHostWindow";

ATOM registerClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // Windows expects a system colour given as a brush to be its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
}

}  // namespace

MainWindow::MainWindow(int x, int y, int width, int height) {
    // Registered once per process, since a second registration of the name would fail; a failure
    // is remembered too.
    static const ATOM windowClass = registerClass();
    if (windowClass == 0) throw std::runtime_error("cannot register the host window class");
    window_ = CreateWindowExW(0, kClassName, L"Simulated Host", WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) throw std::runtime_error("cannot create the host window");
    ShowWindow(window_, SW_SHOWNORMAL);
    // Paints at once, without waiting for a message loop.
    UpdateWindow(window_);
}

MainWindow::~MainWindow() { DestroyWindow(window_); }

}  // namespace vesk::hostsim
