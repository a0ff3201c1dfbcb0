// Lens frames through the module's exports and both render protocols, each checked against a direct call of the
// Lens engine on the same pixels with settings stated here; the layers pre-render asks for; several frames at once;
// aborts; and every host call of a frame failing in turn.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "render/lens_frame.h"
#include "tests/module/lens_entry_points.h"
#include "tests/module/render_protocols.h"

namespace vesk {
namespace {

using hostsim::FrameRun;
using hostsim::FrameState;
using hostsim::Host;
using hostsim::World;
using namespace vesk::testing;

constexpr int32_t kWidth = 24;
constexpr int32_t kHeight = 16;

PixelView viewOf(World& world, int32_t originX, int32_t originY) {
    PixelView v;
    v.pixels = world.world().data;
    v.width = world.width();
    v.height = world.height();
    v.rowBytes = world.world().rowbytes;
    v.originX = originX;
    v.originY = originY;
    v.depth = world.depth();
    return v;
}

// The layers of a scene, at one depth: a busy source with bright dots, a
// depth ramp of the source's size, and a small shape.
struct Scene {
    explicit Scene(int bits)
        : input(kWidth, kHeight, depthForBits(bits)),
          depth(kWidth, kHeight, depthForBits(bits)),
          shape(7, 5, depthForBits(bits)) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool dot = (x * 5 + y * 3) % 17 == 0;
                input.set(x, y, dot ? hostsim::Color{1, 0.9f, 0.6f, 1}
                                    : hostsim::Color{float(x % 5) / 8, float(y % 3) / 5, 0.25f, 0.9f});
                const float z = float(x) / float(kWidth - 1);
                depth.set(x, y, {z, 1 - z, z * z, 1});
            }
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x) shape.set(x, y, {0.5f, 0.5f, 0.5f, float((x + y) % 3) / 2});
    }
    World input, depth, shape;
};

// One row of the settings table: what to set through the host, and the
// engine's settings that must result.
struct Case {
    const char* what;
    bool depthLayer, shapeLayer;
    std::function<void(Host&)> set;
    std::function<void(LensSettings&)> expect;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"circle", false, false, [](Host& h) { h.setSlider(kLensRadius, 4); },
         [](LensSettings& s) { s.base.radius = 4; }},
        {"polygon iris", false, false,
         [](Host& h) {
             h.setSlider(kLensRadius, 5);
             h.setPopup(kLensShape, 9);
             h.setSlider(kLensBlades, 5);
             h.setSlider(kLensCurvature, 0.25);
             h.setSlider(kLensAspect, 1.5);
             h.setAngle(kLensRotation, 30 << 16);
             h.setSlider(kLensGain, 2);
             h.setSlider(kLensThreshold, 20);
         },
         [](LensSettings& s) {
             s.base.radius = 5;
             s.aperture = {LensShape::polygon, 5, 0.25f, 1.5f};
             s.base.rotation = 30;
             s.base.gain = 2;
             s.base.threshold = float(20 * 0.01);
         }},
        {"custom layer by alpha", false, true,
         [](Host& h) {
             h.setSlider(kLensRadius, 3);
             h.setPopup(kLensShape, 8);
             h.setPopup(kLensShapeChannel, 2);
         },
         [](LensSettings& s) {
             s.base.radius = 3;
             s.aperture.shape = LensShape::customLayer;
             s.base.shape = Shape::customLayer;
             s.base.shapeChannel = 1;
         }},
        {"no edge repeat, mix, per channel", false, false,
         [](Host& h) {
             h.setSlider(kLensRadius, 3);
             h.setCheckbox(kLensRepeatEdges, false);
             h.setSlider(kLensMix, 60);
             h.setPopup(kLensWeighting, 2);
             h.setSlider(kLensGain, 3);
         },
         [](LensSettings& s) {
             s.base.radius = 3;
             s.base.repeatEdges = false;
             s.base.mix = float(60 * 0.01);
             s.weighting = LensWeighting::channel;
             s.base.gain = 3;
         }},
        {"depth, artist", true, false,
         [](Host& h) {
             h.setSlider(kLensRadius, 4);
             h.setPopup(kLensDepthChannel, 3);
             h.setCheckbox(kLensInvertDepth, true);
             h.setSlider(kLensFocus, 0.3);
             h.setSlider(kLensInFocusRange, 0.1);
             h.setSlider(kLensNearBlur, 2);
             h.setSlider(kLensFarBlur, 0.5);
         },
         [](LensSettings& s) {
             s.base.radius = 4;
             s.depth.enabled = true;
             s.depth.channel = DepthChannel::red;
             s.depth.invert = true;
             s.depth.focus = float(0.3);
             s.depth.inFocusRange = float(0.1);
             s.depth.nearBlur = 2;
             s.depth.farBlur = 0.5f;
         }},
        {"depth, camera at a point, depth view", true, false,
         [](Host& h) {
             h.setSlider(kLensRadius, 6);
             h.setPopup(kLensDepthMode, 2);
             h.setCheckbox(kLensUseFocusPoint, true);
             h.setPoint(kLensFocusPoint, (10 << 16) + (1 << 15), 6 << 16);
             h.setPopup(kLensDepthEncoding, 2);
             h.setSlider(kLensFocalLength, 85);
             h.setSlider(kLensFStop, 1.4);
             h.setSlider(kLensSensorWidth, 24);
             h.setPopup(kLensView, 2);
         },
         [](LensSettings& s) {
             s.base.radius = 6;
             s.depth.enabled = true;
             s.depth.mode = DepthMode::camera;
             s.depth.focusAtPoint = true;
             s.depth.focusX = 10.5f;
             s.depth.focusY = 6;
             s.depth.encoding = DepthEncoding::inverse;
             s.depth.focalLength = 85;
             s.depth.fStop = float(1.4);
             s.depth.sensorWidth = 24;
             s.view = LensView::depth;
         }},
    };
    return table;
}

class LensRenderScenario : public ::testing::Test {
protected:
    LensRenderScenario() : host(lensEntryPoints()) {
        EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.paramsSetup(), PF_Err_NONE);
        defaults = host.frameState();
    }
    ~LensRenderScenario() override { host.globalSetdown(); }

    // Every control back to its default, then the case's layers and values.
    void arrange(const Case& c, Scene& scene) {
        const FrameState start = defaults;
        for (int i = 1; i < kLensParamCount; ++i) host.param(i) = start.params[std::size_t(i)];
        host.setInput(&scene.input);
        host.setDepthLayer(c.depthLayer ? &scene.depth : nullptr);
        host.setShapeLayer(c.shapeLayer ? &scene.shape : nullptr);
        c.set(host);
    }

    // A frame through the host; a classic output carries its layer position in resultRect.
    FrameRun render(const Protocol& p, std::optional<PF_LRect> request = std::nullopt) {
        FrameRun run = p.smart ? host.renderSmart(depthForBits(p.bits), request) : host.renderClassic(depthForBits(p.bits));
        if (!p.smart && run.output) {
            run.output->world().origin_x = run.resultRect.left;
            run.output->world().origin_y = run.resultRect.top;
        }
        return run;
    }

    Host host;
    FrameState defaults;
};

// The same frame from the engine itself: the whole layers as they are, the
// settings as this test states them, the host's output rectangle.
World directFrame(const Case& c, Scene& scene, const World& hostOutput) {
    LensSettings s;
    c.expect(s);
    RenderInputs inputs;
    inputs.source = viewOf(scene.input, 0, 0);
    if (c.depthLayer) {
        inputs.depth = viewOf(scene.depth, 0, 0);
        inputs.depthWidth = kWidth;
        inputs.depthHeight = kHeight;
    }
    if (c.shapeLayer) {
        inputs.shapeLayer = viewOf(scene.shape, 0, 0);
        inputs.shapeWidth = scene.shape.width();
        inputs.shapeHeight = scene.shape.height();
    }
    World out(hostOutput.width(), hostOutput.height(), hostOutput.depth());
    RenderContext context;
    context.width = kWidth;
    context.height = kHeight;
    context.inputBounds = Rect{0, 0, kWidth, kHeight};
    EXPECT_TRUE(renderLensFrame(inputs, viewOf(out, hostOutput.world().origin_x, hostOutput.world().origin_y), s,
                                context, nullptr));
    return out;
}

TEST_F(LensRenderScenario, EveryProtocolRendersWhatTheEngineRendersBitForBit) {
    for (const Protocol& p : kProtocols) {
        Scene scene(p.bits);
        for (const Case& c : cases()) {
            SCOPED_TRACE(describe(p) + ", " + c.what);
            arrange(c, scene);
            const FrameRun run = render(p);
            ASSERT_EQ(run.err, PF_Err_NONE) << run.message;
            const World direct = directFrame(c, scene, *run.output);
            int64_t differing = 0;
            for (int32_t y = 0; y < direct.height(); ++y)
                for (int32_t x = 0; x < direct.width(); ++x)
                    for (int ch = 0; ch < 4; ++ch) differing += run.output->raw(x, y, ch) != direct.raw(x, y, ch);
            EXPECT_EQ(differing, 0);
            EXPECT_TRUE(run.output->guardsIntact());
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
    }
}

// Pre-render reads the source over what the blur can reach of the asked
// rectangle, the depth layer over the same region (or whole, when its size
// is another), the shape layer whole; the render checks each out by its id.
TEST_F(LensRenderScenario, PreRenderAsksForTheReachableSourceTheDepthOverItAndTheShapeWhole) {
    Scene scene(8);
    World smallDepth(12, 8, 0);
    struct DepthCase {
        World* depth;
        PF_LRect depthRect;
    };
    // Custom Layer at radius 3 reaches ceil(3 * sqrt 2) + 1 = 6 pixels, and
    // depth of field reads three reaches: 18 around the result {8, 4, 12, 8},
    // the whole 24 by 16 layer.
    const PF_LRect reach{0, 0, 24, 16};
    for (const DepthCase& d : {DepthCase{&scene.depth, reach}, DepthCase{&smallDepth, PF_LRect{0, 0, 12, 8}}}) {
        SCOPED_TRACE(d.depth->width());
        arrange(cases()[2], scene);
        host.setDepthLayer(d.depth);
        const FrameRun run = render({true, 8}, PF_LRect{8, 4, 12, 8});
        ASSERT_EQ(run.err, PF_Err_NONE);
        struct Asked {
            PF_ParamIndex index;
            A_long id;
            PF_LRect rect;
        };
        const Asked asked[] = {{0, 5, {}},
                               {kLensDepthLayer, 6, {}},
                               {0, 0, reach},
                               {kLensDepthLayer, 1, d.depthRect},
                               {kLensShapeLayer, 3, {}},
                               {kLensShapeLayer, 2, {0, 0, 7, 5}}};
        ASSERT_EQ(run.requests.size(), std::size(asked));
        for (std::size_t i = 0; i < std::size(asked); ++i) {
            SCOPED_TRACE(i);
            const PF_LRect& r = run.requests[i].request.rect;
            EXPECT_EQ(run.requests[i].index, asked[i].index);
            EXPECT_EQ(run.requests[i].checkoutId, asked[i].id);
            EXPECT_EQ((std::vector<A_long>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<A_long>{asked[i].rect.left, asked[i].rect.top, asked[i].rect.right,
                                           asked[i].rect.bottom}));
        }
        EXPECT_EQ(run.pixelCheckouts, (std::vector<A_long>{0, 1, 2}));
        EXPECT_EQ(run.pixelCheckins, (std::vector<A_long>{0, 1, 2}));
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

TEST_F(LensRenderScenario, FramesRenderedAtOnceMatchFramesRenderedAlone) {
    Scene scene(32);
    arrange(cases()[1], scene);
    host.setDepthLayer(&scene.depth);
    std::vector<FrameState> frames;
    for (double radius : {2.0, 4.5, 7.0, 9.0}) {
        FrameState f = host.frameState();
        f.params[kLensRadius].u.fs_d.value = radius;
        frames.push_back(f);
    }
    std::vector<FrameRun> alone, together(frames.size());
    for (const FrameState& f : frames) alone.push_back(host.renderSmart(hostsim::Depth::Float32, std::nullopt, &f));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < frames.size(); ++i)
        threads.emplace_back(
            [&, i] { together[i] = host.renderSmart(hostsim::Depth::Float32, std::nullopt, &frames[i]); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(alone[i].err, PF_Err_NONE);
        ASSERT_EQ(together[i].err, PF_Err_NONE);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(alone[i].output->raw(x, y, ch), together[i].output->raw(x, y, ch)) << x << "," << y;
    }
    // Frames of different radii differ: the frames really were their own.
    EXPECT_NE(alone[0].output->raw(5, 5, 1), alone[3].output->raw(5, 5, 1));
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// Stopping at each poll in turn must cancel cleanly. The Lens engine hands
// pieces of a frame to the pool, so how many polls a frame makes varies a
// little from run to run: a frame whose polls went past the stop must have
// cancelled, one that never reached it must have finished.
TEST_F(LensRenderScenario, AbortAtAnyPollReturnsCancelAndLeaksNothing) {
    Scene scene(8);
    arrange(cases()[2], scene);
    host.setDepthLayer(&scene.depth);
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart" : "classic");
        host.abortAfterPolls(-1);
        ASSERT_EQ(render({smart, 8}).err, PF_Err_NONE);
        const int64_t polls = host.abortPolls();
        ASSERT_GE(polls, 2);
        int64_t cancelled = 0;
        for (int64_t k = 0; k <= polls; ++k) {
            SCOPED_TRACE(k);
            host.abortAfterPolls(k);
            const PF_Err err = render({smart, 8}).err;
            EXPECT_EQ(err, host.abortPolls() > k ? PF_Interrupt_CANCEL : PF_Err_NONE) << host.abortPolls();
            cancelled += err == PF_Interrupt_CANCEL;
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
        // Nearly every stop falls inside the frame's polls.
        EXPECT_GE(cancelled, polls * 9 / 10);
    }
    host.abortAfterPolls(-1);
}

// Every host call of a whole frame with all three layers, failed in turn:
// the render fails or survives, and in either case gives back everything.
TEST_F(LensRenderScenario, EveryHostCallFailingInTurnLeavesTheLedgerBalanced) {
    Scene scene(8);
    arrange(cases()[2], scene);
    host.setDepthLayer(&scene.depth);
    int64_t runs = 0;
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart" : "classic");
        host.faults().clear();
        ASSERT_EQ(render({smart, 8}).err, PF_Err_NONE);
        const int64_t calls = host.faults().totalCalls();
        for (int64_t k = 1; k <= calls; ++k, ++runs) {
            SCOPED_TRACE(k);
            host.faults().clear();
            host.faults().failNthCallOverall(k, 55);
            const FrameRun run = render({smart, 8});
            EXPECT_NE(run.err, PF_Err_INTERNAL_STRUCT_DAMAGED) << run.message;
            EXPECT_EQ(host.ledger().imbalance(), "");
        }
    }
    RecordProperty("runs", std::to_string(runs));
    EXPECT_GE(runs, 40);
}

}  // namespace
}  // namespace vesk
