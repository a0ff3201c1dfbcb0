// Turns a custom shape layer into sample offsets by importance-sampling its brightness or alpha
#include "kernel/layer_pattern.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "exec/executor.h"
#include "core/render_context.h"

namespace vesk {
namespace {

constexpr int32_t kMaxGridSide = 128;
constexpr double kMinAspect = 0.01;
constexpr double kMaxAspect = 100.0;

// Base-2 radical inverse of the sample index: spreads successive samples of
// one cell evenly over its height.
uint32_t reverse32(uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

}  // namespace

double clampLayerAspect(double aspect) {
    if (std::isnan(aspect)) {
        return 1.0;
    }
    return std::clamp(aspect, kMinAspect, kMaxAspect);
}

void accumulateShapeRow(const ShapeGrid& grid, int32_t a) {
    const PixelView& view = *grid.view;
    const int64_t w = grid.layerWidth;
    const int64_t h = grid.layerHeight;
    const int64_t gw = grid.gridWidth;
    const int64_t gh = grid.gridHeight;

    // Grid row a covers layer rows ceil(a * H / gh) .. ceil((a + 1) * H / gh).
    int64_t y0 = (static_cast<int64_t>(a) * h + gh - 1) / gh;
    int64_t y1 = (static_cast<int64_t>(a + 1) * h + gh - 1) / gh;
    y0 = std::max<int64_t>(y0, view.originY);
    y1 = std::min<int64_t>(y1, static_cast<int64_t>(view.originY) + view.height);
    const int64_t x0 = std::max<int64_t>(view.originX, 0);
    const int64_t x1 = std::min<int64_t>(w, static_cast<int64_t>(view.originX) + view.width);

    double* cells = grid.cells + static_cast<int64_t>(a) * gw;
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
            const Rgba p = readPixel(view, static_cast<int32_t>(x), static_cast<int32_t>(y));
            cells[(x * gw) / w] += static_cast<double>(shapeDensity(p, grid.channel));
        }
    }
}

SamplePattern layerPattern(const RenderInputs& inputs, const SanitizedSettings& sanitized) {
    const PixelView& view = inputs.shapeLayer;
    const int32_t w = inputs.shapeWidth != 0 ? inputs.shapeWidth : view.width;
    const int32_t h = inputs.shapeHeight != 0 ? inputs.shapeHeight : view.height;
    if (view.pixels == nullptr || w <= 0 || h <= 0) {
        return builtInPattern(sanitized);
    }

    const int32_t gw = std::min(w, kMaxGridSide);
    const int32_t gh = std::min(h, kMaxGridSide);
    const std::size_t cellCount = static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh);
    std::vector<double> weights(cellCount, 0.0);
    std::vector<double> cumulative(cellCount, 0.0);

    const ShapeGrid grid{&view, w, h, gw, gh, sanitized.shapeChannel, weights.data()};
    // A context of its own without an abort callback: the pattern must be
    // complete, so the accumulation cannot be cut short by the host.
    const RenderContext context{};
    const bool complete = sharedExecutor()->rows(
        gh, [&grid](int a) { accumulateShapeRow(grid, a); }, context);
    if (!complete) {
        return builtInPattern(sanitized);
    }

    double sum = 0.0;
    for (std::size_t i = 0; i < cellCount; ++i) {
        sum += weights[i];
        cumulative[i] = sum;
    }
    const double total = cumulative.back();
    if (!(total > kMinShapeDensity)) {
        return builtInPattern(sanitized);
    }

    const int32_t n = std::clamp(sanitized.sampleCount, 1, 1000);
    const float jitter = clamp01(sanitized.jitter);
    const double scaleX = static_cast<double>(w) * clampLayerAspect(inputs.shapeAspect);
    const double scale = std::max(static_cast<double>(h), scaleX);

    SamplePattern pattern(static_cast<std::size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t seed = jitterSeed(static_cast<uint32_t>(j));

        // Stratified target: the midpoint of the j-th of N equal shares of the
        // density, moved by up to 0.45 of a share.
        double t = static_cast<double>((jitterDraw(seed) - 0.5f) * jitter) * 0.9 + (static_cast<double>(j) + 0.5);
        t = t * total / static_cast<double>(n);

        // First cumulative sum above t; cells of zero weight are never chosen.
        std::size_t c =
            static_cast<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), t) - cumulative.begin());
        c = std::min(c, cellCount - 1);

        const double below = c == 0 ? 0.0 : cumulative[c - 1];
        // Rounding of the running sums may leave the share a hair past the
        // cell's weight; hold it inside the cell so no offset leaves -1..1.
        const double fx = std::min((t - below) / std::max(1e-20, weights[c]), 1.0);

        const float v =
            (jitterDraw(seed + 1u) - 0.5f) * jitter * 0.5f +
            (static_cast<float>(static_cast<double>(reverse32(static_cast<uint32_t>(j))) * 0x1p-32) + 0.317f);
        const float fy = v - std::floor(v);

        const double col = static_cast<double>(c % static_cast<std::size_t>(gw));
        const double row = static_cast<double>(c / static_cast<std::size_t>(gw));
        // Point reflection through the centre: the layer's top-left lands
        // right of and below the output pixel, so a bright point spreads into
        // the layer's picture the right way up.
        const double x = -2.0 * ((col + fx) / gw - 0.5) * scaleX / scale;
        const double y = -2.0 * ((row + static_cast<double>(fy)) / gh - 0.5) * static_cast<double>(h) / scale;
        pattern[static_cast<std::size_t>(j)] = {static_cast<float>(x), static_cast<float>(y)};
    }
    return pattern;
}

}  // namespace vesk
