// Allocation of the float source copy from the host's allocator or the heap, sized safely against overflow
#include "core/source_buffer.h"

#include <cstdint>
#include <limits>
#include <new>

namespace vesk {

namespace {

std::size_t bufferBytes(int32_t width, int32_t height) {
    const auto entries = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (entries > std::numeric_limits<std::size_t>::max() / sizeof(Rgba)) {
        throw std::bad_alloc();
    }
    // An empty rectangle still gets one entry, so that a filled buffer always
    // has a block to point at and to give back.
    return static_cast<std::size_t>(entries == 0 ? 1 : entries) * sizeof(Rgba);
}

}  // namespace

void SourceBuffer::allocate(const RenderContext& ctx) {
    release();
    memory.allocate(bufferBytes(width(), height()), ctx);
    pixels = static_cast<Rgba*>(memory.data());
}

void SourceBuffer::release() {
    memory.release();
    pixels = nullptr;
}

void fillSourceBuffer(const SourceBuffer& buffer, const PixelView& source, int32_t r) {
    const int32_t width = buffer.width();
    Rgba* row = buffer.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    const int32_t y = buffer.y0 + r;
    readPixels(source, buffer.x0, y, width, row);
}

}  // namespace vesk
