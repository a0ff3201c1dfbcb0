// Runs KISS FFT over a grid's rows and, a few columns at a time gathered into contiguous rows, over its columns
#include "cpu/lens/fft_grid.h"

#include <algorithm>
#include <vector>

#include <kissfft.hh>

#include "exec/executor.h"

namespace vesk {
namespace {

// Columns gathered per task, so that each cache line of a row is read once.
constexpr int32_t kColumnsPerBlock = 8;

}  // namespace

struct FftGrid::Plans {
    Plans(int32_t width, int32_t height)
        : rowForward(size_t(width), false),
          rowInverse(size_t(width), true),
          columnForward(size_t(height), false),
          columnInverse(size_t(height), true) {}
    kissfft<double> rowForward;
    kissfft<double> rowInverse;
    kissfft<double> columnForward;
    kissfft<double> columnInverse;
};

int32_t fftLength(int32_t n) {
    for (int32_t m = std::max(n, 1);; ++m) {
        int32_t r = m;
        for (int32_t p : {2, 3, 5})
            while (r % p == 0) r /= p;
        if (r == 1) return m;
    }
}

FftGrid::FftGrid(int32_t width, int32_t height)
    : width_(width), height_(height), plans_(std::make_unique<Plans>(width, height)) {}

FftGrid::~FftGrid() = default;

bool FftGrid::rows(Complex* grid, int32_t first, int32_t end, bool inverse, const RenderContext& context) const {
    const kissfft<double>& plan = inverse ? plans_->rowInverse : plans_->rowForward;
    return sharedExecutor()->rows(
        end - first,
        [&](int r) {
            thread_local std::vector<Complex> scratch;
            scratch.resize(size_t(width_));
            Complex* row = grid + size_t(first + r) * size_t(width_);
            plan.transform(row, scratch.data());
            std::copy(scratch.begin(), scratch.end(), row);
        },
        context);
}

bool FftGrid::columns(Complex* grid, bool inverse, const RenderContext& context) const {
    const kissfft<double>& plan = inverse ? plans_->columnInverse : plans_->columnForward;
    const int32_t blocks = (width_ + kColumnsPerBlock - 1) / kColumnsPerBlock;
    return sharedExecutor()->rows(
        blocks,
        [&](int block) {
            const int32_t c0 = block * kColumnsPerBlock;
            const int32_t count = std::min(kColumnsPerBlock, width_ - c0);
            const size_t h = size_t(height_);
            thread_local std::vector<Complex> gathered;
            thread_local std::vector<Complex> transformed;
            gathered.resize(size_t(kColumnsPerBlock) * h);
            transformed.resize(h);
            for (size_t y = 0; y < h; ++y) {
                const Complex* row = grid + y * size_t(width_) + size_t(c0);
                for (int32_t c = 0; c < count; ++c) gathered[size_t(c) * h + y] = row[c];
            }
            for (int32_t c = 0; c < count; ++c) {
                plan.transform(&gathered[size_t(c) * h], transformed.data());
                std::copy(transformed.begin(), transformed.end(), gathered.begin() + std::ptrdiff_t(size_t(c) * h));
            }
            for (size_t y = 0; y < h; ++y) {
                Complex* row = grid + y * size_t(width_) + size_t(c0);
                for (int32_t c = 0; c < count; ++c) row[c] = gathered[size_t(c) * h + y];
            }
        },
        context);
}

bool FftGrid::forward(Complex* grid, int32_t rowsWithData, const RenderContext& context) const {
    return rows(grid, 0, std::clamp(rowsWithData, 0, height_), false, context) && columns(grid, false, context);
}

bool FftGrid::inverse(Complex* grid, int32_t rowsWanted, const RenderContext& context) const {
    return columns(grid, true, context) && rows(grid, 0, std::clamp(rowsWanted, 0, height_), true, context);
}

}  // namespace vesk
