// The About dialog's colours, so it matches the host's theme rather than the system's
#pragma once

#include <cstdint>

#include "AE_EffectSuites.h"

namespace vesk {

// A Windows colour value, 0x00BBGGRR.
using ColorRef = uint32_t;

constexpr ColorRef rgb(uint8_t r, uint8_t g, uint8_t b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}

// The host hands out 16 bits a channel; rounds each to the nearest 8-bit value.
ColorRef colorRefFromHost(const PF_App_Color& color);

struct DialogColors {
    ColorRef background = rgb(32, 32, 32);
    ColorRef text = rgb(195, 195, 195);
};

// The host's panel background and text colours, each falling back to the
// dark default on its own when the suite is absent or the host refuses.
DialogColors readDialogColors(const PFAppSuite6* app);

}  // namespace vesk
