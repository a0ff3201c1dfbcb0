// A layer of float premultiplied pixels through the effect's render driver, and the rectangles that takes
#pragma once

#include <cstdint>

#include <cstddef>

#include "core/pixel_view.h"
#include "core/render_context.h"
#include "core/rect.h"
#include "core/render_settings.h"

namespace vesk::ports {

// A layer `width` x `height` with its top-left pixel at (0, 0): what a port's
// host hands over. Its size is at the render's resolution; a host that renders
// at a reduced resolution (a proxy, a preview) says by how much, as it says
// the pixel aspect ratio, and the aperture shrinks with the picture.
struct LayerSize {
    int32_t width = 0;
    int32_t height = 0;
    double downsampleX = 1.0;
    double downsampleY = 1.0;
    double pixelAspect = 1.0;
};

// The host's "stop now" question, asked between pieces of a frame; none for a
// host that cannot abort.
struct AbortCheck {
    bool (*stop)(void* context) = nullptr;
    void* context = nullptr;
};

// Memory for the render's own buffers from the host's allocator (both set),
// or the process heap (both null).
struct HostAllocator {
    HostBlock (*allocate)(std::size_t bytes, void* context) = nullptr;
    void (*release)(HostBlock block, void* context) = nullptr;
    void* context = nullptr;
};

// The rectangle the result covers, in layer coordinates: the layer itself, or
// the layer grown by the kernel's reach when edges do not repeat.
Rect resultRect(LayerSize layer, const RenderSettings& settings);
// The layer pixels a render of `result` reads (empty when it reads none).
Rect sourceNeed(const Rect& result, LayerSize layer, const RenderSettings& settings);
// `changed` grown by as far as a changed layer pixel can show in the result.
Rect resultTouchedBy(const Rect& changed, const RenderSettings& settings);
// True when a render of these settings is the source itself (no mix, or an
// aperture too small to move any light), so a host may pass the source on.
bool leavesSourceUnchanged(const RenderSettings& settings);

// The render context a port's layer renders with: the layer's size and
// resolution as the input's bounds, the host's abort question and memory.
RenderContext layerRenderContext(LayerSize layer, AbortCheck abort = {}, HostAllocator allocator = {});

// Renders `destination` (float, premultiplied A, R, G, B; its origin in layer
// coordinates) from `source`, which covers at least sourceNeed of the
// destination's rectangle. `shape` is the shape picture (float too), or a view
// without pixels. Safe to call from several threads at once. False when
// `abort` stopped it before the destination was complete. Memory the
// allocator refuses is std::bad_alloc.
bool renderLayer(LayerSize layer, const PixelView& source, const PixelView& shape, const PixelView& destination,
                 const RenderSettings& settings, AbortCheck abort = {}, HostAllocator allocator = {});

}  // namespace vesk::ports
