// Keeps the Lens effect-controls panel in step with Shape, Depth Mode and Use Focus Point
#include "params/lens_param_ui_state.h"

#include "AE_EffectSuites.h"
#include "core/host_error.h"
#include "core/suite_guard.h"
#include "params/stream_flags.h"

namespace vesk {

LensUiState lensUiState(int32_t shapePopup, int32_t depthModePopup, bool useFocusPoint) {
    using I = LensParamIndex;
    const bool polygon = shapePopup == kLensShapePolygon;
    const bool layer = shapePopup == kLensShapeCustomLayer;
    const bool artist = depthModePopup == kDepthModeArtist;
    const bool camera = depthModePopup == kDepthModeCamera;
    const bool direct = depthModePopup == kDepthModeDirect;
    return LensUiState{
        .greyed = {{{I::Blades, polygon},
                    {I::Curvature, polygon},
                    {I::ShapeLayer, layer},
                    {I::ShapeChannel, layer},
                    {I::InvertDepth, !camera},
                    {I::Focus, artist && !useFocusPoint},
                    {I::UseFocusPoint, !direct},
                    {I::FocusPoint, !direct && useFocusPoint},
                    {I::InFocusRange, artist},
                    {I::NearBlur, artist},
                    {I::FarBlur, artist}}},
        .hidden = {{{I::CameraGroup, camera},
                    {I::DepthEncoding, camera},
                    {I::FocalLength, camera},
                    {I::FStop, camera},
                    {I::FocusDistance, camera},
                    {I::SensorWidth, camera}}},
    };
}

PF_Err updateLensParamUi(const PF_InData* in_data, PF_ParamDef* const* params) {
    if (params == nullptr) return PF_Err_NONE;
    if (in_data == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);

    SuiteGuard<PF_ParamUtilsSuite3> utils(in_data->pica_basicP, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    if (utils->PF_UpdateParamUI == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);

    const LensUiState state = lensUiState(params[hostIndex(LensParamIndex::Shape)]->u.pd.value,
                                          params[hostIndex(LensParamIndex::DepthMode)]->u.pd.value,
                                          params[hostIndex(LensParamIndex::UseFocusPoint)]->u.bd.value != 0);
    for (const LensUiRule& rule : state.greyed) {
        const PF_ParamIndex index = hostIndex(rule.index);
        const PF_Err err = setControlEnabled(utils.get(), in_data->effect_ref, *params[index], index, rule.applies);
        if (err != PF_Err_NONE) return err;
    }
    HiddenRule hidden[std::tuple_size_v<decltype(state.hidden)>];
    for (std::size_t i = 0; i < state.hidden.size(); ++i)
        hidden[i] = {hostIndex(state.hidden[i].index), !state.hidden[i].applies};
    return applyHiddenFlags(*in_data, hidden) != 0 ? PF_Err_INVALID_CALLBACK : PF_Err_NONE;
}

}  // namespace vesk
