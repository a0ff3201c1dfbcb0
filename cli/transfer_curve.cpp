// The sRGB and power transfer curves in double, and pictures converted through them by their straight colour
#include "cli/transfer_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vesk::cli {
namespace {

// IEC 61966-2-1's constants: the toe's end on either side and the power
// segment's offset and exponent.
constexpr double kSrgbStoredKnee = 0.04045;
constexpr double kSrgbLinearKnee = 0.0031308;
constexpr double kSrgbToeSlope = 12.92;
constexpr double kSrgbOffset = 0.055;
constexpr double kSrgbExponent = 2.4;

double srgbToLinear(double v) {
    return v <= kSrgbStoredKnee ? v / kSrgbToeSlope : std::pow((v + kSrgbOffset) / (1.0 + kSrgbOffset), kSrgbExponent);
}

double srgbFromLinear(double l) {
    return l <= kSrgbLinearKnee ? l * kSrgbToeSlope
                                : (1.0 + kSrgbOffset) * std::pow(l, 1.0 / kSrgbExponent) - kSrgbOffset;
}

// f applied to |x| with x's sign, so that negative values (which a
// premultiplied float picture may hold) go through the curve symmetrically.
template <typename Curve>
double odd(double x, Curve f) {
    return x < 0.0 ? -f(-x) : f(x);
}

}  // namespace

double TransferCurve::toLinear(double stored) const {
    if (kind == Kind::srgb) return odd(stored, srgbToLinear);
    return odd(stored, [this](double v) { return std::pow(v, 1.0 / gamma); });
}

double TransferCurve::fromLinear(double linear) const {
    if (kind == Kind::srgb) return odd(linear, srgbFromLinear);
    return odd(linear, [this](double l) { return std::pow(l, gamma); });
}

std::string TransferCurve::name() const {
    if (kind == Kind::srgb) return "sRGB";
    char buf[48];
    std::snprintf(buf, sizeof buf, "gamma %g", gamma);
    return buf;
}

void decodeToLinear(Image& picture, const TransferCurve& curve, int32_t maxCode) {
    // Every code value's linear light, worked out once.
    std::vector<double> linear(std::size_t(maxCode) + 1);
    for (int32_t k = 0; k <= maxCode; ++k) linear[std::size_t(k)] = curve.toLinear(double(k) / double(maxCode));
    const double top = double(maxCode);
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        float* p = picture.rgba.data() + i;
        const double a = double(p[3]);
        if (!(a > 0.0)) continue;
        for (int c = 0; c < 3; ++c) {
            const double nearest = std::nearbyint(double(p[c]) / a * top);
            const double code = nearest > 0.0 ? std::min(nearest, top) : 0.0;  // NaN too
            p[c] = float(linear[std::size_t(code)] * a);
        }
    }
}

void encodeFromLinear(Image& picture, const TransferCurve& curve) {
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        float* p = picture.rgba.data() + i;
        const double a = double(p[3]);
        if (!(a > 0.0)) continue;
        for (int c = 0; c < 3; ++c) p[c] = float(curve.fromLinear(double(p[c]) / a) * a);
    }
}

}  // namespace vesk::cli
