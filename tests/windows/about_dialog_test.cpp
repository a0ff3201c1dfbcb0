// The About dialog as a host sees it, opened through the loaded .aex inside a
// real window system (Wine in Xvfb): owned by the host's main window, in the
// host's colours, the title in the bolder font, the focus on "Close", placed
// on the owner and inside the work area, ended by the close command with
// result 0, "More" opening the web site or telling the address, and every
// GDI object it makes deleted again. Windows calls the module makes are
// watched (and where needed answered) through its import table.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "module_facts.h"
#include "hostsim/main_window.h"
#include "tests/module/entry_points.h"
#include "tests/windows/import_hook.h"
#include "tests/windows/loaded_module.h"

namespace vesk {
namespace {

using hostsim::Host;
using hostsim::MainWindow;

// The tests find controls by these ids through GetDlgItem, so they must agree with the ids in the
// module's dialog.
constexpr int kTitleId = 1002;
constexpr int kMoreId = 1001;

// Half of the divisor is added before dividing, which rounds to nearest: 0xC000 gives 191, where
// keeping only the high byte would give 192. The module has to round the same way, since the
// colours are compared exactly.
constexpr COLORREF colorOf(const PF_App_Color& c) {
    // The nearest 8-bit value of each 16-bit channel.
    auto to8 = [](unsigned v) { return unsigned((v * 255u + 32767u) / 65535u); };
    return RGB(to8(c.red), to8(c.green), to8(c.blue));
}

// The host's colours in these tests: distinct from every default.
constexpr PF_App_Color kPanel{0x4000, 0x8000, 0xC000};
constexpr PF_App_Color kText{0xF000, 0xE000, 0x1000};

// Carries the result out of the enumeration callback, which cannot capture and receives only one
// LPARAM.
struct Found {
    HWND dialog = nullptr;
};

// The About dialog among the windows of the given thread.
HWND findAboutDialog(DWORD thread) {
    Found found;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t className[32] = {}, caption[32] = {};
            GetClassNameW(window, className, 32);
            // Not GetWindowTextW: for a window of this process that sends
            // WM_GETTEXT to the window's thread and waits until that thread
            // answers, which it never does while it waits for this one.
            InternalGetWindowText(window, caption, 32);
            // The class is the system's own for dialogs and is shared by message boxes, so the
            // caption must match too. The visibility check holds the result back until the dialog
            // is on screen.
            if (std::wcscmp(className, L"#32770") == 0 && std::wcscmp(caption, L"About") == 0 &&
                IsWindowVisible(window)) {
                reinterpret_cast<Found*>(context)->dialog = window;
                // Returning FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.dialog;
}

// A thread that watches this thread's windows from outside. Some of what it
// asks of them are messages this thread has to answer, so waiting for it
// answers them as they come in: a plain join while the watcher waits for such
// an answer would never return.
class Watcher {
public:
    // The event is manual-reset, so it stays signalled once the thread is done. It must exist
    // before the thread starts, because the thread signals it.
    explicit Watcher(std::function<void()> watch) : finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (finished_ == nullptr) throw std::runtime_error("cannot create the watcher's event");
        thread_ = std::thread([this, watch = std::move(watch)] {
            // Signals the event on leaving the thread function, after watch has returned. Without
            // the signal join would go on waiting for messages.
            const struct Finished {
                HANDLE event;
                ~Finished() { SetEvent(event); }
            } finished{finished_};
            watch();
        });
    }
    // Joins before closing the handle, since the thread still signals the event. A std::thread
    // destroyed while joinable would also end the program.
    ~Watcher() {
        join();
        CloseHandle(finished_);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Must be called on the thread whose windows are watched, as only that thread can answer
    // messages sent to them. A second call, such as the destructor's after an explicit join,
    // returns at once.
    void join() {
        if (!thread_.joinable()) return;
        // WAIT_OBJECT_0 means the event is signalled and the loop ends; one more means a sent
        // message is waiting. Posted messages do not wake the wait and stay in the queue.
        while (MsgWaitForMultipleObjects(1, &finished_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers sent messages
        }
        thread_.join();
    }

private:
    HANDLE finished_;
    std::thread thread_;
};

RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Returns the font's description and not its handle, so it can still be compared after the dialog
// has gone. A window without a font of its own answers null and leaves the description all zero.
LOGFONTW fontOf(HWND window) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (handle != nullptr) GetObjectW(handle, sizeof font, &font);
    return font;
}

// Paints the window now (on its own thread) and reads one pixel of its client area.
COLORREF pixelOf(HWND window, int x, int y) {
    // RDW_UPDATENOW has the painting done before this call returns, so GetPixel below reads the
    // new state and not what was on screen before.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(window);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return pixel;
}

// ---- what the module does with GDI objects
struct GdiLog {
    // Guards live and the creation and deletion counts. The two fail counters are set before a
    // dialog opens and are counted down by the watched calls without it.
    std::mutex lock;
    std::set<HGDIOBJ> live;
    // strayDeletes counts deletions of a handle that is not in live: one deleted twice, or one not
    // made through the watched calls.
    int brushes = 0, pens = 0, fonts = 0, strayDeletes = 0;
    int failBrushes = 0, failFonts = 0;  // make this many of the next creations fail
    // A failed creation returns null and is not recorded, so it cannot appear as a leaked object
    // or raise a count.
    void made(HGDIOBJ object, int& count) {
        if (object == nullptr) return;
        std::lock_guard<std::mutex> g(lock);
        live.insert(object);
        ++count;
    }
};
GdiLog gdi;
// The addresses the watched functions forward to. GdiWatch fills them in, which has to happen
// before the module makes its next GDI call.
decltype(&CreateSolidBrush) realCreateSolidBrush;
decltype(&CreatePen) realCreatePen;
decltype(&CreateFontIndirectW) realCreateFontIndirectW;
decltype(&DeleteObject) realDeleteObject;

// While failures are requested, it returns null without calling GDI, as a real shortage would.
// Each request is used up by one call, so later brushes are made normally.
HBRUSH WINAPI watchedCreateSolidBrush(COLORREF color) {
    if (gdi.failBrushes > 0) {
        --gdi.failBrushes;
        return nullptr;
    }
    HBRUSH brush = realCreateSolidBrush(color);
    gdi.made(brush, gdi.brushes);
    return brush;
}
HPEN WINAPI watchedCreatePen(int style, int width, COLORREF color) {
    HPEN pen = realCreatePen(style, width, color);
    gdi.made(pen, gdi.pens);
    return pen;
}
HFONT WINAPI watchedCreateFontIndirectW(const LOGFONTW* font) {
    if (gdi.failFonts > 0) {
        --gdi.failFonts;
        return nullptr;
    }
    HFONT made = realCreateFontIndirectW(font);
    gdi.made(made, gdi.fonts);
    return made;
}
// The handle leaves the set before the real deletion, because GDI may give the same value to a new
// object as soon as the old one is freed.
BOOL WINAPI watchedDeleteObject(HGDIOBJ object) {
    {
        std::lock_guard<std::mutex> g(gdi.lock);
        if (gdi.live.erase(object) == 0) ++gdi.strayDeletes;
    }
    return realDeleteObject(object);
}

// Every GDI object the module makes or deletes, for the life of the watch.
class GdiWatch {
public:
    // Replaces four entries in the module's import table, so calls made by this test program
    // itself, such as those in drawButton, are not counted.
    GdiWatch()
        : brush_(testing::loadedModule(), "GDI32.dll", "CreateSolidBrush",
                 reinterpret_cast<void*>(&watchedCreateSolidBrush)),
          pen_(testing::loadedModule(), "GDI32.dll", "CreatePen", reinterpret_cast<void*>(&watchedCreatePen)),
          font_(testing::loadedModule(), "GDI32.dll", "CreateFontIndirectW",
                reinterpret_cast<void*>(&watchedCreateFontIndirectW)),
          delete_(testing::loadedModule(), "GDI32.dll", "DeleteObject", reinterpret_cast<void*>(&watchedDeleteObject)) {
        realCreateSolidBrush = reinterpret_cast<decltype(realCreateSolidBrush)>(brush_.original());
        realCreatePen = reinterpret_cast<decltype(realCreatePen)>(pen_.original());
        realCreateFontIndirectW = reinterpret_cast<decltype(realCreateFontIndirectW)>(font_.original());
        realDeleteObject = reinterpret_cast<decltype(realDeleteObject)>(delete_.original());
    }

private:
    testing::ImportHook brush_, pen_, font_, delete_;
};

// ---- what the module sends to windows, the shell and message boxes
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
};
std::mutex sentLock;
std::vector<SentMessage> sent;
decltype(&SendMessageW) realSendMessageW;
// Records the message and then forwards it. The lock is released first because sending can run a
// window procedure that sends again through this function, and locking the same mutex twice on one
// thread would deadlock.
LRESULT WINAPI watchedSendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> g(sentLock);
        sent.push_back({window, message, wParam});
    }
    return realSendMessageW(window, message, wParam, lParam);
}

// For the last two strings it keeps only whether they were given, since the tests expect both to
// be null.
struct ShellCall {
    HWND owner = nullptr;
    std::wstring verb, file;
    bool parameters = false, directory = false;
    INT show = 0;
};
std::vector<ShellCall> shellCalls;
// What the replaced ShellExecuteW returns. By its convention a value above 32 is success and
// anything else a failure.
INT_PTR shellAnswer = 0;
HINSTANCE WINAPI answeredShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                       INT show) {
    // A std::wstring must not be built from a null pointer, so a null verb or file is recorded as
    // a visible marker text.
    shellCalls.push_back({owner, verb != nullptr ? verb : L"(null)", file != nullptr ? file : L"(null)",
                          parameters != nullptr, directory != nullptr, show});
    return reinterpret_cast<HINSTANCE>(shellAnswer);
}

struct MessageBoxCall {
    HWND owner = nullptr;
    std::wstring text, caption;
    UINT type = 0;
};
std::vector<MessageBoxCall> messageBoxes;
// Answers OK at once without showing anything; a real message box would wait for a user and stall
// the test.
int WINAPI answeredMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    messageBoxes.push_back({owner, text, caption, type});
    return IDOK;
}

// Widens each char on its own, which is right for plain ASCII text only.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Saves the whole X screen, dialog included, next to the test program's build
// files with ImageMagick's `import`, which Wine starts as a Unix program.
void saveScreenshot(const char* name) {
    const std::string command = std::string("/usr/bin/import -window root ") + VESK_ARTEFACT_DIR + "/" + name;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = command;
    // The command line is passed from a modifiable string. If the program cannot be started, only
    // a note is printed and the test goes on, so the picture never decides a result.
    if (!CreateProcessA("/usr/bin/import", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "screenshot not taken: cannot start import (error %lu)\n", GetLastError());
        return;
    }
    // Waits for the capture to finish, because the dialog is closed soon after the caller's
    // inspection returns.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::fprintf(stderr, "screenshot: %s/%s\n", VESK_ARTEFACT_DIR, name);
}

class AboutDialog : public ::testing::Test {
protected:
    Host host{testing::moduleEntryPoints()};
    // Optional, so that each test chooses its own window placement and a test with several cases
    // can destroy one owner before opening the next.
    std::optional<MainWindow> owner;

    void SetUp() override {
        host.appColors[PF_App_Color_PANEL_BACKGROUND] = kPanel;
        host.appColors[PF_App_Color_TEXT] = kText;
    }

    // The host must know the window before a command is sent, as the dialog takes its owner from
    // it.
    void openOwner(int x, int y, int width, int height) {
        owner.emplace(x, y, width, height);
        host.mainWindow = owner->handle();
    }

    // Sends `cmd` on this thread, where the modal dialog then runs, and hands
    // the dialog to `inspect` on another thread once it is on screen. The
    // dialog is closed afterwards whatever `inspect` did; a command that
    // shows no dialog just returns.
    PF_Err withDialog(PF_Cmd cmd, const std::function<void(HWND)>& inspect, bool* opened = nullptr) {
        // Read here and not in the watcher, where the call would name the watcher's own thread.
        const DWORD uiThread = GetCurrentThreadId();
        // Stops the search when the command comes back without having shown a dialog; otherwise
        // the watcher would poll forever and join would never return.
        std::atomic<bool> returned{false};
        std::atomic<bool> seen{false};
        Watcher watcher([&] {
            HWND dialog = nullptr;
            while (!returned && dialog == nullptr) {
                dialog = findAboutDialog(uiThread);
                if (dialog == nullptr) Sleep(10);
            }
            if (dialog == nullptr) return;
            seen = true;
            inspect(dialog);
            // Posted, so the dialog's own message loop handles it and the watcher does not wait.
            // The inspection may already have closed the dialog, hence the check.
            if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // Blocks for as long as the dialog is open; the watcher on the other thread is what ends
        // it.
        const PF_Err err = host.command(cmd);
        returned = true;
        // After the join, whatever the inspection wrote into the caller's variables can be read
        // without a lock.
        watcher.join();
        if (opened != nullptr) *opened = seen;
        return err;
    }
};

TEST_F(AboutDialog, OpensOwnedByTheHostWindowInTheHostsColours) {
    openOwner(200, 150, 800, 600);
    // A known text, so that any write by the command would show up in the comparison at the end.
    std::strcpy(host.outData().return_msg, "untouched");
    HWND owned = nullptr;
    COLORREF dialogBrush = 0, staticBrush = 0, staticText = 0, staticBack = 0, samplePixel = 0;
    bool opened = false;
    const PF_Err err = withDialog(
        PF_Cmd_ABOUT,
        [&](HWND dialog) {
            owned = GetWindow(dialog, GW_OWNER);
            // The answer to a WM_CTLCOLOR message is a brush handle. Its colour is read while the
            // dialog is open, since the brush belongs to the module and is deleted with the
            // dialog.
            auto brushColor = [](LRESULT brush) {
                LOGBRUSH logBrush{};
                GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof logBrush, &logBrush);
                return logBrush.lbColor;
            };
            HDC dc = GetDC(dialog);
            dialogBrush = brushColor(SendMessageW(dialog, WM_CTLCOLORDLG, WPARAM(dc), LPARAM(dialog)));
            HWND title = GetDlgItem(dialog, kTitleId);
            staticBrush = brushColor(SendMessageW(dialog, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(title)));
            // The handler also sets text and background colour on the device context it was given,
            // so both are read back from that same context.
            staticText = GetTextColor(dc);
            staticBack = GetBkColor(dc);
            ReleaseDC(dialog, dc);
            samplePixel = pixelOf(dialog, 3, 3);  // a corner of the client area, no control there
            saveScreenshot("about_dialog.png");
        },
        &opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(owned, owner->handle());
    EXPECT_EQ(dialogBrush, colorOf(kPanel));
    EXPECT_EQ(staticBrush, colorOf(kPanel));
    EXPECT_EQ(staticText, colorOf(kText));
    EXPECT_EQ(staticBack, colorOf(kPanel));
    EXPECT_EQ(samplePixel, colorOf(kPanel));
    // A dialog was shown, so no text went to the host.
    EXPECT_STREQ(host.outData().return_msg, "untouched");
    // The suite that supplies the colours is acquired once, and the balanced ledger shows that it
    // was released.
    EXPECT_EQ(host.ledger().taken("suite:PF AE App Suite v1"), 1);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// With the suite missing the dialog must still open, using its built-in greys. This goes through
// the other command, which shows the same dialog.
TEST_F(AboutDialog, WithoutTheAppSuiteItIsDarkGrey) {
    openOwner(200, 150, 800, 600);
    host.faults().omitSuite("PF AE App Suite", 1);
    COLORREF background = 0, text = 0;
    bool opened = false;
    withDialog(
        PF_Cmd_DO_DIALOG,
        [&](HWND dialog) {
            HDC dc = GetDC(dialog);
            const auto brush = reinterpret_cast<HBRUSH>(
                SendMessageW(dialog, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(GetDlgItem(dialog, kTitleId))));
            LOGBRUSH logBrush{};
            GetObjectW(brush, sizeof logBrush, &logBrush);
            background = logBrush.lbColor;
            text = GetTextColor(dc);
            ReleaseDC(dialog, dc);
        },
        &opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(background, RGB(32, 32, 32));
    EXPECT_EQ(text, RGB(195, 195, 195));
}

TEST_F(AboutDialog, TitleIsBolderAndFocusStartsOnCloseWithCuesHidden) {
    openOwner(200, 150, 800, 600);
    const testing::ImportHook sendHook(testing::loadedModule(), "USER32.dll", "SendMessageW",
                                       reinterpret_cast<void*>(&watchedSendMessageW));
    // Must be set before the dialog opens, because every SendMessageW call of the module is
    // forwarded through it from then on.
    realSendMessageW = reinterpret_cast<decltype(realSendMessageW)>(sendHook.original());
    HWND shown = nullptr;
    LOGFONTW dialogFont{}, titleFont{}, otherFont{};
    HWND focus = nullptr, close = nullptr;
    bool opened = false;
    withDialog(
        PF_Cmd_ABOUT,
        [&](HWND dialog) {
            dialogFont = fontOf(dialog);
            titleFont = fontOf(GetDlgItem(dialog, kTitleId));
            otherFont = fontOf(GetDlgItem(dialog, kMoreId));
            close = GetDlgItem(dialog, IDCANCEL);
            // Focus belongs to the thread that owns the window. GetFocus on the watcher thread
            // would not see it, so the dialog thread's state is queried instead.
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
            focus = gui.hwndFocus;
            shown = dialog;
        },
        &opened);
    ASSERT_TRUE(opened);
    ASSERT_NE(dialogFont.lfHeight, 0);
    // A quarter larger than the dialog's font, rounded half away from zero.
    const double scaled = dialogFont.lfHeight * 10.0 / 8.0;
    // Font heights are often negative, and the sign is handled apart so that both directions round
    // alike: -11 * 1.25 = -13.75 becomes -14.
    EXPECT_EQ(titleFont.lfHeight, LONG(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5)));
    EXPECT_EQ(titleFont.lfWeight, 600);
    EXPECT_EQ(std::wstring(titleFont.lfFaceName), std::wstring(dialogFont.lfFaceName));
    EXPECT_EQ(otherFont.lfHeight, dialogFont.lfHeight);
    EXPECT_NE(otherFont.lfWeight, 600);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(focus, close);
    // Focus cues hidden until the keyboard is used: the dialog asks for it.
    // (Wine keeps no UI state, so the request itself is what can be seen.)
    std::lock_guard<std::mutex> g(sentLock);
    bool hideFocusAsked = false;
    for (const SentMessage& m : sent)
        hideFocusAsked |= m.window == shown && m.message == WM_CHANGEUISTATE && m.wParam == 0x00010001;
    EXPECT_TRUE(hideFocusAsked);
}

// One owner-drawn button, drawn by the dialog into a bitmap of our own.
struct DrawnButton {
    // Colours sampled at fixed points: the corner pixel, the middle of the top edge, and two
    // points near the left side at mid height, the first just inside a border of one pixel.
    COLORREF corner = 0, border = 0, belowBorder = 0, fill = 0;
    int textPixels = 0, otherTextPixels = 0;  // pixels of the expected and of the other text colour
    bool touched = false;                     // anything drawn at all
};

// Sends a hand-made WM_DRAWITEM with a memory bitmap as the target, so any button state can be
// tested without bringing the real button into it.
DrawnButton drawButton(HWND dialog, int id, UINT state, COLORREF textColor, COLORREF otherTextColor) {
    constexpr int kWidth = 120, kHeight = 30;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the bitmap top-down, so pixel x, y is found at y * kWidth + x.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + kWidth * kHeight, 0x00FF00FFu);  // magenta: untouched

    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = UINT(id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = GetDlgItem(dialog, id);
    item.hDC = dc;
    item.rcItem = {0, 0, kWidth, kHeight};
    SendMessageW(dialog, WM_DRAWITEM, WPARAM(id), LPARAM(&item));
    // GDI may still hold drawing calls in a batch, so they are flushed before the bitmap memory is
    // read directly.
    GdiFlush();

    // A COLORREF has red in its lowest byte and the bitmap has blue there, so the channels are
    // regrouped before comparing.
    auto at = [&](int x, int y) {
        const uint32_t p = pixels[y * kWidth + x];  // 0x00RRGGBB in a DIB
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    DrawnButton drawn;
    drawn.corner = at(0, 0);
    drawn.border = at(kWidth / 2, 0);
    drawn.belowBorder = at(3, kHeight / 2 + 1);
    drawn.fill = at(4, kHeight / 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            drawn.touched |= pixels[y * kWidth + x] != 0x00FF00FFu;
            // Only exact matches count, so the blended edge pixels of smoothed text belong to
            // neither colour.
            drawn.textPixels += at(x, y) == textColor;
            drawn.otherTextPixels += at(x, y) == otherTextColor;
        }
    // A bitmap cannot be deleted while it is selected into a device context, so the previous one
    // goes back first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return drawn;
}

TEST_F(AboutDialog, ButtonsAreDrawnForEveryState) {
    openOwner(200, 150, 800, 600);
    const COLORREF panel = colorOf(kPanel);
    // The buttons use fixed greys and do not follow the host's text colour, which is set to
    // something quite different in this fixture.
    const COLORREF text = RGB(195, 195, 195), disabledText = RGB(115, 115, 115);
    struct Case {
        const char* what;
        int id;
        UINT state;
        COLORREF border, fill, text, otherText;
    };
    // Pressing changes only the fill, focus only the border, and disabling only the text. Focus
    // with its cues hidden must look the same as idle.
    const Case cases[] = {
        {"idle", IDCANCEL, 0, RGB(54, 54, 54), RGB(14, 14, 14), text, disabledText},
        {"pressed", kMoreId, ODS_SELECTED, RGB(54, 54, 54), RGB(26, 26, 26), text, disabledText},
        {"focused", IDCANCEL, ODS_FOCUS, RGB(105, 105, 105), RGB(14, 14, 14), text, disabledText},
        {"focused, cues hidden", IDCANCEL, ODS_FOCUS | ODS_NOFOCUSRECT, RGB(54, 54, 54), RGB(14, 14, 14), text,
         disabledText},
        {"disabled", kMoreId, ODS_DISABLED, RGB(54, 54, 54), RGB(14, 14, 14), disabledText, text},
    };
    std::vector<DrawnButton> drawn;
    DrawnButton title;
    bool opened = false;
    withDialog(
        PF_Cmd_ABOUT,
        [&](HWND dialog) {
            for (const Case& c : cases) drawn.push_back(drawButton(dialog, c.id, c.state, c.text, c.otherText));
            // The title receives the same request under its own id; the bitmap has to stay
            // entirely magenta.
            title = drawButton(dialog, kTitleId, 0, text, disabledText);
        },
        &opened);
    ASSERT_TRUE(opened);
    ASSERT_EQ(drawn.size(), std::size(cases));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(drawn[i].corner, panel);  // outside the rounded corner
        EXPECT_EQ(drawn[i].border, cases[i].border);
        EXPECT_EQ(drawn[i].belowBorder, cases[i].fill);  // a 1-pixel pen at 96 DPI
        EXPECT_EQ(drawn[i].fill, cases[i].fill);
        EXPECT_GT(drawn[i].textPixels, 0);
        EXPECT_EQ(drawn[i].otherTextPixels, 0);
    }
    EXPECT_FALSE(title.touched);  // not a button of the dialog's: left alone
}

TEST_F(AboutDialog, TabMovesTheFocusToMoreAndShowsItsBorder) {
    openOwner(200, 150, 800, 600);
    COLORREF moreBorderBefore = 0, moreFill = 0, moreBorderAfter = 0;
    bool focusMoved = false, opened = false;
    withDialog(
        PF_Cmd_ABOUT,
        [&](HWND dialog) {
            HWND more = GetDlgItem(dialog, kMoreId);
            RECT r{};
            GetClientRect(more, &r);
            // The middle of the top row lies on the border, away from the rounded corners, and the
            // point below at mid height near the left side lies in the fill, clear of the text.
            moreBorderBefore = pixelOf(more, (r.right - r.left) / 2, 0);
            moreFill = pixelOf(more, 4, (r.bottom - r.top) / 2);
            // Tab as the user presses it: the dialog's own loop moves the focus.
            PostMessageW(GetDlgItem(dialog, IDCANCEL), WM_KEYDOWN, VK_TAB, 0x000F0001);
            PostMessageW(GetDlgItem(dialog, IDCANCEL), WM_KEYUP, VK_TAB, 0xC00F0001);
            // Posted keys are handled some time later, so the focus is polled for up to 1000
            // rounds of 10 ms, about ten seconds, before the test gives up.
            for (int i = 0; i < 1000 && !focusMoved; ++i) {
                GUITHREADINFO gui{};
                gui.cbSize = sizeof gui;
                GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
                focusMoved = gui.hwndFocus == more;
                if (!focusMoved) Sleep(10);
            }
            // Read only after the focus has moved, since the brighter border depends on it.
            moreBorderAfter = pixelOf(more, (r.right - r.left) / 2, 0);
        },
        &opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(moreBorderBefore, RGB(54, 54, 54));
    EXPECT_EQ(moreFill, RGB(14, 14, 14));
    ASSERT_TRUE(focusMoved);
    EXPECT_EQ(moreBorderAfter, RGB(105, 105, 105));
}

TEST_F(AboutDialog, CloseCommandEndsItWithResult0AndEveryGdiObjectIsDeleted) {
    openOwner(200, 150, 800, 600);
    // Installed before the first dialog and kept until after the last, so that every creation and
    // deletion in between is seen.
    const GdiWatch watch;
    for (PF_Cmd cmd : {PF_Cmd_ABOUT, PF_Cmd_DO_DIALOG}) {
        SCOPED_TRACE(int(cmd));
        bool ended = false, opened = false;
        const PF_Err err = withDialog(
            cmd,
            [&](HWND dialog) {
                // Paint everything once, so the buttons' pens and brushes are made too.
                RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                // The posted command is handled on the other thread, so the window needs time to
                // go. Once it has gone, withDialog finds no window and posts no second close.
                for (int i = 0; i < 1000 && IsWindow(dialog); ++i) Sleep(10);
                ended = !IsWindow(dialog);
            },
            &opened);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(ended);
        EXPECT_EQ(err, PF_Err_NONE);
    }
    std::lock_guard<std::mutex> g(gdi.lock);
    EXPECT_EQ(gdi.fonts, 2);                // one title font per dialog
    EXPECT_GE(gdi.brushes, 2 + 2 * 2 * 2);  // a background per dialog, two per drawn button
    // One pen per drawn button: two buttons in each of two dialogs give at least 4. It is a lower
    // bound because a button may be painted more than once.
    EXPECT_GE(gdi.pens, 2 * 2);
    // Anything left here was made by the module and not deleted by the time both dialogs had
    // closed.
    EXPECT_TRUE(gdi.live.empty()) << gdi.live.size() << " GDI objects left";
    EXPECT_EQ(gdi.strayDeletes, 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(AboutDialog, NoBackgroundBrushMeansNoDialogAndOutOfMemory) {
    openOwner(200, 150, 800, 600);
    const GdiWatch watch;
    // Only the next brush fails, and the first one the module asks for is the dialog's background.
    gdi.failBrushes = 1;
    std::strcpy(host.outData().return_msg, "untouched");
    // Starts as true, so the expected false must have been written by withDialog.
    bool opened = true;
    const PF_Err err = withDialog(
        PF_Cmd_ABOUT, [](HWND) {}, &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
    EXPECT_STREQ(host.outData().return_msg, "untouched");
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(AboutDialog, WithoutATitleFontTheTitleKeepsTheDialogFont) {
    openOwner(200, 150, 800, 600);
    const GdiWatch watch;
    // Losing the title font is not fatal: the dialog opens and the command succeeds, unlike with a
    // missing background brush.
    gdi.failFonts = 1;
    LOGFONTW dialogFont{}, titleFont{};
    bool opened = false;
    const PF_Err err = withDialog(
        PF_Cmd_ABOUT,
        [&](HWND dialog) {
            dialogFont = fontOf(dialog);
            titleFont = fontOf(GetDlgItem(dialog, kTitleId));
        },
        &opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(titleFont.lfHeight, dialogFont.lfHeight);
    EXPECT_EQ(titleFont.lfWeight, dialogFont.lfWeight);
    std::lock_guard<std::mutex> g(gdi.lock);
    EXPECT_TRUE(gdi.live.empty());
}

TEST_F(AboutDialog, MoreOpensTheWebSiteOrTellsTheAddress) {
    const std::wstring url = widen(VESK_SUPPORT_URL);
    struct Case {
        const char* what;
        INT_PTR shellResult;
        bool messageBox;
    };
    // The cases meet at the limit of ShellExecuteW's convention: 32 is still a failure and brings
    // up the message box, while 42 is a success and must show none.
    const Case cases[] = {
        {"browser started", 42, false},
        {"no browser", SE_ERR_NOASSOC, true},
        {"out of resources", 0, true},
        {"highest failure code", 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOwner(200, 150, 800, 600);
        const testing::ImportHook shellHook(testing::loadedModule(), "SHELL32.dll", "ShellExecuteW",
                                            reinterpret_cast<void*>(&answeredShellExecuteW));
        const testing::ImportHook boxHook(testing::loadedModule(), "USER32.dll", "MessageBoxW",
                                          reinterpret_cast<void*>(&answeredMessageBoxW));
        // The records are global, so each case empties them before its dialog opens.
        shellCalls.clear();
        messageBoxes.clear();
        shellAnswer = c.shellResult;
        HWND shown = nullptr;
        bool stillOpen = false, opened = false;
        const PF_Err err = withDialog(
            PF_Cmd_ABOUT,
            [&](HWND dialog) {
                shown = dialog;
                // Sent and not posted, so the click has been handled completely, shell call and
                // message box included, when this line returns.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kMoreId, BN_CLICKED), LPARAM(GetDlgItem(dialog, kMoreId)));
                // Another notification of the button does nothing.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kMoreId, BN_SETFOCUS), LPARAM(GetDlgItem(dialog, kMoreId)));
                stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
            },
            &opened);
        ASSERT_TRUE(opened);
        EXPECT_EQ(err, PF_Err_NONE);
        EXPECT_TRUE(stillOpen);
        // Two notifications went out but only the click may reach the shell, so there must be
        // exactly one call.
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(shellCalls[0].owner, shown);
        EXPECT_EQ(shellCalls[0].verb, L"open");
        EXPECT_EQ(shellCalls[0].file, url);
        EXPECT_FALSE(shellCalls[0].parameters);
        EXPECT_FALSE(shellCalls[0].directory);
        EXPECT_EQ(shellCalls[0].show, SW_SHOWNORMAL);
        if (c.messageBox) {
            ASSERT_EQ(messageBoxes.size(), 1u);
            EXPECT_EQ(messageBoxes[0].owner, shown);
            EXPECT_EQ(messageBoxes[0].text, L"Please open " + url + L" in your browser.");
            EXPECT_EQ(messageBoxes[0].caption, L"vesk_Solvane");
            EXPECT_EQ(messageBoxes[0].type, UINT(MB_ICONINFORMATION));
        } else {
            EXPECT_TRUE(messageBoxes.empty());
        }
        owner.reset();
    }
}

// Centred on the owner, pulled inside the work area of the owner's monitor.
POINT expectedPlacement(const RECT& dialog, const RECT& ownerRect, const RECT& work) {
    const LONG w = dialog.right - dialog.left, h = dialog.bottom - dialog.top;
    // An owner from 300 to 900 and a dialog 400 wide give (300 + 900 - 400) / 2 = 400, which
    // leaves 100 pixels free on either side.
    const LONG x = (ownerRect.left + ownerRect.right - w) / 2;
    const LONG y = (ownerRect.top + ownerRect.bottom - h) / 2;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. A dialog larger than the work area is therefore expected at its left or top edge.
    return {std::clamp(x, work.left, std::max(work.left, work.right - w)),
            std::clamp(y, work.top, std::max(work.top, work.bottom - h))};
}

TEST_F(AboutDialog, SitsOnItsOwnerAndInsideTheWorkArea) {
    struct Case {
        const char* what;
        int x, y, width, height;
    };
    const Case cases[] = {
        {"owner in the middle", 300, 250, 600, 400},
        {"owner across the left and top edges", -350, -200, 500, 300},
        {"owner across the right and bottom edges", 1100, 900, 600, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOwner(c.x, c.y, c.width, c.height);
        RECT dialogRect{}, ownerRect{}, work{};
        bool opened = false;
        withDialog(
            PF_Cmd_ABOUT,
            [&](HWND dialog) {
                dialogRect = windowRect(dialog);
                // Measured and not copied from the case, since the window system may have put the
                // owner somewhere other than requested.
                ownerRect = windowRect(owner->handle());
                MONITORINFO monitor{};
                monitor.cbSize = sizeof monitor;
                // For an owner partly off the screen this picks the monitor nearest to it, whose
                // work area then limits the dialog.
                GetMonitorInfoW(MonitorFromWindow(owner->handle(), MONITOR_DEFAULTTONEAREST), &monitor);
                work = monitor.rcWork;
            },
            &opened);
        ASSERT_TRUE(opened);
        const POINT at = expectedPlacement(dialogRect, ownerRect, work);
        EXPECT_EQ(dialogRect.left, at.x);
        EXPECT_EQ(dialogRect.top, at.y);
        // Inside the work area on every side it fits in.
        EXPECT_GE(dialogRect.left, work.left);
        EXPECT_GE(dialogRect.top, work.top);
        EXPECT_LE(dialogRect.right, work.right);
        EXPECT_LE(dialogRect.bottom, work.bottom);
        // Destroys this case's owner before the next one is opened.
        owner.reset();
    }
}

TEST_F(AboutDialog, AControlClickOpensItToo) {
    openOwner(200, 150, 800, 600);
    // A click in the effect's control area must open the dialog as the two commands do. The event
    // record has to be passed along, so this test runs its own watcher instead of withDialog.
    PF_EventExtra event{};
    event.e_type = PF_Event_DO_CLICK;
    event.effect_win.index = 1;
    event.effect_win.area = PF_EA_CONTROL;
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> returned{false}, opened{false};
    Watcher watcher([&] {
        while (!returned) {
            if (HWND dialog = findAboutDialog(uiThread)) {
                // The owner is compared while the dialog still exists, so opened becomes true only
                // for a dialog that was found and belongs to the host's window.
                opened = GetWindow(dialog, GW_OWNER) == owner->handle();
                // WM_CLOSE takes the window's ordinary close route, where the other tests send the
                // cancel command, and it has to end the modal loop as well.
                PostMessageW(dialog, WM_CLOSE, 0, 0);
                return;
            }
            Sleep(10);
        }
    });
    const PF_Err err = host.command(PF_Cmd_EVENT, &event);
    // Lets the watcher stop if the event never opened a dialog, so the join below cannot hang.
    returned = true;
    watcher.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(err, PF_Err_NONE);
    // Tells the host that the effect has dealt with the click itself.
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT);
}

}  // namespace
}  // namespace vesk
