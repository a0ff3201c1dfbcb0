// Allocation of the float source copy from the host's allocator or the heap, sized safely against overflow
#include "cpu/source_buffer.h"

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
    const std::size_t bytes = bufferBytes(width(), height());
    if (ctx.allocate != nullptr) {
        HostBlock got = ctx.allocate(bytes, ctx.allocatorContext);
        if (got.data == nullptr) {
            // A handle without memory behind it is still the host's to free.
            if (got.handle != nullptr && ctx.release != nullptr) {
                ctx.release(got, ctx.allocatorContext);
            }
            throw std::bad_alloc();
        }
        block = got;
        // Only a host block remembers its context: release() must give it
        // back the way it came, never to the process heap.
        context = &ctx;
    } else {
        block = HostBlock{::operator new(bytes), nullptr};
        context = nullptr;
    }
    pixels = static_cast<Rgba*>(block.data);
}

void SourceBuffer::release() {
    if (block.data == nullptr && block.handle == nullptr) {
        return;
    }
    if (context != nullptr) {
        // A host that lends memory without a way to return it keeps it; the
        // heap must not free what it never handed out.
        if (context->release != nullptr) {
            context->release(block, context->allocatorContext);
        }
    } else {
        ::operator delete(block.data);
    }
    block = HostBlock{};
    context = nullptr;
    pixels = nullptr;
}

void fillSourceBuffer(const SourceBuffer& buffer, const PixelView& source, int32_t r) {
    const int32_t width = buffer.width();
    Rgba* row = buffer.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    const int32_t y = buffer.y0 + r;
    readPixels(source, buffer.x0, y, width, row);
}

}  // namespace vesk
