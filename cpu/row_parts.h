// How the gather cuts a row whose work is large into parts, so that an abort waits for a part rather than a whole row
#pragma once

#include <cstdint>

namespace vesk {

// A row of a 4K frame at 1000 samples takes tens of milliseconds on one
// core, and the pool stops a frame only between calls of its row function:
// an abort seen at once would still wait for the rows in flight. Such rows
// are gathered in parts of about kPartSamples pixel-samples, which costs a
// part's set-up (its taps, a few per sample) per part. Each call of the pool
// gathers the same part of kRows adjacent rows, which the SIMD gathers take
// in one pass. A pixel's value does not depend on where its row is cut.
struct RowParts {
    int32_t width = 0;   // pixels of each part; the last part of a row may be narrower
    int32_t perRow = 1;  // parts per row

    static constexpr int32_t kRows = 2;

    static constexpr int64_t kPartSamples = 65536;
    // Parts start at a multiple of every gather level's lane count and
    // prefetch step, as whole rows do.
    static constexpr int32_t kAlign = 64;

    // The parts of a `rowWidth`-pixel row gathered with `samples` samples per
    // pixel, for a frame of `rows` rows: whole rows when they are cheap, or
    // when the frame has more parts than the pool counts.
    static constexpr RowParts of(int32_t rowWidth, int32_t samples, int32_t rows) {
        const int64_t perSample = kPartSamples / (samples > 1 ? samples : 1);
        const int64_t width = perSample < kAlign ? kAlign : perSample / kAlign * kAlign;
        if (width >= rowWidth) return RowParts{rowWidth, 1};
        const int64_t perRow = (int64_t{rowWidth} + width - 1) / width;
        if (perRow * ((int64_t{rows > 1 ? rows : 1} + kRows - 1) / kRows) > int64_t{INT32_MAX}) {
            return RowParts{rowWidth, 1};
        }
        return RowParts{int32_t(width), int32_t(perRow)};
    }

    // The pool's calls for `rows` rows.
    constexpr int32_t calls(int32_t rows) const { return (rows / kRows + (rows % kRows != 0)) * perRow; }
    // The first row, the number of rows (of `rows` in all), the first pixel
    // and the end pixel of call `k` for rows `rowWidth` wide.
    constexpr int32_t row(int32_t k) const { return k / perRow * kRows; }
    constexpr int32_t rowsOf(int32_t k, int32_t rows) const {
        return rows - row(k) < kRows ? rows - row(k) : kRows;
    }
    constexpr int32_t first(int32_t k) const { return k % perRow * width; }
    constexpr int32_t end(int32_t k, int32_t rowWidth) const {
        const int32_t e = first(k) + width;
        return e < rowWidth ? e : rowWidth;
    }
};

}  // namespace vesk
