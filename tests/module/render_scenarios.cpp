// Frames rendered through the module's exports and both render protocols,
// checked against what the filter's definition implies rather than against
// the filter's own code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/module/entry_points.h"
#include "tests/module/param_positions.h"
#include "tests/module/render_protocols.h"

namespace vesk {
namespace {

using hostsim::Color;
using hostsim::FrameRun;
using hostsim::Host;
using hostsim::World;

using namespace vesk::testing;  // parameter positions, protocols

struct Frame {
    FrameRun run;
    Color at(int32_t x, int32_t y) const {
        return run.output->get(x - run.output->world().origin_x, y - run.output->world().origin_y);
    }
};

class RenderScenario : public ::testing::Test {
protected:
    RenderScenario() : host(testing::moduleEntryPoints()) {
        EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    ~RenderScenario() override { host.globalSetdown(); }

    // Classic output worlds carry their layer position in resultRect; give
    // both protocols the same view of it.
    Frame render(bool smart, int bits) {
        Frame f;
        f.run = smart ? host.renderSmart(depthForBits(bits)) : host.renderClassic(depthForBits(bits));
        if (!smart && f.run.output) {
            f.run.output->world().origin_x = f.run.resultRect.left;
            f.run.output->world().origin_y = f.run.resultRect.top;
        }
        return f;
    }

    // A small input with a white 9x9 layer as its aperture: a frame that
    // checks out both layers for pixels.
    void useLayerAperture() {
        layerShape.fill({1, 1, 1, 1});
        host.setInput(&layerInput);
        host.setShapeLayer(&layerShape);
        host.setPopup(kShape, 8);
    }

    Host host;
    World layerInput{20, 12, 0};
    World layerShape{9, 9, 0};
};

double quantum(int bits) { return bits == 8 ? 1.0 / 255 : bits == 16 ? 1.0 / 32768 : 1e-6; }

// With Highlight Gain 0 and no threshold every sample weighs the same, so
// each output pixel is the plain mean of its bilinear samples. A single white
// pixel on opaque black is then spread by a partition of unity: its colour
// sums to exactly 1 over the output, wherever the samples fall, and it lands
// only within the kernel's radius of the point.
TEST_F(RenderScenario, BrightPointSpreadsIntoTheApertureAtEveryDepth) {
    host.setSlider(kRadius, 8);
    host.setSlider(kGain, 0);
    host.setSlider(kThreshold, 0);
    host.setSlider(kJitter, 0);
    host.setPopup(kQuality, 1);  // 48 samples
    for (int shape : {1, 2}) {   // Circle, Ring
        host.setPopup(kShape, shape);
        for (const Protocol& p : kProtocols) {
            SCOPED_TRACE(describe(p) + (shape == 1 ? " circle" : " ring"));
            World input(41, 41, depthForBits(p.bits), 4);
            input.fill({0, 0, 0, 1});
            input.set(20, 20, {1, 1, 1, 1});
            host.setInput(&input);
            const Frame f = render(p.smart, p.bits);
            ASSERT_EQ(f.run.err, PF_Err_NONE);
            ASSERT_EQ(f.run.output->width(), 41);
            double sum = 0;
            int lit = 0;
            for (int32_t y = 0; y < 41; ++y)
                for (int32_t x = 0; x < 41; ++x) {
                    const Color c = f.at(x, y);
                    EXPECT_NEAR(c.a, 1.0, quantum(p.bits));
                    EXPECT_EQ(c.r, c.g);
                    EXPECT_EQ(c.r, c.b);
                    const double d = std::hypot(x - 20.0, y - 20.0);
                    if (c.r > 0) {
                        ++lit;
                        EXPECT_LE(d, 8.0 + 1.5) << x << "," << y;
                        if (shape == 2) {
                            EXPECT_GE(d, 0.8965 * 8 - 1.5) << x << "," << y;
                        }
                    }
                    sum += c.r;
                }
            // Each lit pixel may round by half a quantum.
            EXPECT_NEAR(sum, 1.0, lit * quantum(p.bits) / 2 + 1e-5);
            EXPECT_GE(lit, 40);  // 48 samples spread over the aperture, not a blob
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
    }
}

TEST_F(RenderScenario, ZeroMixGivesTheSourceBack) {
    host.setSlider(kMix, 0);
    host.setSlider(kRadius, 40);
    for (const Protocol& p : kProtocols) {
        SCOPED_TRACE(describe(p));
        World input(13, 9, depthForBits(p.bits), 3);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                const float a = float((x + y) % 5) / 4.0f;
                input.set(x, y, {a * float(x) / 12, a * float(y) / 8, a * 0.5f, a});
            }
        host.setInput(&input);
        const Frame f = render(p.smart, p.bits);
        ASSERT_EQ(f.run.err, PF_Err_NONE);
        ASSERT_EQ(f.run.output->width(), 13);  // mix 0: no growth
        ASSERT_EQ(f.run.output->height(), 9);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 13; ++x)
                for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(f.run.output->raw(x, y, ch), input.raw(x, y, ch));
        EXPECT_TRUE(f.run.output->paddingIntact());
    }
}

TEST_F(RenderScenario, WithoutRepeatEdgesTheOutputGrowsAndTheOutsideIsTransparent) {
    host.setCheckbox(kRepeatEdges, false);
    host.setSlider(kRadius, 20);
    host.setSlider(kThreshold, 0);
    for (const Protocol& p : kProtocols) {
        SCOPED_TRACE(describe(p));
        World input(100, 50, depthForBits(p.bits));
        input.fill({1, 1, 1, 1});
        host.setInput(&input);
        const Frame f = render(p.smart, p.bits);
        ASSERT_EQ(f.run.err, PF_Err_NONE);
        EXPECT_EQ(f.run.output->width(), 142);
        EXPECT_EQ(f.run.output->height(), 92);
        EXPECT_EQ(f.run.resultRect.left, -21);
        EXPECT_EQ(f.run.resultRect.top, -21);
        EXPECT_EQ(f.at(-21, -21).a, 0.0f);
        EXPECT_NEAR(f.at(50, 25).a, 1.0, quantum(p.bits));
        // At the layer's edge about half of the aperture lies outside it.
        const float edge = f.at(0, 25).a;
        EXPECT_GT(edge, 0.3f);
        EXPECT_LT(edge, 0.75f);
        // Straight colour stays white wherever anything arrives.
        if (edge > 0) {
            EXPECT_NEAR(f.at(0, 25).r / edge, 1.0, 4 * quantum(p.bits) / edge);
        }
    }
}

TEST_F(RenderScenario, ExtentFollowsResolutionAndPixelAspect) {
    struct Case {
        const char* what;
        PF_RationalScale dsX, dsY, par;
        int32_t ex, ey;
    };
    const Case cases[] = {
        {"full resolution", {1, 1}, {1, 1}, {1, 1}, 21, 21},
        {"half resolution", {1, 2}, {1, 2}, {1, 1}, 11, 11},
        {"pixel aspect 2", {1, 1}, {1, 1}, {2, 1}, 11, 21},
    };
    host.setCheckbox(kRepeatEdges, false);
    host.setSlider(kRadius, 20);
    World input(100, 50, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.setDownsample(c.dsX, c.dsY);
        host.setPixelAspect(c.par);
        host.setInput(&input);
        const FrameRun run = host.renderClassic(hostsim::Depth::Bits8);
        ASSERT_EQ(run.err, PF_Err_NONE);
        EXPECT_EQ(run.output->width(), 100 + 2 * c.ex);
        EXPECT_EQ(run.output->height(), 50 + 2 * c.ey);
        EXPECT_EQ(run.resultRect.left, -c.ex);
        EXPECT_EQ(run.resultRect.top, -c.ey);
        const FrameRun smart = host.renderSmart(hostsim::Depth::Bits8);
        ASSERT_EQ(smart.err, PF_Err_NONE);
        EXPECT_EQ(smart.maxResultRect.left, -c.ex);
        EXPECT_EQ(smart.maxResultRect.bottom, 50 + c.ey);
    }
    host.setCheckbox(kRepeatEdges, true);
    host.setDownsample({1, 1}, {1, 1});
    host.setPixelAspect({1, 1});
    const FrameRun kept = host.renderClassic(hostsim::Depth::Bits8);
    EXPECT_EQ(kept.output->width(), 100);
    EXPECT_EQ(kept.resultRect.left, 0);
}

TEST_F(RenderScenario, SmartRenderAsksForExactlyTheReachableInput) {
    host.setCheckbox(kRepeatEdges, false);
    host.setSlider(kRadius, 20);
    World input(100, 50, 0);
    host.setInput(&input);
    const FrameRun run = host.renderSmart(hostsim::Depth::Bits8, PF_LRect{10, 5, 30, 15});
    ASSERT_EQ(run.err, PF_Err_NONE);
    ASSERT_EQ(run.requests.size(), 2u);  // the probe, then the pixels
    EXPECT_EQ(run.requests[0].checkoutId, 5);
    EXPECT_EQ(run.requests[0].request.rect.right, 0);
    EXPECT_EQ(run.requests[1].checkoutId, 0);
    const PF_LRect& asked = run.requests[1].request.rect;
    EXPECT_EQ(asked.left, 0);  // 10 - 21, cut to the layer
    EXPECT_EQ(asked.top, 0);
    EXPECT_EQ(asked.right, 51);  // 30 + 21
    EXPECT_EQ(asked.bottom, 36);
    EXPECT_EQ(run.requests[1].request.channel_mask, PF_ChannelMask_ARGB);
    EXPECT_EQ(run.resultRect.left, 10);
    EXPECT_EQ(run.resultRect.right, 30);
    EXPECT_EQ(run.pixelCheckouts, std::vector<A_long>{0});

    // A request far outside the grown layer: nothing to produce, nothing to read.
    const FrameRun outside = host.renderSmart(hostsim::Depth::Bits8, PF_LRect{500, 500, 600, 600});
    ASSERT_EQ(outside.err, PF_Err_NONE);
    EXPECT_EQ(outside.resultRect.right, 0);
    EXPECT_EQ(outside.requests[1].request.rect.right, 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// An earlier effect grew the layer up and to the left: the input's pixels
// start at negative coordinates and the output grows on from there.
TEST_F(RenderScenario, InputThatStartsAtNegativeCoordinatesGrowsFromItsOwnCorner) {
    host.setCheckbox(kRepeatEdges, false);
    host.setSlider(kRadius, 4);
    host.setSlider(kMix, 0.0);
    World input(20, 10, 2);
    input.fill({0.25f, 0.5f, 0.75f, 1});
    host.setInput(&input, -5, -3);
    host.inData().width = 15;  // the layer's own size; the world reaches beyond it
    host.inData().height = 7;
    FrameRun run = host.renderSmart(hostsim::Depth::Float32);
    ASSERT_EQ(run.err, PF_Err_NONE);
    // Mix 0: no growth; the result is exactly where the input has pixels.
    EXPECT_EQ(run.maxResultRect.left, -5);
    EXPECT_EQ(run.maxResultRect.top, -3);
    EXPECT_EQ(run.maxResultRect.right, 15);
    EXPECT_EQ(run.maxResultRect.bottom, 7);
    host.setSlider(kMix, 100);
    run = host.renderSmart(hostsim::Depth::Float32);
    ASSERT_EQ(run.err, PF_Err_NONE);
    EXPECT_EQ(run.maxResultRect.left, -10);
    EXPECT_EQ(run.maxResultRect.top, -8);
    EXPECT_EQ(run.maxResultRect.right, 20);
    EXPECT_EQ(run.maxResultRect.bottom, 12);
    const World& out = *run.output;
    // The input's top-left pixel, well inside the aperture's reach of the input.
    const Color corner = out.get(-5 - out.world().origin_x, -3 - out.world().origin_y);
    EXPECT_GT(corner.a, 0.2f);
    EXPECT_NEAR(corner.g / corner.a, 0.5, 1e-4);
    EXPECT_EQ(out.get(0, 0).a, 0.0f);  // (-10, -8): beyond the reach
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(RenderScenario, SmartAndClassicAgreePixelForPixel) {
    host.setSlider(kRadius, 6);
    host.setSlider(kGain, 3);
    host.setSlider(kThreshold, 40);
    host.setSlider(kMix, 80);
    host.setPopup(kShape, 6);
    host.setCheckbox(kRepeatEdges, false);
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        World input(30, 20, depthForBits(bits));
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 30; ++x) input.set(x, y, {float(x % 7) / 6, float(y % 5) / 4, 0.3f, 1});
        host.setInput(&input);
        const Frame smart = render(true, bits);
        const Frame classic = render(false, bits);
        ASSERT_EQ(smart.run.err, PF_Err_NONE);
        ASSERT_EQ(classic.run.err, PF_Err_NONE);
        ASSERT_EQ(smart.run.output->width(), classic.run.output->width());
        ASSERT_EQ(smart.run.output->height(), classic.run.output->height());
        for (int32_t y = 0; y < smart.run.output->height(); ++y)
            for (int32_t x = 0; x < smart.run.output->width(); ++x)
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(smart.run.output->raw(x, y, ch), classic.run.output->raw(x, y, ch)) << x << "," << y;
    }
}

// Small frames stay on the calling thread, so on the CPU the polls come in
// a fixed order: stopping at each one in turn must cancel cleanly.
TEST_F(RenderScenario, AbortAtAnyPollReturnsCancelAndLeaksNothing) {
    // The GPU waits by the clock, so only the CPU path polls in a fixed order.
    host.setPopup(kProcessing, 2);
    host.setSlider(kRadius, 3);
    World input(24, 16, 0);
    input.fill({0.5f, 0.5f, 0.5f, 1});
    host.setInput(&input);
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart" : "classic");
        host.abortAfterPolls(-1);
        const Frame full = render(smart, 8);
        ASSERT_EQ(full.run.err, PF_Err_NONE);
        const int64_t polls = host.abortPolls();
        ASSERT_GE(polls, 3);
        for (int64_t k = 0; k <= polls; ++k) {
            SCOPED_TRACE(k);
            host.abortAfterPolls(k);
            const Frame f = render(smart, 8);
            EXPECT_EQ(f.run.err, k < polls ? PF_Interrupt_CANCEL : PF_Err_NONE);
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
    }
    host.abortAfterPolls(-1);
}

TEST_F(RenderScenario, FailedHandleAllocationIsOutOfMemoryWithEverythingCheckedIn) {
    World input(20, 12, 0);
    input.fill({1, 0, 0, 1});
    host.setInput(&input);
    for (const char* failing : {"host_new_handle", "host_lock_handle"}) {
        for (bool smart : {true, false}) {
            SCOPED_TRACE(std::string(failing) + (smart ? " smart" : " classic"));
            host.faults().clear();
            host.faults().failCall(failing, 1, 1);
            const Frame f = render(smart, 8);
            EXPECT_EQ(f.run.err, PF_Err_OUT_OF_MEMORY);
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
    }
    host.faults().clear();
    host.faults().omitSuite("PF Handle Suite", 2);
    EXPECT_EQ(render(true, 8).run.err, PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(RenderScenario, FailedOutputCheckoutChecksBothLayersInInputFirst) {
    useLayerAperture();
    host.faults().failCall("checkout_output", 1, 27);
    const FrameRun run = host.renderSmart(hostsim::Depth::Bits8);
    EXPECT_EQ(run.err, 27);
    EXPECT_EQ(run.pixelCheckouts, (std::vector<A_long>{0, 2}));
    EXPECT_EQ(run.pixelCheckins, (std::vector<A_long>{0, 2}));
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(RenderScenario, SmartRenderWithoutPreRenderDataIs512) {
    static int hostCalls = 0;
    PF_SmartRenderCallbacks callbacks{
        [](PF_ProgPtr, A_long, PF_EffectWorld**) -> PF_Err { return ++hostCalls, PF_Err_NONE; },
        [](PF_ProgPtr, A_long) -> PF_Err { return ++hostCalls, PF_Err_NONE; },
        [](PF_ProgPtr, PF_EffectWorld**) -> PF_Err { return ++hostCalls, PF_Err_NONE; }};
    PF_SmartRenderInput input{};
    input.bitdepth = 8;
    PF_SmartRenderExtra extra{&input, &callbacks};
    EXPECT_EQ(host.command(PF_Cmd_SMART_RENDER, &extra, nullptr, false), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(hostCalls, 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// Every host call of a whole frame, failed in turn: the render fails or
// survives, and in either case gives back everything it took.
TEST_F(RenderScenario, EveryHostCallFailingInTurnLeavesTheLedgerBalanced) {
    useLayerAperture();
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart" : "classic");
        host.faults().clear();
        ASSERT_EQ(render(smart, 8).run.err, PF_Err_NONE);
        const int64_t calls = host.faults().totalCalls();
        for (int64_t k = 1; k <= calls; ++k) {
            SCOPED_TRACE(k);
            host.faults().clear();
            host.faults().failNthCallOverall(k, 55);
            const Frame f = render(smart, 8);
            EXPECT_NE(f.run.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
    }
}

}  // namespace
}  // namespace vesk
