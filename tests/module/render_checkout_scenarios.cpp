// What a frame checks out from the host and what it makes of the answers:
// every parameter and layer at the frame's own time, the settings in a fixed
// order, the shape layer only when its aperture is seen, and the layer's size
// from the input probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/module/module_scenario.h"
#include "tests/module/param_positions.h"
#include "tests/module/render_protocols.h"

namespace vesk {
namespace {

using hostsim::FrameRun;
using hostsim::FrameState;
using hostsim::World;

using namespace vesk::testing;  // parameter positions, protocols

// Smart render at 8 bits and classic render at 8 bits: the two ways the
// host asks for a frame, which check out different things.
const Protocol kBothPaths[] = {{true, 8}, {false, 8}};

class CheckoutScenario : public ModuleScenario {
protected:
    CheckoutScenario() {
        for (int32_t y = 0; y < input.height(); ++y)
            for (int32_t x = 0; x < input.width(); ++x)
                input.set(x, y, {float(x % 7) / 6, float(y % 5) / 4, float((x + y) % 3) / 2, 1});
        input.set(12, 9, {1, 1, 1, 1});
        shape.fill({1, 1, 1, 1});
        host.setInput(&input);
        host.setShapeLayer(&shape);
    }
    // One frame with the host's records of earlier frames cleared.
    FrameRun render(const Protocol& p, const FrameState* frame = nullptr) {
        host.recorder().paramCheckoutLog.clear();
        FrameRun run = p.smart ? host.renderSmart(depthForBits(p.bits), std::nullopt, frame)
                               : host.renderClassic(depthForBits(p.bits), frame);
        EXPECT_EQ(run.err, PF_Err_NONE);
        EXPECT_EQ(host.ledger().imbalance(), "");
        return run;
    }

    bool paramCheckedOut(PF_ParamIndex index) const {
        return std::any_of(host.recorder().paramCheckoutLog.begin(), host.recorder().paramCheckoutLog.end(),
                           [&](const hostsim::ParamCheckoutRecord& r) { return r.index == index; });
    }

    World input{30, 20, 0};
    World shape{12, 6, 0};
};

bool sameRawPixels(const World& a, const World& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            for (int ch = 0; ch < 4; ++ch)
                if (a.raw(x, y, ch) != b.raw(x, y, ch)) return false;
    return true;
}

// The host keeps every parameter and layer by time; a frame rendered at a time
// other than zero must ask for all of them at that time, with the host's step
// and scale, whether the time is the host's or the frame's own.
TEST_F(CheckoutScenario, EveryCheckoutOfAFrameIsAtTheFramesTime) {
    constexpr A_long kTime = 4800, kStep = 25;
    constexpr A_u_long kScale = 600;
    host.inData().time_step = kStep;
    host.inData().time_scale = kScale;
    host.setPopup(kShape, 8);  // the shape layer is checked out too
    for (bool ownFrame : {false, true}) {
        FrameState frame = host.frameState();
        frame.time = kTime;
        host.inData().current_time = ownFrame ? 0 : kTime;
        for (const Protocol& p : kBothPaths) {
            SCOPED_TRACE(describe(p) + (ownFrame ? ", the frame's own time" : ", the host's time"));
            const FrameRun run = render(p, ownFrame ? &frame : nullptr);
            // Smart render reads its settings by checkout, classic its shape layer.
            ASSERT_FALSE(host.recorder().paramCheckoutLog.empty());
            for (const hostsim::ParamCheckoutRecord& r : host.recorder().paramCheckoutLog) {
                SCOPED_TRACE("parameter " + std::to_string(r.index));
                EXPECT_EQ(r.time, kTime);
                EXPECT_EQ(r.timeStep, kStep);
                EXPECT_EQ(r.timeScale, kScale);
            }
            EXPECT_EQ(paramCheckedOut(kShapeLayer), !p.smart);
            EXPECT_EQ(run.requests.size(), p.smart ? 4u : 0u);  // input probe and pixels, shape probe and pixels
            for (const hostsim::LayerRequest& r : run.requests) {
                SCOPED_TRACE("layer request " + std::to_string(r.checkoutId));
                EXPECT_EQ(r.time, kTime);
                EXPECT_EQ(r.timeStep, kStep);
                EXPECT_EQ(r.timeScale, kScale);
            }
        }
    }
}

// A rack focus: Radius keyframed from 2 at time 0 up by one per frame. The
// frame at 10 must look exactly like a frame rendered with Radius 12 set
// outright, and not like the frame at 0.
TEST_F(CheckoutScenario, KeyframedRadiusIsTakenAtTheFramesTime) {
    host.setSlider(kGain, 3);
    host.inData().time_step = 1;
    host.inData().time_scale = 24;
    for (const Protocol& p : kBothPaths) {
        SCOPED_TRACE(describe(p));
        host.answers().sliderOverTime.clear();
        host.inData().current_time = 0;
        host.setSlider(kRadius, 12);
        const FrameRun set12 = render(p);
        host.setSlider(kRadius, 2);
        const FrameRun set2 = render(p);

        host.setSlider(kRadius, 50);  // what the keyframes stand in for
        host.answers().sliderOverTime[kRadius] = [](A_long time, A_u_long) { return 2.0 + double(time); };
        host.inData().current_time = 10;
        const FrameRun atTen = render(p);
        host.inData().current_time = 0;
        const FrameRun atZero = render(p);

        ASSERT_TRUE(set12.output && set2.output && atTen.output && atZero.output);
        ASSERT_FALSE(sameRawPixels(*set12.output, *set2.output));  // the two radii look different
        EXPECT_TRUE(sameRawPixels(*atTen.output, *set12.output));
        EXPECT_TRUE(sameRawPixels(*atZero.output, *set2.output));
    }
    host.answers().sliderOverTime.clear();
}

// The order the settings are read in is what the host sees of them; the
// Custom Samples and Shape Channel values are read only where they count.
TEST_F(CheckoutScenario, SettingsAreCheckedOutInAFixedOrder) {
    struct Case {
        const char* what;
        int32_t quality, shape;
        std::vector<PF_ParamIndex> order;
    };
    const Case cases[] = {
        {"preset quality, built-in shape",
         2,
         1,
         {kRadius, kGain, kShape, kRepeatEdges, kQuality, kProcessing, kMix, kThreshold, kSoftness, kJitter,
          kRotation}},
        {"custom quality, custom layer",
         5,
         8,
         {kRadius, kGain, kShape, kRepeatEdges, kQuality, kCustomSamples, kProcessing, kMix, kThreshold, kSoftness,
          kJitter, kRotation, kShapeChannel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.setPopup(kQuality, c.quality);
        host.setPopup(kShape, c.shape);
        render({true, 8});
        std::vector<PF_ParamIndex> order;
        for (const hostsim::ParamCheckoutRecord& r : host.recorder().paramCheckoutLog) order.push_back(r.index);
        EXPECT_EQ(order, c.order);
    }
}

// Only the Custom Layer shape reads the shape layer, and only when the
// aperture shows at all: with no mix or no radius the frame is the layer
// itself, and asking for the shape layer would make the host render it for
// nothing.
TEST_F(CheckoutScenario, ShapeLayerIsCheckedOutOnlyWhenItsApertureIsSeen) {
    struct Case {
        const char* what;
        int32_t shape;
        double mix, radius;
        bool checkedOut;
    };
    const Case cases[] = {
        {"Circle", 1, 100, 10, false},
        {"Ring", 2, 100, 10, false},
        {"Donut", 3, 100, 10, false},
        {"Spiral", 4, 100, 10, false},
        {"3-pointed star", 5, 100, 10, false},
        {"5-pointed star", 6, 100, 10, false},
        {"8-pointed star", 7, 100, 10, false},
        {"Custom Layer, Effect Mix 0", 8, 0, 10, false},
        {"Custom Layer, Radius 0", 8, 100, 0, false},
        {"Custom Layer, Radius below 0.001", 8, 100, 0.0009, false},
        {"Custom Layer, Radius 0.001", 8, 100, 0.001, true},
        {"Custom Layer, Effect Mix 1%", 8, 1, 10, true},
        {"Custom Layer", 8, 100, 10, true},
    };
    for (const Case& c : cases) {
        host.setPopup(kShape, c.shape);
        host.setSlider(kMix, c.mix);
        host.setSlider(kRadius, c.radius);
        for (const Protocol& p : kBothPaths) {
            SCOPED_TRACE(std::string(c.what) + ", " + describe(p));
            const FrameRun run = render(p);
            if (p.smart) {
                const bool requested =
                    std::any_of(run.requests.begin(), run.requests.end(),
                                [](const hostsim::LayerRequest& r) { return r.index == kShapeLayer; });
                EXPECT_EQ(requested, c.checkedOut);
                EXPECT_EQ(run.pixelCheckouts.size(), c.checkedOut ? 2u : 1u);
            } else {
                EXPECT_EQ(paramCheckedOut(kShapeLayer), c.checkedOut);
            }
        }
    }
}

// The host may know the layer's size better than the input record does (a
// layer grown by an earlier effect, a record filled before a change): the
// probe's size is the layer, and the output grows from it.
TEST_F(CheckoutScenario, TheInputProbesSizeIsTheLayersSize) {
    struct Case {
        const char* what;
        int32_t worldWidth, worldHeight;  // at the current resolution
        PF_RationalScale downsample;
        int32_t recordWidth, recordHeight;  // in_data's size; 0: the world's at full resolution
        int32_t probeWidth, probeHeight;
        PF_LRect maxResult;  // the probe's layer, scaled, grown by radius 20 (+1) scaled
    };
    const Case cases[] = {
        {"probe larger than the world", 100, 50, {1, 1}, 0, 0, 160, 90, {-21, -21, 181, 111}},
        {"record larger than the probe", 100, 50, {1, 1}, 200, 120, 100, 50, {-21, -21, 121, 71}},
        {"probe larger at half resolution", 50, 25, {1, 2}, 0, 0, 160, 90, {-11, -11, 91, 56}},
    };
    host.setCheckbox(kRepeatEdges, false);
    host.setSlider(kRadius, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world(c.worldWidth, c.worldHeight, 0);
        world.fill({0.5f, 0.5f, 0.5f, 1});
        // The input first: setting the resolution lays out the host's input
        // world again, which must not be the previous case's, gone by now.
        host.setInput(&world);
        host.setDownsample(c.downsample, c.downsample);
        if (c.recordWidth > 0) {
            host.inData().width = c.recordWidth;
            host.inData().height = c.recordHeight;
        }
        host.answers().inputRefWidth = c.probeWidth;
        host.answers().inputRefHeight = c.probeHeight;
        const FrameRun run = render({true, 8});
        EXPECT_EQ(run.maxResultRect.left, c.maxResult.left);
        EXPECT_EQ(run.maxResultRect.top, c.maxResult.top);
        EXPECT_EQ(run.maxResultRect.right, c.maxResult.right);
        EXPECT_EQ(run.maxResultRect.bottom, c.maxResult.bottom);
    }
    host.answers().inputRefWidth = host.answers().inputRefHeight = -1;
    host.setInput(&input);
    host.setDownsample({1, 1}, {1, 1});
}

}  // namespace
}  // namespace vesk
