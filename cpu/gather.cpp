// The scalar reference gather: the plain per-pixel loop every faster path, SIMD or GPU, is checked against
#include "cpu/gather.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "cpu/gather_shared.h"

namespace vesk {

namespace {

// Computes each output pixel as a brightness-weighted average of bilinear samples taken from the
// source buffer at the pattern's offsets around it. gatherRow walks the columns of one row,
// gatherPixel adds up the samples, and resolveGatherPixel turns the sums into the pixel that is
// written, applying the highlight threshold and the mix with the source. The context is only read
// here, and the source buffer has to be filled beforehand, since an empty one reads as 0
// everywhere.
constexpr float kAlphaFloor = kGatherAlphaFloor;
constexpr float kStraightCap = kGatherStraightCap;
constexpr float kWeightOffset = kGatherWeightOffset;
constexpr float kDenominatorFloor = kGatherDenominatorFloor;

// Bilinear blend of one channel; the corners are (ix, iy), (ix+1, iy),
// (ix, iy+1), (ix+1, iy+1).
float bilinear(float v00, float v10, float v01, float v11, float fx, float fy) {
    // Here upper means the row iy + 1, the one with the larger y, so fy = 0 gives the row iy
    // alone.
    const float upper = v01 + (v11 - v01) * fx;
    const float lower = v00 + (v10 - v00) * fx;
    return lower + (upper - lower) * fy;
}

// Whole-number weight that grows with the ninth power of the straight colour,
// so that a few bright samples outweigh many dark ones.
float brightnessWeight(float channel, float inv, float gain) {
    return gatherWeight(std::clamp(channel * inv, 0.0f, kStraightCap), gain);
}

}  // namespace

float gatherWeight(float s, float gain) {
    const float q = s * s * s;
    const float s9 = q * q * q;
    return std::floor(s9 * gain + kWeightOffset);
}

float highlightBand(const SanitizedSettings& sanitized) {
    // The soft band never reaches past luma 1, so a threshold of 1 or more is
    // always a hard step.
    const float threshold = sanitized.threshold;
    // The ramp runs from threshold to threshold + band. With softness 0.1 and threshold 0.95 the
    // band shrinks to about 0.05, so that full weight is reached at luma 1.
    return std::min({sanitized.softness, threshold, std::max(1.0f - threshold, 0.0f)});
}

float highlightWeight(float luma, const SanitizedSettings& sanitized) {
    const float threshold = sanitized.threshold;
    if (threshold <= 0.0f) {
        return 1.0f;
    }
    const float band = highlightBand(sanitized);
    // A band this narrow would make the division below blow up, so the curve becomes a step that
    // includes the threshold itself.
    if (band < kAlphaFloor) {
        return luma >= threshold ? 1.0f : 0.0f;
    }
    // Smoothstep over the band: threshold 0.5 and band 0.1 put luma 0.55 at c = 0.5, which gives
    // weight 0.5.
    const float c = clamp01((luma - threshold) / band);
    return c * c * (3.0f - 2.0f * c);
}

Rgba sourceBufferAt(const SourceBuffer& buffer, int32_t x, int32_t y, bool repeatEdges) {
    if (repeatEdges) {
        x = x > buffer.x1 - 1 ? buffer.x1 - 1 : (x < buffer.x0 ? buffer.x0 : x);
        y = y > buffer.y1 - 1 ? buffer.y1 - 1 : (y < buffer.y0 ? buffer.y0 : y);
    }
    // Clamped coordinates still need this test: a rectangle without columns or rows has no valid
    // index, and clamping cannot produce one.
    if (buffer.pixels == nullptr || x < buffer.x0 || x >= buffer.x1 || y < buffer.y0 || y >= buffer.y1) {
        return {};
    }
    const std::size_t index = static_cast<std::size_t>(y - buffer.y0) * static_cast<std::size_t>(buffer.width()) +
                              static_cast<std::size_t>(x - buffer.x0);
    return buffer.pixels[index];
}

void gatherPixel(const GatherContext& context, int32_t i, int32_t j) {
    const PixelView& output = context.output;
    const SamplePattern& pattern = *context.pattern;
    const SourceBuffer& buffer = *context.buffer;
    const SanitizedSettings& settings = context.settings;
    const bool repeatEdges = settings.repeatEdges;
    const bool useThreshold = settings.threshold > 0.0f;
    const float gain = settings.gain;

    // The origin turns output-relative indices into layer coordinates, the space in which the
    // buffer's rectangle is given.
    const float X = static_cast<float>(i + output.originX);
    const float Y = static_cast<float>(j + output.originY);

    float SR = 0.0f, SG = 0.0f, SB = 0.0f;  // weighted colour
    float WR = 0.0f, WG = 0.0f, WB = 0.0f;  // weighted alpha
    float SA = 0.0f;                        // plain alpha
    float TR = 0.0f, TG = 0.0f, TB = 0.0f;  // weighted highlight alpha

    for (const SampleOffset& offset : pattern) {
        const float sx = offset.x * context.radiusX + X;
        const float sy = offset.y * context.radiusY + Y;
        // A bare cast would round towards zero. For sx = -0.25, floor gives ix = -1 and fx = 0.75,
        // whereas a cast would give 0 and a negative fraction.
        const int32_t ix = static_cast<int32_t>(std::floor(sx));
        const int32_t iy = static_cast<int32_t>(std::floor(sy));
        const float fx = sx - static_cast<float>(ix);
        const float fy = sy - static_cast<float>(iy);

        const Rgba v11 = sourceBufferAt(buffer, ix + 1, iy + 1, repeatEdges);
        const Rgba v01 = sourceBufferAt(buffer, ix, iy + 1, repeatEdges);
        const Rgba v10 = sourceBufferAt(buffer, ix + 1, iy, repeatEdges);
        const Rgba v00 = sourceBufferAt(buffer, ix, iy, repeatEdges);
        const float R = bilinear(v00.r, v10.r, v01.r, v11.r, fx, fy);
        const float G = bilinear(v00.g, v10.g, v01.g, v11.g, fx, fy);
        const float B = bilinear(v00.b, v10.b, v01.b, v11.b, fx, fy);
        const float A = bilinear(v00.a, v10.a, v01.a, v11.a, fx, fy);

        // Stored colour is premultiplied, so the weight needs the division by alpha; nearly
        // transparent samples count as black instead of dividing by almost 0.
        const float inv = A > kAlphaFloor ? 1.0f / A : 0.0f;
        const float wR = brightnessWeight(R, inv, gain);
        const float wG = brightnessWeight(G, inv, gain);
        const float wB = brightnessWeight(B, inv, gain);

        SR += wR * R;
        SG += wG * G;
        SB += wB * B;
        // Each channel has its own weight, so alpha is summed once per channel to give that
        // channel's average a matching divisor.
        WR += wR * A;
        WG += wG * A;
        WB += wB * A;
        SA += A;

        if (useThreshold) {
            const float luma = A > kAlphaFloor ? (kLumaR * R + kLumaG * G + kLumaB * B) / A : 0.0f;
            // Scaling by alpha lets the later division by the weighted alpha yield an average
            // highlight weight.
            const float h = highlightWeight(luma, settings) * A;
            TR += wR * h;
            TG += wG * h;
            TB += wB * h;
        }
    }

    resolveGatherPixel(context, i, j, GatherSums{SR, SG, SB, WR, WG, WB, SA, TR, TG, TB});
}

// Finishes a pixel from its sums alone, so a gather that adds up samples differently can share
// this step.
void resolveGatherPixel(const GatherContext& context, int32_t i, int32_t j, const GatherSums& sums) {
    const PixelView& output = context.output;
    const SanitizedSettings& settings = context.settings;
    const bool useThreshold = settings.threshold > 0.0f;
    const float mix = settings.mix;

    // Brightness-weighted average of the straight colour, premultiplied
    // again by the samples' average coverage.
    const float dR = std::max(kDenominatorFloor, sums.weightR);
    const float dG = std::max(kDenominatorFloor, sums.weightG);
    const float dB = std::max(kDenominatorFloor, sums.weightB);
    // The divisor is the sample count from the settings, not the pattern's size, so this is the
    // mean only if the pattern holds that many entries.
    const float meanA = sums.alpha / static_cast<float>(settings.sampleCount);
    Rgba value{sums.colourR / dR * meanA, sums.colourG / dG * meanA, sums.colourB / dB * meanA, meanA};

    if (useThreshold) {
        // Keep only the highlights' share; dark surroundings fade out.
        const float k = clamp01(std::max({sums.highlightR / dR, sums.highlightG / dG, sums.highlightB / dB}));
        // Colour and alpha shrink by the same factor, which keeps the pixel premultiplied and its
        // straight colour unchanged.
        value.r *= k;
        value.g *= k;
        value.b *= k;
        value.a = k * meanA;
    }

    // At full mix the source is not read at all. At mix 0.25 a gathered 0.8 over a source 0.4
    // becomes 0.5.
    if (mix < 1.0f) {
        const Rgba S = readPixel(context.source, i + output.originX, j + output.originY);
        value.r = (value.r - S.r) * mix + S.r;
        value.g = (value.g - S.g) * mix + S.g;
        value.b = (value.b - S.b) * mix + S.b;
        value.a = (value.a - S.a) * mix + S.a;
    }

    writePixel(output, i, j, value);
}

void gatherRow(const GatherContext& context, int32_t j) { gatherRowPart(context, j, 0, context.output.width); }

void gatherRowPart(const GatherContext& context, int32_t j, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
        gatherPixel(context, i, j);
    }
}

}  // namespace vesk
