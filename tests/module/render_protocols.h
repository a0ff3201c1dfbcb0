// The ways a host asks for a frame, as a table the scenarios run every case over
#pragma once

#include <cstdint>
#include <string>

namespace vesk::testing {

// Depth code of a world for a render at this many bits per channel.
constexpr int32_t depthForBits(int bits) { return bits == 32 ? 2 : bits == 16 ? 1 : 0; }

// The ways a host asks for a frame: smart render at 8, 16 and 32 bits,
// classic render at 8 and 16.
struct Protocol {
    bool smart;
    int bits;
};
inline constexpr Protocol kProtocols[] = {{true, 8}, {true, 16}, {true, 32}, {false, 8}, {false, 16}};

inline std::string describe(const Protocol& p) {
    return std::string(p.smart ? "smart " : "classic ") + std::to_string(p.bits) + " bits";
}

}  // namespace vesk::testing
