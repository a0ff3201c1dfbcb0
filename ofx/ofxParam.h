// Our own declaration of the OpenFX parameter suite and the parameter types
// and properties the plug-in and its test host use. The value functions are
// variadic: each type reads or writes its own C types (double, int, and int
// for booleans and choices).
#pragma once

#include "ofxCore.h"

inline constexpr const char kOfxParameterSuite[] = "OfxParameterSuite";

extern "C" {

typedef struct OfxParamStruct* OfxParamHandle;
typedef struct OfxParamSetStruct* OfxParamSetHandle;

typedef struct OfxParameterSuiteV1 {
    OfxStatus (*paramDefine)(OfxParamSetHandle paramSet, const char* paramType, const char* name,
                             OfxPropertySetHandle* propertySet);
    OfxStatus (*paramGetHandle)(OfxParamSetHandle paramSet, const char* name, OfxParamHandle* param,
                                OfxPropertySetHandle* propertySet);
    OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle paramSet, OfxPropertySetHandle* propHandle);
    OfxStatus (*paramGetPropertySet)(OfxParamHandle param, OfxPropertySetHandle* propHandle);
    OfxStatus (*paramGetValue)(OfxParamHandle paramHandle, ...);
    OfxStatus (*paramGetValueAtTime)(OfxParamHandle paramHandle, OfxTime time, ...);
    OfxStatus (*paramGetDerivative)(OfxParamHandle paramHandle, OfxTime time, ...);
    OfxStatus (*paramGetIntegral)(OfxParamHandle paramHandle, OfxTime time1, OfxTime time2, ...);
    OfxStatus (*paramSetValue)(OfxParamHandle paramHandle, ...);
    OfxStatus (*paramSetValueAtTime)(OfxParamHandle paramHandle, OfxTime time, ...);
    OfxStatus (*paramGetNumKeys)(OfxParamHandle paramHandle, unsigned int* numberOfKeys);
    OfxStatus (*paramGetKeyTime)(OfxParamHandle paramHandle, unsigned int nthKey, OfxTime* time);
    OfxStatus (*paramGetKeyIndex)(OfxParamHandle paramHandle, OfxTime time, int direction, int* index);
    OfxStatus (*paramDeleteKey)(OfxParamHandle paramHandle, OfxTime time);
    OfxStatus (*paramDeleteAllKeys)(OfxParamHandle paramHandle);
    OfxStatus (*paramCopy)(OfxParamHandle paramTo, OfxParamHandle paramFrom, OfxTime dstOffset,
                           const OfxRangeD* frameRange);
    OfxStatus (*paramEditBegin)(OfxParamSetHandle paramSet, const char* name);
    OfxStatus (*paramEditEnd)(OfxParamSetHandle paramSet);
} OfxParameterSuiteV1;

}  // extern "C"

inline constexpr const char kOfxTypeParameter[] = "OfxTypeParameter";
inline constexpr const char kOfxTypeParameterInstance[] = "OfxTypeParameterInstance";

// Parameter types.
inline constexpr const char kOfxParamTypeInteger[] = "OfxParamTypeInteger";
inline constexpr const char kOfxParamTypeDouble[] = "OfxParamTypeDouble";
inline constexpr const char kOfxParamTypeBoolean[] = "OfxParamTypeBoolean";
inline constexpr const char kOfxParamTypeChoice[] = "OfxParamTypeChoice";
inline constexpr const char kOfxParamTypeString[] = "OfxParamTypeString";
inline constexpr const char kOfxParamTypeGroup[] = "OfxParamTypeGroup";
inline constexpr const char kOfxParamTypePage[] = "OfxParamTypePage";
inline constexpr const char kOfxParamTypePushButton[] = "OfxParamTypePushButton";

// What a host says of its parameters.
inline constexpr const char kOfxParamHostPropMaxParameters[] = "OfxParamHostPropMaxParameters";
inline constexpr const char kOfxParamHostPropMaxPages[] = "OfxParamHostPropMaxPages";

// Parameter properties.
inline constexpr const char kOfxParamPropType[] = "OfxParamPropType";
inline constexpr const char kOfxParamPropAnimates[] = "OfxParamPropAnimates";
inline constexpr const char kOfxParamPropCanUndo[] = "OfxParamPropCanUndo";
inline constexpr const char kOfxParamPropIsAnimating[] = "OfxParamPropIsAnimating";
inline constexpr const char kOfxParamPropPersistant[] = "OfxParamPropPersistant";
inline constexpr const char kOfxParamPropEvaluateOnChange[] = "OfxParamPropEvaluateOnChange";
inline constexpr const char kOfxParamPropSecret[] = "OfxParamPropSecret";
inline constexpr const char kOfxParamPropScriptName[] = "OfxParamPropScriptName";
inline constexpr const char kOfxParamPropHint[] = "OfxParamPropHint";
inline constexpr const char kOfxParamPropDefault[] = "OfxParamPropDefault";
inline constexpr const char kOfxParamPropDoubleType[] = "OfxParamPropDoubleType";
inline constexpr const char kOfxParamPropPageChild[] = "OfxParamPropPageChild";
inline constexpr const char kOfxParamPropParent[] = "OfxParamPropParent";
inline constexpr const char kOfxParamPropEnabled[] = "OfxParamPropEnabled";
inline constexpr const char kOfxParamPropChoiceOption[] = "OfxParamPropChoiceOption";
inline constexpr const char kOfxParamPropMin[] = "OfxParamPropMin";
inline constexpr const char kOfxParamPropMax[] = "OfxParamPropMax";
inline constexpr const char kOfxParamPropDisplayMin[] = "OfxParamPropDisplayMin";
inline constexpr const char kOfxParamPropDisplayMax[] = "OfxParamPropDisplayMax";
inline constexpr const char kOfxParamPropIncrement[] = "OfxParamPropIncrement";
inline constexpr const char kOfxParamPropDigits[] = "OfxParamPropDigits";

// What a double parameter measures.
inline constexpr const char kOfxParamDoubleTypePlain[] = "OfxParamDoubleTypePlain";
inline constexpr const char kOfxParamDoubleTypeScale[] = "OfxParamDoubleTypeScale";
inline constexpr const char kOfxParamDoubleTypeAngle[] = "OfxParamDoubleTypeAngle";
inline constexpr const char kOfxParamDoubleTypeTime[] = "OfxParamDoubleTypeTime";
inline constexpr const char kOfxParamDoubleTypeAbsoluteTime[] = "OfxParamDoubleTypeAbsoluteTime";

// Further parameter and parameter-set properties a host keeps.
inline constexpr const char kOfxParamHostPropSupportsCustomAnimation[] = "OfxParamHostPropSupportsCustomAnimation";
inline constexpr const char kOfxParamHostPropSupportsStringAnimation[] = "OfxParamHostPropSupportsStringAnimation";
inline constexpr const char kOfxParamHostPropSupportsBooleanAnimation[] = "OfxParamHostPropSupportsBooleanAnimation";
inline constexpr const char kOfxParamHostPropSupportsChoiceAnimation[] = "OfxParamHostPropSupportsChoiceAnimation";
inline constexpr const char kOfxParamHostPropSupportsCustomInteract[] = "OfxParamHostPropSupportsCustomInteract";
inline constexpr const char kOfxParamHostPropPageRowColumnCount[] = "OfxParamHostPropPageRowColumnCount";
inline constexpr const char kOfxParamHostPropSupportsParametricAnimation[] =
    "OfxParamHostPropSupportsParametricAnimation";
inline constexpr const char kOfxParamHostPropSupportsStrChoice[] = "OfxParamHostPropSupportsStrChoice";
inline constexpr const char kOfxParamHostPropSupportsStrChoiceAnimation[] =
    "OfxParamHostPropSupportsStrChoiceAnimation";
inline constexpr const char kOfxPluginPropParamPageOrder[] = "OfxPluginPropParamPageOrder";
inline constexpr const char kOfxPropParamSetNeedsSyncing[] = "OfxPropParamSetNeedsSyncing";
inline constexpr const char kOfxParamPropInteractV1[] = "OfxParamPropInteractV1";
inline constexpr const char kOfxParamPropInteractSize[] = "OfxParamPropInteractSize";
inline constexpr const char kOfxParamPropInteractSizeAspect[] = "OfxParamPropInteractSizeAspect";
inline constexpr const char kOfxParamPropInteractMinimumSize[] = "OfxParamPropInteractMinimumSize";
inline constexpr const char kOfxParamPropInteractPreferedSize[] = "OfxParamPropInteractPreferedSize";
inline constexpr const char kOfxParamPropHasHostOverlayHandle[] = "OfxParamPropHasHostOverlayHandle";
inline constexpr const char kOfxParamPropUseHostOverlayHandle[] = "kOfxParamPropUseHostOverlayHandle";
inline constexpr const char kOfxParamPropPluginMayWrite[] = "OfxParamPropPluginMayWrite";
inline constexpr const char kOfxParamPropCacheInvalidation[] = "OfxParamPropCacheInvalidation";
inline constexpr const char kOfxParamInvalidateValueChange[] = "OfxParamInvalidateValueChange";
inline constexpr const char kOfxParamPropShowTimeMarker[] = "OfxParamPropShowTimeMarker";
inline constexpr const char kOfxParamPropDefaultCoordinateSystem[] = "OfxParamPropDefaultCoordinateSystem";
inline constexpr const char kOfxParamCoordinatesCanonical[] = "OfxParamCoordinatesCanonical";
inline constexpr const char kOfxParamPropGroupOpen[] = "OfxParamPropGroupOpen";
inline constexpr const char kOfxParamPropDataPtr[] = "OfxParamPropDataPtr";
inline constexpr const char kOfxParamPropChoiceOrder[] = "OfxParamPropChoiceOrder";
inline constexpr const char kOfxParamPropIsAutoKeying[] = "OfxParamPropIsAutoKeying";
inline constexpr const char kOfxParamPropStringMode[] = "OfxParamPropStringMode";
inline constexpr const char kOfxParamStringIsSingleLine[] = "OfxParamStringIsSingleLine";
inline constexpr const char kOfxParamPropStringFilePathExists[] = "OfxParamPropStringFilePathExists";
