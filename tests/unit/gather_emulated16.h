// The SIMD gather built over plain scalar lanes, so the level's logic is tested on any processor
#pragma once

#include <cstdint>

#include "cpu/gather_frame.h"

namespace vesk {

// The SIMD gather level's text over sixteen emulated lanes (any processor),
// for pixels first .. end - 1 of output rows j .. j + rows - 1.
void gatherRowsEmulated16(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end);

}  // namespace vesk
