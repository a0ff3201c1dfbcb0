// The effect-controls state that follows "Shape" and "Quality": which controls
// the host greys out or hides after the parameter-UI update and the
// user-changed-parameter commands, and how the update behaves when the host
// fails any of its calls. Driven only through the module's exports.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/module/entry_points.h"
#include "tests/module/param_positions.h"

namespace vesk {
namespace {

using hostsim::Host;

using namespace vesk::testing;              // parameter positions
constexpr A_long kDisabled = 32;            // PF_PUI_DISABLED
constexpr AEGP_DynStreamFlags kHidden = 2;  // AEGP_DynStreamFlag_HIDDEN
constexpr AEGP_PluginID kPluginId = 77;     // what the simulated host registers us as

const char* const kParamUtils = "PF Param Utils Suite v3";
const char* const kPfInterface = "AEGP PF Interface Suite v1";
const char* const kStreams = "AEGP Stream Suite v11";
const char* const kDynamicStreams = "AEGP Dynamic Stream Suite v5";
const char* const kEffects = "AEGP Effect Suite v4";

// A host that has registered the module and built its parameter array, with
// the records of set-up cleared so that a test sees only its own calls.
std::unique_ptr<Host> preparedHost() {
    auto host = std::make_unique<Host>(testing::moduleEntryPoints());
    EXPECT_EQ(host->globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host->paramsSetup(), PF_Err_NONE);
    host->faults().clear();
    host->recorder().suiteEvents.clear();
    host->ledger().reset();
    return host;
}

void forgetCalls(Host& host) {
    host.recorder().updatedParamUi.clear();
    host.recorder().hiddenCalls.clear();
    host.recorder().effectRequestIds.clear();
    host.recorder().suiteEvents.clear();
    host.faults().clear();
}

// The ways the host reaches the update: its own command, and a user change of
// any control other than "About", with or without the extra record.
struct Entry {
    const char* what;
    PF_Cmd cmd;
    bool withExtra;
    PF_ParamIndex changed;
};
const Entry kEntries[] = {
    {"update-params-ui", PF_Cmd_UPDATE_PARAMS_UI, false, 0},
    {"user-changed, no extra", PF_Cmd_USER_CHANGED_PARAM, false, 0},
    {"user-changed Quality", PF_Cmd_USER_CHANGED_PARAM, true, 2},
    {"user-changed Radius", PF_Cmd_USER_CHANGED_PARAM, true, 6},
    {"user-changed Shape", PF_Cmd_USER_CHANGED_PARAM, true, 10},
    {"user-changed Effect Mix", PF_Cmd_USER_CHANGED_PARAM, true, 15},
};

PF_Err run(Host& host, const Entry& entry) {
    PF_UserChangedParamExtra extra{};
    extra.param_index = entry.changed;
    return host.command(entry.cmd, entry.withExtra ? &extra : nullptr);
}

PF_Err runUpdate(Host& host) { return run(host, kEntries[0]); }

std::vector<std::pair<PF_ParamIndex, bool>> expectedHiddenCalls(int32_t quality) {
    return {{kCustomSamples, quality != 5}, {kShapeLayer, false}, {kShapeChannel, false}};
}

// Everything one successful update must leave behind for the given popups.
void expectStateFor(Host& host, int32_t shape, int32_t quality) {
    const A_long disabled = shape == 8 ? 0 : kDisabled;
    EXPECT_EQ(host.param(kShapeLayer).ui_flags & kDisabled, disabled);
    EXPECT_EQ(host.param(kShapeChannel).ui_flags & kDisabled, disabled);

    ASSERT_EQ(host.recorder().updatedParamUi.size(), 2u);
    EXPECT_EQ(host.recorder().updatedParamUi[0].first, kShapeLayer);
    EXPECT_EQ(host.recorder().updatedParamUi[1].first, kShapeChannel);
    for (const auto& [index, def] : host.recorder().updatedParamUi)
        EXPECT_EQ(def.ui_flags & kDisabled, disabled) << index;

    EXPECT_EQ(host.recorder().hiddenCalls, expectedHiddenCalls(quality));
    EXPECT_EQ(host.recorder().streamFlags[kCustomSamples] & kHidden, quality == 5 ? 0 : kHidden);
    EXPECT_EQ(host.recorder().streamFlags[kShapeLayer] & kHidden, 0);
    EXPECT_EQ(host.recorder().streamFlags[kShapeChannel] & kHidden, 0);

    // One effect request and three stream requests, all under our plug-in id.
    EXPECT_EQ(host.recorder().effectRequestIds, std::vector<AEGP_PluginID>(4, kPluginId));
    EXPECT_EQ(host.ledger().taken("stream"), host.ledger().taken("effect") * 3);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST(ParamUi, EveryShapeAndQualityOnEveryEntryCommand) {
    auto host = preparedHost();
    // A state left by earlier edits must not survive: start from the opposite
    // of what the first case needs.
    host->recorder().streamFlags[kShapeLayer] = kHidden;
    host->recorder().streamFlags[kShapeChannel] = kHidden;
    host->param(kCustomSamples).ui_flags = kDisabled;
    for (const Entry& entry : kEntries) {
        for (int32_t shape = 1; shape <= 8; ++shape) {
            for (int32_t quality = 1; quality <= 5; ++quality) {
                SCOPED_TRACE(std::string(entry.what) + ", shape " + std::to_string(shape) + ", quality " +
                             std::to_string(quality));
                host->setPopup(kShape, shape);
                host->setPopup(kQuality, quality);
                forgetCalls(*host);
                ASSERT_EQ(run(*host, entry), PF_Err_NONE);
                expectStateFor(*host, shape, quality);
                // "Custom Samples" is hidden, never greyed out.
                EXPECT_EQ(host->param(kCustomSamples).ui_flags, kDisabled);
            }
        }
    }
}

TEST(ParamUi, EachCallRecomputesFromTheCurrentValuesAlone) {
    auto host = preparedHost();
    struct Step {
        int32_t shape, quality;
        const Entry* entry;
    };
    // Each value changes back and forth, through different commands, so a
    // flag that is only ever set (or only cleared) shows.
    const Step steps[] = {
        {1, 5, &kEntries[0]}, {1, 2, &kEntries[3]}, {8, 2, &kEntries[4]}, {8, 5, &kEntries[2]},
        {3, 5, &kEntries[1]}, {8, 1, &kEntries[5]}, {2, 4, &kEntries[0]}, {2, 5, &kEntries[3]},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.entry->what) + ", shape " + std::to_string(step.shape) + ", quality " +
                     std::to_string(step.quality));
        host->setPopup(kShape, step.shape);
        host->setPopup(kQuality, step.quality);
        forgetCalls(*host);
        ASSERT_EQ(run(*host, *step.entry), PF_Err_NONE);
        expectStateFor(*host, step.shape, step.quality);
    }
}

TEST(ParamUi, HandsTheHostItsOwnDefinitionWithOnlyTheDisabledBitChanged) {
    auto host = preparedHost();
    // Bits of the host's own the update has no business with.
    constexpr A_long kForeign = 0x400 | 0x8;
    host->param(kShapeLayer).ui_flags = kForeign | kDisabled;
    host->param(kShapeChannel).ui_flags = kForeign;
    host->setPopup(kShapeChannel, 2);
    for (int32_t shape : {8, 4}) {
        SCOPED_TRACE(shape);
        host->setPopup(kShape, shape);
        const PF_ParamDef layerBefore = host->param(kShapeLayer);
        const PF_ParamDef channelBefore = host->param(kShapeChannel);
        forgetCalls(*host);
        ASSERT_EQ(runUpdate(*host), PF_Err_NONE);
        ASSERT_EQ(host->recorder().updatedParamUi.size(), 2u);
        const A_long wanted = kForeign | (shape == 8 ? 0 : kDisabled);
        for (const auto& [index, before] :
             {std::pair{kShapeLayer, layerBefore}, std::pair{kShapeChannel, channelBefore}}) {
            const PF_ParamDef& sent = host->recorder().updatedParamUi[index == kShapeLayer ? 0 : 1].second;
            EXPECT_EQ(sent.ui_flags, wanted) << index;
            EXPECT_EQ(sent.uu.id, before.uu.id) << index;
            EXPECT_EQ(sent.param_type, before.param_type) << index;
            EXPECT_STREQ(sent.name, before.name) << index;
            EXPECT_EQ(sent.flags, before.flags) << index;
            EXPECT_EQ(sent.ui_width, before.ui_width) << index;
            EXPECT_EQ(sent.ui_height, before.ui_height) << index;
            EXPECT_EQ(host->param(index).ui_flags, wanted) << index;
        }
        const PF_ParamDef& channel = host->recorder().updatedParamUi[1].second;
        EXPECT_EQ(channel.u.pd.value, 2);
        EXPECT_EQ(channel.u.pd.num_choices, channelBefore.u.pd.num_choices);
        EXPECT_EQ(channel.u.pd.dephault, channelBefore.u.pd.dephault);
        EXPECT_EQ(channel.u.pd.u.namesptr, channelBefore.u.pd.u.namesptr);
    }
}

TEST(ParamUi, AboutControlChangeLeavesTheControlsAlone) {
    auto host = preparedHost();
    host->setPopup(kShape, 8);
    host->setPopup(kQuality, 1);
    PF_UserChangedParamExtra extra{};
    extra.param_index = 1;
    host->command(PF_Cmd_USER_CHANGED_PARAM, &extra);
    EXPECT_TRUE(host->recorder().updatedParamUi.empty());
    EXPECT_TRUE(host->recorder().hiddenCalls.empty());
    EXPECT_EQ(host->param(kShapeLayer).ui_flags & kDisabled, kDisabled);
}

TEST(ParamUi, SuitesAreTakenInOrderAndGivenBackInReverse) {
    auto host = preparedHost();
    ASSERT_EQ(runUpdate(*host), PF_Err_NONE);
    const std::vector<std::string> expected = {
        std::string("+") + kParamUtils,     std::string("+") + kPfInterface, std::string("+") + kStreams,
        std::string("+") + kDynamicStreams, std::string("+") + kEffects,     std::string("-") + kEffects,
        std::string("-") + kDynamicStreams, std::string("-") + kStreams,     std::string("-") + kPfInterface,
        std::string("-") + kParamUtils,
    };
    EXPECT_EQ(host->recorder().suiteEvents, expected);
}

TEST(ParamUi, AbsentParameterArrayDoesNothing) {
    for (PF_Cmd cmd : {PF_Cmd_UPDATE_PARAMS_UI, PF_Cmd_USER_CHANGED_PARAM}) {
        SCOPED_TRACE(cmd);
        auto host = preparedHost();
        EXPECT_EQ(host->command(cmd, nullptr, nullptr, /*withParams=*/false), PF_Err_NONE);
        EXPECT_EQ(host->faults().totalCalls(), 0);
        EXPECT_TRUE(host->recorder().suiteEvents.empty());
        EXPECT_TRUE(host->recorder().updatedParamUi.empty());
        EXPECT_TRUE(host->recorder().hiddenCalls.empty());
    }
}

TEST(ParamUi, FailedUiUpdateReturnsTheHostCodeAndHidesNothing) {
    struct Case {
        int64_t failing;  // which PF_UpdateParamUI call fails: 1 for "Shape Layer", 2 for "Shape Channel"
        PF_Err code;
    };
    for (const Case c : {Case{1, 1234}, Case{2, PF_Err_OUT_OF_MEMORY}, Case{1, -7}}) {
        SCOPED_TRACE(std::to_string(c.failing) + " fails with " + std::to_string(c.code));
        auto host = preparedHost();
        host->setPopup(kShape, 8);    // both would be enabled
        host->setPopup(kQuality, 1);  // "Custom Samples" would be hidden
        host->faults().failCall("PF_UpdateParamUI", c.failing, c.code);
        EXPECT_EQ(runUpdate(*host), c.code);
        EXPECT_EQ(host->faults().calls("PF_UpdateParamUI"), c.failing);
        // The control updated before the failure keeps its new state; the rest
        // keep the state parameter set-up gave them.
        EXPECT_EQ(host->param(kShapeLayer).ui_flags & kDisabled, c.failing == 1 ? kDisabled : 0);
        EXPECT_EQ(host->param(kShapeChannel).ui_flags & kDisabled, kDisabled);
        EXPECT_TRUE(host->recorder().hiddenCalls.empty());
        EXPECT_TRUE(host->recorder().streamFlags.empty());
        EXPECT_EQ(host->ledger().taken(std::string("suite:") + kPfInterface), 0);
        EXPECT_EQ(host->faults().calls("AEGP_GetNewEffectForEffect"), 0);
        EXPECT_EQ(host->ledger().imbalance(), "");
    }
}

TEST(ParamUi, AnyFailedStreamCallGives515AndDisposesOfEverything) {
    // Calls in a clean run: the effect, then stream / flag / dispose for
    // "Custom Samples", "Shape Layer" and "Shape Channel", then the effect's
    // disposal. Each row fails one of them and says what must have happened.
    struct Case {
        const char* function;
        int64_t k;
        int64_t streamsGot, flagCalls, streamDisposals, effectDisposals;
    };
    const Case cases[] = {
        {"AEGP_GetNewEffectForEffect", 1, 0, 0, 0, 0},
        {"AEGP_GetNewEffectStreamByIndex", 1, 0, 0, 0, 1},
        {"AEGP_GetNewEffectStreamByIndex", 2, 1, 1, 1, 1},
        {"AEGP_GetNewEffectStreamByIndex", 3, 2, 2, 2, 1},
        {"AEGP_SetDynamicStreamFlag", 1, 1, 1, 1, 1},
        {"AEGP_SetDynamicStreamFlag", 2, 2, 2, 2, 1},
        {"AEGP_SetDynamicStreamFlag", 3, 3, 3, 3, 1},
        {"AEGP_DisposeStream", 1, 1, 1, 1, 1},
        {"AEGP_DisposeStream", 2, 2, 2, 2, 1},
        {"AEGP_DisposeStream", 3, 3, 3, 3, 1},
        {"AEGP_DisposeEffect", 1, 3, 3, 3, 1},
    };
    for (const Case& c : cases) {
        for (A_Err code : {1, 42}) {
            SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.k) + " fails with " + std::to_string(code));
            auto host = preparedHost();
            host->setPopup(kShape, 2);
            host->setPopup(kQuality, 3);
            host->faults().failCall(c.function, c.k, code);
            EXPECT_EQ(runUpdate(*host), PF_Err_INVALID_CALLBACK);
            EXPECT_EQ(host->ledger().taken("stream"), c.streamsGot);
            EXPECT_EQ(host->faults().calls("AEGP_SetDynamicStreamFlag"), c.flagCalls);
            EXPECT_EQ(host->faults().calls("AEGP_DisposeStream"), c.streamDisposals);
            EXPECT_EQ(host->faults().calls("AEGP_DisposeEffect"), c.effectDisposals);
            // The flags that were set before the failure are the rule's.
            const auto all = expectedHiddenCalls(3);
            const bool flagFailed = std::string(c.function) == "AEGP_SetDynamicStreamFlag";
            const std::size_t done = std::size_t(c.flagCalls - (flagFailed ? 1 : 0));
            EXPECT_EQ(host->recorder().hiddenCalls,
                      decltype(host->recorder().hiddenCalls)(all.begin(), all.begin() + long(done)));
            // The greyed-out state was already handed over.
            EXPECT_EQ(host->param(kShapeLayer).ui_flags & kDisabled, kDisabled);
            EXPECT_EQ(host->ledger().outstanding("stream"), 0);
            EXPECT_EQ(host->ledger().outstanding("effect"), 0);
            EXPECT_EQ(host->ledger().imbalance(), "");
        }
    }
}

TEST(ParamUi, MissingSuiteGives515AndReleasesTheEarlierOnes) {
    const char* const order[] = {kParamUtils, kPfInterface, kStreams, kDynamicStreams, kEffects};
    struct Suite {
        const char* name;
        int32_t version;
    };
    const Suite suites[] = {{"PF Param Utils Suite", 3},
                            {"AEGP PF Interface Suite", 1},
                            {"AEGP Stream Suite", 11},
                            {"AEGP Dynamic Stream Suite", 5},
                            {"AEGP Effect Suite", 4}};
    for (std::size_t missing = 0; missing < 5; ++missing) {
        for (bool byAcquireError : {false, true}) {
            SCOPED_TRACE(std::string(order[missing]) + (byAcquireError ? ", acquire fails" : ", suite left out"));
            auto host = preparedHost();
            if (byAcquireError)
                host->faults().failCall("AcquireSuite", int64_t(missing) + 1, 3);
            else
                host->faults().omitSuite(suites[missing].name, suites[missing].version);
            EXPECT_EQ(runUpdate(*host), PF_Err_INVALID_CALLBACK);
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < missing; ++i) expected.push_back(std::string("+") + order[i]);
            for (std::size_t i = missing; i-- > 0;) expected.push_back(std::string("-") + order[i]);
            EXPECT_EQ(host->recorder().suiteEvents, expected);
            // Without the AEGP suites nothing is hidden; the enabled states are
            // set before those suites are needed.
            EXPECT_TRUE(host->recorder().hiddenCalls.empty());
            EXPECT_EQ(host->recorder().updatedParamUi.size(), missing == 0 ? 0u : 2u);
            EXPECT_EQ(host->ledger().taken("effect"), 0);
            EXPECT_EQ(host->ledger().imbalance(), "");
        }
    }
}

TEST(ParamUi, NoBasicSuiteGives515) {
    auto host = preparedHost();
    host->inData().pica_basicP = nullptr;
    EXPECT_EQ(runUpdate(*host), PF_Err_INVALID_CALLBACK);
    EXPECT_TRUE(host->recorder().updatedParamUi.empty());
    EXPECT_TRUE(host->recorder().hiddenCalls.empty());
    EXPECT_EQ(host->ledger().imbalance(), "");
}

}  // namespace
}  // namespace vesk
