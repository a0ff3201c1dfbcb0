// The Lens engine over a picture the tool made itself, toned for display: the demo's Lens panels
#pragma once

#include "cli/image_io.h"
#include "cli/lens_options.h"

namespace vesk::cli {

// `scene` (float, light as it is: the tool's scenes are linear already)
// through the Lens engine at 32-bit float with `values`, `shapeLayer` as its
// Custom Layer, toned for display by forDisplay, with its place in the layer.
Image renderLensScene(const Image& scene, const Image& shapeLayer, const LensValues& values);

}  // namespace vesk::cli
