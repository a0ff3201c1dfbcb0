// Calls the Lens effect's frame driver for a port, with the depth and shape pictures its host's extra inputs give
#include "ports/common/lens_layer_render.h"

#include <algorithm>
#include <cmath>

#include "render/lens_frame.h"

namespace vesk::ports {

Rect lensSourceNeed(const Rect& result, LayerSize layer, const LensSettings& settings) {
    // Depth of field reads three reaches: a layer's blur reads its filled
    // pixels one reach away, and a fill reads up to two reaches further.
    const Rect once = sourceNeed(result, layer, settings.base);
    const bool layered = settings.depth.enabled && settings.view == LensView::final;
    if (!layered || once.empty()) return once;
    return sourceNeed(sourceNeed(once, layer, settings.base), layer, settings.base);
}

Rect depthNeed(const Rect& result, LayerSize layer, int32_t depthWidth, int32_t depthHeight,
               const LensSettings& settings) {
    const Rect whole{0, 0, depthWidth, depthHeight};
    if (result.empty() || whole.empty()) return Rect{};
    if (depthWidth != layer.width || depthHeight != layer.height) return whole;
    Rect need = lensSourceNeed(result, layer, settings);
    if (settings.depth.focusAtPoint) {
        // The median of the 5 x 5 depths around the point, wherever the
        // point lies (a point off the layer reads the nearest edge).
        const int32_t x = std::clamp(int32_t(std::floor(settings.depth.focusX)), 0, depthWidth - 1);
        const int32_t y = std::clamp(int32_t(std::floor(settings.depth.focusY)), 0, depthHeight - 1);
        const Rect point = intersect(Rect{x - 2, y - 2, x + 3, y + 3}, whole);
        need = need.empty() ? point : Rect{std::min(need.left, point.left), std::min(need.top, point.top),
                                           std::max(need.right, point.right), std::max(need.bottom, point.bottom)};
    }
    return need;
}

bool renderLensLayer(LayerSize layer, const PixelView& source, const PixelView& shape, const DepthPicture& depth,
                     const PixelView& destination, const LensSettings& settings, AbortCheck abort,
                     HostAllocator allocator) {
    RenderInputs inputs;
    inputs.source = source;
    if (shape.pixels != nullptr) {
        inputs.shapeLayer = shape;
        inputs.shapeWidth = shape.width;
        inputs.shapeHeight = shape.height;
    }
    if (depth.pixels.pixels != nullptr) {
        inputs.depth = depth.pixels;
        inputs.depthWidth = depth.width;
        inputs.depthHeight = depth.height;
    }
    return renderLensFrame(inputs, destination, settings, layerRenderContext(layer, abort, allocator), nullptr);
}

}  // namespace vesk::ports
