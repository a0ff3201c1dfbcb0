// The About dialog's colours taken from the host's palette, falling back to fixed ones when it says nothing
#include "about/dialog_colors.h"

namespace vesk {
namespace {

uint8_t channel8(A_u_short channel) { return uint8_t((uint32_t(channel) + 128u) / 257u); }

bool hostColor(const PFAppSuite6* app, PF_App_ColorType type, ColorRef& out) {
    if (app == nullptr || app->PF_AppGetColor == nullptr) return false;
    PF_App_Color color{};
    if (app->PF_AppGetColor(type, &color) != PF_Err_NONE) return false;
    out = colorRefFromHost(color);
    return true;
}

}  // namespace

ColorRef colorRefFromHost(const PF_App_Color& color) {
    return rgb(channel8(color.red), channel8(color.green), channel8(color.blue));
}

DialogColors readDialogColors(const PFAppSuite6* app) {
    DialogColors colors;
    hostColor(app, PF_App_Color_PANEL_BACKGROUND, colors.background);
    hostColor(app, PF_App_Color_TEXT, colors.text);
    return colors;
}

}  // namespace vesk
