// Lends a render context an allocator backed by the host's memory manager for the length of one render
#pragma once

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "core/suite_guard.h"
#include "core/render_context.h"

namespace vesk {

// Large buffers come from the host's memory manager: holds the handle suite
// for a render and lends the context its allocate/release pair.
class HandleAllocator {
public:
    explicit HandleAllocator(const PF_InData* in_data);
    void attach(RenderContext& context) const;

private:
    static HostBlock allocate(std::size_t bytes, void* self);
    static void release(HostBlock block, void* self);

    SuiteGuard<PF_HandleSuite1> suite_;
};

}  // namespace vesk
