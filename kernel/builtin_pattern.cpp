// The built-in aperture shapes as sample offsets: sunflower spirals and arms driven by the shape table
#include <algorithm>
#include <cmath>

#include "kernel/sample_pattern.h"
#include "kernel/shape_table.h"

namespace vesk {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Fraction of the samples that fill the Circle's centre once there are
// enough of them to spare.
constexpr double kCoreShare = 0.04;
constexpr int32_t kCoreMinSamples = 128;

// Maps a normalised position e in [0, 1] to a radius running from the inner
// radius a (e = 0) to 1 (e = 1); the bias thins the samples near a.
struct RadialMap {
    double u;     // (b + a)^2
    double t;     // (b + 1)^2
    double bias;  // b

    double radius(double e) const { return std::sqrt(u + (t - u) * e) - bias; }
};

}  // namespace

SamplePattern builtInPattern(const SanitizedSettings& settings) {
    const int32_t n = settings.sampleCount;
    const float jitter = settings.jitter;
    // The Custom Layer has no row; a layer without density is drawn as the Circle.
    const int32_t shape = static_cast<int32_t>(settings.shape);
    const int32_t rowIndex = shape < ShapeTable::rowCount ? shape : 0;
    const ShapeRow& row = ShapeTable::row(rowIndex);

    const double step = row.armCount > 0 ? static_cast<double>(row.armStep) * kTwoPi / static_cast<double>(row.armCount)
                                         : (3.0 - std::sqrt(5.0)) * kTwoPi * 0.5;

    const double a = row.innerRadius;
    const double b = row.densityBias;
    const RadialMap map{(b + a) * (b + a), (b + 1.0) * (b + 1.0), b};

    const double last = static_cast<double>(n - 1);
    int32_t core = 0;
    double coreRadius = 0.0;
    if (rowIndex == 0 && n >= kCoreMinSamples) {
        core = static_cast<int32_t>(std::ceil(static_cast<double>(n) * kCoreShare));
        coreRadius = std::sqrt(static_cast<double>(core) * (map.t - map.u) / last + map.u) - b;
    }

    const double sqrtN = std::sqrt(static_cast<double>(n));
    SamplePattern pattern(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t seed = jitterSeed(static_cast<uint32_t>(i));
        const double index = static_cast<double>(i);

        const double j1 = static_cast<double>((jitterDraw(seed) - 0.5f) * jitter);
        const double frac = n > 1 ? index / last : 0.0;
        const double e = n > 1 ? std::clamp(frac + j1 * 0.9 / last, 0.0, 1.0) : 0.0;

        double d;
        if (i < core) {
            // Uniform density over the core disc.
            d = coreRadius * std::sqrt((j1 * 0.9 + (index + 0.5)) / static_cast<double>(core));
        } else {
            d = map.radius(e);
        }

        // Angular jitter shrinks with more samples and away from the centre.
        const double h = std::min(0.65 / (sqrtN * std::max(0.15, d)), 0.35);
        const double j2 = static_cast<double>((2.0f * (jitterDraw(seed + 1u) - 0.5f)) * jitter);
        const double theta = j2 * h + (row.twist * frac + index * step);

        pattern[static_cast<std::size_t>(i)] = {static_cast<float>(std::cos(theta) * d),
                                                static_cast<float>(std::sin(theta) * (-d))};
    }
    return pattern;
}

}  // namespace vesk
