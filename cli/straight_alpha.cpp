// Unpremultiplies and quantises pixels for PNG output, with a table for the host's 8-bit pixels
#include "cli/straight_alpha.h"

#include <algorithm>
#include <cmath>

namespace vesk::cli {
namespace {

// std::lround for a value known to be at least 0 and far below 2^52, without
// the library call (the truncation and the difference are exact there).
uint32_t roundNonNegative(double x) {
    const uint32_t whole = uint32_t(x);
    return x - double(whole) >= 0.5 ? whole + 1 : whole;
}

}  // namespace

void toStraight(const float* p, double maxValue, uint32_t out[4]) {
    // A NaN coverage is no coverage.
    const double a = std::isnan(p[3]) ? 0.0 : std::clamp(double(p[3]), 0.0, 1.0);
    const uint32_t qa = roundNonNegative(a * maxValue);
    if (qa == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;  // no coverage, no colour
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const double straight = std::clamp(double(p[c]) / a, 0.0, 1.0);
        out[c] = std::isfinite(straight) ? roundNonNegative(straight * maxValue) : 0;
    }
    out[3] = qa;
}

const ByteGridStraight& ByteGridStraight::instance() {
    static const ByteGridStraight table;
    return table;
}

ByteGridStraight::ByteGridStraight() {
    // The float a byte becomes when read back from an 8-bit world.
    std::array<float, 256> value{};
    for (int k = 0; k < 256; ++k) value[std::size_t(k)] = float(k * (1.0 / 255.0));
    for (std::size_t a = 0; a < 256; ++a)
        for (std::size_t c = 0; c < 256; ++c) {
            const float p[4] = {value[c], 0.0f, 0.0f, value[a]};
            uint32_t v[4];
            toStraight(p, 255.0, v);
            colour_[a][c] = uint8_t(v[0]);
            alpha_[a] = uint8_t(v[3]);
        }
}

}  // namespace vesk::cli
