// The Rec. 709 luma weights, the one definition of brightness the gathers and the layer aperture share
#pragma once

namespace vesk {

// Straight Rec. 709 luma: what "bright" means to Highlight Gain and Luma
// Threshold, and to a Custom Layer aperture read by its luminance.
inline constexpr float kLumaR = 0.2126f;
inline constexpr float kLumaG = 0.7152f;
inline constexpr float kLumaB = 0.0722f;

}  // namespace vesk
