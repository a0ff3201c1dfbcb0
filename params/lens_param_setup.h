// The Lens effect's parameter set-up command: what the host learns about its controls
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Declares the Lens effect's controls, groups included, then renames the
// options button and asks for custom UI in the effect-controls panel, as the
// first effect does.
PF_Err lensParamsSetup(PF_InData* in_data, PF_OutData* out_data);

}  // namespace vesk
