// One block of a frame's pixel memory, from the host's handle suite when the render context offers it, else the heap
#pragma once

#include <cstddef>

#include "core/render_context.h"

namespace vesk {

// Owns one block and gives it back exactly once, the way it came: to the
// host through the context it was taken from, or to the process heap. The
// host sees, caps and purges what it lends, so a frame's large buffers come
// from it whenever it can lend.
class FrameMemory {
public:
    FrameMemory() = default;
    ~FrameMemory() { release(); }
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    // Gives back any block held, then takes `bytes` through the context's
    // allocator when it has one, else from the heap. Throws std::bad_alloc
    // when neither can give them; nothing is held then.
    void allocate(std::size_t bytes, const RenderContext& context);
    void release();

    void* data() const { return block_.data; }
    bool fromHost() const { return context_ != nullptr; }

private:
    HostBlock block_{};
    const RenderContext* context_ = nullptr;  // set only for a host block
};

}  // namespace vesk
