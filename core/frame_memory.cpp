// Takes a frame's memory from the host's allocator or the heap and gives it back the way it came
#include "core/frame_memory.h"

#include <new>

namespace vesk {

void FrameMemory::allocate(std::size_t bytes, const RenderContext& context) {
    release();
    if (context.allocate != nullptr) {
        HostBlock got = context.allocate(bytes, context.allocatorContext);
        if (got.data == nullptr) {
            // A handle without memory behind it is still the host's to free.
            if (got.handle != nullptr && context.release != nullptr) {
                context.release(got, context.allocatorContext);
            }
            throw std::bad_alloc();
        }
        block_ = got;
        // Only a host block remembers its context: release() must give it
        // back the way it came, never to the process heap.
        context_ = &context;
    } else {
        block_ = HostBlock{::operator new(bytes), nullptr};
        context_ = nullptr;
    }
}

void FrameMemory::release() {
    if (block_.data == nullptr && block_.handle == nullptr) {
        return;
    }
    if (context_ != nullptr) {
        // A host that lends memory without a way to return it keeps it; the
        // heap must not free what it never handed out.
        if (context_->release != nullptr) {
            context_->release(block_, context_->allocatorContext);
        }
    } else {
        ::operator delete(block_.data);
    }
    block_ = HostBlock{};
    context_ = nullptr;
}

}  // namespace vesk
