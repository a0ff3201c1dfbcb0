// Our own declarations of the host's basic suite: the one table through which
// every other host suite is acquired by name and version.
#pragma once

#include <cstdint>

#include "A.h"

typedef int32_t SPErr;

enum : SPErr {
    kSPNoError = 0,
    kSPSuiteNotFoundError = 0x53214664,  // 'S!Fd'
};

struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    SdkUnusedSlot IsEqual;
    SdkUnusedSlot AllocateBlock;
    SdkUnusedSlot FreeBlock;
    SdkUnusedSlot ReallocateBlock;
    SdkUnusedSlot Undefined;
};
