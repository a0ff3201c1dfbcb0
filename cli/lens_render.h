// One frame through the Lens engine outside any host: the result's rectangle, the engine's inputs and its report
#pragma once

#include <functional>

#include "cli/frame_render.h"
#include "cli/image_io.h"
#include "cpu/lens/lens_settings.h"
#include "hostsim/world.h"
#include "render/lens_frame.h"

namespace vesk::cli {

// What a Lens frame needs besides its layer.
struct LensRequest {
    LensSettings settings;
    // The Custom Layer's pixels at the layer's depth, or none.
    const hostsim::World* shape = nullptr;
    // Polled while the frame renders, as a host's abort; true stops it.
    std::function<bool()> stop;
    // The depth picture (any depth), its pixel (0, 0) at depthPlace.left,
    // depthPlace.top of its own layer of depthPlace.layerWidth by
    // layerHeight, which is stretched to the source's layer; or none.
    const hostsim::World* depth = nullptr;
    PicturePlace depthPlace;
};

struct LensRendered {
    RenderedFrame frame;  // at the layer's depth, placed in layer coordinates
    LensReport report;
};

// Renders `layer` (its pixel (0, 0) at place.left, place.top in layer
// coordinates; the layer itself place.layerWidth by place.layerHeight)
// through the Lens engine at the layer's depth, on the shared worker pool.
// The result covers what the first effect's would (outputExtent): the layer
// and any overscan it has, grown by the kernel's reach when Repeat Edge
// Pixels is off, which holds every aperture mask of that radius. Throws
// EffectError with PF_Interrupt_CANCEL when `stop` said stop.
LensRendered renderLensLayer(const hostsim::World& layer, const PicturePlace& place, const LensRequest& request);

}  // namespace vesk::cli
