// The dense gather's row kernels as one text, compiled once for each instruction set by the file that includes it
#pragma once

#include <cstdint>

#include "cpu/lens/lens_row_kernels.h"

// The including file defines VESK_LENS_KERNEL(name) to give the functions
// its level's names. The loops have a fixed count, so the compiler turns
// them into the level's vector code at every optimisation level it builds.

namespace vesk {

void VESK_LENS_KERNEL(addTerms)(double* __restrict sums, const float* __restrict values, double m) {
    for (int32_t i = 0; i < kLensTile; ++i) sums[i] += m * double(values[i]);
}

void VESK_LENS_KERNEL(addDifferences)(double* __restrict sums, const double* __restrict hi,
                                      const double* __restrict lo, double m) {
    for (int32_t i = 0; i < kLensTile; ++i) sums[i] += m * (hi[i] - lo[i]);
}

}  // namespace vesk
