// Turns the render core's allocation and abort callbacks into the host's memory and image-effect suite calls
#include "ports/ofx/host_render_call.h"

namespace vesk::ports {

HostBlock HostRenderCall::allocate(std::size_t bytes, void* context) {
    const auto* call = static_cast<const HostRenderCall*>(context);
    void* data = nullptr;
    if (call->suites_->memory->memoryAlloc(call->effect_, bytes, &data) != kOfxStatOK || data == nullptr)
        return HostBlock{};
    return HostBlock{data, nullptr};
}

void HostRenderCall::release(HostBlock block, void* context) {
    static_cast<const HostRenderCall*>(context)->suites_->memory->memoryFree(block.data);
}

bool HostRenderCall::aborts(void* context) {
    const auto* call = static_cast<const HostRenderCall*>(context);
    return call->suites_->effect->abort(call->effect_) != 0;
}

// The callbacks only read through the context, so handing it out from a
// const call is safe.
AbortCheck HostRenderCall::abort() const { return AbortCheck{aborts, const_cast<HostRenderCall*>(this)}; }

HostAllocator HostRenderCall::allocator() const {
    if (suites_->memory == nullptr) return HostAllocator{};
    return HostAllocator{allocate, release, const_cast<HostRenderCall*>(this)};
}

}  // namespace vesk::ports
