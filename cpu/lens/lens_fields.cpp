// Weighs a source pixel into the dense gather's fields and resolves an output pixel's sums, as the first effect's gather does per sample
#include "cpu/lens/lens_fields.h"

#include <algorithm>
#include <cmath>

#include "cpu/gather.h"
#include "cpu/gather_shared.h"

namespace vesk {
namespace {

float brightness(float straight, float gain) {
    return gatherWeight(std::clamp(straight, 0.0f, kGatherStraightCap), gain);
}

// The sample's luma from its premultiplied channels, as the first effect's
// highlight rule reads it.
float straightLuma(const Rgba& p) {
    return p.a > kGatherAlphaFloor ? (kGatherLumaR * p.r + kGatherLumaG * p.g + kGatherLumaB * p.b) / p.a : 0.0f;
}

}  // namespace

LensFieldLayout lensFieldLayout(const SanitizedSettings& settings, LensWeighting weighting) {
    LensFieldLayout l;
    l.weighting = weighting;
    l.constantWeight = !(settings.gain > 0.0f);
    l.useThreshold = settings.threshold > 0.0f;
    l.fieldOfSum.fill(-1);
    l.scaleOfSum.fill(1.0);
    const double offset = kGatherWeightOffset;
    if (l.constantWeight) {
        // R, G, B, A, then the highlight alpha h * A.
        for (int c = 0; c < 3; ++c) {
            l.fieldOfSum[kSumColourR + c] = c;
            l.scaleOfSum[kSumColourR + c] = offset;
            l.fieldOfSum[kSumWeightR + c] = 3;
            l.scaleOfSum[kSumWeightR + c] = offset;
        }
        l.fieldOfSum[kSumAlpha] = 3;
        l.fieldCount = 4;
        if (l.useThreshold) {
            for (int c = 0; c < 3; ++c) {
                l.fieldOfSum[kSumHighlightR + c] = 4;
                l.scaleOfSum[kSumHighlightR + c] = offset;
            }
            l.fieldCount = 5;
        }
    } else if (weighting == LensWeighting::luminance) {
        // wR, wG, wB, wA, A, then w * h.
        for (int c = 0; c < 3; ++c) {
            l.fieldOfSum[kSumColourR + c] = c;
            l.fieldOfSum[kSumWeightR + c] = 3;
        }
        l.fieldOfSum[kSumAlpha] = 4;
        l.fieldCount = 5;
        if (l.useThreshold) {
            for (int c = 0; c < 3; ++c) l.fieldOfSum[kSumHighlightR + c] = 5;
            l.fieldCount = 6;
        }
    } else {
        // One field per sum.
        const int32_t count = l.useThreshold ? kLensSumCount : kSumAlpha + 1;
        for (int32_t s = 0; s < count; ++s) l.fieldOfSum[s] = s;
        l.fieldCount = count;
    }
    return l;
}

void lensPixelFields(const LensFieldLayout& layout, const SanitizedSettings& settings, const Rgba& p,
                     double* fields) {
    const double a = p.a;
    const double channel[3] = {p.r, p.g, p.b};
    const float luma = straightLuma(p);
    const double h = layout.useThreshold ? double(highlightWeight(luma, settings)) * a : 0.0;
    if (layout.constantWeight) {
        fields[0] = channel[0];
        fields[1] = channel[1];
        fields[2] = channel[2];
        fields[3] = a;
        if (layout.useThreshold) fields[4] = h;
        return;
    }
    const float inv = p.a > kGatherAlphaFloor ? 1.0f / p.a : 0.0f;
    if (layout.weighting == LensWeighting::luminance) {
        const double w = brightness(luma, settings.gain);
        fields[0] = w * channel[0];
        fields[1] = w * channel[1];
        fields[2] = w * channel[2];
        fields[3] = w * a;
        fields[4] = a;
        if (layout.useThreshold) fields[5] = w * h;
        return;
    }
    const float straight[3] = {p.r * inv, p.g * inv, p.b * inv};
    for (int c = 0; c < 3; ++c) {
        const double w = brightness(straight[c], settings.gain);
        fields[kSumColourR + c] = w * channel[c];
        fields[kSumWeightR + c] = w * a;
        if (layout.useThreshold) fields[kSumHighlightR + c] = w * h;
    }
    fields[kSumAlpha] = a;
}

LensSums lensSumsFromFields(const LensFieldLayout& layout, const double* correlated) {
    LensSums sums{};
    for (int32_t s = 0; s < kLensSumCount; ++s) {
        const int32_t f = layout.fieldOfSum[s];
        if (f >= 0) sums[s] = correlated[f] * layout.scaleOfSum[s];
    }
    return sums;
}

Rgba resolveLensSums(const LensSums& sums, double totalWeight, const SanitizedSettings& settings, bool useThreshold,
                     const Rgba& source) {
    const double floorWeight = kGatherDenominatorFloor;
    const double dR = std::max(floorWeight, sums[kSumWeightR]);
    const double dG = std::max(floorWeight, sums[kSumWeightG]);
    const double dB = std::max(floorWeight, sums[kSumWeightB]);
    const double meanA = totalWeight > 0.0 ? sums[kSumAlpha] / totalWeight : 0.0;
    double r = sums[kSumColourR] / dR * meanA;
    double g = sums[kSumColourG] / dG * meanA;
    double b = sums[kSumColourB] / dB * meanA;
    double a = meanA;
    if (useThreshold) {
        const double k = std::clamp(
            std::max({sums[kSumHighlightR] / dR, sums[kSumHighlightG] / dG, sums[kSumHighlightB] / dB}), 0.0, 1.0);
        r *= k;
        g *= k;
        b *= k;
        a = k * meanA;
    }
    const double mix = settings.mix;
    if (mix < 1.0) {
        r = (r - source.r) * mix + source.r;
        g = (g - source.g) * mix + source.g;
        b = (b - source.b) * mix + source.b;
        a = (a - source.a) * mix + source.a;
    }
    return {float(r), float(g), float(b), float(a)};
}

}  // namespace vesk
