// Exact area coverage of polygons on a pixel grid, by accumulating signed area along the rows
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// A point on the raster: pixel (i, j) is the square [i, i + 1] x [j, j + 1].
struct RasterPoint {
    double x = 0.0;
    double y = 0.0;
};

// Adds weighted polygons to a grid and gives each pixel the weighted area of
// the polygons inside it: exact for straight edges, up to the rounding of
// doubles. Each edge adds, to every pixel on its right, the share of the
// pixel's height it spans, less the area between the edge and the pixel's
// left side where it crosses the pixel; summing along a row then gives the
// area inside the polygon. So the cost is one step per pixel an edge
// crosses plus one per pixel, whatever the polygon's area. Edges must lie
// within the grid: 0 <= x <= width, 0 <= y <= height.
class CoverageRaster {
public:
    CoverageRaster(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Adds `weight` over the inside of the closed polygon (the last point
    // joins the first), whichever way round it runs. A polygon that crosses
    // itself adds its winding number times the weight.
    void addPolygon(const RasterPoint* points, std::size_t count, double weight);

    // One edge of a clockwise polygon (on screen) that adds `weight`: the
    // pieces of many polygons, where edges they share can be added once with
    // the difference of their weights. Only a set of edges that closes up
    // (each point left as often as reached) adds areas.
    void addEdge(RasterPoint a, RasterPoint b, double weight);

    // The weighted area in each pixel, row-major.
    std::vector<double> coverage() const;

private:
    void addPiece(int32_t row, double x0, double x1, double height, double weight);

    int32_t width_;
    int32_t height_;
    std::vector<double> cells_;  // height rows of width + 1 increments
};

// Twice the signed area, positive when the polygon runs clockwise on screen
// (x right, y down).
double twiceSignedArea(const RasterPoint* points, std::size_t count);

}  // namespace vesk
