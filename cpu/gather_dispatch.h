#pragma once

#include <cstdint>

#include "cpu/gather.h"

namespace vesk {

// A row function of the gather; every one writes the same bytes as gatherRow.
using GatherRowFn = void (*)(const GatherContext& context, int32_t j);

// The gather row function for this process: the AVX2 kernel when the CPU
// (and the operating system) support AVX2, else the scalar reference.
// Setting the environment variable VESK_FORCE_SCALAR to 1 selects the scalar
// reference regardless, to compare results or rule the kernel out. The choice
// is made once, at the first call, and kept for the life of the process.
GatherRowFn selectGatherRow();

// The choice itself, from what the CPU supports and the value of
// VESK_FORCE_SCALAR (null when it is not set).
GatherRowFn chooseGatherRow(bool cpuHasAvx2, const char* forceScalar);

}  // namespace vesk
