// Sizes a Lens frame's result as a host does and hands host-free pixel views to the engine's frame driver
#include "cli/lens_render.h"

#include <algorithm>
#include <memory>

#include "cli/effect_host.h"
#include "render/output_extent.h"

namespace vesk::cli {
namespace {

PixelView viewOf(const hostsim::World& world, int32_t originX, int32_t originY) {
    PixelView view;
    view.pixels = world.world().data;
    view.width = world.width();
    view.height = world.height();
    view.rowBytes = int64_t(world.world().rowbytes);
    view.originX = originX;
    view.originY = originY;
    view.depth = world.depth();
    return view;
}

bool polledStop(void* stop) { return (*static_cast<const std::function<bool()>*>(stop))(); }

}  // namespace

LensRendered renderLensLayer(const hostsim::World& layer, const PicturePlace& place, const LensRequest& request) {
    RenderInputs inputs;
    inputs.source = viewOf(layer, place.left, place.top);
    if (request.shape != nullptr) {
        inputs.shapeLayer = viewOf(*request.shape, 0, 0);
        inputs.shapeWidth = request.shape->width();
        inputs.shapeHeight = request.shape->height();
    }
    if (request.depth != nullptr) {
        inputs.depth = viewOf(*request.depth, request.depthPlace.left, request.depthPlace.top);
        inputs.depthWidth = request.depthPlace.layerWidth;
        inputs.depthHeight = request.depthPlace.layerHeight;
    }
    // The layer with its overscan, as a host's input bounds.
    const Rect bounds{std::min(place.left, 0), std::min(place.top, 0),
                      std::max(place.left + layer.width(), place.layerWidth),
                      std::max(place.top + layer.height(), place.layerHeight)};
    RenderContext context;
    context.width = place.layerWidth;
    context.height = place.layerHeight;
    context.inputBounds = bounds;
    if (request.stop) {
        context.abort = &polledStop;
        context.abortContext = const_cast<std::function<bool()>*>(&request.stop);
    }

    // The first effect's result for the same radius: every aperture the Lens
    // engine builds lies within that reach, and hosts size its frames so.
    const Rect result = outputExtent(bounds, request.settings.base, context);

    LensRendered out;
    out.frame.pixels = std::make_unique<hostsim::World>(result.width(), result.height(), layer.depth());
    out.frame.left = result.left;
    out.frame.top = result.top;
    const PixelView destination = viewOf(*out.frame.pixels, result.left, result.top);
    if (!renderLensFrame(inputs, destination, request.settings, context, &out.report))
        throw EffectError("the Lens frame was cancelled", PF_Interrupt_CANCEL);
    return out;
}

}  // namespace vesk::cli
