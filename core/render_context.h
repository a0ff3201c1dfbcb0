// What a frame needs from the host (size, abort check, allocator), reduced to plain callbacks for lower layers
#pragma once

#include <cstddef>
#include <functional>

#include "core/rect.h"

namespace vesk {

// A block of memory as the host allocator handed it out: the data pointer and
// the host handle that owns it (null for process-heap memory).
struct HostBlock {
    void* data = nullptr;
    void* handle = nullptr;
};

// The host's frame environment for one render. Refers to, never owns, the
// host's records.
struct RenderContext {
    int32_t width = 0;
    int32_t height = 0;
    double downsampleX = 1.0;
    double downsampleY = 1.0;
    double pixelAspect = 1.0;
    bool (*abort)(void* abortContext) = nullptr;
    void* abortContext = nullptr;
    Rect inputBounds{};
    HostBlock (*allocate)(std::size_t bytes, void* allocatorContext) = nullptr;
    void (*release)(HostBlock block, void* allocatorContext) = nullptr;
    void* allocatorContext = nullptr;

    bool aborted() const { return abort != nullptr && abort(abortContext); }
};

}  // namespace vesk
