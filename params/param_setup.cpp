// Parameter set-up: declares every control to the host and claims the options button and custom UI
#include "params/param_setup.h"

#include "AE_EffectSuites.h"
#include "core/host_error.h"
#include "core/suite_guard.h"
#include "core/param_index.h"
#include "params/param_table.h"

namespace vesk {

// Reads in_data without a null check of its own, so a caller must have checked it, as paramsSetup
// does.
PF_Err setupOptionsButton(PF_InData* in_data) {
    SuiteGuard<PF_EffectUISuite1> ui(in_data->pica_basicP, kPFEffectUISuite, kPFEffectUISuiteVersion1);
    // The host may leave an entry of a suite or callback table empty, so each pointer is tested
    // before it is called.
    if (ui->PF_SetOptionsButtonName == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);
    checkHost(ui->PF_SetOptionsButtonName(in_data->effect_ref, "About..."));
    if (in_data->inter.register_ui == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);
    PF_CustomUIInfo info{};
    info.events = PF_CustomEFlag_EFFECT;
    checkHost(in_data->inter.register_ui(in_data->effect_ref, &info));
    return PF_Err_NONE;
}

PF_Err paramsSetup(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data == nullptr || out_data == nullptr || in_data->inter.add_param == nullptr)
        throwHostError(PF_Err_INVALID_CALLBACK);
    // Index -1 appends, so a control's position in the host comes from the order of these calls,
    // and the table must stay in ParamIndex order.
    for (const ParamRow& entry : registeredParams()) {
        PF_ParamDef def = makeParamDef(entry);
        checkHost(in_data->inter.add_param(in_data->effect_ref, -1, &def));
    }
    // Counts the input layer too: fifteen add_param calls give 16.
    out_data->num_params = hostIndex(ParamIndex::Count);
    return setupOptionsButton(in_data);
}

}  // namespace vesk
