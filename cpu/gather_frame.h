// Plain data handed to the SIMD gathers, so code built for a wider instruction set calls no library code
#pragma once

#include <cstdint>

// What a SIMD gather level reads: plain data only, built by baseline code
// (gather_planes.cpp), so that a level compiled for a wider instruction set
// calls no inline library code.

namespace vesk {

struct GatherContext;

// One pattern entry as seen from one output row: everything of a sample that
// does not depend on the output column.
struct GatherTap {
    const float* rowAt;     // plane row of buffer row iy (the zero row outside)
    const float* rowBelow;  // plane row of buffer row iy + 1
    float fy;               // sy - iy
    float offsetX;          // pattern x times radiusX
    // For every output column X of the frame (and the lanes past its end),
    // floor(offsetX + X) = column + X: the load column needs no vector floor.
    bool exactColumn;
    int32_t column;  // floor(offsetX), when exactColumn
    // Plane columns opaqueBegin .. opaqueEnd - 1 hold alpha exactly 1 in
    // both rows (an empty range when none are known to).
    int32_t opaqueBegin;
    int32_t opaqueEnd;
};

// Everything a level reads, fixed for the frame.
struct GatherFrame {
    const GatherContext* context = nullptr;
    const float* offsetX = nullptr;  // pattern x times radiusX, per entry
    const float* offsetY = nullptr;  // pattern y times radiusY, per entry
    int32_t count = 0;               // pattern entries

    // Plane row of buffer row y: planes + (y - y0) * rowStride; channel c of
    // layer column x within it at c * channelStride + (x - planeX0).
    const float* planes = nullptr;
    int64_t rowStride = 0;
    int64_t channelStride = 0;
    int32_t planeX0 = 0;  // layer columns the planes hold: planeX0 .. planeX1 - 1
    int32_t planeX1 = 0;
    int32_t y0 = 0;  // layer rows: y0 .. y1 - 1 (none when the buffer has no pixels)
    int32_t y1 = 0;
    // Per plane row r, at 2r and 2r + 1: the longest run of plane columns
    // whose alpha is exactly 1, first and one past the last (0, 0 when none
    // is). Filled with the row.
    const int32_t* opaqueRuns = nullptr;
    // A plane row of zeros, read for rows outside the buffer; null when the
    // planes hold no columns (then no lane ever reads memory).
    const float* zeroRow = nullptr;

    // An entry's load column is exact (GatherTap::exactColumn) when its x
    // offset lies more than this below the next whole number: the spacing of
    // floats at the largest sample column the frame reaches, so the sum
    // offset + X can never round up to that whole number. Infinite when the
    // columns reach too far for whole numbers to be floats.
    double exactColumnMargin = 0.0;

    int32_t width = 0;  // output columns
    int32_t originX = 0;
    int32_t originY = 0;
    // The output buffer, written by the level itself unless the source is
    // mixed back in (then each pixel goes through resolveGatherPixel).
    unsigned char* outPixels = nullptr;
    int64_t outRowBytes = 0;
    int32_t outDepth = 0;  // PixelDepth
    bool mixesSource = false;
    float sampleCount = 0.0f;  // the divisor of the plain alpha sum
    bool repeatEdges = false;
    bool useThreshold = false;
    bool hardStep = false;  // the highlight curve is a step at the threshold
    float gain = 0.0f;
    // The largest straight colour s in 0 .. the cap whose weight
    // floor(s^9 * gain + 5) is 5; at or below it a weight is 5 without the
    // power (every step of the weight grows with s).
    float plainWeightUpTo = 0.0f;
    // The same test on the colour before it is held to 0 .. the cap: v <=
    // plainBound exactly when clamp(v, 0, cap) <= plainWeightUpTo, NaN
    // included (the cap for a bound at the cap becomes infinity, and no
    // bound at all becomes NaN, which every comparison fails).
    float plainBound = 0.0f;
    float threshold = 0.0f;
    float band = 0.0f;
};

// The taps of every pattern entry for output row j, in pattern order.
void planGatherRow(const GatherFrame& frame, int32_t j, GatherTap* taps);

}  // namespace vesk
