// Weighing and resolving a pixel written once, so the reference and every SIMD gather agree to the bit
#pragma once

#include <cstdint>

#include "cpu/gather.h"
#include "core/luma.h"
#include "core/render_settings.h"

// The pieces of the gather that the scalar reference and the SIMD gathers
// share, so that every level weighs, resolves and writes a pixel exactly as
// the reference does. The functions are defined once, in the reference's file,
// and compiled for the baseline instruction set: a level built for a wider
// one calls them rather than compiling its own copy.

namespace vesk {

inline constexpr float kGatherAlphaFloor = 0.000001f;     // at or below: the sample counts as transparent
inline constexpr float kGatherStraightCap = 16.0f;        // brightest straight colour that still gains weight
inline constexpr float kGatherWeightOffset = 5.0f;        // every sample weighs at least this
inline constexpr float kGatherDenominatorFloor = 1e-12f;  // keeps an all-transparent pixel at 0
inline constexpr float kGatherLumaR = kLumaR;
inline constexpr float kGatherLumaG = kLumaG;
inline constexpr float kGatherLumaB = kLumaB;

// The ten running sums of one output pixel.
struct GatherSums {
    float colourR = 0.0f;  // weighted colour
    float colourG = 0.0f;
    float colourB = 0.0f;
    float weightR = 0.0f;  // weighted alpha
    float weightG = 0.0f;
    float weightB = 0.0f;
    float alpha = 0.0f;       // plain alpha
    float highlightR = 0.0f;  // weighted highlight alpha
    float highlightG = 0.0f;
    float highlightB = 0.0f;
};

// Width of the soft step above the threshold (only meaningful when the
// threshold is above 0); below kGatherAlphaFloor the step is hard.
float highlightBand(const SanitizedSettings& sanitized);

// floor(s^9 * gain + 5) for a straight colour s already held to 0 .. the cap,
// s^9 formed as (s * s * s) cubed: the brightness weight of the reference.
float gatherWeight(float s, float gain);

// Gathers output pixel (i, j) completely: the scalar reference for one pixel.
void gatherPixel(const GatherContext& context, int32_t i, int32_t j);

// Turns the sums of output pixel (i, j) into its value, mixes in the source
// and writes the pixel.
void resolveGatherPixel(const GatherContext& context, int32_t i, int32_t j, const GatherSums& sums);

}  // namespace vesk
