// The aperture's size in output pixels at reduced resolution and with
// non-square pixels, for the built-in shapes and the custom layer, measured
// from the spread of one bright point against the lens geometry worked out
// here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/module/module_scenario.h"
#include "tests/module/param_positions.h"
#include "tests/module/render_protocols.h"

namespace vesk {
namespace {

using hostsim::FrameRun;
using hostsim::World;

using namespace vesk::testing;  // parameter positions, protocols

// The point sits in the middle of an input large enough for every case's reach.
constexpr int32_t kInputWidth = 81, kInputHeight = 61;
constexpr int32_t kPointX = 40, kPointY = 30;

// How far the lit pixels reach from the point on each side.
struct Reach {
    int32_t left = 0, right = 0, up = 0, down = 0;
    int lit = 0;
};

Reach reachOfPoint(const World& out) {
    Reach r;
    for (int32_t y = 0; y < out.height(); ++y)
        for (int32_t x = 0; x < out.width(); ++x) {
            if (out.get(x, y).r <= 0) continue;
            ++r.lit;
            r.left = std::max(r.left, kPointX - x);
            r.right = std::max(r.right, x - kPointX);
            r.up = std::max(r.up, kPointY - y);
            r.down = std::max(r.down, y - kPointY);
        }
    return r;
}

// With Highlight Gain 0 every sample weighs the same, and a sample sees the
// point only within one pixel of it (bilinear), so no lit pixel lies a whole
// pixel beyond the aperture's half-extent; the outermost samples lie on or
// next to the aperture's rim, so on every side the lit pixels reach it to
// within a pixel.
void expectReach(const Reach& r, double halfX, double halfY) {
    EXPECT_GT(r.lit, 40);
    for (int32_t side : {r.left, r.right}) {
        EXPECT_LT(side, halfX + 1.0);
        EXPECT_GE(side, halfX - 1.0);
    }
    for (int32_t side : {r.up, r.down}) {
        EXPECT_LT(side, halfY + 1.0);
        EXPECT_GE(side, halfY - 1.0);
    }
}

double ratio(const PF_RationalScale& r) { return double(r.num) / double(r.den); }

// The ways the host shrinks or stretches the frame: its resolution factors
// and the layer's pixel aspect.
struct Resolution {
    const char* what;
    PF_RationalScale dsX, dsY, par;
};

class ResolutionScenario : public ModuleScenario {
protected:
    ResolutionScenario() {
        spreadPointsPlainly(3);  // 192 samples: the rim is well covered
    }
    // The point's spread at this resolution (the input is given at it).
    Reach spread(const Protocol& p, const Resolution& res) {
        host.setDownsample(res.dsX, res.dsY);
        host.setPixelAspect(res.par);
        World input(kInputWidth, kInputHeight, depthForBits(p.bits));
        input.fill({0, 0, 0, 1});
        input.set(kPointX, kPointY, {1, 1, 1, 1});
        host.setInput(&input);
        const FrameRun run =
            p.smart ? host.renderSmart(depthForBits(p.bits)) : host.renderClassic(depthForBits(p.bits));
        EXPECT_EQ(run.err, PF_Err_NONE);
        EXPECT_EQ(host.ledger().imbalance(), "");
        if (run.err != PF_Err_NONE || !run.output) return {};
        EXPECT_EQ(run.output->width(), kInputWidth);
        return reachOfPoint(*run.output);
    }
};

// Smart render at float, classic at 16 bits: both read the factors from the
// host's record.
const Protocol kMeasured[] = {{true, 32}, {false, 16}};

TEST_F(ResolutionScenario, BuiltInApertureScalesWithResolutionAndPixelAspect) {
    // The radius is in full-resolution square pixels: across, a layer pixel is
    // pixel-aspect square pixels wide and the frame keeps dsX of them; down,
    // it keeps dsY of them.
    struct Case {
        Resolution res;
        double radius;
        double halfX, halfY;  // radius x dsX / aspect, radius x dsY
    };
    const Case cases[] = {
        {{"half resolution, pixels twice as wide", {1, 2}, {1, 2}, {2, 1}}, 24, 6, 12},
        {{"half resolution, pixels half as wide", {1, 2}, {1, 2}, {1, 2}}, 24, 24, 12},
        {{"quarter across, half down", {1, 4}, {1, 2}, {1, 1}}, 24, 6, 12},
        {{"full across, a third down", {1, 1}, {1, 3}, {1, 1}}, 24, 24, 8},
    };
    for (const Case& c : cases) {
        host.setSlider(kRadius, c.radius);
        for (int shape : {1, 2}) {  // Circle, Ring: both reach the rim
            host.setPopup(kShape, shape);
            for (const Protocol& p : kMeasured) {
                SCOPED_TRACE(std::string(c.res.what) + ", shape " + std::to_string(shape) + ", " + describe(p));
                expectReach(spread(p, c.res), c.halfX, c.halfY);
            }
        }
    }
}

TEST_F(ResolutionScenario, LayerApertureKeepsTheLayersProportionsAtAnyResolution) {
    // The layer as shown at full resolution (its width times its own pixel
    // aspect, its height) is scaled so that its longer side spans the
    // diameter; that aperture then shrinks and stretches as the built-in one.
    struct Case {
        Resolution res;
        int32_t fullWidth, fullHeight;  // the shape layer at full resolution
        PF_RationalScale shapePar;
    };
    const Case cases[] = {
        {{"wide layer at half resolution", {1, 2}, {1, 2}, {1, 1}}, 40, 20, {1, 1}},
        {{"tall layer at half resolution", {1, 2}, {1, 2}, {1, 1}}, 20, 40, {1, 1}},
        {{"wide layer, half across, quarter down", {1, 2}, {1, 4}, {1, 1}}, 40, 20, {1, 1}},
        {{"wide layer of wide pixels at half resolution", {1, 2}, {1, 2}, {2, 1}}, 40, 20, {2, 1}},
        {{"square layer of narrow pixels at half resolution", {1, 2}, {1, 2}, {1, 2}}, 40, 40, {1, 2}},
    };
    const double radius = 40;
    host.setSlider(kRadius, radius);
    host.setPopup(kShape, 8);
    host.setPopup(kShapeChannel, 2);  // Alpha
    for (const Case& c : cases) {
        const double shownWidth = c.fullWidth * ratio(c.shapePar), shownHeight = c.fullHeight;
        const double scale = 2 * radius / std::max(shownWidth, shownHeight);
        const double halfX = shownWidth * scale / 2 * ratio(c.res.dsX) / ratio(c.res.par);
        const double halfY = shownHeight * scale / 2 * ratio(c.res.dsY);
        for (const Protocol& p : kMeasured) {
            SCOPED_TRACE(std::string(c.res.what) + ", " + describe(p));
            // The host hands the layer over at the current resolution.
            World shape(int32_t(c.fullWidth * ratio(c.res.dsX)), int32_t(c.fullHeight * ratio(c.res.dsY)),
                        depthForBits(p.bits));
            shape.fill({1, 1, 1, 1});
            shape.world().pix_aspect_ratio = c.shapePar;
            host.setShapeLayer(&shape);
            expectReach(spread(p, c.res), halfX, halfY);
            host.setShapeLayer(nullptr);
        }
    }
}

}  // namespace
}  // namespace vesk
