#include "cpu/gather_dispatch.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include "cpu/opts/gather_avx2.h"
#endif

namespace vesk {

namespace {

bool cpuHasAvx2() {
#if defined(__x86_64__)
    // Also checks that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace

GatherRowFn chooseGatherRow(bool cpuHasAvx2, const char* forceScalar) {
    if (forceScalar != nullptr && std::strcmp(forceScalar, "1") == 0) {
        return gatherRow;
    }
#if defined(__x86_64__)
    if (cpuHasAvx2) {
        return gatherRowAvx2;
    }
#else
    (void)cpuHasAvx2;
#endif
    return gatherRow;
}

GatherRowFn selectGatherRow() {
    static const GatherRowFn selected = chooseGatherRow(cpuHasAvx2(), std::getenv("VESK_FORCE_SCALAR"));
    return selected;
}

}  // namespace vesk
