// Keeps the effect-controls panel in step with "Shape" and "Quality" through the host's AEGP stream calls
#include "params/param_ui_state.h"

#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "core/host_error.h"
#include "core/plugin_id.h"
#include "core/suite_guard.h"
#include "core/param_index.h"
#include "core/render_settings.h"

namespace vesk {
namespace {

constexpr A_Err kAegpOk = 0;

// Keeps the first failure of a chain of AEGP calls; later ones only matter
// when nothing failed before them.
class FirstError {
public:
    void note(A_Err err) {
        if (err_ == kAegpOk) err_ = err;
    }
    bool failed() const { return err_ != kAegpOk; }

private:
    A_Err err_ = kAegpOk;
};

// The effect reference of this instance. `dispose` hands back the host's
// answer; the destructor only cleans up when an exception cuts the scope short.
class EffectRef {
public:
    explicit EffectRef(const AEGP_EffectSuite4& suite) : suite_(suite) {}
    ~EffectRef() { (void)dispose(); }
    EffectRef(const EffectRef&) = delete;
    EffectRef& operator=(const EffectRef&) = delete;

    AEGP_EffectRefH* out() { return &handle_; }
    AEGP_EffectRefH get() const { return handle_; }
    A_Err dispose() {
        if (handle_ == nullptr) return kAegpOk;
        AEGP_EffectRefH handle = handle_;
        handle_ = nullptr;
        return suite_.AEGP_DisposeEffect(handle);
    }

private:
    const AEGP_EffectSuite4& suite_;
    AEGP_EffectRefH handle_ = nullptr;
};

// One parameter's stream, disposed of the same way.
class StreamRef {
public:
    explicit StreamRef(const AEGP_StreamSuite6& suite) : suite_(suite) {}
    ~StreamRef() { (void)dispose(); }
    StreamRef(const StreamRef&) = delete;
    StreamRef& operator=(const StreamRef&) = delete;

    AEGP_StreamRefH* out() { return &handle_; }
    AEGP_StreamRefH get() const { return handle_; }
    A_Err dispose() {
        if (handle_ == nullptr) return kAegpOk;
        AEGP_StreamRefH handle = handle_;
        handle_ = nullptr;
        return suite_.AEGP_DisposeStream(handle);
    }

private:
    const AEGP_StreamSuite6& suite_;
    AEGP_StreamRefH handle_ = nullptr;
};

struct HiddenRule {
    PF_ParamIndex index;
    bool hide;
};

// Greys out (or enables) one control through the host, keeping every other
// field of its definition as the host has it.
PF_Err setEnabled(const PF_ParamUtilsSuite3& utils, PF_ProgPtr effect_ref, const PF_ParamDef& current,
                  PF_ParamIndex index, bool enabled) {
    PF_ParamDef copy = current;
    if (enabled)
        copy.ui_flags &= ~A_long(PF_PUI_DISABLED);
    else
        copy.ui_flags |= PF_PUI_DISABLED;
    return utils.PF_UpdateParamUI(effect_ref, index, &copy);
}

// Hidden flags live on the streams, reached through the AEGP layer. Any
// failure there comes back as the first error the host reported.
FirstError applyHiddenFlags(const PF_InData& in_data, const HiddenRule (&rules)[3]) {
    SuiteGuard<AEGP_PFInterfaceSuite1> pfInterface(in_data.pica_basicP, kAEGPPFInterfaceSuite,
                                                   kAEGPPFInterfaceSuiteVersion1);
    SuiteGuard<AEGP_StreamSuite6> streams(in_data.pica_basicP, kAEGPStreamSuite, kAEGPStreamSuiteVersion6);
    SuiteGuard<AEGP_DynamicStreamSuite4> dynamicStreams(in_data.pica_basicP, kAEGPDynamicStreamSuite,
                                                        kAEGPDynamicStreamSuiteVersion4);
    SuiteGuard<AEGP_EffectSuite4> effects(in_data.pica_basicP, kAEGPEffectSuite, kAEGPEffectSuiteVersion4);
    // A suite without the functions we call is as good as missing.
    if (pfInterface->AEGP_GetNewEffectForEffect == nullptr || streams->AEGP_GetNewEffectStreamByIndex == nullptr ||
        streams->AEGP_DisposeStream == nullptr || dynamicStreams->AEGP_SetDynamicStreamFlag == nullptr ||
        effects->AEGP_DisposeEffect == nullptr)
        throwHostError(PF_Err_INVALID_CALLBACK);
    const AEGP_PFInterfaceSuite1& pfi = pfInterface.get();
    const AEGP_StreamSuite6& ss = streams.get();
    const AEGP_DynamicStreamSuite4& dss = dynamicStreams.get();
    const AEGP_EffectSuite4& es = effects.get();

    const AEGP_PluginID plugin = pluginId();
    FirstError error;
    EffectRef effect(es);
    error.note(pfi.AEGP_GetNewEffectForEffect(plugin, in_data.effect_ref, effect.out()));
    for (const HiddenRule& rule : rules) {
        if (error.failed()) break;
        StreamRef stream(ss);
        error.note(ss.AEGP_GetNewEffectStreamByIndex(plugin, effect.get(), rule.index, stream.out()));
        if (!error.failed())
            error.note(dss.AEGP_SetDynamicStreamFlag(stream.get(), AEGP_DynStreamFlag_HIDDEN, /*undoableB=*/0,
                                                     rule.hide ? 1 : 0));
        error.note(stream.dispose());
    }
    error.note(effect.dispose());
    return error;
}

}  // namespace

PF_Err updateParamUi(const PF_InData* in_data, PF_ParamDef* const* params) {
    if (params == nullptr) return PF_Err_NONE;
    if (in_data == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);

    SuiteGuard<PF_ParamUtilsSuite3> utils(in_data->pica_basicP, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    if (utils->PF_UpdateParamUI == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);

    const bool customLayer = params[hostIndex(ParamIndex::Shape)]->u.pd.value == popupFromShape(Shape::customLayer);
    const PF_ParamIndex layerControls[] = {hostIndex(ParamIndex::ShapeLayer), hostIndex(ParamIndex::ShapeChannel)};
    for (PF_ParamIndex index : layerControls) {
        const PF_Err err = setEnabled(utils.get(), in_data->effect_ref, *params[index], index, customLayer);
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
    return applyHiddenFlags(*in_data, rules).failed() ? PF_Err_INVALID_CALLBACK : PF_Err_NONE;
}

}  // namespace vesk
