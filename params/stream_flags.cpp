// The host calls behind greying and hiding controls, with every effect and stream reference disposed of on every way out
#include "params/stream_flags.h"

#include "AE_GeneralPlug.h"
#include "core/host_error.h"
#include "core/plugin_id.h"
#include "core/suite_guard.h"

namespace vesk {
namespace {

constexpr A_Err kAegpOk = 0;

// Keeps the first failure of a chain of AEGP calls.
class FirstError {
public:
    void note(A_Err err) {
        if (err_ == kAegpOk) err_ = err;
    }
    bool failed() const { return err_ != kAegpOk; }
    A_Err error() const { return err_; }

private:
    A_Err err_ = kAegpOk;
};

// An AEGP reference given back through `dispose`, which hands back the
// host's answer; the destructor only cleans up when an exception cuts the
// scope short.
template <typename Handle, typename Suite, A_Err (*Dispose)(const Suite&, Handle)>
class AegpRef {
public:
    explicit AegpRef(const Suite& suite) : suite_(suite) {}
    ~AegpRef() { (void)dispose(); }
    AegpRef(const AegpRef&) = delete;
    AegpRef& operator=(const AegpRef&) = delete;

    Handle* out() { return &handle_; }
    Handle get() const { return handle_; }
    A_Err dispose() {
        if (handle_ == nullptr) return kAegpOk;
        Handle handle = handle_;
        handle_ = nullptr;
        return Dispose(suite_, handle);
    }

private:
    const Suite& suite_;
    Handle handle_ = nullptr;
};

A_Err disposeEffect(const AEGP_EffectSuite4& suite, AEGP_EffectRefH effect) { return suite.AEGP_DisposeEffect(effect); }
A_Err disposeStream(const AEGP_StreamSuite6& suite, AEGP_StreamRefH stream) { return suite.AEGP_DisposeStream(stream); }

using EffectRef = AegpRef<AEGP_EffectRefH, AEGP_EffectSuite4, &disposeEffect>;
using StreamRef = AegpRef<AEGP_StreamRefH, AEGP_StreamSuite6, &disposeStream>;

}  // namespace

PF_Err setControlEnabled(const PF_ParamUtilsSuite3& utils, PF_ProgPtr effect_ref, const PF_ParamDef& current,
                         PF_ParamIndex index, bool enabled) {
    PF_ParamDef copy = current;
    if (enabled)
        copy.ui_flags &= ~A_long(PF_PUI_DISABLED);
    else
        copy.ui_flags |= PF_PUI_DISABLED;
    return utils.PF_UpdateParamUI(effect_ref, index, &copy);
}

A_Err applyHiddenFlags(const PF_InData& in_data, std::span<const HiddenRule> rules) {
    SuiteGuard<AEGP_PFInterfaceSuite1> pfInterface(in_data.pica_basicP, kAEGPPFInterfaceSuite,
                                                   kAEGPPFInterfaceSuiteVersion1);
    SuiteGuard<AEGP_StreamSuite6> streams(in_data.pica_basicP, kAEGPStreamSuite, kAEGPStreamSuiteVersion6);
    SuiteGuard<AEGP_DynamicStreamSuite4> dynamicStreams(in_data.pica_basicP, kAEGPDynamicStreamSuite,
                                                        kAEGPDynamicStreamSuiteVersion4);
    SuiteGuard<AEGP_EffectSuite4> effects(in_data.pica_basicP, kAEGPEffectSuite, kAEGPEffectSuiteVersion4);
    if (pfInterface->AEGP_GetNewEffectForEffect == nullptr || streams->AEGP_GetNewEffectStreamByIndex == nullptr ||
        streams->AEGP_DisposeStream == nullptr || dynamicStreams->AEGP_SetDynamicStreamFlag == nullptr ||
        effects->AEGP_DisposeEffect == nullptr)
        throwHostError(PF_Err_INVALID_CALLBACK);
    const AEGP_StreamSuite6& ss = streams.get();
    const AEGP_DynamicStreamSuite4& dss = dynamicStreams.get();

    const AEGP_PluginID plugin = pluginId();
    FirstError error;
    EffectRef effect(effects.get());
    error.note(pfInterface->AEGP_GetNewEffectForEffect(plugin, in_data.effect_ref, effect.out()));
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
    return error.error();
}

}  // namespace vesk
