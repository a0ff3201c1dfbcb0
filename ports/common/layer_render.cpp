// Calls the effect's render driver for a port, with the resolution, abort question and allocator its host gives
#include "ports/common/layer_render.h"

#include "render/output_extent.h"
#include "render/render_frame.h"

namespace vesk::ports {
namespace {

RenderContext contextFor(LayerSize layer) {
    RenderContext c;
    c.width = layer.width;
    c.height = layer.height;
    c.downsampleX = layer.downsampleX;
    c.downsampleY = layer.downsampleY;
    c.pixelAspect = layer.pixelAspect;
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

bool leavesSourceUnchanged(const RenderSettings& settings) {
    return sanitizeSettings(settings).isRadiusFree();
}

RenderContext layerRenderContext(LayerSize layer, AbortCheck abort, HostAllocator allocator) {
    RenderContext context = contextFor(layer);
    context.abort = abort.stop;
    context.abortContext = abort.context;
    context.allocate = allocator.allocate;
    context.release = allocator.release;
    context.allocatorContext = allocator.context;
    return context;
}

bool renderLayer(LayerSize layer, const PixelView& source, const PixelView& shape, const PixelView& destination,
                 const RenderSettings& settings, AbortCheck abort, HostAllocator allocator) {
    RenderInputs inputs;
    inputs.source = source;
    if (shape.pixels != nullptr) {
        inputs.shapeLayer = shape;
        inputs.shapeWidth = shape.width;
        inputs.shapeHeight = shape.height;
    }
    RenderContext context = contextFor(layer);
    // Without an abort callback the driver always finishes the frame.
    context.abort = abort.stop;
    context.abortContext = abort.context;
    context.allocate = allocator.allocate;
    context.release = allocator.release;
    context.allocatorContext = allocator.context;
    return renderFrame(inputs, destination, settings, context, nullptr);
}

}  // namespace vesk::ports
