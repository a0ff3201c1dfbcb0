// The gather level for AVX2, eight pixels at a time; compiled with -mavx2
// (this file only). Besides intrinsics, the file defines nothing with external
// linkage but gatherRowsAvx2 and calls only functions compiled for the baseline:
// an inline library function instantiated here would be compiled for AVX2 and
// could be the copy the linker keeps for the whole module, which would then
// fault on older processors.
#include "cpu/opts/gather_avx2.h"

#include "cpu/opts/lanes_avx2.h"
//
#include "cpu/opts/gather_opts.h"

namespace vesk {

void gatherRowsAvx2(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end) {
    opts::gatherRows(frame, j, rows, first, end);
}

}  // namespace vesk
