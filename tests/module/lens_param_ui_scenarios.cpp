// The Lens effect-controls state that follows Shape, Depth Mode and Use Focus Point: which controls the host greys
// out or hides after each entry command, and how the update behaves when any host call fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/module/lens_entry_points.h"

namespace vesk {
namespace {

using hostsim::Host;
using namespace vesk::testing;

constexpr A_long kDisabled = 32;            // PF_PUI_DISABLED
constexpr AEGP_DynStreamFlags kHidden = 2;  // AEGP_DynStreamFlag_HIDDEN

std::unique_ptr<Host> preparedHost() {
    auto host = std::make_unique<Host>(lensEntryPoints());
    EXPECT_EQ(host->globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host->paramsSetup(), PF_Err_NONE);
    host->faults().clear();
    host->ledger().reset();
    return host;
}

void forgetCalls(Host& host) {
    host.recorder().updatedParamUi.clear();
    host.recorder().hiddenCalls.clear();
    host.recorder().suiteEvents.clear();
    host.faults().clear();
}

// The rules as the user guide states them, written out on the test side: a
// control and whether it applies for the popups' values (1-based) and the
// checkbox. Shape 8 is Custom Layer, 9 Polygon; Depth Mode 1 Artist, 2
// Camera, 3 Direct.
struct Values {
    int32_t shape, mode;
    bool usePoint;
};
const std::vector<std::pair<int, bool (*)(const Values&)>> kGreyed = {
    {kLensBlades, [](const Values& v) { return v.shape == 9; }},
    {kLensCurvature, [](const Values& v) { return v.shape == 9; }},
    {kLensShapeLayer, [](const Values& v) { return v.shape == 8; }},
    {kLensShapeChannel, [](const Values& v) { return v.shape == 8; }},
    {kLensInvertDepth, [](const Values& v) { return v.mode != 2; }},
    {kLensFocus, [](const Values& v) { return v.mode == 1 && !v.usePoint; }},
    {kLensUseFocusPoint, [](const Values& v) { return v.mode != 3; }},
    {kLensFocusPoint, [](const Values& v) { return v.mode != 3 && v.usePoint; }},
    {kLensInFocusRange, [](const Values& v) { return v.mode == 1; }},
    {kLensNearBlur, [](const Values& v) { return v.mode == 1; }},
    {kLensFarBlur, [](const Values& v) { return v.mode == 1; }},
};
const int kHiddenOutsideCamera[] = {kLensCameraGroup,   kLensDepthEncoding,  kLensFocalLength,
                                    kLensFStop,         kLensFocusDistance,  kLensSensorWidth};
// Controls no rule touches.
const int kUntouched[] = {kLensRadius, kLensShape, kLensAspect, kLensDepthLayer, kLensDepthMode, kLensView, kLensMix};

struct Entry {
    const char* what;
    PF_Cmd cmd;
    bool withExtra;
    PF_ParamIndex changed;
};
const Entry kEntries[] = {
    {"update-params-ui", PF_Cmd_UPDATE_PARAMS_UI, false, 0},
    {"user-changed Shape", PF_Cmd_USER_CHANGED_PARAM, true, kLensShape},
    {"user-changed Depth Mode", PF_Cmd_USER_CHANGED_PARAM, true, kLensDepthMode},
    {"user-changed Use Focus Point", PF_Cmd_USER_CHANGED_PARAM, true, kLensUseFocusPoint},
};

PF_Err run(Host& host, const Entry& entry) {
    PF_UserChangedParamExtra extra{};
    extra.param_index = entry.changed;
    return host.command(entry.cmd, entry.withExtra ? &extra : nullptr);
}

TEST(LensParamUi, EveryShapeModeAndFocusPointOnEveryEntryCommand) {
    auto host = preparedHost();
    // A state left by earlier edits must not survive.
    for (int index : kHiddenOutsideCamera) host->recorder().streamFlags[index] = kHidden;
    for (const Entry& entry : kEntries) {
        for (int32_t shape = 1; shape <= 9; ++shape) {
            for (int32_t mode = 1; mode <= 3; ++mode) {
                for (bool usePoint : {false, true}) {
                    SCOPED_TRACE(std::string(entry.what) + ", shape " + std::to_string(shape) + ", mode " +
                                 std::to_string(mode) + (usePoint ? ", focus point" : ""));
                    host->setPopup(kLensShape, shape);
                    host->setPopup(kLensDepthMode, mode);
                    host->setCheckbox(kLensUseFocusPoint, usePoint);
                    forgetCalls(*host);
                    ASSERT_EQ(run(*host, entry), PF_Err_NONE);
                    const Values v{shape, mode, usePoint};
                    ASSERT_EQ(host->recorder().updatedParamUi.size(), kGreyed.size());
                    for (std::size_t i = 0; i < kGreyed.size(); ++i) {
                        const auto& [index, applies] = kGreyed[i];
                        EXPECT_EQ(host->recorder().updatedParamUi[i].first, index);
                        EXPECT_EQ(host->param(index).ui_flags & kDisabled, applies(v) ? 0 : kDisabled) << index;
                    }
                    std::vector<std::pair<PF_ParamIndex, bool>> hidden;
                    for (int index : kHiddenOutsideCamera) hidden.emplace_back(index, mode != 2);
                    EXPECT_EQ(host->recorder().hiddenCalls, hidden);
                    for (int index : kHiddenOutsideCamera)
                        EXPECT_EQ(host->recorder().streamFlags[index] & kHidden, mode == 2 ? 0 : kHidden) << index;
                    for (int index : kUntouched) {
                        EXPECT_EQ(host->param(index).ui_flags & kDisabled, 0) << index;
                        EXPECT_EQ(host->recorder().streamFlags.count(index), 0u) << index;
                    }
                    EXPECT_EQ(host->ledger().imbalance(), "");
                }
            }
        }
    }
}

TEST(LensParamUi, AboutControlChangeLeavesTheControlsAlone) {
    auto host = preparedHost();
    host->setPopup(kLensShape, 9);
    PF_UserChangedParamExtra extra{};
    extra.param_index = kLensAbout;
    host->command(PF_Cmd_USER_CHANGED_PARAM, &extra);
    EXPECT_TRUE(host->recorder().updatedParamUi.empty());
    EXPECT_TRUE(host->recorder().hiddenCalls.empty());
    EXPECT_EQ(host->param(kLensBlades).ui_flags & kDisabled, kDisabled);
}

// Every host call of an update, failed in turn: the update answers with the
// host's code or 515 and gives back every suite, effect and stream.
TEST(LensParamUi, EveryHostCallFailingInTurnLeavesTheLedgerBalanced) {
    auto host = preparedHost();
    host->setPopup(kLensShape, 9);
    host->setPopup(kLensDepthMode, 2);
    ASSERT_EQ(run(*host, kEntries[0]), PF_Err_NONE);
    const int64_t calls = host->faults().totalCalls();
    ASSERT_GE(calls, int64_t(kGreyed.size() + 3 * std::size(kHiddenOutsideCamera) + 2));
    for (int64_t k = 1; k <= calls; ++k) {
        SCOPED_TRACE(k);
        forgetCalls(*host);
        host->faults().failNthCallOverall(k, 44);
        const PF_Err err = run(*host, kEntries[0]);
        // Only a failed release may go unreported.
        if (err != PF_Err_NONE) {
            EXPECT_TRUE(err == 44 || err == PF_Err_INVALID_CALLBACK) << err;
        }
        EXPECT_EQ(host->ledger().outstanding("stream"), 0);
        EXPECT_EQ(host->ledger().outstanding("effect"), 0);
        EXPECT_EQ(host->ledger().imbalance(), "");
    }
}

}  // namespace
}  // namespace vesk
