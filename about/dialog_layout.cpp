// The About dialog's layout arithmetic, kept platform-free so it can be tested on every build
#include "about/dialog_layout.h"

#include <algorithm>
#include <climits>

namespace vesk {
namespace {

int32_t pullInside(int32_t wanted, int32_t low, int32_t high, int32_t size) {
    // The upper bound is raised to low first, because std::clamp needs ordered bounds. With a work
    // area of 0 to 1000 and a dialog 1200 wide, high - size is -200, becomes 0, and the dialog
    // lands at 0.
    return std::clamp(wanted, low, std::max(low, high - size));
}

}  // namespace

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t numerator = int64_t(a) * int64_t(b);
    int64_t divisor = c;
    if (divisor < 0) {
        numerator = -numerator;
        divisor = -divisor;
    }
    // Half the divisor is added away from zero before the truncating division. For -11 * 10 / 8
    // that gives (-110 - 4) / 8 = -14, the rounded value of -13.75.
    const int64_t half = divisor / 2;
    const int64_t result = (numerator < 0 ? numerator - half : numerator + half) / divisor;
    if (result > INT32_MAX || result < -INT32_MAX) return -1;
    return int32_t(result);
}

ScreenPoint placeDialog(const ScreenRect& dialog, const ScreenRect& owner, const ScreenRect& workArea) {
    const int32_t width = dialog.right - dialog.left;
    const int32_t height = dialog.bottom - dialog.top;
    // Integer division toward zero, as the window manager's own centring does.
    const int32_t x = int32_t((int64_t(owner.left) + owner.right - width) / 2);
    const int32_t y = int32_t((int64_t(owner.top) + owner.bottom - height) / 2);
    return {pullInside(x, workArea.left, workArea.right, width), pullInside(y, workArea.top, workArea.bottom, height)};
}

TitleFont titleFontFrom(int32_t dialogFontHeight) { return {mulDiv(dialogFontHeight, 10, 8), 600}; }

ButtonLook buttonLook(const ButtonState& state, uint32_t dpi) {
    ButtonLook look;
    look.penWidth = mulDiv(1, int32_t(dpi), 96);
    look.cornerSize = mulDiv(8, int32_t(dpi), 96);
    // A pen draws centred on its outline, so half its width is kept inside the item. At 144 DPI
    // the pen is 2 wide and the inset 1; at 96 DPI they are 1 and 0.
    look.inset = look.penWidth / 2;
    look.fill = state.pressed ? rgb(26, 26, 26) : rgb(14, 14, 14);
    look.border = state.focusShown ? rgb(105, 105, 105) : rgb(54, 54, 54);
    look.text = state.disabled ? rgb(115, 115, 115) : rgb(195, 195, 195);
    return look;
}

}  // namespace vesk
