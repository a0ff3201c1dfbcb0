// The gather level for AVX-512, sixteen pixels at a time; compiled with
// -mavx512f (this file only). Besides intrinsics, the file defines nothing
// with external linkage but gatherRowsAvx512 and calls only functions compiled
// for the baseline: an inline library function instantiated here would be
// compiled for AVX-512 and could be the copy the linker keeps for the whole
// module, which would then fault on processors without it.
#include "cpu/opts/gather_avx512.h"

#include "cpu/opts/lanes_avx512.h"
//
#include "cpu/opts/gather_opts.h"

namespace vesk {

void gatherRowsAvx512(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end) {
    opts::gatherRows(frame, j, rows, first, end);
}

}  // namespace vesk
