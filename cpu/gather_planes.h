// The SIMD gathers' per-channel copy of the source, so each lane's taps are one plain vector load
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/gather.h"
#include "cpu/gather_frame.h"

// The SIMD gathers' own copy of the source buffer. The source buffer
// keeps the four channels of a pixel together, which suits the GPU and the
// reference, but a level that runs adjacent output pixels in its lanes wants
// each channel of adjacent buffer columns side by side, so that the taps of
// all lanes are one plain vector load instead of a gather. The planes are
// built from the filled source buffer once per frame, on the CPU path only.

namespace vesk {

// Owns the planes of one frame and the per-entry offsets. Every column of the
// source buffer is in the planes, together with up to kMaxPad columns on each
// side that hold what sourceBufferAt gives there (0, or the repeated edge), as
// far as the samples of the output reach; so a read of any column, inside the
// planes or clamped or masked to them, gives exactly sourceBufferAt's value.
class GatherPlanes {
public:
    static constexpr int32_t kMaxPad = 256;

    // Works out the columns and allocates the planes on the process heap (the
    // host's handle memory holds the frame's one source buffer, as the host
    // expects); throws std::bad_alloc when that fails.
    explicit GatherPlanes(const GatherContext& gather);
    ~GatherPlanes();
    GatherPlanes(const GatherPlanes&) = delete;
    GatherPlanes& operator=(const GatherPlanes&) = delete;

    // Rows to fill (the buffer's rows; 0 when it has no pixels).
    int32_t height() const { return frame_.y1 - frame_.y0; }
    // Row function: plane row r from buffer row r.
    void fillRow(int32_t r) const;

    const GatherFrame& frame() const { return frame_; }

private:
    GatherFrame frame_;
    std::vector<float> offsets_;  // x then y offsets of every entry
    float* data_ = nullptr;
};

}  // namespace vesk
