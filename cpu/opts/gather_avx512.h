// The AVX-512 gather's entry, kept apart so only its own file is compiled with AVX-512 enabled
#pragma once

#include <cstdint>

#include "cpu/gather_frame.h"

namespace vesk {

// The gather of pixels first .. end - 1 of output rows j .. j + rows - 1,
// sixteen adjacent pixels of two rows at a time with the AVX-512 foundation
// instructions; its output is bit-identical to gatherRow's. Call it only on a
// processor (and system) with AVX-512F (chooseGatherLevel checks).
void gatherRowsAvx512(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end);

}  // namespace vesk
