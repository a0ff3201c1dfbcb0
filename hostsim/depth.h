// The one depth type of both render protocols, turned into each protocol's own numbers only where the host speaks to the effect
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk::hostsim {

// Bits per channel of a render. The smart protocol names it in bits (8, 16,
// 32); worlds and the module's pixel views carry a code (0, 1, 2), which the
// values here equal, so a world's code converts without a table.
enum class Depth : int32_t { Bits8 = 0, Bits16 = 1, Float32 = 2 };

// The smart protocol's bitdepth field.
constexpr int32_t bitsPerChannel(Depth depth) { return depth == Depth::Float32 ? 32 : depth == Depth::Bits16 ? 16 : 8; }

// A depth named in bits per channel; any other number is a caller's mistake.
inline Depth depthForBits(int32_t bits) {
    if (bits == 8) return Depth::Bits8;
    if (bits == 16) return Depth::Bits16;
    if (bits == 32) return Depth::Float32;
    throw std::invalid_argument("no render depth of " + std::to_string(bits) + " bits per channel");
}

// A world's depth code, as World and the module's pixel views take it.
constexpr int32_t worldDepthCode(Depth depth) { return static_cast<int32_t>(depth); }

// The depth of a world's code; any other code is a caller's mistake.
inline Depth depthForWorldCode(int32_t code) {
    if (code < 0 || code > 2) throw std::invalid_argument("no world depth code " + std::to_string(code));
    return static_cast<Depth>(code);
}

}  // namespace vesk::hostsim
