// Greying a control through the parameter utilities and hiding it through its AEGP stream, for any effect's rules
#pragma once

#include <span>

#include "AE_Effect.h"
#include "AE_EffectSuites.h"

namespace vesk {

// One control to hide or show.
struct HiddenRule {
    PF_ParamIndex index;
    bool hide;
};

// Greys out (or enables) one control through the host, keeping every other
// field of its definition as the host has it.
PF_Err setControlEnabled(const PF_ParamUtilsSuite3& utils, PF_ProgPtr effect_ref, const PF_ParamDef& current,
                         PF_ParamIndex index, bool enabled);

// Sets each control's hidden flag on its stream, in order, through the AEGP
// suites (acquired here and given back in reverse). Stops at the first call
// the host refuses and answers with it (0 when all went well); every stream
// and effect reference obtained is disposed of either way. A suite missing or
// without the functions called throws PF_Err_INVALID_CALLBACK.
A_Err applyHiddenFlags(const PF_InData& in_data, std::span<const HiddenRule> rules);

}  // namespace vesk
