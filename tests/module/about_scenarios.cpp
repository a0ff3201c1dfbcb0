// The "About" control and the About command as the host drives them through
// the exports: the banner drawn into the control's frame, clicks, events that
// are not ours, every failing host call, and the About text for hosts that
// cannot show the dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "module_facts.h"
#include "tests/module/banner_reference.h"
#include "tests/module/entry_points.h"

namespace vesk {
namespace {

using hostsim::Host;

// Tests load evt_out_flags with this bit before sending an event. Finding exactly the same value
// afterwards shows that the module neither added a flag nor reset the field to zero, which
// starting from 0 could not tell apart.
constexpr A_long kUntouchedFlags = 0x40;  // a bit the module never sets

// The ledger's key for a suite is "suite:", the name and " v" with the version. The host's
// suiteEvents list uses the same names without the prefix.
const char* const kCustomUiSuite = "suite:PF Effect Custom UI Suite v2";
const char* const kDrawSuites[] = {"suite:DRAWBOT Draw Suite v1", "suite:DRAWBOT Supplier Suite v1",
                                   "suite:DRAWBOT Surface Suite v2"};

std::string expectedAboutText() {
    std::smatch m;
    const std::string url = VESK_SUPPORT_URL;
    if (!std::regex_match(url, m, std::regex("[A-Za-z][A-Za-z0-9+.-]*://([^/]+).*"))) return "(bad URL setting)";
    return "vesk_Solvane\rMade by Tarnwick\r" + m[1].str() + "\rVersion 1.0.0";
}

// Builds an event the control answers to: parameter index 1, control area. Tests of ignored events
// start from this and then spoil one field. The default frame of 240 x 60 is the 960 x 240 banner
// at a quarter of its size.
PF_EventExtra controlEvent(PF_EventType type, PF_LRect frame = {0, 0, 240, 60}) {
    // Static, so that the address put in contextH stays valid after the function returns. It only
    // has to be a non-null handle; these tests read nothing through it.
    static char context;
    PF_EventExtra event{};
    event.contextH = reinterpret_cast<PF_ContextH>(&context);
    event.e_type = type;
    event.effect_win.index = 1;
    event.effect_win.area = PF_EA_CONTROL;
    event.effect_win.current_frame = frame;
    event.evt_out_flags = 0;
    return event;
}

// GoogleTest builds a new fixture, and so a new Host, for each TEST_F. Within one test the host's
// call counts, ledger and records add up over all the events sent, which the expected counts below
// depend on.
class AboutControl : public ::testing::Test {
protected:
    Host host{testing::moduleEntryPoints()};

    PF_Err send(PF_EventExtra& event) { return host.command(PF_Cmd_EVENT, &event); }
    // Leaves out the custom UI suite on purpose: it is needed to ask for the drawing reference, so
    // it may be taken even when no drawing follows.
    int64_t drawbotSuitesTaken() {
        int64_t n = 0;
        for (const char* s : kDrawSuites) n += host.ledger().taken(s);
        return n;
    }
};

TEST_F(AboutControl, DrawScalesTheWholeBannerIntoTheFrame) {
    struct Case {
        const char* what;
        PF_LRect frame;
        double scale;
        double left, top, width, height;  // the banner in panel pixels
    };
    // The expected area is the frame capped at 240 x 60. The banner fills its width, keeps its 4:1
    // shape, starts at the frame's left edge and is centred in the capped height. For the 200 x
    // 100 frame the scale is 200/960, giving 200 x 50, and the top is (60 - 50) / 2 = 5. For the
    // last one, 96 x 60, the height is 24 and the top 400 + (60 - 24) / 2 = 418.
    const Case cases[] = {
        {"wider and taller frame", {10, 20, 310, 100}, 0.25, 10, 20, 240, 60},
        {"exactly the area", {0, 0, 240, 60}, 0.25, 0, 0, 240, 60},
        {"half as wide", {5, 7, 125, 67}, 0.125, 5, 22, 120, 30},
        {"200 x 100, height capped at 60", {0, 0, 200, 100}, 200.0 / 960.0, 0, 5, 200, 50},
        {"panel offset and narrow", {-30, 400, 66, 460}, 0.1, -30, 400 + 18, 96, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host is shared by all the cases, so the old records must go before the check for
        // exactly one draw.
        host.images.clear();
        host.draws.clear();
        PF_EventExtra event = controlEvent(PF_Event_DRAW, c.frame);
        ASSERT_EQ(send(event), PF_Err_NONE);
        EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT | PF_EO_NEVER_UPDATE);

        ASSERT_EQ(host.draws.size(), 1u);
        const hostsim::DrawRecord& draw = host.draws[0];
        ASSERT_TRUE(draw.transformed);
        ASSERT_TRUE(draw.drawn);
        // The scale is read back as the float the module really used. The exact comparisons below
        // are made with it, and only this value is compared with the ideal one within a tolerance.
        const float s = draw.matrix.mat[0][0];
        EXPECT_NEAR(s, c.scale, 1e-7);
        // Uniform scaling with no translation: the position must travel in the draw origin, not in
        // the matrix.
        const float expectedMatrix[3][3] = {{s, 0, 0}, {0, s, 0}, {0, 0, 1}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(draw.matrix.mat[r][k], expectedMatrix[r][k]) << r << "," << k;
        // The origin is in the scaled space: mapped back, it is the banner's
        // top-left corner in the panel.
        EXPECT_NEAR(double(draw.origin.x) * s, c.left, 1e-3);
        // For the narrow frame the origin's y should be about 4180, which the scale of 0.1 turns
        // back into 418.
        EXPECT_NEAR(double(draw.origin.y) * s, c.top, 1e-3);
        EXPECT_NEAR(960.0 * s, c.width, 1e-3);
        EXPECT_NEAR(240.0 * s, c.height, 1e-3);
        EXPECT_EQ(draw.alpha, 1.0f);
    }
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(AboutControl, DrawHandsTheHostTheDecodedBanner) {
    PF_EventExtra event = controlEvent(PF_Event_DRAW);
    ASSERT_EQ(send(event), PF_Err_NONE);
    ASSERT_EQ(host.images.size(), 1u);
    const hostsim::ImageRecord image = host.images[0];  // a copy: the next draw adds to the list
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 240);
    EXPECT_EQ(image.rowBytes, 3840);
    EXPECT_EQ(image.layout, kDRAWBOT_PixelLayout_32BGRA_Straight);
    // 3840 bytes a row times 240 rows.
    ASSERT_EQ(image.bytes.size(), 921600u);
    EXPECT_TRUE(image.bytes == testing::referenceBannerPixels());
    // The fourth byte of a BGRA pixel is its alpha, so this walks the alpha bytes alone and
    // demands an opaque banner. The assert stops at the first bad pixel.
    for (std::size_t i = 3; i < image.bytes.size(); i += 4) ASSERT_EQ(image.bytes[i], 255) << "pixel " << i / 4;

    // Every suite, the image and the pushed state were given back.
    EXPECT_EQ(host.ledger().taken(kCustomUiSuite), 1);
    // One of each for a whole draw: a suite is not acquired again for a later step of the same
    // draw.
    for (const char* s : kDrawSuites) EXPECT_EQ(host.ledger().taken(s), 1) << s;
    EXPECT_EQ(host.ledger().taken("image"), 1);
    EXPECT_EQ(host.ledger().taken("state"), 1);
    EXPECT_EQ(host.ledger().imbalance(), "");

    // A second draw reuses the decoded picture and gives the same bytes.
    PF_EventExtra again = controlEvent(PF_Event_DRAW);
    ASSERT_EQ(send(again), PF_Err_NONE);
    ASSERT_EQ(host.images.size(), 2u);
    EXPECT_TRUE(host.images[1].bytes == image.bytes);
}

// The host sees the suites come and go: taken in the order they are first
// needed and given back in reverse, also when a drawing call fails halfway.
TEST(AboutControlSuites, DrawGivesItsSuitesBackInReverseOrderOfTaking) {
    const std::string customUi = "PF Effect Custom UI Suite v2", draw = "DRAWBOT Draw Suite v1",
                      supplier = "DRAWBOT Supplier Suite v1", surface = "DRAWBOT Surface Suite v2";
    // "+" marks a suite taken and "-" one given back. The second half mirrors the first.
    const std::vector<std::string> everySuite = {"+" + customUi, "+" + draw,     "+" + supplier, "+" + surface,
                                                 "-" + surface,  "-" + supplier, "-" + draw,     "-" + customUi};
    struct Case {
        const char* what;
        void (*arrange)(Host&);
        std::vector<std::string> events;
    };
    // Without a drawing reference the draw ends before the three drawing suites are needed, so
    // only the custom UI suite comes and goes. A failing DrawImage comes after all four were
    // taken, so its list equals that of a successful draw.
    const Case cases[] = {
        {"banner drawn", [](Host&) {}, everySuite},
        {"no drawing reference", [](Host& h) { h.nullDrawingReference = true; }, {"+" + customUi, "-" + customUi}},
        {"drawing fails", [](Host& h) { h.faults().failCall("DrawImage", 1, 9); }, everySuite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(testing::moduleEntryPoints());
        c.arrange(host);
        PF_EventExtra event = controlEvent(PF_Event_DRAW);
        // The result is not checked here because it differs between the cases; the failure tests
        // below check the error codes.
        host.command(PF_Cmd_EVENT, &event);
        EXPECT_EQ(host.suiteEvents, c.events);
    }
}

TEST_F(AboutControl, EmptyFrameDrawsNothingAndTouchesNothing) {
    // In order: no width, no height, right edge left of the left one, bottom above top, and all
    // zero. The inverted frames matter because a test for zero size alone would let their negative
    // sizes through to the scaling.
    const PF_LRect frames[] = {{10, 10, 10, 50}, {10, 10, 50, 10}, {50, 10, 10, 40}, {10, 40, 50, 10}, {0, 0, 0, 0}};
    for (const PF_LRect& frame : frames) {
        SCOPED_TRACE(::testing::Message()
                     << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom);
        PF_EventExtra event = controlEvent(PF_Event_DRAW, frame);
        event.evt_out_flags = kUntouchedFlags;
        EXPECT_EQ(send(event), PF_Err_NONE);
        EXPECT_EQ(event.evt_out_flags, kUntouchedFlags);
    }
    // Checked after the loop, so it covers all five frames: the size is judged before the host is
    // called at all.
    EXPECT_EQ(host.faults().totalCalls(), 0);
    EXPECT_TRUE(host.images.empty());
}

// A null reference is not an error: the command succeeds, but the event is not marked as handled.
// The counts place the stop exactly, after the reference was asked for once and before a drawing
// suite was taken.
TEST_F(AboutControl, NullDrawingReferenceDrawsNothingAndSetsNoFlag) {
    host.nullDrawingReference = true;
    PF_EventExtra event = controlEvent(PF_Event_DRAW);
    event.evt_out_flags = kUntouchedFlags;
    EXPECT_EQ(send(event), PF_Err_NONE);
    EXPECT_EQ(event.evt_out_flags, kUntouchedFlags);
    EXPECT_EQ(host.faults().calls("PF_GetDrawingReference"), 1);
    EXPECT_EQ(host.ledger().taken(kCustomUiSuite), 1);
    EXPECT_EQ(drawbotSuitesTaken(), 0);
    EXPECT_TRUE(host.images.empty());
    EXPECT_TRUE(host.draws.empty());
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(AboutControl, ClickIsHandledAndItsFallbackTextDropped) {
    // This host offers no dialog (no main window, or no user interface at
    // all), so the About command would answer with text; a click has nowhere
    // to show it.
    for (bool renderEngine : {false, true}) {
        SCOPED_TRACE(renderEngine ? "render engine" : "no main window");
        host.renderEngine = renderEngine;
        // A marker text: had the click let the About text through, it would have overwritten this.
        std::strcpy(host.outData().return_msg, "left alone");
        PF_EventExtra event = controlEvent(PF_Event_DO_CLICK);
        EXPECT_EQ(send(event), PF_Err_NONE);
        EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT);
        EXPECT_STREQ(host.outData().return_msg, "left alone");
        EXPECT_EQ(host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
        EXPECT_TRUE(host.images.empty());
        // The call count runs on across both passes, so one query a click reads 1 after the first
        // and 2 after the second.
        EXPECT_EQ(host.faults().calls("PF_IsRenderEngine"), renderEngine ? 2 : 1);
    }
    EXPECT_EQ(drawbotSuitesTaken(), 0);
    EXPECT_EQ(host.ledger().imbalance(), "");
}

TEST_F(AboutControl, EventsForOtherControlsAreasOrKindsAreIgnored) {
    struct Case {
        const char* what;
        PF_ParamIndex index;
        PF_EffectArea area;
        PF_EventType type;
    };
    // The first five cases pair an event kind the control handles with a wrong index or area. The
    // other six have the right index and area but a kind it does not handle. Each case is thus
    // wrong in one respect, and a check dropped from the module shows up by itself.
    const Case cases[] = {
        {"draw for another parameter", 2, PF_EA_CONTROL, PF_Event_DRAW},
        {"click for another parameter", 6, PF_EA_CONTROL, PF_Event_DO_CLICK},
        {"draw of the title", 1, PF_EA_PARAM_TITLE, PF_Event_DRAW},
        {"click on the title", 1, PF_EA_PARAM_TITLE, PF_Event_DO_CLICK},
        {"no area", 1, PF_EA_NONE, PF_Event_DRAW},
        {"new context", 1, PF_EA_CONTROL, PF_Event_NEW_CONTEXT},
        {"activate", 1, PF_EA_CONTROL, PF_Event_ACTIVATE},
        {"drag", 1, PF_EA_CONTROL, PF_Event_DRAG},
        {"deactivate", 1, PF_EA_CONTROL, PF_Event_DEACTIVATE},
        {"close context", 1, PF_EA_CONTROL, PF_Event_CLOSE_CONTEXT},
        {"idle", 1, PF_EA_CONTROL, PF_Event_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PF_EventExtra event = controlEvent(c.type);
        event.effect_win.index = c.index;
        event.effect_win.area = c.area;
        event.evt_out_flags = kUntouchedFlags;
        EXPECT_EQ(send(event), PF_Err_NONE);
        EXPECT_EQ(event.evt_out_flags, kUntouchedFlags);
    }
    // An event command without its extra data must also be ignored, not dereferenced. The zero
    // call count after it covers this command as well as the cases above.
    EXPECT_EQ(host.command(PF_Cmd_EVENT, nullptr), PF_Err_NONE);
    EXPECT_EQ(host.faults().totalCalls(), 0);
}

TEST(AboutControlFailures, FailingDrawingCallGives512AndReleasesEverything) {
    const char* const functions[] = {"PF_GetDrawingReference", "GetSupplier", "GetSurface", "NewImageFromBuffer",
                                     "PushStateStack",         "Transform",   "DrawImage"};
    // A new host for each function keeps the call counts and injected faults apart. The first call
    // fails with the host's code 9, yet the command must return the module's own error, and the
    // event must not be marked as handled.
    for (const char* function : functions) {
        SCOPED_TRACE(function);
        Host host(testing::moduleEntryPoints());
        host.faults().failCall(function, 1, 9);
        PF_EventExtra event = controlEvent(PF_Event_DRAW);
        event.evt_out_flags = kUntouchedFlags;
        EXPECT_EQ(host.command(PF_Cmd_EVENT, &event), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(event.evt_out_flags, kUntouchedFlags);
        EXPECT_EQ(host.faults().calls(function), 1);
        EXPECT_EQ(host.ledger().imbalance(), "");
        // A host code thrown straight through carries no message.
        EXPECT_EQ(host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    }
}

TEST(AboutControlFailures, MissingSuiteGives515AndReleasesWhatWasTaken) {
    struct Case {
        const char* name;
        int32_t version;
    };
    // The order matters: it is the order in which a draw takes the suites, and the position k
    // chooses which acquire call fails.
    const Case suites[] = {{"PF Effect Custom UI Suite", 2},
                           {"DRAWBOT Draw Suite", 1},
                           {"DRAWBOT Supplier Suite", 1},
                           {"DRAWBOT Surface Suite", 2}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(suites[k].name);
        for (bool omit : {true, false}) {
            SCOPED_TRACE(omit ? "left out" : "acquire fails");
            Host host(testing::moduleEntryPoints());
            if (omit)
                host.faults().omitSuite(suites[k].name, suites[k].version);
            else
                host.faults().failCall("AcquireSuite", k + 1, 2);
            PF_EventExtra event = controlEvent(PF_Event_DRAW);
            event.evt_out_flags = kUntouchedFlags;
            EXPECT_EQ(host.command(PF_Cmd_EVENT, &event), PF_Err_INVALID_CALLBACK);
            EXPECT_EQ(event.evt_out_flags, kUntouchedFlags);
            // A suite left out still counts as an acquire call. With k = 2 both ways give three
            // calls: two that succeed and the one for the supplier suite that does not. Nothing is
            // acquired after it, and the two already taken must be returned.
            EXPECT_EQ(host.faults().calls("AcquireSuite"), k + 1);
            EXPECT_EQ(host.ledger().imbalance(), "");
            EXPECT_TRUE(host.draws.empty());
        }
    }
}

TEST(AboutControlFailures, FailuresWhileGivingBackAreIgnored) {
    for (const char* function : {"PopStateStack", "ReleaseObject", "ReleaseSuite"}) {
        SCOPED_TRACE(function);
        Host host(testing::moduleEntryPoints());
        // Fails from the first call on, since a draw gives back several suites and all of those
        // releases should fail, not just one.
        host.faults().failFrom(function, 1, 9);
        PF_EventExtra event = controlEvent(PF_Event_DRAW);
        EXPECT_EQ(host.command(PF_Cmd_EVENT, &event), PF_Err_NONE);
        // The banner is already drawn when the cleanup fails, so the result and flags must be
        // those of a normal draw.
        EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT | PF_EO_NEVER_UPDATE);
        EXPECT_GE(host.faults().calls(function), 1);
        // The module must still attempt each release after an earlier one failed; otherwise the
        // ledger would show something outstanding.
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

// ---- the About command on hosts that cannot show the dialog

TEST(AboutText, EveryAboutCommandOfAHostWithoutUserInterfaceGetsTheText) {
    const std::string expected = expectedAboutText();
    struct Case {
        const char* what;
        PF_Cmd cmd;
        PF_ParamIndex changed;  // for the user-changed-parameter command
    };
    const Case cases[] = {
        {"About command", PF_Cmd_ABOUT, 0},
        {"options button", PF_Cmd_DO_DIALOG, 0},
        {"About control changed", PF_Cmd_USER_CHANGED_PARAM, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(testing::moduleEntryPoints());
        host.renderEngine = true;
        // Filling the buffer with a non-zero byte makes a missing terminator visible, where a
        // zeroed buffer would hide it.
        std::memset(host.outData().return_msg, 'x', sizeof host.outData().return_msg);
        PF_UserChangedParamExtra changed{c.changed};
        EXPECT_EQ(host.command(c.cmd, c.cmd == PF_Cmd_USER_CHANGED_PARAM ? &changed : nullptr), PF_Err_NONE);
        // The exact bytes, terminator included.
        ASSERT_LT(expected.size(), sizeof host.outData().return_msg);
        // Comparing size() + 1 bytes takes in the terminator. The assert before it guarantees that
        // the buffer is long enough for that.
        EXPECT_EQ(std::memcmp(host.outData().return_msg, expected.c_str(), expected.size() + 1), 0)
            << host.outData().return_msg;
        EXPECT_EQ(host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
        // A host without a user interface is not even asked for its window.
        EXPECT_EQ(host.faults().calls("PF_IsRenderEngine"), 1);
        EXPECT_EQ(host.faults().calls("get_platform_data"), 0);
        EXPECT_EQ(host.ledger().taken("suite:PF AE App Suite v1"), 1);
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

TEST(AboutText, NoUsableMainWindowGetsTheText) {
    const std::string expected = expectedAboutText();
    // Its address serves as a handle that is not null but names no window, so a null check alone
    // would not catch it.
    static char notAWindow;
    struct Case {
        const char* what;
        void (*arrange)(Host&);
    };
    // Each case breaks a different step on the way to a usable window. None may turn into an
    // error: the command succeeds and answers with the text.
    const Case cases[] = {
        {"no main window", [](Host&) {}},
        {"a handle that is no window", [](Host& h) { h.mainWindow = &notAWindow; }},
        {"platform data refused", [](Host& h) { h.faults().failCall("get_platform_data", 1, 3); }},
        {"no utility callbacks", [](Host& h) { h.inData().utils = nullptr; }},
        {"no App suite", [](Host& h) { h.faults().omitSuite("PF AE App Suite", 1); }},
        {"render-engine query fails",
         [](Host& h) {
             // The host is a render engine but the query that would say so fails. The module has
             // to do without the answer, and there is no main window either, so the text is still
             // the result.
             h.renderEngine = true;
             h.faults().failCall("PF_IsRenderEngine", 1, 3);
         }},
        {"no basic suite", [](Host& h) { h.inData().pica_basicP = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(testing::moduleEntryPoints());
        c.arrange(host);
        EXPECT_EQ(host.command(PF_Cmd_ABOUT), PF_Err_NONE);
        EXPECT_STREQ(host.outData().return_msg, expected.c_str());
        // Holds also where the App suite was taken before a later step failed.
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
}

}  // namespace
}  // namespace vesk
