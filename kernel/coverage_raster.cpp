// Signed-area accumulation: each edge is cut at the pixel rows and columns and leaves two increments per piece
#include "kernel/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk {

CoverageRaster::CoverageRaster(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1), 0.0) {}

double twiceSignedArea(const RasterPoint* points, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const RasterPoint& p = points[i];
        const RasterPoint& q = points[i + 1 == count ? 0 : i + 1];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum;
}

void CoverageRaster::addPolygon(const RasterPoint* points, std::size_t count, double weight) {
    if (count < 3) return;
    // A clockwise polygon's edges going down lie on its right side, so they
    // take the weight away from the pixels beyond them; the edges going up
    // on its left add it.
    const double oriented = twiceSignedArea(points, count) < 0.0 ? -weight : weight;
    for (std::size_t i = 0; i < count; ++i) {
        addEdge(points[i], points[i + 1 == count ? 0 : i + 1], oriented);
    }
}

void CoverageRaster::addEdge(RasterPoint a, RasterPoint b, double weight) {
    if (a.y == b.y) return;  // a level edge spans no height
    double perHeight = -weight;
    if (a.y > b.y) {
        std::swap(a, b);
        perHeight = weight;
    }
    const double slope = (b.x - a.x) / (b.y - a.y);
    const int32_t first = std::max<int32_t>(0, static_cast<int32_t>(std::floor(a.y)));
    const int32_t last = std::min<int32_t>(height_ - 1, static_cast<int32_t>(std::ceil(b.y)) - 1);
    for (int32_t row = first; row <= last; ++row) {
        const double top = std::max(a.y, static_cast<double>(row));
        const double bottom = std::min(b.y, static_cast<double>(row) + 1.0);
        if (!(bottom > top)) continue;
        // The ends themselves where they lie in this row, so that a vertex
        // on a pixel's corner keeps its exact position.
        const double x0 = top == a.y ? a.x : a.x + (top - a.y) * slope;
        const double x1 = bottom == b.y ? b.x : a.x + (bottom - a.y) * slope;
        addPiece(row, x0, x1, bottom - top, perHeight);
    }
}

// The part of an edge inside one row, from x0 to x1 over `height`, cut at
// the columns. A piece inside column c over height h, whose mean position is
// xm, covers (c + 1 - xm) h of its own pixel on its right and h of every
// pixel beyond: increments at c and c + 1 whose running sum gives both.
void CoverageRaster::addPiece(int32_t row, double x0, double x1, double height, double weight) {
    double* increments = cells_.data() + static_cast<std::size_t>(row) * (static_cast<std::size_t>(width_) + 1);
    auto deposit = [&](int32_t column, double meanX, double h) {
        const int32_t c = std::clamp(column, int32_t{0}, width_ - 1);
        const double amount = weight * h;
        const double right = amount * (static_cast<double>(c) + 1.0 - meanX);
        increments[c] += right;
        increments[c + 1] += amount - right;
    };
    const double lo = std::min(x0, x1);
    const double hi = std::max(x0, x1);
    const int32_t c0 = static_cast<int32_t>(std::floor(lo));
    int32_t c1 = static_cast<int32_t>(std::floor(hi));
    if (c1 > c0 && static_cast<double>(c1) == hi) --c1;  // ending on a column's left side
    if (c0 == c1) {
        deposit(c0, 0.5 * (lo + hi), height);
        return;
    }
    const double perX = height / (hi - lo);
    const double firstRight = static_cast<double>(c0) + 1.0;
    deposit(c0, 0.5 * (lo + firstRight), (firstRight - lo) * perX);
    for (int32_t c = c0 + 1; c < c1; ++c) deposit(c, static_cast<double>(c) + 0.5, perX);
    deposit(c1, 0.5 * (static_cast<double>(c1) + hi), (hi - static_cast<double>(c1)) * perX);
}

std::vector<double> CoverageRaster::coverage() const {
    std::vector<double> out(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int32_t row = 0; row < height_; ++row) {
        const double* increments =
            cells_.data() + static_cast<std::size_t>(row) * (static_cast<std::size_t>(width_) + 1);
        double* dst = out.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        double sum = 0.0;
        for (int32_t c = 0; c < width_; ++c) {
            sum += increments[c];
            dst[c] = sum;
        }
    }
    return out;
}

}  // namespace vesk
