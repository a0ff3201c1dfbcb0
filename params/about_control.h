// Entry for the "About" control's custom UI events, drawing the banner and answering clicks
#pragma once

#include "AE_Effect.h"
#include "AE_EffectUI.h"

namespace vesk {

// Draws the banner in the "About" control and opens the About dialog on a click.
PF_Err handleControlEvent(const PF_InData* in_data, PF_EventExtra* event);

}  // namespace vesk
