// Stand-in declarations of the scan-time registration entry.
#pragma once

#include "AE_Effect.h"

typedef void* PF_PluginDataPtr;

typedef PF_Err (*PF_PluginDataCB2)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                                    const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                                    const A_u_char* inEntryPointNameZ, A_long inPluginType,
                                    A_long inPluginAPIMajorVersion, A_long inPluginAPIMinorVersion,
                                    A_long inReservedInfo, const A_u_char* inSupportURLZ);

constexpr A_long PF_PLUGIN_KIND_EFFECT = 0x65464B54;  // 'eFKT'
constexpr A_long PF_PLUGIN_RESERVED_INFO = 8;

typedef PF_Err (*PF_PluginDataEntryFunction2Ptr)(PF_PluginDataPtr inPtr,
                                                  PF_PluginDataCB2 inPluginDataCallBackPtr,
                                                  SPBasicSuite* inSPBasicSuitePtr,
                                                  const char* inHostName, const char* inHostVersion);

typedef PF_Err (*PF_EffectMainPtr)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                   PF_ParamDef* params[], PF_LayerDef* output, void* extra);
