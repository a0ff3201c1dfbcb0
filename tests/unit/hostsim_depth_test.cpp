// The simulated host's one depth type turns into the smart protocol's bits and the worlds' codes consistently
#include <gtest/gtest.h>

#include <stdexcept>

#include "hostsim/depth.h"
#include "hostsim/world.h"

namespace vesk {
namespace {

using hostsim::Depth;

// A render at each depth asks the effect for these bits per channel and hands
// it worlds of this code and pixel size; a mismatch would render one depth
// into another's buffers.
TEST(HostDepth, EachDepthHasOneBitsOneCodeOnePixelSize) {
    struct Case {
        Depth depth;
        int32_t bits, code, bytesPerPixel;
    };
    const Case cases[] = {
        {Depth::Bits8, 8, 0, 4},
        {Depth::Bits16, 16, 1, 8},
        {Depth::Float32, 32, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(hostsim::bitsPerChannel(c.depth), c.bits);
        EXPECT_EQ(hostsim::depthForBits(c.bits), c.depth);
        EXPECT_EQ(hostsim::worldDepthCode(c.depth), c.code);
        EXPECT_EQ(hostsim::depthForWorldCode(c.code), c.depth);
        const hostsim::World world(3, 2, c.depth);
        EXPECT_EQ(world.depth(), c.code);
        EXPECT_EQ(world.bytesPerPixel(), c.bytesPerPixel);
    }
}

// A depth no host renders at is the caller's mistake, not some other depth.
TEST(HostDepth, OtherNumbersAreRefused) {
    for (const int32_t bits : {0, 1, 10, 12, 24, 64})
        EXPECT_THROW(hostsim::depthForBits(bits), std::invalid_argument) << bits;
    for (const int32_t code : {-1, 3, 8}) EXPECT_THROW(hostsim::depthForWorldCode(code), std::invalid_argument) << code;
}

}  // namespace
}  // namespace vesk
