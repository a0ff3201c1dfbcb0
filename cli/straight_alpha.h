// Premultiplied float pixels back to the straight alpha a PNG file stores, at 8 or 16 bits
#pragma once

#include <array>
#include <cstdint>

namespace vesk::cli {

// A premultiplied R, G, B, A pixel as straight R, G, B, A quantised to
// 0..maxValue (255 or 65535). No coverage (alpha that quantises to 0, or NaN)
// gives all zeros; colour beyond the coverage is held to full.
void toStraight(const float* rgba, double maxValue, uint32_t out[4]);

// toStraight at 8 bits for every pixel whose four channels are byte values
// (b / 255 in float, as an 8-bit world gives them back), from a table worked
// out once with toStraight itself: a lookup instead of three divisions per
// pixel of an 8-bit render, with the same result.
class ByteGridStraight {
public:
    static const ByteGridStraight& instance();

    // Writes the pixel's straight bytes R, G, B, A and returns true when all
    // four channels are byte values; otherwise writes nothing.
    bool lookUp(const float* rgba, uint8_t out[4]) const;

private:
    ByteGridStraight();

    std::array<float, 256> value_{};
    std::array<std::array<uint8_t, 256>, 256> colour_{};  // [alpha byte][colour byte]
    std::array<uint8_t, 256> alpha_{};
};

}  // namespace vesk::cli
