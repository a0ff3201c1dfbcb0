// A new world of the simulated host reads as transparent black, even in memory a freed world has just given back
#include <gtest/gtest.h>

#include <cstdint>

#include "hostsim/depth.h"
#include "hostsim/world.h"

namespace vesk {
namespace {

using hostsim::Depth;

// The heap hands a block just freed to the next request of its size, so a
// world made right after another one is freed lies where that world's
// pixels were. Whatever the depth, row padding and guard bytes, every
// channel of the new world still reads 0.
TEST(HostWorld, ANewWorldHoldsNoPixelOfAWorldFreedJustBefore) {
    struct Case {
        Depth depth;
        int32_t rowPaddingBytes, guardBytes;
    };
    const Case cases[] = {
        {Depth::Bits8, 0, 0},  {Depth::Bits8, 12, 8},     {Depth::Bits16, 0, 0},
        {Depth::Bits16, 6, 16}, {Depth::Float32, 0, 0}, {Depth::Float32, 20, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << hostsim::bitsPerChannel(c.depth) << " bits, padding " << c.rowPaddingBytes
                                        << ", guards " << c.guardBytes);
        {
            hostsim::World used(5, 3, c.depth, c.rowPaddingBytes, 0, 0, c.guardBytes);
            used.fill(hostsim::Color{1.0f, 0.5f, 0.25f, 1.0f});
        }
        const hostsim::World fresh(5, 3, c.depth, c.rowPaddingBytes, 0, 0, c.guardBytes);
        for (int32_t y = 0; y < fresh.height(); ++y)
            for (int32_t x = 0; x < fresh.width(); ++x)
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_EQ(fresh.raw(x, y, channel), 0.0) << "pixel " << x << "," << y << " channel " << channel;
    }
}

}  // namespace
}  // namespace vesk
