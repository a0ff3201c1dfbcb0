#pragma once

#include <cstdint>

#include "cpu/gather.h"

namespace vesk {

// The gather of output row j, eight adjacent pixels at a time with AVX2; its
// output is bit-identical to gatherRow's. Call it only on a CPU that has
// AVX2 (selectGatherRow checks).
void gatherRowAvx2(const GatherContext& context, int32_t j);

}  // namespace vesk
