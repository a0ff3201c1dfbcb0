// The custom layer aperture through both render protocols: the shape layer's
// pixels, size and aspect reach the pattern, and its picture shows in the
// highlights mirrored through its centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/module/module_scenario.h"
#include "tests/module/param_positions.h"
#include "tests/module/render_protocols.h"

namespace vesk {
namespace {

using hostsim::Color;
using hostsim::FrameRun;
using hostsim::World;

using namespace vesk::testing;  // parameter positions, protocols

class LayerShapeScenario : public ModuleScenario {
protected:
    LayerShapeScenario() {
        host.setSlider(kRadius, 10);
        spreadPointsPlainly(1);
    }
    FrameRun render(bool smart, int bits) {
        return smart ? host.renderSmart(depthForBits(bits)) : host.renderClassic(depthForBits(bits));
    }
};

// A white point on opaque black spreads into the aperture; with a layer whose
// only light is its top-left corner, every lit pixel lies above and to the
// left of the point.
TEST_F(LayerShapeScenario, TheLayersTopLeftEndsUpAboveAndLeftOfThePoint) {
    host.setPopup(kShape, 8);
    for (const Protocol& p : kProtocols) {
        SCOPED_TRACE(describe(p));
        World input(41, 41, depthForBits(p.bits));
        input.fill({0, 0, 0, 1});
        input.set(20, 20, {1, 1, 1, 1});
        World shape(20, 20, depthForBits(p.bits));
        shape.fill({0, 0, 0, 1});
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) shape.set(x, y, {1, 1, 1, 1});
        host.setInput(&input);
        host.setShapeLayer(&shape);
        const FrameRun run = render(p.smart, p.bits);
        ASSERT_EQ(run.err, PF_Err_NONE);
        if (p.smart) {
            EXPECT_EQ(run.pixelCheckouts, (std::vector<A_long>{0, 2}));
        }
        int lit = 0;
        for (int32_t y = 0; y < 41; ++y)
            for (int32_t x = 0; x < 41; ++x) {
                if (run.output->get(x, y).r <= 0) continue;
                ++lit;
                // The corner block spans offsets 0.5..1 of the radius after mirroring.
                EXPECT_LE(x, 20 - 3) << x << "," << y;
                EXPECT_LE(y, 20 - 3) << x << "," << y;
                EXPECT_GE(x, 20 - 11) << x << "," << y;
                EXPECT_GE(y, 20 - 11) << x << "," << y;
            }
        EXPECT_GT(lit, 4);
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

// A wide layer keeps its proportions: the aperture is wider than tall.
TEST_F(LayerShapeScenario, TheLayersAspectShapesTheAperture) {
    host.setPopup(kShape, 8);
    host.setPopup(kShapeChannel, 2);  // Alpha
    World input(61, 61, 2);
    input.fill({0, 0, 0, 1});
    input.set(30, 30, {1, 1, 1, 1});
    World shape(30, 10, 2);
    shape.fill({0.2f, 0.2f, 0.2f, 1});
    host.setInput(&input);
    host.setShapeLayer(&shape);
    const FrameRun run = host.renderSmart(hostsim::Depth::Float32);
    ASSERT_EQ(run.err, PF_Err_NONE);
    int32_t minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int32_t y = 0; y < 61; ++y)
        for (int32_t x = 0; x < 61; ++x)
            if (run.output->get(x, y).r > 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // Radius 10: the long side spans -1..1 (about 20 pixels), the short one a third of that.
    EXPECT_GE(maxX - minX, 17);
    EXPECT_LE(maxY - minY, 9);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(LayerShapeScenario, ALayerWithoutDensityRendersExactlyAsTheCircle) {
    for (const Protocol& p : kProtocols) {
        SCOPED_TRACE(describe(p));
        World input(30, 24, depthForBits(p.bits));
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 30; ++x) input.set(x, y, {float(x % 5) / 4, float(y % 3) / 2, 0.5f, 1});
        World black(16, 16, depthForBits(p.bits));
        black.fill({0, 0, 0, 1});
        host.setInput(&input);
        host.setShapeLayer(&black);
        host.setPopup(kShape, 8);
        const FrameRun layer = render(p.smart, p.bits);
        host.setShapeLayer(nullptr);
        const FrameRun none = render(p.smart, p.bits);
        host.setPopup(kShape, 1);
        const FrameRun circle = render(p.smart, p.bits);
        for (const FrameRun* run : {&layer, &none}) {
            ASSERT_EQ(run->err, PF_Err_NONE);
            ASSERT_EQ(run->output->width(), circle.output->width());
            for (int32_t y = 0; y < 24; ++y)
                for (int32_t x = 0; x < 30; ++x)
                    for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(run->output->raw(x, y, ch), circle.output->raw(x, y, ch));
        }
        // No layer chosen: only the input is checked out for pixels.
        if (p.smart) {
            EXPECT_EQ(none.pixelCheckouts, std::vector<A_long>{0});
        }
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

}  // namespace
}  // namespace vesk
