// The Lens effect's frame-level host commands: output sizing, pre-render, classic render and smart render
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Classic path: how large the output buffer is and where the layer sits in it.
PF_Err lensFrameSetup(const PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* const* params);
// SmartFX path: what the effect produces, and which pixels of the source, the
// depth layer and the shape layer it reads.
PF_Err lensPreRender(const PF_InData* in_data, PF_PreRenderExtra* extra);
PF_Err lensRenderClassic(const PF_InData* in_data, PF_ParamDef* const* params, PF_LayerDef* output);
PF_Err lensSmartRender(const PF_InData* in_data, PF_SmartRenderExtra* extra);

// Frees what lensPreRender handed the host.
void deleteLensPreRenderData(void* data);

}  // namespace vesk
