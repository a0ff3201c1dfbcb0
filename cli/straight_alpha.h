// Premultiplied float pixels back to the straight alpha a PNG file stores, at 8 or 16 bits
#pragma once

#include <array>
#include <cstdint>

namespace vesk::cli {

// A premultiplied R, G, B, A pixel as straight R, G, B, A quantised to
// 0..maxValue (255 or 65535). No coverage (alpha that quantises to 0, or NaN)
// gives all zeros; colour beyond the coverage is held to full.
void toStraight(const float* rgba, double maxValue, uint32_t out[4]);

// toStraight at 8 bits of the host's 8-bit pixels, from a table worked out
// once with toStraight itself on the floats those bytes are read as (b / 255):
// a lookup instead of three divisions per pixel, with the same result.
class ByteGridStraight {
public:
    static const ByteGridStraight& instance();

    // One premultiplied host pixel, A, R, G, B, as straight R, G, B, A bytes.
    void fromHostBytes(const uint8_t argb[4], uint8_t rgba[4]) const {
        const auto& colour = colour_[argb[0]];
        rgba[0] = colour[argb[1]];
        rgba[1] = colour[argb[2]];
        rgba[2] = colour[argb[3]];
        rgba[3] = alpha_[argb[0]];
    }

private:
    ByteGridStraight();

    std::array<std::array<uint8_t, 256>, 256> colour_{};  // [alpha byte][colour byte]
    std::array<uint8_t, 256> alpha_{};
};

}  // namespace vesk::cli
