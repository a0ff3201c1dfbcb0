// The frame-level host commands: output sizing, pre-render, classic render and smart render
#pragma once

#include "AE_Effect.h"
#include "AE_Effect.h"

namespace vesk {

// Classic path: how large the output buffer is and where the layer sits in it.
PF_Err frameSetup(const PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* const* params);
// SmartFX path: what the effect produces and which input pixels it reads.
PF_Err preRender(const PF_InData* in_data, PF_PreRenderExtra* extra);
PF_Err renderClassic(const PF_InData* in_data, PF_ParamDef* const* params, PF_LayerDef* output);
PF_Err smartRender(const PF_InData* in_data, PF_SmartRenderExtra* extra);

}  // namespace vesk
