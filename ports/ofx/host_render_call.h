// The host's memory suite and abort question, handed to the render core for one render action
#pragma once

#include <cstddef>

#include "ports/common/layer_render.h"
#include "ports/ofx/host_suites.h"

namespace vesk::ports {

// Lives on the render action's stack; the core's callbacks reach the host
// through it for as long as the render runs.
class HostRenderCall {
public:
    HostRenderCall(const HostSuites& suites, OfxImageEffectHandle effect) : suites_(&suites), effect_(effect) {}
    HostRenderCall(const HostRenderCall&) = delete;
    HostRenderCall& operator=(const HostRenderCall&) = delete;

    AbortCheck abort() const;
    // The host's memory suite, or the process heap when it offers none.
    HostAllocator allocator() const;

private:
    static HostBlock allocate(std::size_t bytes, void* context);
    static void release(HostBlock block, void* context);
    static bool aborts(void* context);

    const HostSuites* suites_;
    OfxImageEffectHandle effect_;
};

}  // namespace vesk::ports
