// Chooses among the reference and SIMD gathers, so no instruction the processor lacks is ever executed
#pragma once

#include <cstdint>

#include "core/render_context.h"
#include "core/render_report.h"
#include "cpu/gather.h"
#include "core/source_buffer.h"

namespace vesk {

// The gather levels, narrowest first; each writes the same bytes as the
// scalar reference gatherRow.
enum class GatherLevel : int32_t {
    Scalar = 0,  // gatherRow, the reference
    Avx2 = 1,    // eight pixels at a time
    Avx512 = 2,  // sixteen pixels at a time (AVX-512F)
};

// "scalar", "avx2" or "avx512".
const char* gatherLevelName(GatherLevel level);

// The widest level this processor and operating system can run (the
// registers' state must be saved by the system, not only the instructions
// exist). Always Scalar on processors other than x86-64.
GatherLevel supportedGatherLevel();

// The level to use, from the widest supported one and two environment
// variables (null when unset): VESK_FORCE_SCALAR=1 selects the reference;
// VESK_GATHER_LEVEL=scalar|avx2|avx512 asks for a level, granted only up to
// `supported`, so that no instruction the processor lacks ever runs. Any
// other value is ignored.
GatherLevel chooseGatherLevel(GatherLevel supported, const char* forceScalar, const char* level);

// The choice for this process, made at the first call from the processor and
// the environment and kept for the life of the process.
GatherLevel selectedGatherLevel();

// Gathers every row of the output with the given level on the shared
// executor: one output row per call, or one part of a row when rows are
// wide and the samples many (RowParts). The source is read once per frame into
// the one copy the level reads: the scalar reference fills `buffer` (the
// gather's buffer, its rectangle set, left empty by the caller), a SIMD level
// fills its planes straight from the layer and leaves `buffer` alone. The
// copy counts in the report's buffer bytes. The result is that of
// Executor::rows: false when the host asked to stop. `level` must not exceed
// supportedGatherLevel().
bool gatherFrame(const GatherContext& gather, SourceBuffer& buffer, const RenderContext& context, RenderReport* report,
                 GatherLevel level);

}  // namespace vesk
