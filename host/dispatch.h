// The single entry from the exported main function into the module's command handlers
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Routes one host command to its handler, inside the error translation.
PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra) noexcept;

}  // namespace vesk
