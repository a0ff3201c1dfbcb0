// Our own declarations of the host's AEGP suites the effect uses: the one-time
// registration, and the stream access that shows or hides its controls.
#pragma once

#include "AE_Effect.h"
#include "SPBasic.h"

// Gives access to an effect's parameters as streams, whose flags decide whether a control is
// shown. The calls form a chain: AEGP_RegisterWithAEGP yields a plugin id,
// AEGP_GetNewEffectForEffect uses it to turn the effect's PF_ProgPtr into an effect reference, and
// AEGP_GetNewEffectStreamByIndex turns that and a parameter index into a stream for
// AEGP_SetDynamicStreamFlag. The stream and effect references are then handed back through their
// dispose calls. The suites are position-dependent tables, so entries can't be reordered.
typedef A_long AEGP_PluginID;
struct _AEGP_GlobalRefcon;
typedef _AEGP_GlobalRefcon* AEGP_GlobalRefcon;
struct _AEGP_Effect;
struct _AEGPp_Stream;
// Handles to incomplete types: they can be stored and passed on but their contents can't be read
// here, and because the two types differ the compiler rejects a stream passed as an effect.
typedef _AEGP_Effect** AEGP_EffectRefH;
typedef _AEGPp_Stream** AEGP_StreamRefH;

typedef A_u_long AEGP_DynStreamFlags;
enum : AEGP_DynStreamFlags {
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 1L << 0,
    // Single bits, so 1L << 1 is 2 and the disabled flag below is 16; bits 2 and 3 have no name
    // here.
    AEGP_DynStreamFlag_HIDDEN = 1L << 1,
    AEGP_DynStreamFlag_DISABLED = 1L << 4,
};

#define kAEGPUtilitySuite "AEGP Utility Suite"
// This value, not the 6 in the name, is the version of the suite; the other version macros follow
// the same pattern.
#define kAEGPUtilitySuiteVersion6 13
struct AEGP_UtilitySuite6 {
    SdkUnusedSlot AEGP_ReportInfo, AEGP_ReportInfoUnicode, AEGP_GetDriverPluginInitFuncVersion,
        AEGP_GetDriverImplementationVersion, AEGP_StartQuietErrors, AEGP_EndQuietErrors,
        AEGP_GetLastErrorMessage, AEGP_StartUndoGroup, AEGP_EndUndoGroup;
    // Tenth entry of the table, after nine slots that are declared only to hold its place. The id
    // written through plugin_id is the first argument of the effect and stream lookups below.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
    SdkUnusedSlot AEGP_GetMainHWND, AEGP_ShowHideAllFloaters, AEGP_PaintPalGetForeColor,
        AEGP_PaintPalGetBackColor, AEGP_PaintPalSetForeColor, AEGP_PaintPalSetBackColor,
        AEGP_CharPalGetFillColor, AEGP_CharPalGetStrokeColor, AEGP_CharPalSetFillColor,
        AEGP_CharPalSetStrokeColor, AEGP_CharPalIsFillColorUIFrontmost, AEGP_ConvertFpLongToHSFRatio,
        AEGP_ConvertHSFRatioToFpLong, AEGP_CauseIdleRoutinesToBeCalled, AEGP_GetSuppressInteractiveUI,
        AEGP_WriteToOSConsole, AEGP_WriteToDebugLog, AEGP_IsScriptingAvailable, AEGP_ExecuteScript,
        AEGP_HostIsActivated, AEGP_GetPluginPlatformRef, AEGP_UpdateFontList, AEGP_GetPluginPaths;
};

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
struct AEGP_PFInterfaceSuite1 {
    SdkUnusedSlot AEGP_GetEffectLayer;
    // Creates a new reference on success, which the caller owns until it passes it to
    // AEGP_DisposeEffect.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                        AEGP_EffectRefH* effectPH);
    SdkUnusedSlot AEGP_ConvertEffectToCompTime, AEGP_GetEffectCamera, AEGP_GetEffectCameraMatrix;
};

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion6 11
struct AEGP_StreamSuite6 {
    SdkUnusedSlot AEGP_IsStreamLegal, AEGP_CanVaryOverTime, AEGP_GetValidInterpolations,
        AEGP_GetNewLayerStream, AEGP_GetEffectNumParamStreams;
    // Each successful call gives a new stream reference, so a loop over parameters needs one
    // AEGP_DisposeStream per pass.
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    SdkUnusedSlot AEGP_GetNewMaskStream;
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
    SdkUnusedSlot AEGP_GetStreamName, AEGP_GetStreamUnitsText, AEGP_GetStreamProperties,
        AEGP_IsStreamTimevarying, AEGP_GetStreamType, AEGP_GetNewStreamValue, AEGP_DisposeStreamValue,
        AEGP_SetStreamValue, AEGP_GetLayerStreamValue, AEGP_GetExpressionState, AEGP_SetExpressionState,
        AEGP_GetExpression, AEGP_SetExpression, AEGP_DuplicateStreamRef, AEGP_GetUniqueStreamID;
};

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion4 5
struct AEGP_DynamicStreamSuite4 {
    SdkUnusedSlot AEGP_GetNewStreamRefForLayer, AEGP_GetNewStreamRefForMask, AEGP_GetStreamDepth,
        AEGP_GetStreamGroupingType, AEGP_GetNumStreamsInGroup, AEGP_GetDynamicStreamFlags;
    // Changes one flag per call: setB nonzero sets it and zero clears it. Hiding a control is thus
    // AEGP_DynStreamFlag_HIDDEN with setB 1, and showing it is the same flag with setB 0.
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag,
                                       A_Boolean undoableB, A_Boolean setB);
    SdkUnusedSlot AEGP_GetNewStreamRefByIndex, AEGP_GetNewStreamRefByMatchname, AEGP_DeleteStream,
        AEGP_ReorderStream, AEGP_DuplicateStream, AEGP_SetStreamName, AEGP_CanAddStream, AEGP_AddStream,
        AEGP_GetMatchName, AEGP_GetNewParentStreamRef, AEGP_GetStreamIsModified,
        AEGP_GetStreamIndexInParent, AEGP_IsSeparationLeader, AEGP_AreDimensionsSeparated,
        AEGP_SetDimensionsSeparated, AEGP_GetSeparationFollower, AEGP_IsSeparationFollower,
        AEGP_GetSeparationLeader, AEGP_GetSeparationDimension;
};

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion4 4
struct AEGP_EffectSuite4 {
    SdkUnusedSlot AEGP_GetLayerNumEffects, AEGP_GetLayerEffectByIndex, AEGP_GetInstalledKeyFromLayerEffect,
        AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectFlags, AEGP_SetEffectFlags, AEGP_ReorderEffect,
        AEGP_EffectCallGeneric;
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
    SdkUnusedSlot AEGP_ApplyEffect, AEGP_DeleteLayerEffect, AEGP_GetNumInstalledEffects,
        AEGP_GetNextInstalledEffect, AEGP_GetEffectName, AEGP_GetEffectMatchName, AEGP_GetEffectCategory,
        AEGP_DuplicateEffect, AEGP_NumEffectMask, AEGP_GetEffectMaskID, AEGP_AddEffectMask,
        AEGP_RemoveEffectMask, AEGP_SetEffectMask;
};
