// Our own declaration of the OpenFX message suite: what the host shows the
// user for a plug-in. `format` is printf-like, so callers pass their text as
// an argument of "%s", never as the format itself.
#pragma once

#include "ofxCore.h"

inline constexpr const char kOfxMessageSuite[] = "OfxMessageSuite";

inline constexpr const char kOfxMessageFatal[] = "OfxMessageFatal";
inline constexpr const char kOfxMessageError[] = "OfxMessageError";
inline constexpr const char kOfxMessageWarning[] = "OfxMessageWarning";
inline constexpr const char kOfxMessageMessage[] = "OfxMessageMessage";
inline constexpr const char kOfxMessageLog[] = "OfxMessageLog";
inline constexpr const char kOfxMessageQuestion[] = "OfxMessageQuestion";

extern "C" {

typedef struct OfxMessageSuiteV1 {
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format, ...);
} OfxMessageSuiteV1;

typedef struct OfxMessageSuiteV2 {
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format, ...);
    OfxStatus (*setPersistentMessage)(void* handle, const char* messageType, const char* messageId, const char* format,
                                      ...);
    OfxStatus (*clearPersistentMessage)(void* handle);
} OfxMessageSuiteV2;

}  // extern "C"
