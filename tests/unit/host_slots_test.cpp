// The simulated host's trapped slots stop a test by name, while the slots the module uses still answer
#include <gtest/gtest.h>

#include <functional>

#include "hostsim/host.h"
#include "host/exports.h"

namespace vesk {
namespace {

using hostsim::Host;

hostsim::EntryPoints moduleExports() { return {EffectMain, PluginDataEntryFunction2}; }

template <typename Suite>
const Suite& acquired(Host& host, const char* name, int32_t version) {
    const void* suite = nullptr;
    EXPECT_EQ(host.basicSuite()->AcquireSuite(name, version, &suite), kSPNoError);
    return *static_cast<const Suite*>(suite);
}

// A call through a slot the module never uses must stop the test that made it,
// naming the slot, whichever table it sits in: a record laid out wrongly would
// otherwise land on some other function and might still pass.
TEST(SimulatedHostDeathTest, UnusedSlotsStopTheTestAndNameTheSlot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* slot;
        std::function<void(Host&)> call;
    };
    const Case cases[] = {
        {"PF_InteractCallbacks::progress", [](Host& h) { h.inData().inter.progress(); }},
        {"_PF_UtilCallbacks::host_new_handle", [](Host& h) { h.inData().utils->host_new_handle(); }},
        {"PF_ANSICallbacks::sqrt", [](Host& h) { h.inData().utils->ansi.sqrt(); }},
        {"SPBasicSuite::AllocateBlock", [](Host& h) { h.basicSuite()->AllocateBlock(); }},
        {"AEGP_UtilitySuite6::AEGP_ReportInfo",
         [](Host& h) {
             acquired<AEGP_UtilitySuite6>(h, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6).AEGP_ReportInfo();
         }},
        {"PFAppSuite6::PF_AppGetBgColor",
         [](Host& h) { acquired<PFAppSuite6>(h, kPFAppSuite, kPFAppSuiteVersion6).PF_AppGetBgColor(); }},
        {"DRAWBOT_SurfaceSuite2::PaintRect",
         [](Host& h) {
             acquired<DRAWBOT_SurfaceSuite2>(h, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2).PaintRect();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_DEATH(
            {
                Host host(moduleExports());
                c.call(host);
            },
            c.slot);
    }
}

// The slots the module does use answer as the host would, so the traps above
// are not simply everywhere.
TEST(SimulatedHost, UsedSlotsOfTheSameTablesAnswer) {
    Host host(moduleExports());
    const auto& utility = acquired<AEGP_UtilitySuite6>(host, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6);
    AEGP_PluginID id = 0;
    EXPECT_EQ(utility.AEGP_RegisterWithAEGP(nullptr, "x", &id), 0);
    EXPECT_EQ(id, host.answers().pluginIdToGive);
    PF_Boolean engine = 7;
    EXPECT_EQ(acquired<PFAppSuite6>(host, kPFAppSuite, kPFAppSuiteVersion6).PF_IsRenderEngine(&engine), 0);
    EXPECT_EQ(engine, 0);
    EXPECT_EQ(host.basicSuite()->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6), kSPNoError);
    EXPECT_EQ(host.basicSuite()->ReleaseSuite(kPFAppSuite, kPFAppSuiteVersion6), kSPNoError);
}

}  // namespace
}  // namespace vesk
