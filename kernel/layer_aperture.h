// The Custom Layer as a density over the aperture: read in cells, mirrored and sized as the pattern takes it
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "kernel/aperture_map.h"
#include "kernel/coverage_raster.h"

namespace vesk {

// The layer's chosen channel summed over square cells of layer pixels. The
// density is taken as constant over each cell, as the pattern takes it over
// its grid's cells; where the layer has more pixels than the aperture has,
// the cells grow so that the mask does not pay for detail it averages away.
struct LayerDensity {
    int32_t layerWidth = 0;
    int32_t layerHeight = 0;
    int32_t cellSide = 1;  // layer pixels along each side of a cell
    int32_t cellsX = 0;    // the last column and row of cells may be narrower
    int32_t cellsY = 0;
    // Half the layer's width and height in radius units: the longer side, in
    // display proportions, spans -1..1.
    double halfWidth = 0.0;
    double halfHeight = 0.0;
    std::vector<double> sums;  // row-major, cellsX by cellsY
    double total = 0.0;

    // No pixels, or nothing in the chosen channel: the Circle stands in.
    bool empty() const;
};

// Reads the shape layer of `inputs` (the first effect's size, pixel aspect
// and channel rules) in cells at most half an aperture pixel across under
// `map`.
LayerDensity layerDensity(const RenderInputs& inputs, int32_t shapeChannel, const ApertureMap& map);

// Adds every cell to the raster as its own parallelogram: mirrored through
// the centre, as the pattern mirrors the layer, then carried by `map` and
// moved by `origin` (the raster's point of offset 0). Each cell weighs its
// share of the layer's total density, spread evenly over the cell, so the
// raster's pixels get the exact area-average of the layer's density and add
// up to 1.
void addLayerDensity(CoverageRaster& raster, const LayerDensity& density, const ApertureMap& map, RasterPoint origin);

// The corners of the layer's rectangle in radius units, for sizing a mask.
std::vector<AperturePoint> layerCorners(const LayerDensity& density);

}  // namespace vesk
