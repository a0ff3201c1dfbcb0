// Which controls are greyed or hidden, recomputed from the current values whenever the host asks
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Greys out "Shape Layer" and "Shape Channel" unless Shape is "Custom Layer",
// and hides "Custom Samples" unless Quality is "Custom". Recomputes all three
// from the current values on every call.
PF_Err updateParamUi(const PF_InData* in_data, PF_ParamDef* const* params);

}  // namespace vesk
