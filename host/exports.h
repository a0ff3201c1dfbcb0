// Declares the module's only three exported symbols, visible by name to the host's loader
#pragma once

#include "AE_Effect.h"
#include "AE_PluginData.h"

#if defined(_WIN32)
#define VESK_EXPORT __declspec(dllexport)
#else
#define VESK_EXPORT __attribute__((visibility("default")))
#endif

// The module's only three exports: the first effect's command entry, the
// Lens effect's, and the scan-time registration of both.
extern "C" {
VESK_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output, void* extra);
VESK_EXPORT PF_Err LensEffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                  PF_LayerDef* output, void* extra);
VESK_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                            SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                            const char* inHostVersion);
}
