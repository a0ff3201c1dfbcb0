// Our own declaration of the OpenFX memory suite: blocks from the host's
// allocator, which the host may count against its cache or refuse.
#pragma once

#include <cstddef>

#include "ofxCore.h"

inline constexpr const char kOfxMemorySuite[] = "OfxMemorySuite";

extern "C" {

typedef struct OfxMemorySuiteV1 {
    // `handle` is the effect instance the memory is for, or null.
    OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
    OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

}  // extern "C"
