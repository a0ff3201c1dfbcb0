// Presets: written by solvane preset, read by render --preset, with the
// options' own names and units; anything a preset gets wrong names its key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own folder holding
// nothing but in.png.
class Presets : public ::testing::Test {
protected:
    void SetUp() override { writePng(dir.file("in.png"), opaquePng(53, 20, 16)); }
    // Each call overwrites the same out.png, so the pixels are returned rather than the path. The
    // status check is an EXPECT because ASSERT can't be used in a function that returns a value.
    Png renderWith(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"render", dir.file("in.png"), dir.file("out.png")};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = runSolvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readPng(dir.file("out.png"));
    }
    TempDir dir;
};

// Written, read back and written again: the same file, and a render with the
// preset is the render with the options.
TEST_F(Presets, RoundTrip) {
    // STAR5 is in capitals and --threshold is left out on purpose: the file must hold the name in
    // lower case and spell out the threshold's default of 0.
    const std::vector<std::string> options = {"--radius",          "7.25",   "--gain",    "3",  "--shape",    "STAR5",
                                              "--quality",         "custom", "--samples", "40", "--rotation", "-15",
                                              "--no-repeat-edges", "--mix",  "80"};
    std::vector<std::string> write = {"preset", dir.file("p.json")};
    write.insert(write.end(), options.begin(), options.end());
    RunResult r = runSolvane(write);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = readText(dir.file("p.json"));
    for (const char* member : {"\"radius\": 7.25", "\"shape\": \"star5\"", "\"samples\": 40", "\"rotation\": -15",
                               "\"repeat-edges\": false", "\"quality\": \"custom\"", "\"threshold\": 0"})
        EXPECT_NE(text.find(member), std::string::npos) << member << " in\n" << text;

    // Without an output path the preset goes to standard output, where it must equal the first
    // file character for character.
    r = runSolvane({"preset", "--preset", dir.file("p.json")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, text);

    EXPECT_EQ(renderWith({"--preset", dir.file("p.json")}).samples, renderWith(options).samples);
    // The command line overrides the preset, key by key.
    EXPECT_EQ(renderWith({"--preset", dir.file("p.json"), "--radius", "3", "--repeat-edges"}).samples,
              renderWith({"--radius", "3", "--gain", "3", "--shape", "star5", "--samples", "40", "--rotation", "-15",
                          "--mix", "80", "--repeat-edges"})
                  .samples);
    // Shows that the radius matters in this scene. If 3 and 7.25 gave the same pixels, the
    // override check above would prove nothing about it.
    EXPECT_NE(renderWith({"--preset", dir.file("p.json"), "--radius", "3"}).samples,
              renderWith({"--preset", dir.file("p.json")}).samples);
    // A ramp stays a ramp.
    r = runSolvane({"preset", "--radius", "2..24.5"});
    // The range has to be written as a string, since JSON has no number that could hold both ends.
    EXPECT_NE(r.out.find("\"radius\": \"2..24.5\""), std::string::npos) << r.out;
}

// A preset is JSON, which is UTF-8: a path in UTF-8 goes in and comes back
// byte for byte; one in another encoding is refused when the preset is
// written rather than found unreadable later.
TEST_F(Presets, PathsGoInOnlyAsUtf8) {
    // The name holds a two-byte and a three-byte UTF-8 sequence, spelled as escapes so that the
    // bytes don't depend on the source file's encoding.
    const std::string utf8 = dir.file("\xc3\xa9toile \xe2\x98\x85.png");
    writePng(utf8, opaquePng(9, 9, 9));
    RunResult r = runSolvane({"preset", dir.file("p.json"), "--shape", "layer", "--shape-layer", utf8});
    ASSERT_EQ(r.status, 0) << r.err;
    r = runSolvane({"preset", "--preset", dir.file("p.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(utf8), std::string::npos) << r.out;

    // Four ways to break UTF-8: a lead byte followed by a plain letter, as Latin-1 text gives; a
    // lead byte followed by '(' instead of a continuation byte; an encoded surrogate, U+D800; and
    // an overlong form of '/'.
    for (const char* name : {"\xe9toile.png", "\xc3(.png", "\xed\xa0\x80.png", "\xc0\xaf.png"}) {
        SCOPED_TRACE(name);
        r = runSolvane({"preset", dir.file("q.json"), "--shape", "layer", "--shape-layer", dir.file(name)});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("--shape-layer must be UTF-8 text"), std::string::npos) << r.err;
        // Nothing in this test writes q.json successfully, so finding it would mean that a refused
        // preset still left a file behind.
        EXPECT_FALSE(fileExists(dir.file("q.json")));
    }
}

// Any spacing, escapes in keys and values and any number notation read as
// the plain preset the writer would give.
TEST_F(Presets, ValidJsonInAnyNotationReads) {
    writeText(dir.file("odd.json"),
              " \r\n\t{ \"sh\\u0061pe\" : \"st\\u0061r5\" ,\"radius\":1.5e1,\"rotation\":-15, \"threshold\": 0.25 }\n");
    const RunResult r = runSolvane({"preset", "--preset", dir.file("odd.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The comma after 15 is part of the match, so 150 or 15.5 would not pass for 1.5e1.
    for (const char* member : {"\"shape\": \"star5\"", "\"radius\": 15,", "\"rotation\": -15", "\"threshold\": 0.25"})
        EXPECT_NE(r.out.find(member), std::string::npos) << member << " in\n" << r.out;
}

// json is written to the file as it stands, and every string in mentions must appear in the error
// output.
struct BadPreset {
    std::string json;
    std::vector<std::string> mentions;
};

TEST_F(Presets, BadKeysAndValuesNameTheKey) {
    // The cases run from valid JSON with a wrong key, type, range or combination to text that
    // isn't a single JSON object: a trailing comma, a byte order mark, a comment, a second object,
    // an unclosed string. The first kind must name the key, the second only says that the file is
    // not a preset.
    const std::vector<BadPreset> cases = {
        {R"({"radius": 5, "focus": 3})", {"unknown key 'focus'", "radius"}},
        {R"({"radius": 600})", {"radius must be a number from 0 to 500", "600"}},
        {R"({"radius": "2..600"})", {"radius must be a number from 0 to 500"}},
        {R"({"gain": "lots"})", {"gain must be a number"}},
        {R"({"shape": "hexagon"})", {"shape must be one of", "hexagon"}},
        {R"({"shape": 3})", {"shape must be a string"}},
        {R"({"repeat-edges": 1})", {"repeat-edges must be true or false"}},
        {R"({"samples": 40, "quality": "high"})", {"samples needs quality custom"}},
        {R"({"radius": 5, "radius": 6})", {"'radius' appears twice"}},
        {R"({"radius": [1, 2]})", {"radius must be a number, a string, true or false"}},
        {R"({"radius": 5,})", {"not a preset"}},
        {R"([1, 2])", {"not a preset"}},
        {R"({"radius": null})", {"radius must be a number, a string, true or false"}},
        {R"({"radius": nul})", {"radius must be a number, a string, true or false"}},
        {R"({"radius": {"value": 5}})", {"radius must be a number, a string, true or false"}},
        {"", {"not a preset"}},
        {"\xEF\xBB\xBF{\"radius\": 5}", {"not a preset"}},
        {R"({"radius": 5} {})", {"not a preset"}},
        {R"({"radius": 5 /* px */})", {"not a preset"}},
        {R"({"shape": "star5)", {"not a preset"}},
    };
    for (const BadPreset& c : cases) {
        SCOPED_TRACE(c.json);
        writeText(dir.file("bad.json"), c.json);
        // Both commands read presets, so each bad file must be refused by both with the same
        // status and the same mentions.
        for (const char* command : {"render", "preset"}) {
            SCOPED_TRACE(command);
            const RunResult r =
                std::string(command) == "render"
                    ? runSolvane({"render", dir.file("in.png"), dir.file("out.png"), "--preset", dir.file("bad.json")})
                    : runSolvane({"preset", "--preset", dir.file("bad.json")});
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("bad.json"), std::string::npos) << r.err;
            for (const std::string& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in " << r.err;
        }
        // No render in this test may succeed, so out.png must still be absent after every case;
        // the input picture itself is fine.
        EXPECT_FALSE(fileExists(dir.file("out.png")));
    }
    // A preset that doesn't exist gets the same status 2 as a malformed one, and the message names
    // the file.
    const RunResult missing = runSolvane({"preset", "--preset", dir.file("none.json")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.json"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace vesk::clitest
