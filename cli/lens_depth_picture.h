// A depth picture read for the Lens engine: its values as stored, in float, and where it lies
#pragma once

#include <memory>
#include <string>

#include "cli/image_io.h"
#include "hostsim/world.h"

namespace vesk::cli {

struct DepthPicture {
    std::unique_ptr<hostsim::World> pixels;  // 32-bit float
    PicturePlace place;                      // an OpenEXR file's windows, as a layer's
};

// The depth picture at `path`, never linearised nor premultiplied: a PNG's
// samples as 0 to 1 (8 or 16 bits; a pixel of no coverage has 0 colour,
// since nothing of it survives the reading), OpenEXR floats as they are,
// NaN and infinities too. Throws ImageError naming the file as the depth
// map when it cannot be read.
DepthPicture readDepthPicture(const std::string& path);

}  // namespace vesk::cli
