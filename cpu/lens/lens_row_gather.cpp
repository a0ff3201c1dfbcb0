// The dense gather's direct and span-sum methods: each output row's sums built mask row by mask row over planes of the fields
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/frame_memory.h"
#include "cpu/lens/lens_gather.h"
#include "exec/executor.h"

namespace vesk {
namespace {

// Output rows per task: the running sums of a task's source rows are made
// once and serve all of its rows.
constexpr int32_t kBlockRows = 16;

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

// The frame's fields over the rows and columns the output reads, float per
// field and a band per pixel. Stored as float: each field value is a product
// of two floats, rounded once, far below the gather's tolerance.
struct FieldPlanes {
    int32_t width = 0;  // output width + mask width - 1
    int32_t height = 0;
    int32_t fieldCount = 0;
    FrameMemory memory;
    float* values = nullptr;  // [field][row][column]
    uint8_t* bands = nullptr;  // [row][column]
    uint32_t bandsPresent = 0;

    const float* row(int32_t field, int32_t y) const {
        return values + (size_t(field) * size_t(height) + size_t(y)) * size_t(width);
    }
    const uint8_t* bandRow(int32_t y) const { return bands + size_t(y) * size_t(width); }
};

bool makeFieldPlanes(FieldPlanes& planes, const LensGatherFrame& frame, const RenderContext& context) {
    const ApertureMask& mask = *frame.mask;
    planes.width = frame.output.width + mask.width - 1;
    planes.height = frame.output.height + mask.height - 1;
    planes.fieldCount = frame.layout.fieldCount;
    const size_t pixels = size_t(planes.width) * size_t(planes.height);
    planes.memory.allocate(pixels * (sizeof(float) * size_t(planes.fieldCount) + 1), context);
    planes.values = static_cast<float*>(planes.memory.data());
    planes.bands = reinterpret_cast<uint8_t*>(planes.values + pixels * size_t(planes.fieldCount));
    const int32_t x0 = frame.output.originX - mask.centreX;
    const int32_t y0 = frame.output.originY - mask.centreY;
    std::vector<uint32_t> rowBands(size_t(planes.height), 0);
    const bool done = sharedExecutor()->rows(
        planes.height,
        [&](int y) {
            thread_local std::vector<Rgba> pixels;
            pixels.resize(size_t(planes.width));
            frame.source.readRow(x0, y0 + y, planes.width, pixels.data());
            double fields[kMaxLensFields];
            uint32_t present = 0;
            uint8_t* bands = planes.bands + size_t(y) * size_t(planes.width);
            for (int32_t x = 0; x < planes.width; ++x) {
                lensPixelFields(frame.layout, frame.settings, pixels[size_t(x)], fields);
                for (int32_t f = 0; f < planes.fieldCount; ++f)
                    planes.values[(size_t(f) * size_t(planes.height) + size_t(y)) * size_t(planes.width) + size_t(x)] =
                        float(fields[f]);
                const int32_t band = lensBandOf(fields, planes.fieldCount);
                bands[x] = uint8_t(band);
                present |= 1u << band;
            }
            rowBands[size_t(y)] = present;
        },
        context);
    for (uint32_t b : rowBands) planes.bandsPresent |= b;
    return done;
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
}

}  // namespace

bool lensGatherRows(const LensGatherFrame& frame, LensMethod method, const RenderContext& context,
                    uint64_t* peakBytes) {
    const ApertureMask& mask = *frame.mask;
    const int32_t outW = frame.output.width;
    const int32_t outH = frame.output.height;
    const int32_t fieldCount = frame.layout.fieldCount;
    const bool spans = method == LensMethod::spans;
    const std::vector<std::vector<MaskRun>> runs = maskRuns(mask, spans);

    FieldPlanes planes;
    if (!makeFieldPlanes(planes, frame, context)) return false;
    std::vector<int32_t> bandList;
    for (int32_t b = 0; b < kLensBandCount; ++b)
        if (planes.bandsPresent & (1u << b)) bandList.push_back(b);
    const size_t prefixWidth = size_t(planes.width) + 1;
    const size_t blockSourceRows = size_t(kBlockRows) + size_t(mask.height) - 1;
    if (peakBytes != nullptr) {
        const uint64_t perWorker =
            (spans ? blockSourceRows * bandList.size() * size_t(fieldCount) * prefixWidth * sizeof(double) : 0) +
            size_t(fieldCount) * size_t(outW) * sizeof(double);
        *peakBytes = size_t(planes.width) * size_t(planes.height) * (sizeof(float) * size_t(fieldCount) + 1) +
                     perWorker * uint64_t(std::max(1, sharedExecutor()->workerCount()));
    }

    const int32_t blocks = (outH + kBlockRows - 1) / kBlockRows;
    return sharedExecutor()->rows(
        blocks,
        [&](int block) {
            const int32_t j0 = block * kBlockRows;
            const int32_t j1 = std::min(outH, j0 + kBlockRows);
            const int32_t sourceRows = j1 - j0 + mask.height - 1;
            // Running sums of the block's source rows, [row][band][field][column].
            thread_local std::vector<double> prefix;
            thread_local std::vector<double> sums;
            const size_t perRow = bandList.size() * size_t(fieldCount) * prefixWidth;
            if (spans) {
                prefix.resize(size_t(sourceRows) * perRow);
                for (int32_t r = 0; r < sourceRows; ++r)
                    for (size_t bi = 0; bi < bandList.size(); ++bi)
                        for (int32_t f = 0; f < fieldCount; ++f)
                            runningSums(planes.row(f, j0 + r), planes.bandRow(j0 + r), bandList[bi], planes.width,
                                        &prefix[size_t(r) * perRow + (bi * size_t(fieldCount) + size_t(f)) * prefixWidth]);
            }
            sums.resize(size_t(fieldCount) * size_t(outW));
            for (int32_t j = j0; j < j1; ++j) {
                std::fill(sums.begin(), sums.end(), 0.0);
                for (int32_t v = 0; v < mask.height; ++v) {
                    const int32_t r = j + v;  // plane row
                    for (const MaskRun& run : runs[size_t(v)]) {
                        const double m = run.weight;
                        for (int32_t f = 0; f < fieldCount; ++f) {
                            double* s = &sums[size_t(f) * size_t(outW)];
                            if (!spans || run.end - run.begin == 1) {
                                for (int32_t u = run.begin; u < run.end; ++u) {
                                    const float* values = planes.row(f, r) + u;
                                    for (int32_t i = 0; i < outW; ++i) s[i] += m * double(values[i]);
                                }
                                continue;
                            }
                            for (size_t bi = 0; bi < bandList.size(); ++bi) {
                                const double* p =
                                    &prefix[size_t(r - j0) * perRow + (bi * size_t(fieldCount) + size_t(f)) * prefixWidth];
                                const double* hi = p + run.end;
                                const double* lo = p + run.begin;
                                for (int32_t i = 0; i < outW; ++i) s[i] += m * (hi[i] - lo[i]);
                            }
                        }
                    }
                }
                double correlated[kMaxLensFields];
                for (int32_t i = 0; i < outW; ++i) {
                    for (int32_t f = 0; f < fieldCount; ++f) correlated[f] = sums[size_t(f) * size_t(outW) + size_t(i)];
                    const LensSums s = lensSumsFromFields(frame.layout, correlated);
                    const int32_t x = i + frame.output.originX;
                    const int32_t y = j + frame.output.originY;
                    const Rgba source = frame.settings.mix < 1.0f ? readPixel(frame.mixSource, x, y) : Rgba{};
                    writePixel(frame.output, i, j,
                               resolveLensSums(s, mask.totalWeight, frame.settings, frame.layout.useThreshold, source));
                }
            }
        },
        context);
}

}  // namespace vesk
