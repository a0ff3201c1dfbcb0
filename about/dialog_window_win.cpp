// The About dialog on Windows: template 16001 of this module, painted in the
// host's panel colours, with two owner-drawn buttons.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "about/dialog_colors.h"
#include "about/dialog_layout.h"
#include "about/dialog_window.h"
#include "about/module_handle_win.h"
#include "about/window_dpi_win.h"
#include "core/module_info.h"

namespace vesk {
namespace {

constexpr WORD kDialogTemplate = 16001;
constexpr int kTitleId = 1002;
constexpr int kMoreId = 1001;

// What showAboutDialog owns for the dialog's lifetime; the dialog procedure
// reaches it through the dialog's user data.
struct AboutDialogStyle {
    COLORREF background = 0;
    COLORREF text = 0;
    // Borrowed from the guard in runAboutDialog, so the dialog procedure may hand it to Windows
    // but must not delete it.
    HBRUSH backgroundBrush = nullptr;
    // Stays null until makeTitleFont succeeds; TitleFontOwner in runAboutDialog deletes it after
    // the dialog has ended.
    HFONT titleFont = nullptr;
};

// A GDI object deleted when the scope ends.
template <typename Handle>
class GdiObject {
public:
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() {
        if (handle_ != nullptr) DeleteObject(handle_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    Handle get() const { return handle_; }

private:
    Handle handle_;
};

// Puts back what was selected into a device context before.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selection() {
        // SelectObject reports failure with null or HGDI_ERROR, and in that case there is nothing
        // to put back.
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Saves a device context's state and restores it when the scope ends.
class SavedDc {
public:
    explicit SavedDc(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDc() {
        if (saved_ != 0) RestoreDC(dc_, saved_);
    }
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;

private:
    HDC dc_;
    int saved_;
};

// Each char becomes one wchar_t, which is correct for ASCII only; multi-byte text would come out
// garbled.
std::wstring widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void drawDialogButton(HDC dc, const RECT& item, const wchar_t* text, HFONT font, UINT itemState, UINT dpi,
                      COLORREF background) {
    const SavedDc saved(dc);
    {
        // The whole rectangle is painted in the dialog's background first, since the rounded shape
        // drawn next leaves the corners uncovered.
        const GdiObject<HBRUSH> backgroundBrush(CreateSolidBrush(background));
        if (backgroundBrush.get() != nullptr) FillRect(dc, &item, backgroundBrush.get());
    }

    ButtonState state;
    state.pressed = (itemState & ODS_SELECTED) != 0;
    // Windows sets ODS_NOFOCUSRECT while focus cues are hidden, so a focused button gets the
    // brighter border only once cues are showing.
    state.focusShown = (itemState & ODS_FOCUS) != 0 && (itemState & ODS_NOFOCUSRECT) == 0;
    state.disabled = (itemState & ODS_DISABLED) != 0;
    const ButtonLook look = buttonLook(state, dpi);

    {
        const GdiObject<HBRUSH> fill(CreateSolidBrush(look.fill));
        const GdiObject<HPEN> border(CreatePen(PS_SOLID, look.penWidth, look.border));
        // The selections are undone before the guards above delete the objects.
        const Selection pen(dc, border.get());
        const Selection brush(dc, fill.get());
        RoundRect(dc, item.left + look.inset, item.top + look.inset, item.right - look.inset, item.bottom - look.inset,
                  look.cornerSize, look.cornerSize);
    }

    // The font came from the button through WM_GETFONT and is not owned here, so it is selected
    // without a guard that would delete it.
    if (font != nullptr) SelectObject(dc, font);  // undone with the saved state
    SetTextCharacterExtra(dc, 0);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.text);
    RECT textRect = item;
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as
    // itself instead of underlining the next letter.
    DrawTextW(dc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void makeTitleFont(HWND dialog, AboutDialogStyle& style) {
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    LOGFONTW font{};
    // WM_GETFONT gives null when the dialog uses the system font. On this return titleFont stays
    // null and the title keeps the font it already has.
    if (dialogFont == nullptr || GetObjectW(dialogFont, sizeof font, &font) != int(sizeof font)) return;
    // lfHeight is usually negative, meaning character height, and the scaling keeps the sign: -12
    // becomes -15.
    const TitleFont title = titleFontFrom(font.lfHeight);
    font.lfHeight = title.height;
    font.lfWeight = title.weight;
    style.titleFont = CreateFontIndirectW(&font);
    if (style.titleFont != nullptr)
        SendDlgItemMessageW(dialog, kTitleId, WM_SETFONT, reinterpret_cast<WPARAM>(style.titleFont), TRUE);
}

// Runs while the dialog is being initialised. If any query fails, the dialog simply stays where
// Windows created it.
void placeOnOwner(HWND dialog) {
    RECT dialogRect{}, ownerRect{};
    if (!GetWindowRect(dialog, &dialogRect)) return;
    const HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner == nullptr || !GetWindowRect(owner, &ownerRect)) return;
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in beforehand.
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    auto screen = [](const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; };
    const ScreenPoint at = placeDialog(screen(dialogRect), screen(ownerRect), screen(monitor.rcWork));
    // SWP_NOSIZE makes Windows ignore the two zeros, so only the position changes.
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void openWebSite(HWND dialog) {
    const std::wstring url = widen(ModuleInfo::supportUrl);
    const HINSTANCE result = ShellExecuteW(dialog, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns a status dressed as a handle: values above 32 mean success. Otherwise
    // the address is shown in a message box so the user can open it by hand.
    if (reinterpret_cast<INT_PTR>(result) > 32) return;
    const std::wstring message = L"Please open " + url + L" in your browser.";
    const std::wstring caption = widen(ModuleInfo::displayName);
    MessageBoxW(dialog, message.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* style = reinterpret_cast<AboutDialogStyle*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        makeTitleFont(dialog, *style);
        placeOnOwner(dialog);
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        // Focus cues stay hidden until the keyboard is used.
        SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
        return FALSE;  // the focus is already set
    }
    const auto* style = reinterpret_cast<const AboutDialogStyle*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (style == nullptr) return FALSE;

    switch (message) {
        case WM_CTLCOLORDLG:
            return reinterpret_cast<INT_PTR>(style->backgroundBrush);
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, style->text);
            SetBkColor(dc, style->background);
            return reinterpret_cast<INT_PTR>(style->backgroundBrush);
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item == nullptr || (item->CtlID != UINT(kMoreId) && item->CtlID != UINT(IDCANCEL))) return FALSE;
            const auto font = reinterpret_cast<HFONT>(SendMessageW(item->hwndItem, WM_GETFONT, 0, 0));
            wchar_t text[64] = {};
            GetWindowTextW(item->hwndItem, text, 64);
            drawDialogButton(item->hDC, item->rcItem, text, font, item->itemState, windowDpi(item->hwndItem),
                             style->background);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDOK || id == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            if (id == kMoreId && HIWORD(wParam) == BN_CLICKED) {
                openWebSite(dialog);
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

DialogOutcome runAboutDialog(void* ownerWindow, const PFAppSuite6* app) {
    const auto owner = static_cast<HWND>(ownerWindow);
    if (owner == nullptr || !IsWindow(owner)) return DialogOutcome::NotShown;
    const HMODULE module = thisModule();
    if (module == nullptr) return DialogOutcome::NotShown;

    const DialogColors colors = readDialogColors(app);
    AboutDialogStyle style;
    style.background = colors.background;
    style.text = colors.text;
    // Made before the dialog and destroyed after DialogBoxParamW returns, so the brush stays valid
    // for every paint in between.
    const GdiObject<HBRUSH> backgroundBrush(CreateSolidBrush(style.background));
    if (backgroundBrush.get() == nullptr) return DialogOutcome::NoBrush;
    style.backgroundBrush = backgroundBrush.get();

    // The dialog procedure may create the title font; it outlives the dialog
    // only until this call ends.
    struct TitleFontOwner {
        // A reference, because the font is still null here and is filled in during WM_INITDIALOG;
        // a copy would miss it.
        AboutDialogStyle& style;
        ~TitleFontOwner() {
            if (style.titleFont != nullptr) DeleteObject(style.titleFont);
        }
    } titleFontOwner{style};

    // Blocks in its own message loop until EndDialog, which is why a pointer to the local style is
    // valid throughout. Both EndDialog calls pass 0, so -1 can only mean that the dialog could not
    // be created, and the caller then writes the About text.
    const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(kDialogTemplate), owner, aboutDialogProc,
                                           reinterpret_cast<LPARAM>(&style));
    return result == -1 ? DialogOutcome::NotShown : DialogOutcome::Shown;
}

}  // namespace vesk
