// The dense gather's direct and span-sum methods: each output row's sums built mask row by mask row over planes of the fields
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/frame_memory.h"
#include "cpu/lens/lens_field_planes.h"
#include "cpu/lens/lens_gather.h"
#include "cpu/lens/lens_row_kernels.h"
#include "exec/executor.h"

namespace vesk {
namespace {

// Output rows per task: the running sums of a task's source rows are made
// once and serve all of its rows.
constexpr int32_t kBlockRows = 16;
// Output pixels whose sums are built together.
constexpr int32_t kTile = kLensTile;
// Output columns per task: a whole number of tiles.
constexpr int32_t kChunk = 8 * kTile;

// One piece of a mask row: the weight of columns [begin, end). A piece of
// one column is read directly, a longer one as a difference of running sums.
struct MaskRun {
    int32_t begin;
    int32_t end;
    double weight;
};

// The mask's rows as runs of equal weight (direct: one run per non-zero weight).
std::vector<std::vector<MaskRun>> maskRuns(const ApertureMask& mask, bool merge) {
    std::vector<std::vector<MaskRun>> rows(size_t(mask.height));
    for (int32_t v = 0; v < mask.height; ++v) {
        const float* w = &mask.weights[size_t(v) * size_t(mask.width)];
        for (int32_t u = 0; u < mask.width;) {
            if (w[u] == 0.0f) {
                ++u;
                continue;
            }
            int32_t end = u + 1;
            if (merge) {
                while (end < mask.width && w[end] == w[u]) ++end;
            }
            rows[size_t(v)].push_back({u, end, double(w[u])});
            u = end;
        }
    }
    return rows;
}

// Running sums of one field row within one band: sums[x] is the sum of the
// band's values left of column x. Columns without a value of the band add
// an exact zero, so a run that holds none of them reads exactly zero.
void runningSums(const float* values, const uint8_t* bands, int32_t band, int32_t width, double* sums) {
    double s = 0.0;
    sums[0] = 0.0;
    for (int32_t x = 0; x < width; ++x) {
        s += bands[x] == band ? double(values[x]) : 0.0;
        sums[x + 1] = s;
    }
    std::fill(sums + width + 1, sums + width + 1 + LensFieldPlanes::kRowSlack, s);
}

}  // namespace

bool lensGatherRows(const LensGatherFrame& frame, LensMethod method, const RenderContext& context,
                    uint64_t* peakBytes) {
    const ApertureMask& mask = *frame.mask;
    const int32_t outW = frame.output.width;
    const int32_t outH = frame.output.height;
    const bool spans = method == LensMethod::spans;
    const std::vector<std::vector<MaskRun>> runs = maskRuns(mask, spans);
    const LensRowKernels kernels = lensRowKernels(frame.level);

    LensFieldPlanes planes;
    if (!makeLensFieldPlanes(planes, frame, context)) return false;
    const std::vector<int32_t> active = planes.fieldsToCorrelate(frame.layout);
    const size_t activeCount = active.size();
    const int32_t alphaField = frame.layout.fieldOfSum[kSumAlpha];
    std::vector<int32_t> bandList;
    for (int32_t b = 0; b < kLensBandCount; ++b)
        if (planes.bandsPresent & (1u << b)) bandList.push_back(b);
    // Tasks are blocks of rows by chunks of columns, so that a short, wide
    // frame (a depth layer's band) is spread over the workers too. Running
    // sums of a chunk's row: one more than its plane columns, and the slack.
    const int32_t chunks = (outW + kChunk - 1) / kChunk;
    const size_t prefixWidth =
        size_t(std::min(outW, kChunk)) + size_t(mask.width) + LensFieldPlanes::kRowSlack;
    const size_t blockSourceRows = size_t(kBlockRows) + size_t(mask.height) - 1;
    const size_t perRow = bandList.size() * activeCount * prefixWidth;
    if (peakBytes != nullptr) {
        const uint64_t perWorker = (spans ? blockSourceRows * perRow * sizeof(double) : 0) +
                                   activeCount * size_t(kTile) * sizeof(double);
        *peakBytes = planes.bytes() + perWorker * uint64_t(std::max(1, sharedExecutor()->workerCount()));
    }

    const int32_t blocks = (outH + kBlockRows - 1) / kBlockRows;
    return sharedExecutor()->tasks(
        blocks * chunks,
        [&](int task) {
            const int32_t block = task / chunks;
            const int32_t c0 = (task % chunks) * kChunk;
            const int32_t c1 = std::min(outW, c0 + kChunk);
            const int32_t j0 = block * kBlockRows;
            const int32_t j1 = std::min(outH, j0 + kBlockRows);
            const int32_t sourceRows = j1 - j0 + mask.height - 1;
            const int32_t chunkColumns = c1 - c0 + mask.width - 1;
            // Running sums of the block's source rows over the chunk,
            // [row][band][field][column from c0].
            thread_local std::vector<double> prefix;
            if (spans) {
                prefix.resize(size_t(sourceRows) * perRow);
                for (int32_t r = 0; r < sourceRows; ++r)
                    for (size_t bi = 0; bi < bandList.size(); ++bi)
                        for (size_t k = 0; k < activeCount; ++k)
                            runningSums(planes.row(active[k], j0 + r) + c0, planes.bandRow(j0 + r) + c0, bandList[bi],
                                        chunkColumns, &prefix[size_t(r) * perRow + (bi * activeCount + k) * prefixWidth]);
            }
            // A tile of a row's sums stays in the first-level cache while
            // every run of the mask adds to it.
            double sums[kMaxLensFields][kTile];
            for (int32_t j = j0; j < j1; ++j) {
                for (int32_t i0 = c0; i0 < c1; i0 += kTile) {
                    const int32_t n = std::min(kTile, c1 - i0);
                    // Whole tiles, reading past the row's end into the
                    // planes' slack, so that each loop has a fixed count and
                    // the compiler turns it into vector code.
                    for (size_t k = 0; k < activeCount; ++k) std::fill(sums[k], sums[k] + kTile, 0.0);
                    for (int32_t v = 0; v < mask.height; ++v) {
                        const int32_t r = j + v;  // plane row
                        for (const MaskRun& run : runs[size_t(v)]) {
                            const double m = run.weight;
                            for (size_t k = 0; k < activeCount; ++k) {
                                if (!spans || run.end - run.begin == 1) {
                                    for (int32_t u = run.begin; u < run.end; ++u)
                                        kernels.addTerms(sums[k], planes.row(active[k], r) + u + i0, m);
                                    continue;
                                }
                                for (size_t bi = 0; bi < bandList.size(); ++bi) {
                                    const double* p =
                                        &prefix[size_t(r - j0) * perRow + (bi * activeCount + k) * prefixWidth] +
                                        (i0 - c0);
                                    kernels.addDifferences(sums[k], p + run.end, p + run.begin, m);
                                }
                            }
                        }
                    }
                    double correlated[kMaxLensFields];
                    if (planes.opaque && alphaField >= 0) correlated[alphaField] = mask.totalWeight;
                    for (int32_t t = 0; t < n; ++t) {
                        for (size_t k = 0; k < activeCount; ++k) correlated[active[k]] = sums[k][t];
                        const LensSums s = lensSumsFromFields(frame.layout, correlated);
                        const int32_t i = i0 + t;
                        const int32_t x = i + frame.output.originX;
                        const int32_t y = j + frame.output.originY;
                        const Rgba source = frame.settings.mix < 1.0f ? readPixel(frame.mixSource, x, y) : Rgba{};
                        writePixel(frame.output, i, j,
                                   resolveLensSums(s, mask.totalWeight, frame.settings, frame.layout.useThreshold,
                                                   source));
                    }
                }
            }
        },
        context);
}

}  // namespace vesk
