// Parameter set-up as the host sees it: the fifteen definitions, the options
// button and the custom UI, and what happens when any host call fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/module/entry_points.h"

namespace vesk {
namespace {

using hostsim::Host;

// A row's position is the order in which the command adds the definition. It is separate from the
// disk id: Quality is the second row but carries id 5.
struct Expected {
    const char* name;
    PF_ParamType type;
    A_long diskId;
    // Both flag words are compared whole, so an extra bit fails just as a missing one does.
    A_long uiFlags;
    A_long flags;
};

// What a saved project relies on, written out row by row.
const Expected kTable[15] = {
    {"About", PF_Param_NO_DATA, 11, 2, 0},
    {"Quality", PF_Param_POPUP, 5, 0, 64},
    {"Custom Samples", PF_Param_FLOAT_SLIDER, 6, 0, 544},
    {"Processing", PF_Param_POPUP, 21, 0, 2},
    {"Repeat Edge Pixels", PF_Param_CHECKBOX, 19, 0, 2},
    {"Radius", PF_Param_FLOAT_SLIDER, 1, 0, 0},
    {"Highlight Gain", PF_Param_FLOAT_SLIDER, 3, 0, 0},
    {"Luma Threshold", PF_Param_FLOAT_SLIDER, 15, 0, 0},
    {"Luma Softness", PF_Param_FLOAT_SLIDER, 16, 0, 0},
    {"Shape", PF_Param_POPUP, 2, 0, 64},
    {"Shape Layer", PF_Param_LAYER, 12, 32, 0},
    {"Shape Channel", PF_Param_POPUP, 13, 32, 0},
    {"Sampling Jitter", PF_Param_FLOAT_SLIDER, 17, 0, 0},
    {"Sampling Rotation", PF_Param_ANGLE, 18, 0, 0},
    {"Effect Mix", PF_Param_FLOAT_SLIDER, 7, 0, 0},
};

struct Slider {
    // Counts the host's way, with the input layer as parameter 0, so the definition sits at index
    // - 1 in the recorder: 3 is addedParams[2], Custom Samples.
    int index;
    float validMin, validMax, sliderMin, sliderMax, dephault;
    short precision, displayFlags;
};
// One row for each float slider in kTable. A slider added there has its ranges checked only if it
// gets a row here too.
const Slider kSliders[] = {
    {3, 1, 1000, 1, 500, 300, 0, 0}, {6, 0, 500, 0, 100, 15, 1, 0}, {7, 0, 10000, 0, 100, 0, 2, 0},
    {8, 0, 1000, 0, 100, 0, 1, 1},   {9, 0, 100, 0, 100, 10, 1, 1}, {13, 0, 100, 0, 100, 10, 1, 1},
    {15, 0, 100, 0, 100, 100, 1, 1},
};

struct Popup {
    int index;
    short choices;
    // Popup values count from 1, so Quality's 2 selects "Balanced (96)".
    A_long dephault;
    // The entries are separated by bars, and choices must equal the bars plus one: "Auto|CPU" has
    // one bar and two choices.
    const char* names;
};
const Popup kPopups[] = {
    {2, 5, 2, "Draft (48)|Balanced (96)|High (192)|Ultra (384)|Custom"},
    {4, 2, 1, "Auto|CPU"},
    {10, 8, 1, "Circle|Ring|Donut|Spiral|3 Star|5 Star|8 Star|Custom Layer"},
    {12, 2, 1, "Luminance|Alpha"},
};

TEST(ParamsSetup, HandsTheHostExactlyTheFifteenControls) {
    Host host(testing::moduleEntryPoints());
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // Fatal on a mismatch, because the loops below index the recorded definitions up to 14 without
    // a bounds check.
    ASSERT_EQ(host.recorder().addedParams.size(), 15u);
    // One more than the definitions added: the input layer counts as a parameter although the
    // command never adds it.
    EXPECT_EQ(host.outData().num_params, 16);
    for (int i = 0; i < 15; ++i) {
        const PF_ParamDef& d = host.recorder().addedParams[std::size_t(i)];
        SCOPED_TRACE(kTable[i].name);
        EXPECT_STREQ(d.name, kTable[i].name);
        EXPECT_EQ(d.param_type, kTable[i].type);
        EXPECT_EQ(d.uu.id, kTable[i].diskId);
        EXPECT_EQ(d.ui_flags, kTable[i].uiFlags);
        EXPECT_EQ(d.flags, kTable[i].flags);
        // The name field holds 32 bytes, so 31 characters is the longest name that still leaves
        // room for the terminator.
        EXPECT_LE(std::strlen(d.name), 31u);
        // Every byte of the name after the terminator is zero.
        for (std::size_t k = std::strlen(d.name); k < sizeof d.name; ++k) EXPECT_EQ(d.name[k], 0);
    }
    const PF_ParamDef& about = host.recorder().addedParams[0];
    EXPECT_EQ(about.ui_width, 240);
    EXPECT_EQ(about.ui_height, 60);
    for (const Slider& s : kSliders) {
        SCOPED_TRACE(s.index);
        const PF_FloatSliderDef& f = host.recorder().addedParams[std::size_t(s.index - 1)].u.fs_d;
        EXPECT_EQ(f.valid_min, s.validMin);
        EXPECT_EQ(f.valid_max, s.validMax);
        EXPECT_EQ(f.slider_min, s.sliderMin);
        EXPECT_EQ(f.slider_max, s.sliderMax);
        EXPECT_EQ(f.dephault, s.dephault);
        // The value is a double while the default is a float, hence the widening before the
        // comparison.
        EXPECT_EQ(f.value, double(s.dephault));
        EXPECT_EQ(f.precision, s.precision);
        EXPECT_EQ(f.display_flags, s.displayFlags);
        // Needs the float literal: 0.05 has no exact binary form, so the double 0.05 would not
        // equal the stored float.
        EXPECT_EQ(f.curve_tolerance, 0.05f);
        EXPECT_EQ(f.fs_flags, 0u);
        EXPECT_EQ(f.phase, 0.0);
        EXPECT_EQ(f.value_desc[0], 0);
    }
    for (const Popup& p : kPopups) {
        SCOPED_TRACE(p.index);
        const PF_PopupDef& d = host.recorder().addedParams[std::size_t(p.index - 1)].u.pd;
        EXPECT_EQ(d.num_choices, p.choices);
        EXPECT_EQ(d.value, p.dephault);
        EXPECT_EQ(d.dephault, p.dephault);
        ASSERT_NE(d.u.namesptr, nullptr);
        EXPECT_STREQ(d.u.namesptr, p.names);
    }
    // These direct subscripts count from zero, unlike the index in the tables above: 4 is the
    // fifth row, Repeat Edge Pixels.
    const PF_CheckBoxDef& repeat = host.recorder().addedParams[4].u.bd;
    EXPECT_EQ(repeat.value, 1);
    EXPECT_EQ(repeat.dephault, 1);
    ASSERT_NE(repeat.u.nameptr, nullptr);
    EXPECT_STREQ(repeat.u.nameptr, "");
    EXPECT_EQ(host.recorder().addedParams[10].u.ld.dephault, PF_LayerDefault_NONE);
    const PF_AngleDef& angle = host.recorder().addedParams[13].u.ad;
    EXPECT_EQ(angle.value, 0);
    EXPECT_EQ(angle.dephault, 0);
    EXPECT_EQ(angle.valid_min, 0);
    EXPECT_EQ(angle.valid_max, 0);

    EXPECT_EQ(host.recorder().optionsButtonName, "About...");
    ASSERT_EQ(host.recorder().registeredUi.size(), 1u);
    // Everything but the events stays zero, and the comparison covers the whole struct, so a
    // registration that also sets some other field fails.
    PF_CustomUIInfo expectedUi{};
    expectedUi.events = PF_CustomEFlag_EFFECT;
    EXPECT_EQ(std::memcmp(&host.recorder().registeredUi[0], &expectedUi, sizeof expectedUi), 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST(ParamsSetup, ARefusedDefinitionStopsEverythingAfterIt) {
    Host host(testing::moduleEntryPoints());
    // The fifth add_param call answers 33, so four definitions are recorded, and the command must
    // hand back that same code.
    host.faults().failCall("add_param", 5, 33);
    // A value the command would not write itself; finding it unchanged afterwards shows that the
    // count is set only once all the definitions are accepted.
    host.outData().num_params = -7;
    EXPECT_EQ(host.paramsSetup(), 33);
    EXPECT_EQ(host.recorder().addedParams.size(), 4u);
    EXPECT_EQ(host.outData().num_params, -7);
    EXPECT_EQ(host.recorder().optionsButtonName, "");
    EXPECT_TRUE(host.recorder().registeredUi.empty());
    // The suite is needed only for the options button, which comes after the definitions, so a
    // refused definition must end the command before anything is acquired.
    EXPECT_EQ(host.faults().calls("AcquireSuite"), 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// The counterpart of the refused definition: the failure comes later, so the fifteen definitions
// and the count of 16 are already in place and stay there when the error is returned.
TEST(ParamsSetup, WithoutTheEffectUiSuiteReturns515AfterAllDefinitions) {
    Host host(testing::moduleEntryPoints());
    host.faults().omitSuite("PF Effect UI Suite", 1);
    EXPECT_EQ(host.paramsSetup(), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(host.recorder().addedParams.size(), 15u);
    EXPECT_EQ(host.outData().num_params, 16);
    EXPECT_TRUE(host.recorder().registeredUi.empty());
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST(ParamsSetup, OptionsButtonFailureSkipsTheCustomUi) {
    Host host(testing::moduleEntryPoints());
    // By now the suite has been acquired, so this path must still release it; the ledger check at
    // the end covers that. The code 21 has to come back unchanged.
    host.faults().failCall("PF_SetOptionsButtonName", 1, 21);
    EXPECT_EQ(host.paramsSetup(), 21);
    EXPECT_TRUE(host.recorder().registeredUi.empty());
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST(ParamsSetup, WithoutRegisterUiCallbackReturns515) {
    Host host(testing::moduleEntryPoints());
    // The command has to test the pointer before calling through it. The button name is set
    // earlier, so it remains even though the command fails.
    host.inData().inter.register_ui = nullptr;
    EXPECT_EQ(host.paramsSetup(), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(host.recorder().optionsButtonName, "About...");
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// Every host call the command makes, failed in turn: the command returns a
// failure, never more than it was given, and the ledger stays balanced.
TEST(ParamsSetup, EveryHostCallFailingInTurnLeavesTheLedgerBalanced) {
    // Counted in a clean run rather than written down, so the loop below also reaches host calls
    // added to the command later.
    int64_t totalCalls = 0;
    {
        Host host(testing::moduleEntryPoints());
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        totalCalls = host.faults().totalCalls();
    }
    // Without a lower bound, a count of zero would leave the loop empty and the test would pass
    // having tried nothing.
    ASSERT_GE(totalCalls, 18);  // 15 definitions, acquire, button name, register, release
    for (int64_t k = 1; k <= totalCalls; ++k) {
        SCOPED_TRACE("failing host call " + std::to_string(k));
        // A new host for each k, so that neither the call count nor the recorded state carries
        // over from the previous failure.
        Host host(testing::moduleEntryPoints());
        // Counts calls of every kind together, from 1: the early values of k hit the definitions,
        // the later ones the suite, button and registration calls.
        host.faults().failNthCallOverall(k, 41);
        const PF_Err err = host.paramsSetup();
        // A failed release is the only call whose failure the command may ignore.
        if (err == PF_Err_NONE) {
            // Success is accepted only for the last call, which relies on the release staying the
            // final host call of the command.
            EXPECT_EQ(k, totalCalls);
        } else {
            // Either the injected 41 comes through unchanged, or the command reports its own
            // error, as it does when the suite cannot be had.
            EXPECT_TRUE(err == 41 || err == PF_Err_INVALID_CALLBACK) << err;
        }
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

}  // namespace
}  // namespace vesk
