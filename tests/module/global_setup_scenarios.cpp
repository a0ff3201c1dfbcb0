// Scan-time registration, global set-up and command dispatch, driven only
// through the module's exports. Each test runs in a process of its own, so
// the once-per-process registration starts fresh in every test.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/module/entry_points.h"

namespace vesk {
namespace {

using hostsim::Host;

// Drives the module through a simulated host and checks what set-up, unhandled commands and the
// registration export return, write and call. Each test builds a host from the module's entry
// points, arranges faults where it needs them, issues a command, then reads the host's records:
// the recorder, the fault counters and the ledger of taken and returned resources. An empty
// imbalance string means that everything taken was given back, on failing paths too.
TEST(GlobalSetup, AnswersVersionAndFlagsEveryTimeButRegistersOnce) {
    Host host(testing::moduleEntryPoints());
    for (int i = 0; i < 3; ++i) {
        // Clearing the record on every pass proves that the version and flags are written anew,
        // even when registration is skipped.
        host.outData() = PF_OutData{};
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.outData().my_version, 525825u);
        EXPECT_EQ(host.outData().out_flags, 0x06008220);
        EXPECT_EQ(host.outData().out_flags2, 0x08001400);
    }
    EXPECT_EQ(host.recorder().aegpRegistrations, 1);
    EXPECT_EQ(host.ledger().taken("suite:AEGP Utility Suite v13"), 1);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST(GlobalSetup, FailedRegistrationReturns515AndIsTriedAgain) {
    Host host(testing::moduleEntryPoints());
    // The first registration call fails with 7, yet set-up must answer with its own code rather
    // than pass the 7 on.
    host.faults().failCall("AEGP_RegisterWithAEGP", 1, 7);
    EXPECT_EQ(host.globalSetup(), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(host.ledger().imbalance(), "");
    host.outData() = PF_OutData{};
    EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.outData().my_version, 525825u);
    EXPECT_EQ(host.faults().calls("AEGP_RegisterWithAEGP"), 2);
    EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
    // The count stays at 2: one failed call, one successful retry, and none after that, so only a
    // success ends the attempts.
    EXPECT_EQ(host.faults().calls("AEGP_RegisterWithAEGP"), 2);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST(GlobalSetup, MissingOrFailingUtilitySuiteReturns515) {
    struct Case {
        const char* what;
        void (*arrange)(Host&);
    };
    const Case cases[] = {
        {"suite left out", [](Host& h) { h.faults().omitSuite("AEGP Utility Suite", 13); }},
        {"acquire fails", [](Host& h) { h.faults().failCall("AcquireSuite", 1, 99); }},
        {"no basic suite", [](Host& h) { h.inData().pica_basicP = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host per case drops the previous fault, and since no case succeeds in registering,
        // the once-per-process state cannot carry over into the next.
        Host host(testing::moduleEntryPoints());
        c.arrange(host);
        EXPECT_EQ(host.globalSetup(), PF_Err_INVALID_CALLBACK);
        EXPECT_EQ(host.recorder().aegpRegistrations, 0);
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

TEST(Dispatch, CommandsWithoutHandlerReturn0AndTouchNothing) {
    Host host(testing::moduleEntryPoints());
    for (PF_Cmd cmd : {PF_Cmd(PF_Cmd_UNUSED_0), PF_Cmd(PF_Cmd_SEQUENCE_SETUP), PF_Cmd(PF_Cmd_FRAME_SETDOWN), PF_Cmd(30),
                       PF_Cmd(-1)}) {
        SCOPED_TRACE(int(cmd));
        PF_OutData before;
        // A non-zero pattern exposes a handler that merely clears the output record, which a
        // zeroed one would hide.
        std::memset(&before, 0x3C, sizeof before);
        host.outData() = before;
        EXPECT_EQ(host.command(cmd), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&before, &host.outData(), sizeof before), 0);
        EXPECT_EQ(host.faults().totalCalls(), 0);
    }
}

TEST(Registration, CallsTheCallbackOnceWithTheModulesIdentity) {
    Host host(testing::moduleEntryPoints());
    for (PF_Err answer : {PF_Err(PF_Err_NONE), PF_Err(6)}) {
        // Starting at -1, which matches neither answer, shows that the result really came from the
        // callback.
        PF_Err result = -1;
        const hostsim::RegistrationCall call = host.registration(answer, &result);
        EXPECT_EQ(result, answer);
        EXPECT_EQ(call.name, "vesk_Solvane");
        EXPECT_EQ(call.matchName, "vesk Solvane");
        EXPECT_EQ(call.category, "Tarnwick");
        EXPECT_EQ(call.entryPoint, "EffectMain");
        EXPECT_EQ(call.kind, 0x65464B54);
        EXPECT_EQ(call.apiMajor, 13);
        EXPECT_EQ(call.apiMinor, 28);
        EXPECT_EQ(call.reservedInfo, 8);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(call.supportUrl.rfind("https://", 0), 0u) << call.supportUrl;
    }
    EXPECT_EQ(host.faults().totalCalls(), 0);
}

}  // namespace
}  // namespace vesk
