// Large frame buffers come from the host's handle suite, so the host's memory manager can account for them
#include "render/handle_allocator.h"

#include <new>

namespace vesk {

// Gives a render context an allocate/release pair that works through the host's handle suite. The
// constructor rejects a suite lacking any of the four callbacks the pair calls. attach stores this
// object's address in the context, so the allocator must stay alive and in place until the last
// block is released.
HandleAllocator::HandleAllocator(const PF_InData* in_data)
    : suite_(in_data != nullptr ? in_data->pica_basicP : nullptr, kPFHandleSuite, kPFHandleSuiteVersion1) {
    if (suite_->host_new_handle == nullptr || suite_->host_lock_handle == nullptr ||
        suite_->host_unlock_handle == nullptr || suite_->host_dispose_handle == nullptr)
        throwHostError(PF_Err_INVALID_CALLBACK);
}

void HandleAllocator::attach(RenderContext& context) const {
    context.allocate = &HandleAllocator::allocate;
    context.release = &HandleAllocator::release;
    context.allocatorContext = const_cast<HandleAllocator*>(this);
}

HostBlock HandleAllocator::allocate(std::size_t bytes, void* self) {
    const PF_HandleSuite1& suite = static_cast<HandleAllocator*>(self)->suite_.get();
    PF_Handle handle = suite.host_new_handle(A_HandleSize(bytes));
    if (handle == nullptr) throw std::bad_alloc();
    void* data = suite.host_lock_handle(handle);
    // The handle exists already, so it is disposed of before throwing or it would leak.
    if (data == nullptr) {
        suite.host_dispose_handle(handle);
        throw std::bad_alloc();
    }
    return {data, static_cast<void*>(handle)};
}

void HandleAllocator::release(HostBlock block, void* self) {
    if (block.handle == nullptr) return;
    const PF_HandleSuite1& suite = static_cast<HandleAllocator*>(self)->suite_.get();
    PF_Handle handle = static_cast<PF_Handle>(block.handle);
    // Undoes the lock that allocate held for the block's whole life.
    suite.host_unlock_handle(handle);
    suite.host_dispose_handle(handle);
}

}  // namespace vesk
