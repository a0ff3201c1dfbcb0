// Where the About dialog goes and how it scales with DPI, written without Windows so tests can reach it
#pragma once

#include <cstdint>

#include "about/dialog_colors.h"

namespace vesk {

// Windows' MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when
// c is 0 or the result does not fit. Kept here so the dialog's arithmetic is
// the same, and testable, on every platform.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ScreenPoint {
    int32_t x = 0, y = 0;
};

// Where the dialog goes: centred on its owner, then pulled inside the work
// area of the owner's monitor. A dialog larger than the work area keeps its
// left and top edges on the work area's.
ScreenPoint placeDialog(const ScreenRect& dialog, const ScreenRect& owner, const ScreenRect& workArea);

// The title line's font, derived from the dialog font: a quarter larger and
// semi-bold.
struct TitleFont {
    int32_t height = 0;
    int32_t weight = 0;
};
TitleFont titleFontFrom(int32_t dialogFontHeight);

// How one owner-drawn button looks in a given state at a given DPI.
struct ButtonState {
    bool pressed = false;
    bool focusShown = false;  // focused, and focus cues are not hidden
    bool disabled = false;
};
struct ButtonLook {
    int32_t penWidth = 0;
    int32_t cornerSize = 0;
    int32_t inset = 0;  // how far the outline sits inside the item rectangle
    ColorRef fill = 0;
    ColorRef border = 0;
    ColorRef text = 0;
};
ButtonLook buttonLook(const ButtonState& state, uint32_t dpi);

}  // namespace vesk
