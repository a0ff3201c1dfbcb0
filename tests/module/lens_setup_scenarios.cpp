// The Lens effect beside the first: both registered from one module, its global set-up and its controls as the host
// learns them, driven only through the module's exports. Each test runs in a process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/module/entry_points.h"
#include "tests/module/lens_entry_points.h"

namespace vesk {
namespace {

using hostsim::Host;
using namespace vesk::testing;

TEST(LensRegistration, RegistersBothEffectsInOrderEachWithItsOwnEntryPoint) {
    Host host(lensEntryPoints());
    PF_Err result = -1;
    const std::vector<hostsim::RegistrationCall> calls = host.registrations(PF_Err_NONE, &result);
    EXPECT_EQ(result, PF_Err_NONE);
    struct Expected {
        const char *name, *matchName, *entryPoint;
    };
    const Expected expected[] = {{"vesk_Solvane", "vesk Solvane", "EffectMain"},
                                 {"vesk_Solvane Lens", "vesk Solvane Lens", "LensEffectMain"}};
    ASSERT_EQ(calls.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(calls[i].name, expected[i].name);
        EXPECT_EQ(calls[i].matchName, expected[i].matchName);
        EXPECT_EQ(calls[i].entryPoint, expected[i].entryPoint);
        EXPECT_EQ(calls[i].category, "Tarnwick");
        EXPECT_EQ(calls[i].kind, 0x65464B54);
        EXPECT_EQ(calls[i].apiMajor, 13);
        EXPECT_EQ(calls[i].apiMinor, 28);
        EXPECT_EQ(calls[i].reservedInfo, 8);
        EXPECT_EQ(calls[i].supportUrl, calls[0].supportUrl);
    }
    EXPECT_EQ(host.registration().entryPoint, "LensEffectMain");
    EXPECT_EQ(host.faults().totalCalls(), 0);
}

TEST(LensRegistration, ARefusalEndsTheRegistrationWithTheHostsAnswer) {
    Host host(lensEntryPoints());
    PF_Err result = -1;
    const std::vector<hostsim::RegistrationCall> calls = host.registrations(PF_Err(6), &result);
    EXPECT_EQ(result, 6);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entryPoint, "EffectMain");
}

// Both effects answer with the module's version and flag words (the Lens
// effect claims nothing of the host's GPU rendering), and the module
// registers with the host once however many effects set up.
TEST(LensGlobalSetup, AnswersLikeTheFirstEffectAndSharesTheOneRegistration) {
    {
        Host first(moduleEntryPoints());
        ASSERT_EQ(first.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(first.recorder().aegpRegistrations, 1);
        first.globalSetdown();
    }
    Host host(lensEntryPoints());
    for (int i = 0; i < 2; ++i) {
        host.outData() = PF_OutData{};
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.outData().my_version, 525825u);
        EXPECT_EQ(host.outData().out_flags, 0x06008220);
        EXPECT_EQ(host.outData().out_flags2, 0x08001400);
    }
    EXPECT_EQ(host.recorder().aegpRegistrations, 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
    host.globalSetdown();
}

struct Row {
    const char* name;
    PF_ParamType type;
    A_long diskId;
    A_long uiFlags;
    A_long flags;
};

// What a saved project relies on, written out row by row (positions 1 to 37).
const Row kRows[kLensParamCount - 1] = {
    {"About", PF_Param_NO_DATA, 1, 2, 0},
    {"Radius", PF_Param_FLOAT_SLIDER, 2, 0, 0},
    {"Aperture", PF_Param_GROUP_START, 3, 0, 0},
    {"Shape", PF_Param_POPUP, 4, 0, 64},
    {"Blades", PF_Param_FLOAT_SLIDER, 5, 32, 0},
    {"Curvature", PF_Param_FLOAT_SLIDER, 6, 32, 0},
    {"Aspect Ratio", PF_Param_FLOAT_SLIDER, 7, 0, 0},
    {"Rotation", PF_Param_ANGLE, 8, 0, 0},
    {"Shape Layer", PF_Param_LAYER, 9, 32, 0},
    {"Shape Channel", PF_Param_POPUP, 10, 32, 0},
    {"Aperture End", PF_Param_GROUP_END, 11, 0, 0},
    {"Highlight Gain", PF_Param_FLOAT_SLIDER, 12, 0, 0},
    {"Highlight Weighting", PF_Param_POPUP, 13, 0, 0},
    {"Luma Threshold", PF_Param_FLOAT_SLIDER, 14, 0, 0},
    {"Luma Softness", PF_Param_FLOAT_SLIDER, 15, 0, 0},
    {"Depth", PF_Param_GROUP_START, 16, 0, 32},
    {"Depth Layer", PF_Param_LAYER, 17, 0, 0},
    {"Depth Channel", PF_Param_POPUP, 18, 0, 0},
    {"Depth Mode", PF_Param_POPUP, 19, 0, 64},
    {"Invert Depth", PF_Param_CHECKBOX, 20, 0, 0},
    {"Focus", PF_Param_FLOAT_SLIDER, 21, 0, 0},
    {"Use Focus Point", PF_Param_CHECKBOX, 22, 0, 64},
    {"Focus Point", PF_Param_POINT, 23, 32, 0},
    {"In-Focus Range", PF_Param_FLOAT_SLIDER, 24, 0, 0},
    {"Near Blur", PF_Param_FLOAT_SLIDER, 25, 0, 0},
    {"Far Blur", PF_Param_FLOAT_SLIDER, 26, 0, 0},
    {"Camera", PF_Param_GROUP_START, 27, 0, 0},
    {"Depth Encoding", PF_Param_POPUP, 28, 0, 0},
    {"Focal Length", PF_Param_FLOAT_SLIDER, 29, 0, 0},
    {"F-Stop", PF_Param_FLOAT_SLIDER, 30, 0, 0},
    {"Focus Distance", PF_Param_FLOAT_SLIDER, 31, 0, 0},
    {"Sensor Width", PF_Param_FLOAT_SLIDER, 32, 0, 0},
    {"Camera End", PF_Param_GROUP_END, 33, 0, 0},
    {"Depth End", PF_Param_GROUP_END, 34, 0, 0},
    {"View", PF_Param_POPUP, 35, 0, 0},
    {"Repeat Edge Pixels", PF_Param_CHECKBOX, 36, 0, 2},
    {"Effect Mix", PF_Param_FLOAT_SLIDER, 37, 0, 0},
};

struct Slider {
    int index;
    float validMin, validMax, sliderMin, sliderMax, dephault;
    short precision, displayFlags;
};
const Slider kSliders[] = {
    {kLensRadius, 0, 500, 0, 200, 30, 1, 0},         {kLensBlades, 3, 16, 3, 16, 6, 0, 0},
    {kLensCurvature, 0, 1, 0, 1, 0, 2, 0},           {kLensAspect, 0.25f, 4, 0.25f, 4, 1, 2, 0},
    {kLensGain, 0, 10000, 0, 100, 0, 2, 0},          {kLensThreshold, 0, 1000, 0, 100, 0, 1, 1},
    {kLensSoftness, 0, 100, 0, 100, 10, 1, 1},       {kLensFocus, 0, 1, 0, 1, 0.5f, 3, 0},
    {kLensInFocusRange, 0, 1, 0, 1, 0, 3, 0},        {kLensNearBlur, 0, 100, 0, 10, 1, 2, 0},
    {kLensFarBlur, 0, 100, 0, 10, 1, 2, 0},          {kLensFocalLength, 1, 1000, 10, 300, 50, 1, 0},
    {kLensFStop, 0.5f, 64, 1, 22, 2.8f, 1, 0},       {kLensFocusDistance, 0.01f, 1e6f, 0.1f, 100, 10, 2, 0},
    {kLensSensorWidth, 1, 100, 5, 70, 36, 1, 0},     {kLensMix, 0, 100, 0, 100, 100, 1, 1},
};

struct Popup {
    int index;
    short choices;
    A_long dephault;
    const char* names;
};
const Popup kPopups[] = {
    {kLensShape, 9, 1, "Circle|Ring|Donut|Spiral|3 Star|5 Star|8 Star|Custom Layer|Polygon"},
    {kLensShapeChannel, 2, 1, "Luminance|Alpha"},
    {kLensWeighting, 2, 1, "Luminance|Per Channel"},
    {kLensDepthChannel, 3, 1, "Luminance|Alpha|Red"},
    {kLensDepthMode, 3, 1, "Artist|Camera|Direct"},
    {kLensDepthEncoding, 2, 1, "Distance|Inverse"},
    {kLensView, 4, 1, "Final|Depth|In-Focus Zone|Blur Radius"},
};

TEST(LensParamsSetup, HandsTheHostEveryControlWithItsOwnDiskId) {
    Host host(lensEntryPoints());
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    const std::vector<PF_ParamDef>& added = host.recorder().addedParams;
    ASSERT_EQ(added.size(), std::size_t(kLensParamCount - 1));
    EXPECT_EQ(host.outData().num_params, kLensParamCount);
    auto def = [&](int index) -> const PF_ParamDef& { return added.at(std::size_t(index - 1)); };
    for (int i = 1; i < kLensParamCount; ++i) {
        const Row& r = kRows[i - 1];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(def(i).name, r.name);
        EXPECT_EQ(def(i).param_type, r.type);
        EXPECT_EQ(def(i).uu.id, r.diskId);
        EXPECT_EQ(def(i).ui_flags, r.uiFlags);
        EXPECT_EQ(def(i).flags, r.flags);
        for (std::size_t k = std::strlen(def(i).name); k < sizeof def(i).name; ++k) EXPECT_EQ(def(i).name[k], 0);
    }
    EXPECT_EQ(def(kLensAbout).ui_width, 240);
    EXPECT_EQ(def(kLensAbout).ui_height, 60);
    for (const Slider& s : kSliders) {
        SCOPED_TRACE(def(s.index).name);
        const PF_FloatSliderDef& f = def(s.index).u.fs_d;
        EXPECT_EQ(f.valid_min, s.validMin);
        EXPECT_EQ(f.valid_max, s.validMax);
        EXPECT_EQ(f.slider_min, s.sliderMin);
        EXPECT_EQ(f.slider_max, s.sliderMax);
        EXPECT_EQ(f.dephault, s.dephault);
        EXPECT_EQ(f.value, double(s.dephault));
        EXPECT_EQ(f.precision, s.precision);
        EXPECT_EQ(f.display_flags, s.displayFlags);
    }
    for (const Popup& p : kPopups) {
        SCOPED_TRACE(def(p.index).name);
        const PF_PopupDef& d = def(p.index).u.pd;
        EXPECT_EQ(d.num_choices, p.choices);
        EXPECT_EQ(d.value, p.dephault);
        EXPECT_EQ(d.dephault, p.dephault);
        ASSERT_NE(d.u.namesptr, nullptr);
        EXPECT_STREQ(d.u.namesptr, p.names);
    }
    for (const auto& [index, dephault] : {std::pair{kLensInvertDepth, 0}, std::pair{kLensUseFocusPoint, 0},
                                          std::pair{kLensRepeatEdges, 1}}) {
        SCOPED_TRACE(def(index).name);
        EXPECT_EQ(def(index).u.bd.value, dephault);
        EXPECT_EQ(def(index).u.bd.dephault, dephault);
    }
    EXPECT_EQ(def(kLensShapeLayer).u.ld.dephault, PF_LayerDefault_NONE);
    EXPECT_EQ(def(kLensDepthLayer).u.ld.dephault, PF_LayerDefault_NONE);
    // The Focus Point starts in the layer's middle: 50% of each side, 16.16.
    EXPECT_EQ(def(kLensFocusPoint).u.td.x_dephault, 50 << 16);
    EXPECT_EQ(def(kLensFocusPoint).u.td.y_dephault, 50 << 16);
    EXPECT_EQ(def(kLensFocusPoint).u.td.restrict_bounds, 0);
    EXPECT_EQ(def(kLensRotation).u.ad.dephault, 0);

    EXPECT_EQ(host.recorder().optionsButtonName, "About...");
    ASSERT_EQ(host.recorder().registeredUi.size(), 1u);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

// Every host call the command makes, failed in turn: the command returns a
// failure, and the ledger stays balanced.
TEST(LensParamsSetup, EveryHostCallFailingInTurnLeavesTheLedgerBalanced) {
    int64_t totalCalls = 0;
    {
        Host host(lensEntryPoints());
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        totalCalls = host.faults().totalCalls();
    }
    ASSERT_GE(totalCalls, kLensParamCount - 1 + 3);  // definitions, acquire, button name, register
    for (int64_t k = 1; k <= totalCalls; ++k) {
        SCOPED_TRACE("failing host call " + std::to_string(k));
        Host host(lensEntryPoints());
        host.faults().failNthCallOverall(k, 41);
        const PF_Err err = host.paramsSetup();
        // A failed release is the only call whose failure the command may ignore.
        if (err == PF_Err_NONE) {
            EXPECT_EQ(k, totalCalls);
        } else {
            EXPECT_TRUE(err == 41 || err == PF_Err_INVALID_CALLBACK) << err;
        }
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

}  // namespace
}  // namespace vesk
