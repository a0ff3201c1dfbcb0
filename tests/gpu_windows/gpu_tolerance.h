// How far a GPU frame may lie from the CPU frame: any Direct3D 11 filter's precision, and the rounding measured under Wine
#pragma once

// How far a GPU frame may lie from the CPU frame of the same settings.
//
// The two gathers do the same arithmetic except for the bilinear sample: the
// CPU weighs the four texels with the exact fractions (fx, fy), while the
// texture unit may round them to its sub-texel precision, which Direct3D 11
// guarantees to 8 fractional bits: |dfx|, |dfy| <= d = 2^-8. A channel's
// bilinear value v changes with fx at a rate (1-fy)(v10-v00) + fy(v11-v01),
// at most G, the largest difference between two neighbouring texels of the
// buffer, and likewise with fy; so one sample may differ by at most 2 d G.
// With Highlight Gain 0 and no threshold the output is the plain mean of the
// samples, which keeps that bound; the Effect Mix scales it by m; writing to
// 8 or 16 bits may turn a difference just short of a level into one more
// level. Hence, per channel:
//     |gpu - cpu| <= m * 2 d G + (one output level) + float rounding.
// The scenes with Highlight Gain or a threshold are held to the same bound.
// There the per-sample difference feeds a weighted mean and a highlight
// share: while no sample crosses a step of the floor in its weight or the
// hard cut of the threshold the output moves by no more than a few times the
// bound, but a crossing is not limited by the filter's precision at all, so
// for them the bound is an expectation rather than a guarantee. Wine's
// Direct3D 11 (on Mesa's llvmpipe) filters float textures with float weights:
// there the frames differ by float rounding only (about 1e-6, up to 3e-4
// where bright float samples weigh thousands of times more than dark ones),
// far inside the bound in every scene.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vesk::testing {

constexpr double kSubTexelStep = 1.0 / 256.0;  // 8 fractional bits
constexpr double kFloatSlack = 1e-5;           // float rounding of sums over up to 1000 samples

// Largest difference between horizontally or vertically neighbouring pixels
// of a premultiplied ARGB float image (any channel). With the border
// transparent (Repeat Edge Pixels off) the step from an edge pixel to the
// transparent black beyond counts too.
inline double neighbourRange(const std::vector<float>& argb, int32_t w, int32_t h, bool transparentBorder) {
    auto at = [&](int32_t x, int32_t y, int c) -> double {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
        return argb[(std::size_t(y) * w + x) * 4 + c];
    };
    double g = 0.0;
    const int32_t lo = transparentBorder ? -1 : 0;
    for (int32_t y = lo; y < h; ++y)
        for (int32_t x = lo; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                if (y >= 0 && (x + 1 < w || transparentBorder))
                    g = std::max(g, std::abs(at(x + 1, y, c) - at(x, y, c)));
                if (x >= 0 && (y + 1 < h || transparentBorder))
                    g = std::max(g, std::abs(at(x, y + 1, c) - at(x, y, c)));
            }
    return g;
}

// Plain mean (gain 0, threshold 0): m * 2 d G, plus an output level.
inline double plainMeanTolerance(double range, double mix, double outputLevel) {
    return mix * 2.0 * kSubTexelStep * range + outputLevel + kFloatSlack;
}

// The bound above allows for any Direct3D 11 filter; the Windows tests run
// on Wine's Direct3D 11 alone, whose filter (Mesa's llvmpipe) weighs the
// texels in float as the CPU does, so there the frames differ by float
// rounding only and are held to what that rounding was measured to be.
// Largest differences seen, over every scene of the Windows GPU tests:
//   - plain mean: 1.1e-6 (300 x 100 at 64 samples, gpu_static_test.cpp;
//     4.8e-7 at 1000 samples, 2.4e-7 in Disc32PlainMeanMix): the mean of a
//     few dozen to a thousand float samples of values up to 2 differs by a
//     few units in the last place;
//   - with Highlight Gain or a threshold: 2.9e-4 (Spiral32GainEdgesOff),
//     1.2e-4 (Star8_32HardThreshold): the brightness weights reach gain x
//     16^9, so the weighted sum's rounding is that of its brightest terms,
//     and the division by the weight sum carries it into the result;
//   - 8 and 16 bits: nothing but one output level where the float value
//     lay within rounding of a level's half-way point (3.05e-5 = 1/32768).
// The bounds leave a margin of about 30 times the plain mean's largest
// difference and 10 times the weighted one's (a margin, not a guess: the
// same scenes on the same Mesa give the same frames every run), so a slip
// of 0.1% in the shader's weighting, which moves a value of 0.3 by 3e-4,
// fails the plain-mean float and 16-bit scenes; at 8 bits such a slip is
// below one output level and no tolerance could see it.
constexpr double kWinePlainMeanError = 3e-5;
constexpr double kWineWeightedError = 3e-3;

// For a frame under Wine: weighted when Highlight Gain or a threshold is on,
// plus one output level (0 for float output).
inline double wineTolerance(bool weighted, double outputLevel) {
    return outputLevel + (weighted ? kWineWeightedError : kWinePlainMeanError);
}

struct Comparison {
    bool within = true;
    double largest = 0.0;
    double tolerance = 0.0;
    int64_t differing = 0;  // channels that differ at all
    int64_t channels = 0;
    int32_t x = -1, y = -1, channel = -1;  // where the largest difference lies

    std::string describe() const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "largest difference %.3g at (%d, %d) channel %d, tolerance %.3g; %lld of %lld channels differ",
                      largest, x, y, channel, tolerance, static_cast<long long>(differing),
                      static_cast<long long>(channels));
        return text;
    }
};

// Compares two frames of the same size given as interleaved channel values.
inline Comparison compareFrames(const std::vector<double>& gpu, const std::vector<double>& cpu, int32_t width,
                                double tolerance) {
    Comparison c;
    c.tolerance = tolerance;
    c.channels = int64_t(cpu.size());
    if (gpu.size() != cpu.size()) {
        c.within = false;
        return c;
    }
    for (std::size_t i = 0; i < cpu.size(); ++i) {
        const double d = std::abs(gpu[i] - cpu[i]);
        if (d > 0.0) ++c.differing;
        if (!(d <= c.largest) || std::isnan(d)) {
            c.largest = std::isnan(d) ? INFINITY : d;
            c.channel = int(i % 4);
            c.x = int32_t((i / 4) % std::size_t(width));
            c.y = int32_t((i / 4) / std::size_t(width));
        }
    }
    c.within = c.largest <= tolerance;
    return c;
}

inline Comparison compareFloatFrames(const std::vector<float>& gpu, const std::vector<float>& cpu, int32_t width,
                                     double tolerance) {
    return compareFrames(std::vector<double>(gpu.begin(), gpu.end()), std::vector<double>(cpu.begin(), cpu.end()),
                         width, tolerance);
}

}  // namespace vesk::testing
