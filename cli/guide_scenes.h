// Scenes of the user guide's pictures that show one thing each: lights at known places, sizes and brightnesses
#pragma once

#include <array>
#include <cstdint>

#include "cli/image_io.h"

namespace vesk::cli {

// Sixteen equal white lights on a dark ground (straight 0.02), in two rows
// of eight, each brighter than the one before it, left to right and then on
// in the second row: the straight luma of kLadderLevels. Light i is centred
// at (width * (i % 8 + 0.5) / 8, height * (i < 8 ? 0.3 : 0.7)), of radius
// width / 64. Every threshold between two levels takes lights away.
inline constexpr std::array<float, 16> kLadderLevels = {0.12f, 0.18f, 0.30f, 0.40f, 0.60f, 0.70f, 0.85f, 0.95f,
                                                        1.20f, 1.40f, 1.70f, 2.30f, 2.60f, 3.00f, 3.50f, 4.00f};
Image makeLightLadder(int32_t width, int32_t height);

// A part of a night frame at the pixel scale of real footage, where lights
// are a few pixels across: eight warm-white lights, their brightest channel
// at white as in 8-bit footage, on a dark ground. Four lights
// kSmallLightWidths[0] pixels across in a row at 0.25 of the height, four
// kSmallLightWidths[1] across at 0.75, at x = width * (i + 0.5) / 4. The
// picture is 256 x 144 times `scale`, and every length in it scales with
// it: scale 1 is a part of a full-HD frame, scale 2 the same part of the
// same shot in 4K.
inline constexpr std::array<double, 2> kSmallLightWidths = {8.0, 4.0};
inline constexpr int32_t kSmallLightsWidth = 256;
inline constexpr int32_t kSmallLightsHeight = 144;
Image makeSmallLights(int32_t scale);

}  // namespace vesk::cli
