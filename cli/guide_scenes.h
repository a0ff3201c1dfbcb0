// Scenes of the user guide's pictures that show one thing each: lights at known places, sizes and brightnesses
#pragma once

#include <array>
#include <cstddef>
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

// The Lens chapter's scenes.

// Eight equal lights far brighter than white (kApertureLightLevel) on the
// dark ground, in two rows of four: light i centred at
// (width * (i % 4 + 0.5) / 4, height * (i < 4 ? 0.25 : 0.75)), of radius
// kApertureLightRadius, so that each light's bokeh is the aperture itself.
inline constexpr float kApertureLightLevel = 4.0f;
inline constexpr double kApertureLightRadius = 1.5;
Image makeApertureLights(int32_t width, int32_t height);

// One white light (1.0, as white in 8-bit footage) kSingleLightWidth pixels
// across in the middle of a square of the dark ground.
inline constexpr double kSingleLightWidth = 6.0;
Image makeSingleLight(int32_t size);

// A street at night as a 3D render would give it: the picture and its Z
// pass. A camera kStreetCameraHeight above a ground of 0.5-unit tiles,
// looking level, through a lens of kStreetFocalLength mm on a
// kStreetSensorWidth mm sensor (so kStreetFocalLength / kStreetSensorWidth
// of the width per unit of depth and sideways), the horizon at
// kStreetHorizon of the height. Lamp i, a globe kStreetLampHeight above the
// ground, stands kStreetLampDistances[i] away, at x = width * (0.08 + 0.12 *
// i); the Z pass holds nothing beyond the far clip, kStreetSkyDistance,
// where the sky lies. The Z pass is
// float, in scene units (metres), in every channel, opaque.
inline constexpr std::array<double, 8> kStreetLampDistances = {2, 3, 4.5, 7, 11, 17, 26, 40};
inline constexpr double kStreetCameraHeight = 0.3;
inline constexpr double kStreetLampHeight = 0.5;
inline constexpr double kStreetGlobeRadius = 0.025;
inline constexpr double kStreetHorizon = 0.45;
inline constexpr double kStreetFocalLength = 85.0;
inline constexpr double kStreetSensorWidth = 36.0;
inline constexpr double kStreetSkyDistance = 60.0;
struct DepthScene {
    Image picture;
    Image depth;
};
DepthScene makeLensStreet(int32_t width, int32_t height);
// Where lamp i of makeLensStreet's picture is centred, and its radius.
struct LampPlace {
    double x, y, radius;
};
LampPlace streetLamp(int32_t width, int32_t height, std::size_t i);
// The ground's distance at row y of makeLensStreet's picture (below the
// horizon), no farther than the far clip.
double streetGroundDistance(int32_t width, int32_t height, int32_t y);

// A painted depth for the night scene, whose lamps recede from left to
// right: a grey ramp from white (near) at the left edge to black (far) at
// the right, 1 - (x + 0.5) / width, opaque.
Image makePaintedDepth(int32_t width, int32_t height);

}  // namespace vesk::cli
