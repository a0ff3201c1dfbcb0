// The bridge between the tool's pictures and the simulated host's pixel worlds
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/image_io.h"
#include "hostsim/world.h"

namespace vesk::cli {

// A layer world for the host at `depth` (0: 8 bits, 1: 16 bits, 2: float),
// quantised the way the host stores premultiplied colour.
std::unique_ptr<hostsim::World> makeWorld(const Image& image, int32_t depth);

// A render's input layer: the host's world at the render depth and where
// the picture lies.
struct InputLayer {
    std::unique_ptr<hostsim::World> world;
    PicturePlace place;
};

// Reads the picture at `path` as the input layer at `depth` (0: 8 bits, 1: 16
// bits, 2: float; unset: the file's natural depth), only the layer's own area
// when `layerOnly`. The world is the one makeWorld makes of readImage's
// picture; an 8-bit PNG read at 8 bits goes into it without the picture.
InputLayer readInputLayer(const std::string& path, std::optional<int32_t> depth, bool layerOnly);

// The part of `image` inside its layer, as a picture of the layer's size
// (transparent where the image has no pixels).
Image layerArea(const Image& image);

}  // namespace vesk::cli
