// The platform seam for the modal About dialog, with outcomes that tell the caller what to fall back to
#pragma once

#include "AE_EffectSuites.h"

namespace vesk {

enum class DialogOutcome {
    Shown,     // the dialog ran and has ended
    NotShown,  // no dialog could be shown: the caller writes the About text instead
    NoBrush,   // the background brush could not be made: nothing is shown
};

// Runs the modal About dialog owned by `ownerWindow`, painted in the colours
// the App suite gives (it may be null). Without a window system nothing can
// be shown.
DialogOutcome runAboutDialog(void* ownerWindow, const PFAppSuite6* app);

}  // namespace vesk
