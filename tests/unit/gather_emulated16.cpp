// The gather level text compiled over the scalar sixteen-lane layer.
#include "tests/unit/gather_emulated16.h"

#include "tests/unit/lanes_emulated16.h"
//
#include "cpu/opts/gather_opts.h"

namespace vesk {

void gatherRowsEmulated16(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end) {
    opts::gatherRows(frame, j, rows, first, end);
}

}  // namespace vesk
