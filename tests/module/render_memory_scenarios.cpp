// What one frame holds in memory while it renders: the source is converted
// into one copy, taken from the host's handle suite, and nothing else of a
// frame's size is held on the side.
#include <gtest/gtest.h>

#include <cstdint>

#include "hostsim/handle_meter.h"
#include "tests/module/entry_points.h"
#include "tests/module/heap_meter.h"
#include "tests/module/param_positions.h"

namespace vesk {
namespace {

using hostsim::Host;
using hostsim::World;
using namespace vesk::testing;  // parameter positions, heap meter

// The memory a frame may hold beyond one copy of the source and what the host
// holds for any frame: the pattern, the pool's bookkeeping, the records.
constexpr int64_t kFixedAllowance = 512 * 1024;

struct Peaks {
    int64_t heap = 0;     // everything the test program's heap held
    int64_t handles = 0;  // of which the handle suite lent
};

// The most the heap and the handle suite held at once, above what they held
// before, while the host rendered one frame.
Peaks framePeaks(Host& host, int bits) {
    const int64_t heapBefore = heapMeter().outstanding();
    const int64_t handlesBefore = hostsim::handleMeter().outstanding();
    heapMeter().resetPeak();
    hostsim::handleMeter().resetPeak();
    const hostsim::FrameRun run = host.renderSmart(hostsim::depthForBits(bits));
    EXPECT_EQ(run.err, PF_Err_NONE);
    EXPECT_EQ(hostsim::handleMeter().outstanding(), handlesBefore);
    return {heapMeter().peak() - heapBefore, hostsim::handleMeter().peak() - handlesBefore};
}

TEST(FrameMemory, AGatherHoldsOneCopyOfTheSourceAndTakesItFromTheHostsHandles) {
    for (const int bits : {32, 8}) {
        SCOPED_TRACE(bits);
        Host host(moduleEntryPoints());
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        // The output keeps the layer's size, and its reach covers the whole
        // layer: the copy is the layer in float RGBA.
        constexpr int32_t kSide = 384;
        World input(kSide, kSide, hostsim::depthForBits(bits));
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                input.set(x, y, {float(x % 7) / 6.0f, float(y % 5) / 4.0f, 0.5f, (x + y) % 9 == 0 ? 0.5f : 1.0f});
        host.setInput(&input);
        host.setCheckbox(kRepeatEdges, true);
        host.setPopup(kProcessing, 2);  // CPU
        host.setSlider(kGain, 4);
        // The first frame starts the worker pool, which lives on.
        host.setSlider(kRadius, 8);
        ASSERT_EQ(host.renderSmart(hostsim::depthForBits(bits)).err, PF_Err_NONE);

        // What the host holds for a frame of this size by itself (its copy of
        // the layer, the output): a frame without a gather copies nothing.
        host.setSlider(kRadius, 0);
        const Peaks plain = framePeaks(host, bits);
        host.setSlider(kRadius, 8);
        const Peaks gather = framePeaks(host, bits);

        // The simulated host lends handle memory from its own heap, so the
        // heap's figure holds the handles' too.
        const int64_t copy = int64_t(kSide) * kSide * 16;
        const int64_t added = gather.heap - plain.heap;
        // The copy may be padded by the kernel's reach and to cache lines on
        // each side, and carries one row of zeros: a quarter more at most here.
        EXPECT_LE(added, copy + copy / 4 + kFixedAllowance)
            << "the gather held " << added << " bytes more than a frame without one";
        EXPECT_GE(gather.handles, copy) << "the copy of the source did not come from the host's handles";
        EXPECT_LE(added - gather.handles, kFixedAllowance) << "a frame-sized block came from the heap";
        EXPECT_EQ(host.ledger().imbalance(), "");
        host.globalSetdown();
    }
}

}  // namespace
}  // namespace vesk
