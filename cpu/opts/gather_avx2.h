// The AVX2 gather's entry, kept apart so only its own file is compiled with AVX2 enabled
#pragma once

#include <cstdint>

#include "cpu/gather_frame.h"

namespace vesk {

// The gather of pixels first .. end - 1 of output rows j .. j + rows - 1,
// eight adjacent pixels of two rows at a time with AVX2; its output is
// bit-identical to gatherRow's. Call it only on a processor that has AVX2
// (chooseGatherLevel checks).
void gatherRowsAvx2(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end);

}  // namespace vesk
