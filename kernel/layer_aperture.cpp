// Reads a shape layer into cells and lays each cell on the raster as a weighted parallelogram
#include "kernel/layer_aperture.h"

#include <algorithm>
#include <cmath>

#include "kernel/layer_pattern.h"

namespace vesk {
namespace {

// The largest a cell may be, in aperture pixels along either of its sides.
constexpr double kMaxCellPixels = 0.5;

}  // namespace

bool LayerDensity::empty() const { return !(total > kMinShapeDensity); }

LayerDensity layerDensity(const RenderInputs& inputs, int32_t shapeChannel, const ApertureMap& map) {
    LayerDensity density;
    const PixelView& view = inputs.shapeLayer;
    const int32_t w = inputs.shapeWidth != 0 ? inputs.shapeWidth : view.width;
    const int32_t h = inputs.shapeHeight != 0 ? inputs.shapeHeight : view.height;
    if (view.pixels == nullptr || w <= 0 || h <= 0) return density;

    // The pattern's sizing: the layer's width in its pixel heights, and the
    // longer side spanning the radius.
    const double scaleX = static_cast<double>(w) * clampLayerAspect(inputs.shapeAspect);
    const double scale = std::max(static_cast<double>(h), scaleX);
    density.layerWidth = w;
    density.layerHeight = h;
    density.halfWidth = scaleX / scale;
    density.halfHeight = static_cast<double>(h) / scale;

    // One layer pixel's sides in aperture pixels.
    const double pixelX = 2.0 * density.halfWidth * planeLength(map.xx, map.yx) / static_cast<double>(w);
    const double pixelY = 2.0 * density.halfHeight * planeLength(map.xy, map.yy) / static_cast<double>(h);
    const double side = std::floor(kMaxCellPixels / std::max({pixelX, pixelY, 1e-300}));
    density.cellSide = static_cast<int32_t>(std::clamp(side, 1.0, static_cast<double>(std::max(w, h))));
    const int32_t f = density.cellSide;
    density.cellsX = (w + f - 1) / f;
    density.cellsY = (h + f - 1) / f;
    density.sums.assign(static_cast<std::size_t>(density.cellsX) * static_cast<std::size_t>(density.cellsY), 0.0);

    // Only the part of the layer the view holds has pixels; the rest reads
    // as transparent, as the pattern's accumulation reads it.
    const int32_t x0 = std::max(view.originX, 0);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(w, int64_t{view.originX} + view.width));
    const int32_t y0 = std::max(view.originY, 0);
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(h, int64_t{view.originY} + view.height));
    if (x1 <= x0 || y1 <= y0) return density;
    std::vector<Rgba> row(static_cast<std::size_t>(x1 - x0));
    double total = 0.0;
    for (int32_t y = y0; y < y1; ++y) {
        readPixels(view, x0, y, x1 - x0, row.data());
        double* cells =
            density.sums.data() + static_cast<std::size_t>(y / f) * static_cast<std::size_t>(density.cellsX);
        for (int32_t x = x0; x < x1; ++x) {
            const double value = static_cast<double>(shapeDensity(row[static_cast<std::size_t>(x - x0)], shapeChannel));
            cells[x / f] += value;
            total += value;
        }
    }
    density.total = total;
    return density;
}

std::vector<AperturePoint> layerCorners(const LayerDensity& d) {
    return {{-d.halfWidth, -d.halfHeight},
            {d.halfWidth, -d.halfHeight},
            {d.halfWidth, d.halfHeight},
            {-d.halfWidth, d.halfHeight}};
}

void addLayerDensity(CoverageRaster& raster, const LayerDensity& d, const ApertureMap& map, RasterPoint origin) {
    const int32_t w = d.layerWidth;
    const int32_t h = d.layerHeight;
    const int32_t f = d.cellSide;
    const std::size_t nx = static_cast<std::size_t>(d.cellsX);
    const std::size_t ny = static_cast<std::size_t>(d.cellsY);
    // Layer column x lands at -(2 x / W - 1) half-widths, row y at -(2 y / H -
    // 1) half-heights: the point reflection that puts the layer's top-left
    // right of and below the centre. A cell's corner is then the sum of its
    // column's and its row's part of the map.
    std::vector<RasterPoint> columns(nx + 1);
    for (std::size_t i = 0; i <= nx; ++i) {
        const double x = static_cast<double>(std::min(static_cast<int64_t>(i) * f, int64_t{w}));
        const double u = -(2.0 * x / static_cast<double>(w) - 1.0) * d.halfWidth;
        columns[i] = {map.xx * u + origin.x, map.yx * u + origin.y};
    }
    std::vector<RasterPoint> rows(ny + 1);
    for (std::size_t j = 0; j <= ny; ++j) {
        const double y = static_cast<double>(std::min(static_cast<int64_t>(j) * f, int64_t{h}));
        const double u = -(2.0 * y / static_cast<double>(h) - 1.0) * d.halfHeight;
        rows[j] = {map.xy * u, map.yy * u};
    }
    auto corner = [&](std::size_t i, std::size_t j) {
        return RasterPoint{columns[i].x + rows[j].x, columns[i].y + rows[j].y};
    };

    // Each cell's density per aperture pixel of area: its share of the total
    // over its area. The area comes from the cell's pixel count, so that
    // equal cells get bit-equal densities and an even region stays even (the
    // last column and row of cells may be narrower).
    const double pixelArea = std::fabs(map.determinant()) * (2.0 * d.halfWidth / static_cast<double>(w)) *
                             (2.0 * d.halfHeight / static_cast<double>(h));
    auto span = [f](std::size_t k, int32_t size) {
        return static_cast<double>(std::min(static_cast<int64_t>(k + 1) * f, int64_t{size}) -
                                   static_cast<int64_t>(k) * f);
    };
    const double fullCell = d.total * static_cast<double>(f) * static_cast<double>(f) * pixelArea;
    auto at = [&](std::size_t i, std::size_t j) {
        if (i >= nx || j >= ny) return 0.0;  // an index of -1 wraps past the grid too
        const double sum = d.sums[j * nx + i];
        if (sum == 0.0) return 0.0;
        const bool full = (i + 1 < nx || w % f == 0) && (j + 1 < ny || h % f == 0);
        return sum / (full ? fullCell : d.total * span(i, w) * span(j, h) * pixelArea);
    };

    // Every cell is a parallelogram that adds its density, but two cells
    // share a side, so each side is added once with the difference of the
    // densities on either side of it: inside a region of even density no
    // edge is left. The mirroring is a half turn and the map keeps
    // orientation, yet its sign is read off the layer's corners rather than
    // assumed.
    const RasterPoint outline[4] = {corner(0, 0), corner(nx, 0), corner(nx, ny), corner(0, ny)};
    const double sense = twiceSignedArea(outline, 4) < 0.0 ? -1.0 : 1.0;
    for (std::size_t j = 0; j <= ny; ++j) {
        // Row line j: the top side of the cells below (running left to right
        // in the layer) less the bottom side of the cells above.
        for (std::size_t i = 0; i < nx; ++i) {
            const double step = at(i, j) - at(i, j - 1);
            if (step != 0.0) raster.addEdge(corner(i, j), corner(i + 1, j), sense * step);
        }
    }
    for (std::size_t i = 0; i <= nx; ++i) {
        // Column line i: the right side of the cells on its left (running
        // down the layer) less the left side of the cells on its right.
        for (std::size_t j = 0; j < ny; ++j) {
            const double step = at(i - 1, j) - at(i, j);
            if (step != 0.0) raster.addEdge(corner(i, j), corner(i, j + 1), sense * step);
        }
    }
}

}  // namespace vesk
