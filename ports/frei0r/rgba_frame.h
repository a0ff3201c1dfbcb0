// A frei0r frame (straight 8-bit R, G, B, A in memory order) to and from the render core's float pixels
#pragma once

#include <cstdint>

#include "ports/common/float_pixels.h"

namespace vesk::ports {

// Fills `pixels` (premultiplied, A first) from a frame of as many pixels.
void readRgbaFrame(const uint32_t* frame, FloatPixels& pixels);
// Writes `pixels` back as straight 8-bit; a pixel whose coverage rounds to
// nothing is all zeros.
void writeRgbaFrame(const FloatPixels& pixels, uint32_t* frame);

}  // namespace vesk::ports
