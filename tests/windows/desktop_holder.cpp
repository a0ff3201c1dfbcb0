// Keeps Wine's default desktop open for a whole test run.
//
// Wine closes the desktop, and ends its explorer.exe, one second after the
// last program using it has exited. Test programs started one after another
// keep landing in that gap: each then starts a new explorer.exe and waits for
// it to become ready (in win32u, from the first GDI or window call), and two
// programs arriving together both start one. On a busy machine such a wait
// was seen to last from 10 s to well past a minute, ending only when
// something interrupted the waiting thread. While this program runs the
// desktop never closes, so no test ever starts or waits for explorer.exe.
//
// It writes "ready" to its standard output once it is attached to the
// desktop, then sleeps until the run stops the Wine server.
#include <windows.h>

int main() {
    if (GetDesktopWindow() == nullptr) return 1;
    static const char kReady[] = "ready\n";
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kReady, sizeof kReady - 1, &written, nullptr) ||
        written != sizeof kReady - 1)
        return 1;
    Sleep(INFINITE);
    return 0;
}
