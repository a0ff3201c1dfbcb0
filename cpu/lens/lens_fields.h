// The per-pixel fields of the dense gather: what each source pixel adds to an output pixel's sums, before the mask weight
#pragma once

#include <array>
#include <cstdint>

#include "core/pixel_view.h"
#include "core/render_settings.h"
#include "cpu/lens/lens_settings.h"

namespace vesk {

// The ten sums of one output pixel, as the first effect's gather keeps them.
enum LensSum : int32_t {
    kSumColourR,
    kSumColourG,
    kSumColourB,
    kSumWeightR,
    kSumWeightG,
    kSumWeightB,
    kSumAlpha,
    kSumHighlightR,
    kSumHighlightG,
    kSumHighlightB,
    kLensSumCount
};

using LensSums = std::array<double, kLensSumCount>;

inline constexpr int32_t kMaxLensFields = kLensSumCount;

// Which distinct fields a frame needs and how each sum is read from them.
// Sums that are provably equal share a field: at gain 0 every brightness
// weight is 5, so the weighted alpha is five times the plain alpha; by
// luminance the three weighted alphas are one. Without a threshold there are
// no highlight sums.
struct LensFieldLayout {
    LensWeighting weighting = LensWeighting::luminance;
    bool constantWeight = false;  // gain 0
    bool useThreshold = false;
    int32_t fieldCount = 0;
    std::array<int32_t, kLensSumCount> fieldOfSum{};  // -1: the sum is not kept (no threshold)
    std::array<double, kLensSumCount> scaleOfSum{};
};

LensFieldLayout lensFieldLayout(const SanitizedSettings& settings, LensWeighting weighting);

// The fields of one premultiplied source pixel, weighed exactly as the first
// effect weighs a sample: whole-number weights in float, their products with
// the pixel's channels formed in double (exactly, as both are floats).
void lensPixelFields(const LensFieldLayout& layout, const SanitizedSettings& settings, const Rgba& pixel,
                     double* fields);

// The sums of one output pixel read from its correlated fields.
LensSums lensSumsFromFields(const LensFieldLayout& layout, const double* correlated);

// Turns one output pixel's sums into its value: the brightness-weighted
// average of the straight colour, premultiplied by the aperture's mean
// coverage, the highlight rule and Effect Mix with the source pixel.
Rgba resolveLensSums(const LensSums& sums, double totalWeight, const SanitizedSettings& settings,
                     bool useThreshold, const Rgba& sourcePixel);

}  // namespace vesk
