// The SIMD gathers' per-channel copy of the source, so each lane's taps are one plain vector load
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render_context.h"
#include "core/frame_memory.h"
#include "cpu/gather.h"
#include "cpu/gather_frame.h"

// The SIMD gathers' copy of the source. The source buffer keeps the four
// channels of a pixel together, which suits the GPU and the reference, but a
// level that runs adjacent output pixels in its lanes wants each channel of
// adjacent buffer columns side by side, so that the taps of all lanes are one
// plain vector load instead of a gather. On the CPU path the planes are the
// frame's only copy of the source: they are filled straight from the layer,
// with the buffer's conversions, over the buffer's rectangle. Built from a
// filled buffer, they let the level tests and the benchmark run a level on
// exactly the reference's input.

namespace vesk {

// Owns the planes of one frame and the per-entry offsets. Every column of the
// source buffer is in the planes, together with up to kMaxPad columns on each
// side that hold what sourceBufferAt gives there (0, or the repeated edge), as
// far as the samples of the output reach; so a read of any column, inside the
// planes or clamped or masked to them, gives exactly sourceBufferAt's value.
class GatherPlanes {
public:
    static constexpr int32_t kMaxPad = 256;

    // Where the planes' values come from.
    enum class From {
        Buffer,  // the filled source buffer; one without pixels reads 0 everywhere
        Layer,   // the gather's source view, read over the buffer's rectangle
                 // exactly as fillSourceBuffer would have read it
    };

    // Works out the columns and takes the planes' memory through `memory`'s
    // allocator when it has one, else from the heap; throws std::bad_alloc
    // when that fails.
    GatherPlanes(const GatherContext& gather, From from, const RenderContext& memory);
    // From the filled buffer, on the heap.
    explicit GatherPlanes(const GatherContext& gather);
    GatherPlanes(const GatherPlanes&) = delete;
    GatherPlanes& operator=(const GatherPlanes&) = delete;

    // Rows to fill (the buffer's rows; 0 when it has no pixels).
    int32_t height() const { return frame_.y1 - frame_.y0; }
    // Row function: plane row r from buffer row r.
    void fillRow(int32_t r) const;
    // The plane rows [first, end) that the taps of output rows j .. j + rows
    // - 1 read (a row or so more on each side).
    void rowsReadBy(int32_t j, int32_t rows, int32_t& first, int32_t& end) const;
    // Makes rows [first, end) filled: fills those no thread has begun, and
    // those up to `ahead` too, then waits for those of [first, end) another
    // thread is filling. Any number of threads may call it at once, so that
    // the rows are filled just ahead of the rows that read them, by
    // whichever threads gather those; filling ahead keeps the wait short.
    void fillRows(int32_t first, int32_t end, int32_t ahead) const;

    const GatherFrame& frame() const { return frame_; }
    // The planes' memory in bytes, and whether the host lent it.
    std::size_t bytes() const { return bytes_; }
    bool fromHost() const { return memory_.fromHost(); }

private:
    GatherFrame frame_;
    From from_ = From::Buffer;
    std::vector<float> offsets_;  // x then y offsets of every entry
    std::vector<int32_t> opaqueRuns_;
    int32_t* runs_ = nullptr;  // opaqueRuns_'s entries, written by fillRow
    // Each row's state for fillRows: not begun, being filled, filled.
    std::unique_ptr<std::atomic<uint8_t>[]> rowStates_;
    float lowestOffsetY_ = 0.0f;
    float highestOffsetY_ = 0.0f;
    FrameMemory memory_;
    std::size_t bytes_ = 0;
    float* data_ = nullptr;
};

}  // namespace vesk
