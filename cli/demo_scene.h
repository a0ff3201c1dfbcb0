// Pictures the tool can make by itself, so demos and benchmarks need no files
#pragma once

#include <cstdint>

#include "cli/image_io.h"

namespace vesk::cli {

// A synthetic night scene: coloured lights of several sizes and brightnesses
// (some far above 1, for float rendering) on a dark gradient. The same
// size always gives the same picture.
Image makeNightScene(int32_t width, int32_t height);

// A row of eight equal white lights on a dark ground, each brighter than the
// one on its left: straight luma 0.40, 0.50, 0.55, 0.60, 0.65, 0.75, 0.85
// and 1.00, light i centred at (width * (i + 0.5) / 8, height / 2). Lights
// just above a threshold of 0.5 show what the threshold's softness does.
Image makeGradedLights(int32_t width, int32_t height);

// A white heart on transparent black, upright, for the Custom Layer shape.
Image makeHeartShape(int32_t size);

// A shape layer whose two channels draw different apertures: an opaque
// square, black but for a white heart inside it, on transparent black. Its
// luminance is the heart, its alpha the square.
Image makeHeartInSquare(int32_t size);

}  // namespace vesk::cli
