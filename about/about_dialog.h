// Entry for the About command and the options button, whichever way the host can show it
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Shows the modal About dialog owned by the host's main window, or writes the
// About text into return_msg when no dialog can be shown.
PF_Err showAboutDialog(const PF_InData* in_data, PF_OutData* out_data);

}  // namespace vesk
