// Builds the aperture's weight mask: outline or layer cells, mapped into pixels, rasterised by exact area
#include "kernel/aperture_mask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/gather_radius.h"
#include "kernel/aperture_map.h"
#include "kernel/aperture_outline.h"
#include "kernel/coverage_raster.h"
#include "kernel/layer_aperture.h"

namespace vesk {
namespace {

// Half the grid's side for a shape reaching `extent` pixels from the centre:
// every pixel whose square [d - 0.5, d + 0.5] overlaps -extent..extent.
int32_t halfSpan(double extent) {
    if (!(extent * 2.0 + 1.0 <= static_cast<double>(kMaxApertureMaskPixels))) {
        throw std::length_error("the aperture is too large for a weight mask");
    }
    return std::max(0, static_cast<int32_t>(std::ceil(extent + 0.5)) - 1);
}

struct MaskGrid {
    int32_t halfX;
    int32_t halfY;

    int32_t width() const { return 2 * halfX + 1; }
    int32_t height() const { return 2 * halfY + 1; }
    // The raster point of offset (0, 0): the middle of the centre pixel.
    RasterPoint origin() const { return {static_cast<double>(halfX) + 0.5, static_cast<double>(halfY) + 0.5}; }
};

MaskGrid gridFor(double extentX, double extentY) {
    const MaskGrid grid{halfSpan(extentX), halfSpan(extentY)};
    if (int64_t{grid.width()} * int64_t{grid.height()} > kMaxApertureMaskPixels) {
        throw std::length_error("the aperture is too large for a weight mask");
    }
    return grid;
}

// The share of the largest weight below which a pixel holds no area: the
// running sums leave rounding noise of about 1e-16 of it where the shape is
// not, and a gather is better off with exact zeros there.
constexpr double kNoiseShare = 1e-9;

// The raster's areas as float weights, held to 0..maxWeight against rounding.
ApertureMask finish(const CoverageRaster& raster, const MaskGrid& grid, double maxWeight) {
    const std::vector<double> coverage = raster.coverage();
    double peak = 0.0;
    for (double c : coverage) peak = std::max(peak, c);
    const double noise = kNoiseShare * std::min(peak, maxWeight);
    ApertureMask mask;
    mask.width = grid.width();
    mask.height = grid.height();
    mask.centreX = grid.halfX;
    mask.centreY = grid.halfY;
    mask.weights.resize(coverage.size());
    double total = 0.0;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const float w = coverage[i] <= noise ? 0.0f : static_cast<float>(std::min(coverage[i], maxWeight));
        mask.weights[i] = w;
        total += static_cast<double>(w);
    }
    mask.totalWeight = total;
    // Too small to leave any weight in float: a point, as the aperture tends to.
    if (!(total > 0.0)) return ApertureMask{};
    return mask;
}

ApertureMask layerMask(const LayerDensity& density, const ApertureMap& map) {
    double extentX = 0.0;
    double extentY = 0.0;
    for (const AperturePoint& corner : layerCorners(density)) {
        const AperturePoint p = map.apply(corner);
        extentX = std::max(extentX, std::fabs(p.x));
        extentY = std::max(extentY, std::fabs(p.y));
    }
    const MaskGrid grid = gridFor(extentX, extentY);
    CoverageRaster raster(grid.width(), grid.height());
    addLayerDensity(raster, density, map, grid.origin());
    // Shares of a density have no ceiling of their own.
    return finish(raster, grid, std::numeric_limits<double>::infinity());
}

ApertureMask outlineMask(const LensApertureSettings& lens, const ApertureMap& map) {
    // The tolerance in pixels, brought back to radius units through the map's
    // largest stretch, holds in every direction.
    const double tolerance = kApertureOutlineTolerance / map.largestStretch();
    const std::vector<ApertureContour> contours = apertureOutline(lens, tolerance);

    std::vector<std::vector<RasterPoint>> placed(contours.size());
    double extentX = 0.0;
    double extentY = 0.0;
    for (std::size_t k = 0; k < contours.size(); ++k) {
        placed[k].reserve(contours[k].points.size());
        for (const AperturePoint& q : contours[k].points) {
            const AperturePoint p = map.apply(q);
            extentX = std::max(extentX, std::fabs(p.x));
            extentY = std::max(extentY, std::fabs(p.y));
            placed[k].push_back({p.x, p.y});
        }
    }
    const MaskGrid grid = gridFor(extentX, extentY);
    const RasterPoint origin = grid.origin();
    CoverageRaster raster(grid.width(), grid.height());
    for (std::size_t k = 0; k < contours.size(); ++k) {
        for (RasterPoint& p : placed[k]) p = {p.x + origin.x, p.y + origin.y};
        raster.addPolygon(placed[k].data(), placed[k].size(), contours[k].hole ? -1.0 : 1.0);
    }
    return finish(raster, grid, 1.0);
}

}  // namespace

float ApertureMask::at(int32_t dx, int32_t dy) const {
    const int64_t i = int64_t{centreX} + dx;
    const int64_t j = int64_t{centreY} + dy;
    if (i < 0 || j < 0 || i >= width || j >= height) return 0.0f;
    return weights[static_cast<std::size_t>(j * width + i)];
}

ApertureRequest apertureRequest(const SanitizedSettings& settings, const LensApertureSettings& lens,
                                const RenderContext& context) {
    ApertureRequest request;
    request.lens = sanitizeLensAperture(lens);
    request.rotation = settings.rotation;
    request.shapeChannel = settings.shapeChannel;
    request.radiusX = gatherRadiusX(settings, context);
    request.radiusY = gatherRadiusY(settings, context);
    return request;
}

ApertureMask buildApertureMask(const ApertureRequest& request, const RenderInputs& inputs) {
    if (!(request.radiusX > 0.0f && request.radiusY > 0.0f && std::isfinite(request.radiusX) &&
          std::isfinite(request.radiusY))) {
        return ApertureMask{};
    }
    LensApertureSettings lens = sanitizeLensAperture(request.lens);
    const ApertureMap map = apertureMap(sanitize(request.rotation), lens.aspect, request.radiusX, request.radiusY);
    if (lens.shape == LensShape::customLayer) {
        const LayerDensity density = layerDensity(inputs, request.shapeChannel, map);
        if (!density.empty()) return layerMask(density, map);
        lens.shape = LensShape::circle;  // the layer gives nothing
    }
    return outlineMask(lens, map);
}

}  // namespace vesk
