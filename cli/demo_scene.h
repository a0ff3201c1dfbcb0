// Pictures the tool can make by itself, so demos and benchmarks need no files
#pragma once

#include <cstdint>

#include "cli/image_io.h"

namespace vesk::cli {

// A synthetic night scene: coloured lights of several sizes and brightnesses
// (some far above 1, for float rendering) on a dark gradient. The same
// size always gives the same picture.
Image makeNightScene(int32_t width, int32_t height);

// A white heart on transparent black, upright, for the Custom Layer shape.
Image makeHeartShape(int32_t size);

// A shape layer whose two channels draw different apertures: an opaque
// square, black but for a white heart inside it, on transparent black. Its
// luminance is the heart, its alpha the square.
Image makeHeartInSquare(int32_t size);

}  // namespace vesk::cli
