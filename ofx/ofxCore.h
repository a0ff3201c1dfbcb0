// Our own declarations of the OpenFX core: the bootstrap records a host and a
// plug-in exchange, the status codes, the generic actions and properties, and
// the geometry records. Names, values and layouts are the standard's (its
// 1.5 release); the text is ours.
#pragma once

#include <climits>
#include <cstddef>

extern "C" {

// Every property set a host hands out is an opaque handle to it.
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef int OfxStatus;

// What a plug-in binary is given before anything else: the host's own
// property set and the one way to reach every other host service.
typedef struct OfxHost {
    OfxPropertySetHandle host;
    const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

// One plug-in of a binary, as OfxGetPlugin returns it.
typedef struct OfxPlugin {
    const char* pluginApi;
    int apiVersion;
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    void (*setHost)(OfxHost* host);
    OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

typedef double OfxTime;

typedef struct OfxRangeI {
    int min, max;
} OfxRangeI;
typedef struct OfxRangeD {
    double min, max;
} OfxRangeD;
typedef struct OfxPointI {
    int x, y;
} OfxPointI;
typedef struct OfxPointD {
    double x, y;
} OfxPointD;
typedef struct OfxRectI {
    int x1, y1, x2, y2;
} OfxRectI;
typedef struct OfxRectD {
    double x1, y1, x2, y2;
} OfxRectD;

}  // extern "C"

// The two functions a binary exports, by these names and with C linkage.
typedef OfxPlugin* (*OfxGetPluginFunction)(int nth);
typedef int (*OfxGetNumberOfPluginsFunction)(void);
inline constexpr const char kOfxGetPluginSymbol[] = "OfxGetPlugin";
inline constexpr const char kOfxGetNumberOfPluginsSymbol[] = "OfxGetNumberOfPlugins";

// Status codes.
inline constexpr OfxStatus kOfxStatOK = 0;
inline constexpr OfxStatus kOfxStatFailed = 1;
inline constexpr OfxStatus kOfxStatErrFatal = 2;
inline constexpr OfxStatus kOfxStatErrUnknown = 3;
inline constexpr OfxStatus kOfxStatErrMissingHostFeature = 4;
inline constexpr OfxStatus kOfxStatErrUnsupported = 5;
inline constexpr OfxStatus kOfxStatErrExists = 6;
inline constexpr OfxStatus kOfxStatErrFormat = 7;
inline constexpr OfxStatus kOfxStatErrMemory = 8;
inline constexpr OfxStatus kOfxStatErrBadHandle = 9;
inline constexpr OfxStatus kOfxStatErrBadIndex = 10;
inline constexpr OfxStatus kOfxStatErrValue = 11;
inline constexpr OfxStatus kOfxStatReplyYes = 12;
inline constexpr OfxStatus kOfxStatReplyNo = 13;
inline constexpr OfxStatus kOfxStatReplyDefault = 14;

inline constexpr int kOfxFlagInfiniteMax = INT_MAX;
inline constexpr int kOfxFlagInfiniteMin = INT_MIN;

// Actions every kind of plug-in can be sent.
inline constexpr const char kOfxActionLoad[] = "OfxActionLoad";
inline constexpr const char kOfxActionDescribe[] = "OfxActionDescribe";
inline constexpr const char kOfxActionUnload[] = "OfxActionUnload";
inline constexpr const char kOfxActionPurgeCaches[] = "OfxActionPurgeCaches";
inline constexpr const char kOfxActionSyncPrivateData[] = "OfxActionSyncPrivateData";
inline constexpr const char kOfxActionCreateInstance[] = "OfxActionCreateInstance";
inline constexpr const char kOfxActionDestroyInstance[] = "OfxActionDestroyInstance";
inline constexpr const char kOfxActionInstanceChanged[] = "OfxActionInstanceChanged";
inline constexpr const char kOfxActionBeginInstanceChanged[] = "OfxActionBeginInstanceChanged";
inline constexpr const char kOfxActionEndInstanceChanged[] = "OfxActionEndInstanceChanged";
inline constexpr const char kOfxActionBeginInstanceEdit[] = "OfxActionBeginInstanceEdit";
inline constexpr const char kOfxActionEndInstanceEdit[] = "OfxActionEndInstanceEdit";

// Generic properties.
inline constexpr const char kOfxPropAPIVersion[] = "OfxPropAPIVersion";
inline constexpr const char kOfxPropTime[] = "OfxPropTime";
inline constexpr const char kOfxPropIsInteractive[] = "OfxPropIsInteractive";
inline constexpr const char kOfxPluginPropFilePath[] = "OfxPluginPropFilePath";
inline constexpr const char kOfxPropInstanceData[] = "OfxPropInstanceData";
inline constexpr const char kOfxPropType[] = "OfxPropType";
inline constexpr const char kOfxPropName[] = "OfxPropName";
inline constexpr const char kOfxPropVersion[] = "OfxPropVersion";
inline constexpr const char kOfxPropVersionLabel[] = "OfxPropVersionLabel";
inline constexpr const char kOfxPropPluginDescription[] = "OfxPropPluginDescription";
inline constexpr const char kOfxPropLabel[] = "OfxPropLabel";
inline constexpr const char kOfxPropShortLabel[] = "OfxPropShortLabel";
inline constexpr const char kOfxPropLongLabel[] = "OfxPropLongLabel";
inline constexpr const char kOfxPropChangeReason[] = "OfxPropChangeReason";
inline constexpr const char kOfxPropEffectInstance[] = "OfxPropEffectInstance";

// Why an instance changed.
inline constexpr const char kOfxChangeUserEdited[] = "OfxChangeUserEdited";
inline constexpr const char kOfxChangePluginEdited[] = "OfxChangePluginEdited";
inline constexpr const char kOfxChangeTime[] = "OfxChangeTime";

// Pixel depths.
inline constexpr const char kOfxBitDepthNone[] = "OfxBitDepthNone";
inline constexpr const char kOfxBitDepthByte[] = "OfxBitDepthByte";
inline constexpr const char kOfxBitDepthShort[] = "OfxBitDepthShort";
inline constexpr const char kOfxBitDepthHalf[] = "OfxBitDepthHalf";
inline constexpr const char kOfxBitDepthFloat[] = "OfxBitDepthFloat";

// What a host says of itself.
inline constexpr const char kOfxPropIcon[] = "OfxPropIcon";
inline constexpr const char kOfxPropHostOSHandle[] = "OfxPropHostOSHandle";
