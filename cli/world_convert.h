// The bridge between the tool's pictures and the simulated host's pixel worlds
#pragma once

#include <cstdint>
#include <memory>

#include "AE_Effect.h"
#include "cli/image_io.h"
#include "hostsim/world.h"

namespace vesk::cli {

// A layer world for the host at `depth` (0: 8 bits, 1: 16 bits, 2: float),
// quantised the way the host stores premultiplied colour.
std::unique_ptr<hostsim::World> makeWorld(const Image& image, int32_t depth);

// The part of `image` inside its layer, as a picture of the layer's size
// (transparent where the image has no pixels).
Image layerArea(const Image& image);

// Copies the part of `world` that overlaps `into`; `worldRect` and
// (`intoLeft`, `intoTop`) place both in layer coordinates.
void copyWorld(const hostsim::World& world, const PF_LRect& worldRect, Image& into, int32_t intoLeft, int32_t intoTop);

}  // namespace vesk::cli
