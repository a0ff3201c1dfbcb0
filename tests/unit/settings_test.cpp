// Controls read from the simulated host both ways, by array and by checkout, with units and failures
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/exports.h"
#include "hostsim/host.h"
#include "core/param_index.h"
#include "core/host_error.h"
#include "core/param_checkout.h"
#include "render/read_settings.h"

namespace vesk {
namespace {

using hostsim::Host;

// Every test gets its own host, and the constructor has the effect register its parameters first,
// since the tests set and read controls by index.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : host({&EffectMain, &PluginDataEntryFunction2}) { EXPECT_EQ(host.paramsSetup(), PF_Err_NONE); }

    // Reads the settings from the host's parameter array. The call object stays in scope so that
    // its input record is alive during the read.
    RenderSettings viaArray() {
        auto call = host.directCall();
        return readSettings(&call->in, host.params());
    }
    // A null array makes readSettings check each parameter out from the host, which is the path
    // the fault and ledger tests exercise.
    RenderSettings viaCheckout() {
        auto call = host.directCall();
        return readSettings(&call->in, nullptr);
    }

    Host host;
};

TEST_F(SettingsTest, DefaultsAndUnitsBothWays) {
    // Percent controls are divided by 100, so 50 becomes 0.5 and 1000 becomes 10.
    host.setSlider(hostIndex(ParamIndex::EffectMix), 50);
    host.setSlider(hostIndex(ParamIndex::LumaThreshold), 1000);
    host.setAngle(hostIndex(ParamIndex::SamplingRotation), 5898240);  // 90 degrees in 16.16
    for (const RenderSettings& s : {viaArray(), viaCheckout()}) {
        EXPECT_EQ(s.radius, 15.0f);
        EXPECT_EQ(s.gain, 0.0f);
        EXPECT_EQ(s.mix, 0.5f);
        EXPECT_EQ(s.threshold, 10.0f);
        // The expected value is computed in double and then narrowed, because the comparison is
        // exact.
        EXPECT_EQ(s.softness, float(10.0 * 0.01));
        EXPECT_EQ(s.jitter, float(10.0 * 0.01));
        EXPECT_EQ(s.rotation, 90.0f);
        EXPECT_EQ(s.sampleCount, 96);
        EXPECT_EQ(s.shape, Shape::circle);
        EXPECT_EQ(s.shapeChannel, 0);
        EXPECT_EQ(s.cpuOnly, 0);
        EXPECT_TRUE(s.repeatEdges);
    }
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(SettingsTest, QualityChoosesTheSampleCount) {
    struct Case {
        int32_t quality;
        double custom;
        int32_t expected;
    };
    // Qualities 1 to 4 have fixed counts. Any other value here reads the slider, truncates it and
    // holds it to 1 to 1000: 250.99 gives 250, 0.9 gives 1, and NaN gives 1.
    const Case cases[] = {{1, 7, 48},  {2, 7, 96},        {3, 7, 192},         {4, 7, 384},
                          {5, 0.9, 1}, {5, 1000.7, 1000}, {5, -5, 1},          {5, 250.99, 250},
                          {0, 33, 33}, {6, 44, 44},       {5, std::nan(""), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.quality << " " << c.custom);
        host.setPopup(hostIndex(ParamIndex::Quality), c.quality);
        host.setSlider(hostIndex(ParamIndex::CustomSamples), c.custom);
        EXPECT_EQ(viaArray().sampleCount, c.expected);
        EXPECT_EQ(viaCheckout().sampleCount, c.expected);
    }
}

TEST_F(SettingsTest, ShapeChannelIsReadOnlyForTheCustomLayer) {
    host.setPopup(hostIndex(ParamIndex::ShapeChannel), 2);
    host.setPopup(hostIndex(ParamIndex::Shape), 3);
    // The channel popup stands at 2, yet the result is 0, because the selected shape is not the
    // custom layer.
    EXPECT_EQ(viaCheckout().shapeChannel, 0);
    // Balanced quality: no Custom Samples; not Custom Layer: no Shape Channel.
    EXPECT_EQ(host.faults().calls("checkout_param"), 11);
    host.setPopup(hostIndex(ParamIndex::Shape), 8);
    const RenderSettings s = viaCheckout();
    EXPECT_EQ(s.shape, Shape::customLayer);
    // Popups count from 1 and the setting from 0, so choice 2 arrives as channel 1.
    EXPECT_EQ(s.shapeChannel, 1);
    host.setPopup(hostIndex(ParamIndex::Processing), 2);
    host.setCheckbox(hostIndex(ParamIndex::RepeatEdges), false);
    EXPECT_EQ(viaArray().cpuOnly, 1);
    EXPECT_FALSE(viaArray().repeatEdges);
}

TEST_F(SettingsTest, FailedCheckoutRaisesTheHostCodeAndChecksEverythingBackIn) {
    // Fails each of the 11 checkouts of a default read in turn. The code 60 + k differs every
    // time, so the caught error must come from the call that failed.
    for (int k = 1; k <= 11; ++k) {
        SCOPED_TRACE(k);
        host.faults().clear();
        host.faults().failCall("checkout_param", k, 60 + k);
        try {
            viaCheckout();
            ADD_FAILURE() << "no error";
        } catch (const HostError& e) {
            EXPECT_EQ(e.code(), 60 + k);
        }
        // When checkout k fails, only the k - 1 before it hold something to give back; the failed
        // one must not be checked in.
        EXPECT_EQ(host.faults().calls("checkin_param"), k - 1);
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

TEST_F(SettingsTest, RenderContextFromTheInputRecord) {
    auto call = host.directCall();
    call->in.width = 640;
    call->in.height = 360;
    // A ratio of 1/2 becomes 0.5, while the zero denominator below must give 1 and not a division
    // by zero.
    call->in.downsample_x = {1, 2};
    call->in.downsample_y = {3, 0};
    call->in.pixel_aspect_ratio = {4, 3};
    const RenderContext c = makeRenderContext(&call->in);
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 360);
    EXPECT_EQ(c.downsampleX, 0.5);
    EXPECT_EQ(c.downsampleY, 1.0);
    EXPECT_EQ(c.pixelAspect, 4.0 / 3.0);
    EXPECT_EQ(c.inputBounds, Rect{});
    EXPECT_EQ(c.allocate, nullptr);
    EXPECT_EQ(c.allocatorContext, nullptr);
    EXPECT_FALSE(c.aborted());
    // The context was built before this request, so aborted() has to ask the host at the time of
    // the call.
    host.requestAbort(true);
    EXPECT_TRUE(c.aborted());
}

TEST_F(SettingsTest, ParamCheckoutPairsWithCheckin) {
    {
        auto call = host.directCall();
        ParamCheckout layer(&call->in, hostIndex(ParamIndex::ShapeLayer));
        EXPECT_EQ(host.ledger().outstanding("param:11"), 1);
    }
    EXPECT_EQ(host.ledger().imbalance(), "");
    host.faults().clear();
    host.faults().failCall("checkout_param", 1, 9);
    auto call = host.directCall();
    // A constructor that throws never runs its destructor, so the failed checkout leads to no
    // checkin.
    EXPECT_THROW(ParamCheckout(&call->in, hostIndex(ParamIndex::ShapeLayer)), HostError);
    EXPECT_EQ(host.faults().calls("checkin_param"), 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

}  // namespace
}  // namespace vesk
