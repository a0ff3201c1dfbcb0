// Keeps the effect-controls panel in step with "Shape" and "Quality" through the host's AEGP stream calls
#include "params/param_ui_state.h"

#include "AE_EffectSuites.h"
#include "core/host_error.h"
#include "core/param_index.h"
#include "core/render_settings.h"
#include "core/suite_guard.h"
#include "params/stream_flags.h"

namespace vesk {

PF_Err updateParamUi(const PF_InData* in_data, PF_ParamDef* const* params) {
    if (params == nullptr) return PF_Err_NONE;
    if (in_data == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);

    SuiteGuard<PF_ParamUtilsSuite3> utils(in_data->pica_basicP, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    if (utils->PF_UpdateParamUI == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);

    const bool customLayer = params[hostIndex(ParamIndex::Shape)]->u.pd.value == popupFromShape(Shape::customLayer);
    const PF_ParamIndex layerControls[] = {hostIndex(ParamIndex::ShapeLayer), hostIndex(ParamIndex::ShapeChannel)};
    for (PF_ParamIndex index : layerControls) {
        const PF_Err err = setControlEnabled(utils.get(), in_data->effect_ref, *params[index], index, customLayer);
        if (err != PF_Err_NONE) return err;
    }

    // "Custom Samples" is only shown for the Custom quality. The two layer
    // controls are greyed out rather than hidden, so their hidden flag is
    // cleared on every pass.
    const HiddenRule rules[3] = {
        {hostIndex(ParamIndex::CustomSamples), params[hostIndex(ParamIndex::Quality)]->u.pd.value != kQualityCustom},
        {hostIndex(ParamIndex::ShapeLayer), false},
        {hostIndex(ParamIndex::ShapeChannel), false},
    };
    return applyHiddenFlags(*in_data, rules) != 0 ? PF_Err_INVALID_CALLBACK : PF_Err_NONE;
}

}  // namespace vesk
