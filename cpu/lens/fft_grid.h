// A two-dimensional complex transform on the worker pool, rows then columns, built on KISS FFT's one-dimensional one
#pragma once

#include <complex>
#include <cstdint>
#include <memory>

#include "core/render_context.h"

namespace vesk {

using Complex = std::complex<double>;

// The smallest length at or above `n` whose only prime factors are 2, 3
// and 5, the lengths the transform does fastest.
int32_t fftLength(int32_t n);

// Transforms of a width by height grid of complex values, row-major. The
// forward transform takes rows [0, rowsWithData) as they are and every other
// row as zero (it is not read, and zero afterwards only where the caller
// made it so); the inverse produces rows [0, rowsWanted) only. Unscaled, as
// KISS FFT is: forward then inverse multiplies by width * height.
class FftGrid {
public:
    FftGrid(int32_t width, int32_t height);
    ~FftGrid();
    FftGrid(const FftGrid&) = delete;
    FftGrid& operator=(const FftGrid&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // False when the host aborted; the grid's values are then undefined.
    bool forward(Complex* grid, int32_t rowsWithData, const RenderContext& context) const;
    bool inverse(Complex* grid, int32_t rowsWanted, const RenderContext& context) const;

private:
    struct Plans;
    bool rows(Complex* grid, int32_t first, int32_t end, bool inverse, const RenderContext& context) const;
    bool columns(Complex* grid, bool inverse, const RenderContext& context) const;

    int32_t width_;
    int32_t height_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace vesk
