// The two functions the host calls into the module: the command entry and scan-time registration data
#include "host/exports.h"

#include "host/dispatch.h"
#include "core/module_info.h"

extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra) {
    return vesk::dispatchCommand(cmd, in_data, out_data, params, output, extra);
}

extern "C" PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                           SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                           const char* inHostVersion) {
    (void)inSPBasicSuitePtr;
    (void)inHostName;
    (void)inHostVersion;
    using vesk::ModuleInfo;
    if (inPluginDataCallBackPtr == nullptr) return PF_Err_INVALID_CALLBACK;
    auto text = [](std::string_view s) { return reinterpret_cast<const A_u_char*>(s.data()); };
    return inPluginDataCallBackPtr(inPtr, text(ModuleInfo::displayName), text(ModuleInfo::matchName),
                                   text(ModuleInfo::category), text(ModuleInfo::entryPoint), ModuleInfo::kind,
                                   ModuleInfo::apiMajor, ModuleInfo::apiMinor, ModuleInfo::reservedInfo,
                                   text(ModuleInfo::supportUrl));
}
