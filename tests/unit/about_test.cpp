// The About dialog's platform-free pieces: host colours, the About text, the
// placement on the owner, the title font and the owner-drawn button's look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>

#include "module_facts.h"
#include "about/about_text.h"
#include "about/dialog_colors.h"
#include "about/dialog_layout.h"

namespace vesk {
namespace {

// Feeds fixed inputs to small pure functions and compares the results with values worked out by
// hand or by a second formula. Most tests loop over a table of cases and name the current one with
// SCOPED_TRACE, so a failure tells which row broke. Expected colours go through the local packing
// helper, which puts red in the low byte, and so do not depend on the code under test. The one
// shared state is the fake suite's static answers, which the dialog colour test sets before each
// read.
constexpr ColorRef windowsRgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Each value is tried in one channel with the other two at zero, so a value that leaks into a
// neighbouring channel fails as well. The counter is wider than 16 bits because a 16-bit one would
// wrap after 0xFFFF and never end the loop.
TEST(HostColor, EveryChannelValueRoundsToTheNearest8BitValue) {
    // 16 to 8 bits is a division by 257; no 16-bit value lies halfway between
    // two 8-bit ones, so plain rounding is unambiguous.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        // For example 128 / 257 is 0.498 and gives 0, while 129 / 257 is 0.502 and gives 1.
        const auto expected = unsigned(std::lround(double(c) / 257.0));
        const auto v = A_u_short(c);
        ASSERT_EQ(colorRefFromHost({v, 0, 0}), windowsRgb(expected, 0, 0)) << c;
        ASSERT_EQ(colorRefFromHost({0, v, 0}), windowsRgb(0, expected, 0)) << c;
        ASSERT_EQ(colorRefFromHost({0, 0, v}), windowsRgb(0, 0, expected)) << c;
    }
}

TEST(HostColor, ChannelsLandInWindowsOrder) {
    struct Case {
        PF_App_Color host;
        ColorRef expected;
    };
    // 32768 / 257 is 127.502, so it becomes 128 (0x80). In the fourth row 128 stays 0, while 129
    // and 385 both become 1; taking just the high byte would turn 129 into 0.
    const Case cases[] = {
        {{65535, 32768, 0}, 0x000080FFu},  // orange: RGB(255, 128, 0)
        {{0, 0, 0}, 0u},
        {{65535, 65535, 65535}, 0x00FFFFFFu},
        {{128, 129, 385}, 0x00010100u},  // just below and at the first rounding steps
        {{0x2000, 0x2000, 0x2000}, 0x00202020u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.host.red << "," << c.host.green << "," << c.host.blue);
        EXPECT_EQ(colorRefFromHost(c.host), c.expected);
    }
}

// An App suite whose answers each test sets.
struct FakeApp {
    // Static because the suite holds plain function pointers, which carry no object. The values
    // outlive a case, so both error codes must be set again before each read.
    static inline PF_Err panelErr = 0, textErr = 0;
    static inline PF_App_Color panel{}, text{};
    // Writes the colour only on success; a refused request leaves the caller's variable as it was.
    static PF_Err getColor(PF_App_ColorType type, PF_App_Color* out) {
        if (type == PF_App_Color_PANEL_BACKGROUND) {
            if (panelErr != 0) return panelErr;
            *out = panel;
            return 0;
        }
        if (type == PF_App_Color_TEXT) {
            if (textErr != 0) return textErr;
            *out = text;
            return 0;
        }
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Succeeds with false. Without this entry the zeroed suite in the test below would hold a null
    // pointer here.
    static PF_Err isRenderEngine(PF_Boolean* b) {
        *b = 0;
        return 0;
    }
};

TEST(DialogColors, HostColoursOrTheDarkDefaultsEachOnItsOwn) {
    PFAppSuite6 app{};
    app.PF_AppGetColor = FakeApp::getColor;
    app.PF_IsRenderEngine = FakeApp::isRenderEngine;
    // Both bytes of each channel are equal, so the division is exact: 0x1111 is 17 * 257 and gives
    // 0x11.
    FakeApp::panel = {0x1111, 0x2222, 0x3333};
    FakeApp::text = {0xEEEE, 0xDDDD, 0xCCCC};
    const ColorRef panel = windowsRgb(0x11, 0x22, 0x33), text = windowsRgb(0xEE, 0xDD, 0xCC);
    const ColorRef darkGrey = windowsRgb(32, 32, 32), lightGrey = windowsRgb(195, 195, 195);
    struct Case {
        const char* what;
        const PFAppSuite6* suite;
        PF_Err panelErr, textErr;
        ColorRef background, text;
    };
    // A refusal of one colour must not discard the other: with the panel refused, the background
    // falls back to dark grey while the text keeps the host's colour. The 5 is just a nonzero
    // error.
    const Case cases[] = {
        {"no suite", nullptr, 0, 0, darkGrey, lightGrey},  {"both colours", &app, 0, 0, panel, text},
        {"panel refused", &app, 5, 0, darkGrey, text},     {"text refused", &app, 0, 5, panel, lightGrey},
        {"both refused", &app, 5, 5, darkGrey, lightGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeApp::panelErr = c.panelErr;
        FakeApp::textErr = c.textErr;
        const DialogColors colors = readDialogColors(c.suite);
        EXPECT_EQ(colors.background, c.background);
        EXPECT_EQ(colors.text, c.text);
    }
}

TEST(AboutText, FourLinesJoinedByCarriageReturnsOnly) {
    // The web-site line is the build setting's host name, without the scheme.
    std::smatch m;
    // Kept in a named string because the match results point into it and are read after the match.
    const std::string url = VESK_SUPPORT_URL;
    // The whole setting must match. The captured group runs from the scheme's separator to the
    // next slash or the end, so a path is dropped but a port would stay.
    ASSERT_TRUE(std::regex_match(url, m, std::regex("[A-Za-z][A-Za-z0-9+.-]*://([^/]+).*")));
    const std::string expected = "vesk_Solvane\rMade by Tarnwick\r" + m[1].str() + "\rVersion 1.0.0";
    EXPECT_EQ(aboutText(), expected);
    EXPECT_EQ(aboutText().find('\n'), std::string::npos);
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
    struct Case {
        int32_t a, b, c, expected;
    };
    // 1 * 144 / 96 is 1.5 and gives 2; -10 * 10 / 8 is -12.5 and gives -13. A zero divisor or a
    // result that does not fit gives -1, and so does INT32_MIN * 1 / 1. In the last row the
    // product needs 64 bits but the quotient fits, so the range check belongs after the division.
    const Case cases[] = {
        {1, 96, 96, 1},
        {1, 144, 96, 2},
        {8, 96, 96, 8},
        {8, 144, 96, 12},
        {-11, 10, 8, -14},
        {-10, 10, 8, -13},
        {10, 10, 8, 13},
        {5, 1, -2, -3},
        {-5, 1, -2, 3},
        {7, 3, 0, -1},
        {INT32_MAX, 2, 1, -1},
        {INT32_MIN, 1, 1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(TitleFont, AQuarterLargerAndSemiBold) {
    struct Case {
        int32_t dialogHeight, titleHeight;
    };
    // 8 points at 96 DPI is -11 pixels; at 144 DPI -16.
    for (const Case& c : {Case{-11, -14}, Case{-16, -20}, Case{-13, -16}, Case{12, 15}}) {
        SCOPED_TRACE(c.dialogHeight);
        // The sign must survive, since Windows reads a negative font height as character height
        // and a positive one as cell height. -11 * 1.25 is -13.75 and gives -14; -13 * 1.25 is
        // -16.25 and gives -16.
        const TitleFont font = titleFontFrom(c.dialogHeight);
        EXPECT_EQ(font.height, c.titleHeight);
        EXPECT_EQ(font.weight, 600);
    }
}

TEST(ButtonLook, PenAndCornersScaleWithDpi) {
    struct Case {
        uint32_t dpi;
        int32_t pen, corner, inset;
    };
    // The pen is one pixel per 96 DPI, rounded: 120 gives 1.25 and stays 1, 144 gives 1.5 and
    // becomes 2. Corners are 8 pixels scaled the same way, and the inset is half the pen rounded
    // down, so a pen of 3 gives 1.
    for (const Case& c :
         {Case{96, 1, 8, 0}, Case{120, 1, 10, 0}, Case{144, 2, 12, 1}, Case{192, 2, 16, 1}, Case{288, 3, 24, 1}}) {
        SCOPED_TRACE(c.dpi);
        const ButtonLook look = buttonLook({}, c.dpi);
        EXPECT_EQ(look.penWidth, c.pen);
        EXPECT_EQ(look.cornerSize, c.corner);
        EXPECT_EQ(look.inset, c.inset);
    }
}

TEST(ButtonLook, ColoursFollowTheState) {
    struct Case {
        ButtonState state;
        ColorRef fill, border, text;
    };
    const ColorRef idleFill = windowsRgb(14, 14, 14), pressedFill = windowsRgb(26, 26, 26);
    const ColorRef plainBorder = windowsRgb(54, 54, 54), focusBorder = windowsRgb(105, 105, 105);
    const ColorRef text = windowsRgb(195, 195, 195), disabledText = windowsRgb(115, 115, 115);
    // Each flag drives one colour: pressed the fill, shown focus the border, disabled the text.
    // The fourth row shows that pressed and focus combine without disturbing each other.
    const Case cases[] = {
        {{false, false, false}, idleFill, plainBorder, text},
        {{true, false, false}, pressedFill, plainBorder, text},
        {{false, true, false}, idleFill, focusBorder, text},
        {{true, true, false}, pressedFill, focusBorder, text},
        {{false, false, true}, idleFill, plainBorder, disabledText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state.pressed << c.state.focusShown << c.state.disabled);
        const ButtonLook look = buttonLook(c.state, 96);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.border, c.border);
        EXPECT_EQ(look.text, c.text);
    }
}

TEST(Placement, CentredOnTheOwnerThenPulledInsideTheWorkArea) {
    struct Case {
        const char* what;
        ScreenRect dialog, owner, work;
        ScreenPoint expected;
    };
    // Only the size may count; a placement that used this starting corner would be off by 10.
    const ScreenRect dialog{10, 10, 410, 210};  // 400 x 200, wherever the system put it
    const ScreenRect work{0, 0, 1920, 1040};
    // The centre comes from the sum of the owner's edges less the dialog's size, halved: (500 +
    // 1300 - 400) / 2 is 700. Past the right edge, 1800 is pulled back to 1920 - 400 = 1520. When
    // the dialog does not fit, the left and top edges win, so its upper left corner stays visible.
    // For negative coordinates (-1001 - 600 - 400) / 2 is -1000.5, cut to -1000.
    const Case cases[] = {
        {"owner in the middle", dialog, {500, 300, 1300, 700}, work, {700, 400}},
        {"owner past the left edge", dialog, {-300, 100, 100, 500}, work, {0, 200}},
        {"owner past the top edge", dialog, {600, -500, 1000, 100}, work, {600, 0}},
        {"owner past the right and bottom", dialog, {1800, 800, 2200, 1100}, work, {1520, 840}},
        {"owner smaller than the dialog", dialog, {900, 500, 940, 520}, work, {720, 410}},
        {"dialog wider and taller than the work area",
         {0, 0, 2000, 1200},
         {0, 0, 1920, 1040},
         {100, 50, 1900, 1000},
         {100, 50}},
        {"dialog wider only", {0, 0, 2000, 100}, {0, 400, 1920, 600}, work, {0, 450}},
        // Halves are cut toward zero, also left of the primary monitor.
        {"negative coordinates", dialog, {-1001, 301, -600, 600}, {-1920, 0, 0, 1040}, {-1000, 350}},
        {"odd sum", dialog, {101, 101, 600, 400}, work, {150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenPoint at = placeDialog(c.dialog, c.owner, c.work);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
    }
}

}  // namespace
}  // namespace vesk
