// Calls the effect's render driver for a port, with the context a host without resolution or abort would give
#include "ports/common/layer_render.h"

#include "render/output_extent.h"
#include "render/render_frame.h"

namespace vesk::ports {
namespace {

RenderContext contextFor(LayerSize layer) {
    RenderContext c;
    c.width = layer.width;
    c.height = layer.height;
    c.inputBounds = Rect{0, 0, layer.width, layer.height};
    return c;
}

}  // namespace

Rect resultRect(LayerSize layer, const RenderSettings& settings) {
    return outputExtent(Rect{0, 0, layer.width, layer.height}, settings, contextFor(layer));
}

Rect sourceNeed(const Rect& result, LayerSize layer, const RenderSettings& settings) {
    return inputRequest(result, Rect{0, 0, layer.width, layer.height}, settings, contextFor(layer));
}

Rect resultTouchedBy(const Rect& changed, const RenderSettings& settings) {
    const KernelExtent e = kernelExtent(sanitizeSettings(settings), RenderContext{});
    return changed.grown(e.ex, e.ey);
}

void renderLayer(LayerSize layer, const PixelView& source, const PixelView& shape, const PixelView& destination,
                 const RenderSettings& settings) {
    RenderInputs inputs;
    inputs.source = source;
    if (shape.pixels != nullptr) {
        inputs.shapeLayer = shape;
        inputs.shapeWidth = shape.width;
        inputs.shapeHeight = shape.height;
    }
    // Without an abort callback the driver always finishes the frame.
    renderFrame(inputs, destination, settings, contextFor(layer), nullptr);
}

}  // namespace vesk::ports
