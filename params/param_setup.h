// The parameter set-up command: what the host learns about the effect's controls
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Declares the fifteen controls, then renames the options button and asks for
// custom UI in the effect-controls panel.
PF_Err paramsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err setupOptionsButton(PF_InData* in_data);

}  // namespace vesk
