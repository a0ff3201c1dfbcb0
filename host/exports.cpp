// The functions the host calls into the module: each effect's command entry and scan-time registration data
#include "host/exports.h"

#include "core/module_info.h"
#include "host/dispatch.h"
#include "host/effect_facts.h"
#include "host/lens_dispatch.h"

extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra) {
    return vesk::dispatchCommand(cmd, in_data, out_data, params, output, extra);
}

extern "C" PF_Err LensEffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra) {
    return vesk::dispatchLensCommand(cmd, in_data, out_data, params, output, extra);
}

// One registration per effect, each naming its own entry point, in the order
// of the module's property lists; the first refusal ends the registration
// and is the answer.
extern "C" PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                           SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                           const char* inHostVersion) {
    (void)inSPBasicSuitePtr;
    (void)inHostName;
    (void)inHostVersion;
    using vesk::ModuleInfo;
    if (inPluginDataCallBackPtr == nullptr) return PF_Err_INVALID_CALLBACK;
    auto text = [](std::string_view s) { return reinterpret_cast<const A_u_char*>(s.data()); };
    for (const vesk::EffectFacts& effect : vesk::kModuleEffects) {
        const A_Err err = inPluginDataCallBackPtr(inPtr, text(effect.displayName), text(effect.matchName),
                                                  text(effect.category), text(effect.entryPoint), ModuleInfo::kind,
                                                  ModuleInfo::apiMajor, ModuleInfo::apiMinor,
                                                  ModuleInfo::reservedInfo, text(ModuleInfo::supportUrl));
        if (err != 0) return err;
    }
    return PF_Err_NONE;
}
