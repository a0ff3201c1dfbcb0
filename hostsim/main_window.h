// A real window for the simulated host to hand out as its main window, so the module's dialogs have an owner
#pragma once

#include <windows.h>

namespace vesk::hostsim {

// A real top-level window, shown, for the simulated host to hand out as its
// main window (Host::mainWindow) so that the module's dialogs have an owner.
// It lives on the thread that creates it; that thread's message loop (a
// modal dialog's, for instance) keeps it responsive.
class MainWindow {
public:
    MainWindow(int x, int y, int width, int height);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace vesk::hostsim
