// The ways a host asks for a frame, as a table the scenarios run every case over
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/depth.h"

namespace vesk::testing {

// The render depth, and the depth of the worlds handed to it, at this many bits per channel.
using hostsim::depthForBits;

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
