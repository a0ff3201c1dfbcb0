// The gather level for AVX-512, sixteen pixels at a time; compiled with
// -mavx512f (this file only). Besides intrinsics, the file defines nothing
// with external linkage but gatherRowAvx512 and calls only functions compiled
// for the baseline: an inline library function instantiated here would be
// compiled for AVX-512 and could be the copy the linker keeps for the whole
// module, which would then fault on processors without it.
#include "cpu/opts/gather_avx512.h"

#include "cpu/opts/lanes_avx512.h"
//
#include "cpu/opts/gather_opts.h"

namespace vesk {

void gatherRowAvx512(const GatherFrame& frame, int32_t j, int32_t first, int32_t end) {
    opts::gatherRow(frame, j, first, end);
}

}  // namespace vesk
