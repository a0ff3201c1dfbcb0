// The OpenFX records a host and a plug-in pass by address are laid out by the
// standard's C headers, and the suites are called slot by slot, so every size
// and slot offset either side relies on is pinned here. A slot moved by
// mistake stops the build instead of calling the wrong host function.
#include <cstddef>

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxPixels.h"
#include "ofxProperty.h"

namespace {

constexpr std::size_t kSlot = sizeof(void*);

#define VESK_OFX_SLOT(suite, slot, index) \
    static_assert(offsetof(suite, slot) == (index)*kSlot, #suite "." #slot " is slot " #index);
#define VESK_OFX_SLOTS(suite, count) static_assert(sizeof(suite) == (count)*kSlot, #suite " has " #count " slots");

// clang-format off
static_assert(sizeof(OfxRectD) == 32 && sizeof(OfxRectI) == 16, "OfxRectD, OfxRectI");
static_assert(sizeof(OfxPointD) == 16 && sizeof(OfxPointI) == 8, "OfxPointD, OfxPointI");
static_assert(sizeof(OfxRangeD) == 16 && sizeof(OfxRangeI) == 8, "OfxRangeD, OfxRangeI");
static_assert(offsetof(OfxRectD, y2) == 24 && offsetof(OfxRectI, y2) == 12, "rectangle corners");
static_assert(sizeof(OfxRGBAColourB) == 4 && sizeof(OfxRGBAColourS) == 8 && sizeof(OfxRGBAColourF) == 16,
              "pixel records");
static_assert(sizeof(OfxStatus) == 4, "OfxStatus is a C int");

static_assert(offsetof(OfxHost, host) == 0 && offsetof(OfxHost, fetchSuite) == 8 && sizeof(OfxHost) == 16, "OfxHost");
static_assert(offsetof(OfxPlugin, pluginApi) == 0, "OfxPlugin.pluginApi");
static_assert(offsetof(OfxPlugin, apiVersion) == 8, "OfxPlugin.apiVersion");
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 16, "OfxPlugin.pluginIdentifier");
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 24, "OfxPlugin.pluginVersionMajor");
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 28, "OfxPlugin.pluginVersionMinor");
static_assert(offsetof(OfxPlugin, setHost) == 32, "OfxPlugin.setHost");
static_assert(offsetof(OfxPlugin, mainEntry) == 40 && sizeof(OfxPlugin) == 48, "OfxPlugin.mainEntry");

VESK_OFX_SLOT(OfxPropertySuiteV1, propSetPointer, 0)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetString, 1)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetDouble, 2)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetInt, 3)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetPointerN, 4)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetStringN, 5)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetDoubleN, 6)
VESK_OFX_SLOT(OfxPropertySuiteV1, propSetIntN, 7)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetPointer, 8)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetString, 9)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetDouble, 10)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetInt, 11)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetPointerN, 12)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetStringN, 13)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetDoubleN, 14)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetIntN, 15)
VESK_OFX_SLOT(OfxPropertySuiteV1, propReset, 16)
VESK_OFX_SLOT(OfxPropertySuiteV1, propGetDimension, 17)
VESK_OFX_SLOTS(OfxPropertySuiteV1, 18)

VESK_OFX_SLOT(OfxImageEffectSuiteV1, getPropertySet, 0)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, getParamSet, 1)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, clipDefine, 2)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, clipGetHandle, 3)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, clipGetPropertySet, 4)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, clipGetImage, 5)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, clipReleaseImage, 6)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, clipGetRegionOfDefinition, 7)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, abort, 8)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryAlloc, 9)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryFree, 10)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryLock, 11)
VESK_OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryUnlock, 12)
VESK_OFX_SLOTS(OfxImageEffectSuiteV1, 13)

VESK_OFX_SLOT(OfxParameterSuiteV1, paramDefine, 0)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetHandle, 1)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramSetGetPropertySet, 2)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetPropertySet, 3)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetValue, 4)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetValueAtTime, 5)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetDerivative, 6)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetIntegral, 7)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramSetValue, 8)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramSetValueAtTime, 9)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetNumKeys, 10)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetKeyTime, 11)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramGetKeyIndex, 12)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramDeleteKey, 13)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramDeleteAllKeys, 14)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramCopy, 15)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramEditBegin, 16)
VESK_OFX_SLOT(OfxParameterSuiteV1, paramEditEnd, 17)
VESK_OFX_SLOTS(OfxParameterSuiteV1, 18)

VESK_OFX_SLOT(OfxMemorySuiteV1, memoryAlloc, 0)
VESK_OFX_SLOT(OfxMemorySuiteV1, memoryFree, 1)
VESK_OFX_SLOTS(OfxMemorySuiteV1, 2)

VESK_OFX_SLOT(OfxMessageSuiteV1, message, 0)
VESK_OFX_SLOTS(OfxMessageSuiteV1, 1)
VESK_OFX_SLOT(OfxMessageSuiteV2, message, 0)
VESK_OFX_SLOT(OfxMessageSuiteV2, setPersistentMessage, 1)
VESK_OFX_SLOT(OfxMessageSuiteV2, clearPersistentMessage, 2)
VESK_OFX_SLOTS(OfxMessageSuiteV2, 3)

VESK_OFX_SLOT(OfxMultiThreadSuiteV1, multiThread, 0)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, multiThreadNumCPUs, 1)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, multiThreadIndex, 2)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, multiThreadIsSpawnedThread, 3)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, mutexCreate, 4)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, mutexDestroy, 5)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, mutexLock, 6)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, mutexUnLock, 7)
VESK_OFX_SLOT(OfxMultiThreadSuiteV1, mutexTryLock, 8)
VESK_OFX_SLOTS(OfxMultiThreadSuiteV1, 9)
// clang-format on

}  // namespace
