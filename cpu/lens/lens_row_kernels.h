// The inner loops of the dense gather's row methods, one copy per instruction set, picked with the first effect's gather level
#pragma once

#include <cstdint>

#include "cpu/gather_dispatch.h"

namespace vesk {

// Outputs whose sums one kernel call adds to. Rows read by the kernels
// extend this far past the plane's last pixel (the planes' slack).
inline constexpr int32_t kLensTile = 64;

// sums[i] += m * values[i], and sums[i] += m * (hi[i] - lo[i]), for i below
// kLensTile. Every level computes each element with the same two or three
// roundings (no contraction), so every level's frame is the same to the bit.
struct LensRowKernels {
    void (*addTerms)(double* sums, const float* values, double m);
    void (*addDifferences)(double* sums, const double* hi, const double* lo, double m);
};

// The kernels of `level`, which must not exceed supportedGatherLevel().
LensRowKernels lensRowKernels(GatherLevel level);

}  // namespace vesk
