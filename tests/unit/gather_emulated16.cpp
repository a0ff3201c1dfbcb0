// The gather kernel text compiled over the scalar sixteen-lane layer.
#include "tests/unit/gather_emulated16.h"

#include "tests/unit/lanes_emulated16.h"
//
#include "cpu/opts/gather_kernel.h"

namespace vesk {

void gatherRowEmulated16(const GatherFrame& frame, int32_t j) { kernel::gatherRow(frame, j); }

}  // namespace vesk
