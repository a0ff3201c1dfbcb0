// The dense gather's cost model and method choice, and the brightness bands its correlations keep apart
#include <algorithm>
#include <cmath>

#include "cpu/lens/fft_grid.h"
#include "cpu/lens/lens_gather.h"

namespace vesk {
namespace {

// Nanoseconds of one worker, measured with bench/lens_bench on an AVX2
// machine (the figures it prints as "model" beside "measured"):
// one mask weight times one field at one output pixel, direct;
constexpr double kDirectTerm = 0.35;
// one run of a mask row times one field at one output pixel, spans;
constexpr double kSpanTerm = 0.45;
// one running sum value (a source row's, per field, made once per block of
// 16 output rows for each of them);
constexpr double kRunningSum = 1.2;
// one cell of a transform grid times log2 of the grid's size, per transform;
constexpr double kTransformTerm = 0.9;
// one field-plane pixel read and weighed, per pair of fields.
constexpr double kFillTerm = 9.0;

}  // namespace

const char* lensMethodName(LensMethod method) {
    switch (method) {
        case LensMethod::direct:
            return "direct";
        case LensMethod::spans:
            return "spans";
        case LensMethod::fft:
            return "fft";
    }
    return "direct";
}

int32_t lensBandOf(const double* fields, int32_t fieldCount) {
    double largest = 0.0;
    for (int32_t f = 0; f < fieldCount; ++f) largest = std::max(largest, std::fabs(fields[f]));
    if (largest <= 5e6) return 0;
    if (largest <= 5e12) return 1;
    if (largest <= 5e18) return 2;
    return 3;
}

LensPlan planLensGather(const ApertureMask& mask, int32_t outputWidth, int32_t outputHeight, int32_t fieldCount) {
    LensPlan plan;
    const double pixels = double(outputWidth) * double(outputHeight);
    const double fields = double(std::max(fieldCount, 1));
    double weights = 0.0;
    double runs = 0.0;
    for (int32_t v = 0; v < mask.height; ++v) {
        const float* w = &mask.weights[size_t(v) * size_t(mask.width)];
        for (int32_t u = 0; u < mask.width; ++u) {
            if (w[u] == 0.0f) continue;
            weights += 1.0;
            if (u == 0 || w[u - 1] != w[u]) runs += 1.0;
        }
    }
    const double reachW = double(outputWidth) + mask.width - 1;
    const double reachH = double(outputHeight) + mask.height - 1;
    plan.directCost = pixels * weights * fields * kDirectTerm;
    const double blocks = std::ceil(double(outputHeight) / 16.0);
    plan.spanCost = pixels * runs * fields * kSpanTerm +
                    blocks * (16.0 + mask.height - 1) * (reachW + 1) * fields * kRunningSum;
    plan.transformWidth = fftLength(int32_t(std::min(reachW, 1e9)));
    plan.transformHeight = fftLength(int32_t(std::min(reachH, 1e9)));
    const double cells = double(plan.transformWidth) * double(plan.transformHeight);
    const double pairs = std::ceil(fields / 2.0);
    plan.fftCost = (1.0 + 2.0 * pairs) * cells * std::log2(cells + 1.0) * kTransformTerm +
                   (pairs + 1.0) * reachW * reachH * kFillTerm;
    plan.method = LensMethod::direct;
    double best = plan.directCost;
    if (plan.spanCost < best) {
        best = plan.spanCost;
        plan.method = LensMethod::spans;
    }
    if (plan.fftCost < best) plan.method = LensMethod::fft;
    return plan;
}

bool lensGather(const LensGatherFrame& frame, LensMethod method, const RenderContext& context,
                uint64_t* peakBytes) {
    if (method == LensMethod::fft) return lensGatherFft(frame, context, peakBytes);
    return lensGatherRows(frame, method, context, peakBytes);
}

}  // namespace vesk
