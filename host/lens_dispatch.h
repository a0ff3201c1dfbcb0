// The single entry from the Lens effect's exported main function into its command handlers
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Routes one host command of the Lens effect to its handler, inside the error
// translation the first effect's commands pass through.
PF_Err dispatchLensCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, void* extra) noexcept;

}  // namespace vesk
