// Picks the widest gather level the processor and system allow, and runs the frame's rows with it
#include "cpu/gather_dispatch.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cpu/frame_setup.h"
#include "cpu/gather_planes.h"
#include "cpu/row_parts.h"
#include "exec/executor.h"
#include "exec/source_fill.h"
#if defined(__x86_64__)
#include "cpu/opts/gather_avx2.h"
#include "cpu/opts/gather_avx512.h"
#endif

namespace vesk {

// Picks a gather level once per process and runs a frame with it in two passes, first copying the
// source into the form the level reads, then gathering the output rows. The names returned here
// are also the spellings chooseGatherLevel accepts, so changing one changes what the environment
// variable understands.
const char* gatherLevelName(GatherLevel level) {
    switch (level) {
        case GatherLevel::Avx2:
            return "avx2";
        case GatherLevel::Avx512:
            return "avx512";
        case GatherLevel::Scalar:
            break;
    }
    return "scalar";
}

GatherLevel supportedGatherLevel() {
#if defined(__x86_64__)
    // Both tests also check that the operating system saves the registers.
    __builtin_cpu_init();
    // The wider set is tested first, because a processor with AVX-512 normally passes the AVX2
    // test as well.
    if (__builtin_cpu_supports("avx512f")) {
        return GatherLevel::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return GatherLevel::Avx2;
    }
#endif
    return GatherLevel::Scalar;
}

GatherLevel chooseGatherLevel(GatherLevel supported, const char* forceScalar, const char* level) {
    if (forceScalar != nullptr && std::strcmp(forceScalar, "1") == 0) {
        return GatherLevel::Scalar;
    }
    if (level != nullptr) {
        for (GatherLevel asked : {GatherLevel::Scalar, GatherLevel::Avx2, GatherLevel::Avx512}) {
            if (std::strcmp(level, gatherLevelName(asked)) == 0) {
                // The enum's order from narrow to wide makes this a minimum: asking for avx512
                // where only Avx2 is supported yields Avx2, while asking for avx2 on an Avx512
                // machine is granted.
                return asked < supported ? asked : supported;
            }
        }
    }
    return supported;
}

GatherLevel selectedGatherLevel() {
    // Initialisation of a local static runs once even when threads race here, and later changes to
    // the environment have no effect.
    static const GatherLevel selected =
        chooseGatherLevel(supportedGatherLevel(), std::getenv("VESK_FORCE_SCALAR"), std::getenv("VESK_GATHER_LEVEL"));
    return selected;
}

bool gatherFrame(const GatherContext& gather, SourceBuffer& buffer, const RenderContext& context, RenderReport* report,
                 GatherLevel level) {
    // Held for the whole frame: a global set-down on another thread must not
    // stop the pool between the two passes.
    const std::shared_ptr<Executor> held = sharedExecutor();
    Executor& pool = *held;
    const int32_t height = gather.output.height;
    const RowParts parts =
        RowParts::of(gather.output.width, gather.pattern != nullptr ? int32_t(gather.pattern->size()) : 1, height);
#if defined(__x86_64__)
    if (level != GatherLevel::Scalar) {
        const auto start = std::chrono::steady_clock::now();
        const GatherPlanes planes(gather, GatherPlanes::From::Layer, context);
        if (report != nullptr) {
            report->bufferBytes += planes.bytes();
            report->prefilterMs += millisecondsSince(start);
        }
        const GatherFrame& frame = planes.frame();
        void (*const simdRows)(const GatherFrame&, int32_t, int32_t, int32_t, int32_t) =
            level == GatherLevel::Avx512 ? gatherRowsAvx512 : gatherRowsAvx2;
        // Each call fills the plane rows that its rows and the next ones
        // read and that no call has begun: the rows are filled by every
        // worker, a few at a time just ahead of the gather, and are still in
        // the cache when read.
        return pool.rows(
            parts.calls(height),
            [&planes, &frame, simdRows, parts, height](int k) {
                const int32_t row = parts.row(k);
                const int32_t rows = parts.rowsOf(k, height);
                int32_t first = 0;
                int32_t end = 0;
                planes.rowsReadBy(row, rows, first, end);
                int32_t nextFirst = 0;
                int32_t nextEnd = 0;
                planes.rowsReadBy(row + rows, RowParts::kRows, nextFirst, nextEnd);
                planes.fillRows(first, end, nextEnd);
                simdRows(frame, row, rows, parts.first(k), parts.end(k, frame.width));
            },
            context);
    }
#else
    (void)level;
#endif
    if (!prepareSourceBuffer(buffer, gather.source, context, report)) return false;
    const int32_t width = gather.output.width;
    return pool.rows(
        parts.calls(height),
        [&gather, parts, width, height](int k) {
            for (int32_t j = parts.row(k); j < parts.row(k) + parts.rowsOf(k, height); ++j) {
                gatherRowPart(gather, j, parts.first(k), parts.end(k, width));
            }
        },
        context);
}

}  // namespace vesk
