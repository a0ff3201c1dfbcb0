#include "params/param_ui_state.h"

namespace vesk {

// Placeholder until the UI-state rules land: behaves as an unhandled command.
PF_Err updateParamUi(const PF_InData*, PF_ParamDef* const*) { return PF_Err_NONE; }

}  // namespace vesk
