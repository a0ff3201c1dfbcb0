// The float RGBA copy of the region the gather reads, laid out so the same bytes can go straight to the GPU
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pixel_view.h"
#include "core/rect.h"
#include "core/render_context.h"
#include "core/frame_memory.h"

namespace vesk {

// A float RGBA copy of the source over the gather region. Rows are packed at
// width * 16 bytes; the same bytes go to the GPU unchanged. Owns its block and
// gives it back through the context's allocator (or the heap) exactly once.
struct SourceBuffer {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    FrameMemory memory;
    Rgba* pixels = nullptr;

    SourceBuffer() = default;
    SourceBuffer(const SourceBuffer&) = delete;
    SourceBuffer& operator=(const SourceBuffer&) = delete;

    int32_t width() const { return x1 > x0 ? x1 - x0 : 0; }
    int32_t height() const { return y1 > y0 ? y1 - y0 : 0; }
    bool filled() const { return pixels != nullptr; }
    void setRect(const Rect& r) {
        x0 = r.left;
        y0 = r.top;
        x1 = r.right;
        y1 = r.bottom;
    }

    // Allocates width*height entries through the context's allocator when it
    // has one, else the heap; throws std::bad_alloc on failure.
    void allocate(const RenderContext& ctx);
    void release();
};

// Row function: buffer row r holds layer row y0 + r read from the source.
void fillSourceBuffer(const SourceBuffer& buffer, const PixelView& source, int32_t r);

}  // namespace vesk
