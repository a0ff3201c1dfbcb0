// Stand-in declarations of the host's basic suite: the one record through
// which every other host suite is acquired by name and version.
#pragma once

#include <cstdint>

typedef int32_t SPErr;

enum : SPErr {
    kSPNoError = 0,
    kSPSuiteNotFoundError = 0x53214e46,  // "S!NF"
};

struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
};
