// Numbered sequences end to end: which frames a pattern and a range select,
// what a failing frame does to the rest, resuming an interrupted batch, and
// ramps. Every frame is checked against a single-picture render of the same
// input with the value that frame should have used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

std::string numbered(const std::string& stem, int frame, const std::string& ext, int width = 4) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, frame);
    return stem + "." + buf + "." + ext;
}

// Opaque frames that differ from one another, with a few bright pixels so
// that the radius shows.
Png framePng(int frame, int32_t w = 24, int32_t h = 18) {
    Png png;
    png.width = w;
    png.height = h;
    png.channels = 3;
    png.samples.assign(std::size_t(w * h * 3), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const bool spot = (x + frame * 3) % 9 == 4 && (y + frame) % 7 == 3;
                png.at(x, y, c) = spot ? 255 : uint16_t((x * 5 + y * 3 + frame * 17 + c * 40) % 120);
            }
    return png;
}

bool hasTemporaryFile(const TempDir& dir) {
    const std::vector<std::string> names = dir.entries();
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.find(".tmp-") != std::string::npos; });
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Sequences : public ::testing::Test {
protected:
    void writeFrames(const std::vector<int>& frames, int32_t w = 24, int32_t h = 18) {
        for (int f : frames) writePng(dir.file(numbered("in", f, "png")), framePng(f, w, h));
    }
    // The frame rendered on its own, as a single picture.
    Png still(int frame, std::vector<std::string> options) {
        const std::string out = dir.file("still.png");
        std::vector<std::string> args = {"render", dir.file(numbered("in", frame, "png")), out};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = runSolvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        Png png = readPng(out);
        std::remove(out.c_str());
        return png;
    }
    RunResult render(const std::string& in, const std::string& out, std::vector<std::string> options,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::vector<std::string> args = {"render", dir.file(in), dir.file(out)};
        args.insert(args.end(), options.begin(), options.end());
        return runSolvane(args, env);
    }
    void expectFrame(int frame, const std::vector<std::string>& options, const std::string& stem = "out") {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string name = dir.file(numbered(stem, frame, "png"));
        ASSERT_TRUE(fileExists(name));
        EXPECT_EQ(readPng(name).samples, still(frame, options).samples);
    }
    TempDir dir;
};

struct PatternCase {
    std::string in, out;
    std::vector<std::string> outputs;
};

// Both spellings of a numbered name; without --frames, every input frame on
// disk in order, gaps and all, and nothing else in the folder.
TEST_F(Sequences, PatternsRenderEveryFrameOnDisk) {
    writeFrames({1, 2, 3, 5, 12});
    writePng(dir.file("in.0007.png.bak"), framePng(7));
    writePng(dir.file("in.7.png"), framePng(7));  // not padded: not this pattern's
    const std::vector<PatternCase> cases = {
        {"in.%04d.png",
         "out.%04d.png",
         {"out.0001.png", "out.0002.png", "out.0003.png", "out.0005.png", "out.0012.png"}},
        {"in.####.png", "b.##.png", {"b.01.png", "b.02.png", "b.03.png", "b.05.png", "b.12.png"}},
        {"in.####.png", "c.%d.png", {"c.1.png", "c.12.png", "c.2.png", "c.3.png", "c.5.png"}},
    };
    const std::vector<std::string> options = {"--radius", "3", "--gain", "2"};
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.in + " -> " + c.out);
        const RunResult r = render(c.in, c.out, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("5 written, 0 skipped, 0 failed"), std::string::npos) << r.err;
        for (const std::string& name : c.outputs) EXPECT_TRUE(fileExists(dir.file(name))) << name;
    }
    for (int f : {1, 2, 3, 5, 12}) expectFrame(f, options);
    EXPECT_EQ(readPng(dir.file("c.12.png")).samples, readPng(dir.file("out.0012.png")).samples);
    EXPECT_FALSE(fileExists(dir.file("out.0007.png")));
    EXPECT_FALSE(hasTemporaryFile(dir));
}

struct RangeCase {
    std::string frames;
    std::vector<int> expected;
};

TEST_F(Sequences, RangesWithStepAndOffsetSelectTheirFrames) {
    writeFrames({0, 1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<RangeCase> cases = {
        {"2-6", {2, 3, 4, 5, 6}}, {"1-8:3", {1, 4, 7}}, {"0-8:4+1", {1, 5}}, {"0-8:4+3", {3, 7}}, {"6", {6}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.frames);
        for (int f = 0; f <= 8; ++f) std::remove(dir.file(numbered("out", f, "png")).c_str());
        const RunResult r = render("in.%04d.png", "out.%04d.png", {"--frames", c.frames, "--radius", "2"});
        EXPECT_EQ(r.status, 0) << r.err;
        for (int f = 0; f <= 8; ++f) {
            const bool wanted = std::find(c.expected.begin(), c.expected.end(), f) != c.expected.end();
            EXPECT_EQ(fileExists(dir.file(numbered("out", f, "png"))), wanted) << "frame " << f;
        }
    }
    // The interleaved split's jobs together cover the range once.
    expectFrame(6, {"--radius", "2"});
}

TEST_F(Sequences, BadRangesAndMismatchedNamesAreUsageErrors) {
    writeFrames({1, 2});
    for (const char* frames : {"5-1", "1-5:0", "1-5:2+2", "a-b", "1-", "-3", "1-5:2+", "1-5x"}) {
        SCOPED_TRACE(frames);
        const RunResult r = render("in.%04d.png", "out.%04d.png", {"--frames", frames});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("--frames"), std::string::npos) << r.err;
    }
    RunResult r = render("in.%04d.png", "out.png", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("numbered names for both"), std::string::npos) << r.err;
    r = render("in.0001.png", "out.png", {"--frames", "1-2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--frames"), std::string::npos) << r.err;
    r = render("in.%04d.#.png", "out.%04d.png", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("more than one"), std::string::npos) << r.err;
    r = render("none.%04d.png", "out.%04d.png", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no frames"), std::string::npos) << r.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.0001.png", "in.0002.png"}));
}

// A missing and a broken frame in the middle: each reported with its file
// name, the others rendered, the exit status and the summary say so.
TEST_F(Sequences, FailingFramesDoNotStopTheOthers) {
    writeFrames({1, 2, 4, 5, 6});
    writeText(dir.file("in.0005.png"), "not a picture\n");
    const RunResult r = render("in.%04d.png", "out.%04d.png", {"--frames", "1-6", "--radius", "3"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("in.0003.png"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("in.0005.png"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not a PNG or OpenEXR"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("4 written, 0 skipped, 2 failed"), std::string::npos) << r.err;
    for (int f : {1, 2, 4, 6}) expectFrame(f, {"--radius", "3"});
    EXPECT_FALSE(fileExists(dir.file("out.0003.png")));
    EXPECT_FALSE(fileExists(dir.file("out.0005.png")));
    EXPECT_FALSE(hasTemporaryFile(dir));
}

TEST_F(Sequences, StopOnErrorStartsNoFurtherFrame) {
    // Frames large enough that the other frame in flight cannot race through
    // several of them while the failing one is being read.
    writeFrames({1, 3, 4, 5, 6, 7, 8}, 256, 192);
    writeText(dir.file("in.0002.png"), "not a picture\n");
    const RunResult r = render("in.%04d.png", "out.%04d.png", {"--radius", "6", "--band-rows", "4", "--stop-on-error"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(count(r.err, "frame 2 ('"), 1) << r.err;
    EXPECT_NE(r.err.find("1 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not rendered"), std::string::npos) << r.err;
    // Frames at once: the frame beside the failing one may finish, no later one starts.
    for (int f : {5, 6, 7, 8}) EXPECT_FALSE(fileExists(dir.file(numbered("out", f, "png")))) << f;
    EXPECT_FALSE(hasTemporaryFile(dir));
}

// The host's abort callback says stop partway through the batch: the run
// exits 130, frames already written are whole, nothing partial is left; a
// rerun with --skip-existing leaves those alone and finishes the rest.
TEST_F(Sequences, SkipExistingResumesAnInterruptedBatch) {
    const std::vector<int> frames = {1, 2, 3, 4, 5, 6};
    writeFrames(frames, 40, 30);
    const std::vector<std::string> options = {"--radius", "4", "--band-rows", "2"};
    // One frame at a time, so that the polls before the abort are the same in
    // every run: frames in flight share the host's poll count, and two frames
    // halfway through each when it runs out would leave none finished. The
    // gather levels poll a different number of times a frame, so the level is
    // the same on every processor too.
    std::vector<std::string> interrupted = options;
    interrupted.insert(interrupted.end(), {"--threads", "1"});
    const RunResult first = render("in.%04d.png", "out.%04d.png", interrupted,
                                   {{"SOLVANE_ABORT_AFTER_POLLS", "600"}, {"VESK_GATHER_LEVEL", "scalar"}});
    EXPECT_EQ(first.status, 130) << first.err;
    EXPECT_NE(first.err.find("(cancelled)"), std::string::npos) << first.err;
    EXPECT_FALSE(hasTemporaryFile(dir));
    int finished = 0;
    for (int f : frames)
        if (fileExists(dir.file(numbered("out", f, "png")))) {
            ++finished;
            expectFrame(f, options);
        }
    EXPECT_GE(finished, 1);
    EXPECT_LT(finished, 6);
    EXPECT_NE(first.err.find(std::to_string(finished) + " written"), std::string::npos) << first.err;

    // A finished frame is left exactly as it is (a marker shows it was not rewritten).
    std::string marked;
    for (int f : frames)
        if (fileExists(dir.file(numbered("out", f, "png")))) {
            marked = dir.file(numbered("out", f, "png"));
            break;
        }
    Png markedPng = readPng(marked);
    markedPng.samples[0] ^= 1;
    writePng(marked, markedPng);

    std::vector<std::string> resume = options;
    resume.push_back("--skip-existing");
    const RunResult second = render("in.%04d.png", "out.%04d.png", resume);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find(std::to_string(6 - finished) + " written, " + std::to_string(finished) + " skipped"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(readPng(marked).samples, markedPng.samples);
    for (int f : frames)
        if (dir.file(numbered("out", f, "png")) != marked) expectFrame(f, options);
    EXPECT_FALSE(hasTemporaryFile(dir));
}

struct RampCase {
    std::vector<std::string> options;
    std::vector<std::pair<int, std::string>> radii;  // frame and the radius it must have used
};

// A ramp runs linearly from the range's first frame to its last, whichever
// frames a job renders, so split jobs agree with one whole batch.
TEST_F(Sequences, RampsFollowTheInterpolation) {
    writeFrames({1, 2, 3, 4, 5});
    const std::vector<RampCase> cases = {
        {{"--radius", "2..10"}, {{1, "2"}, {2, "4"}, {3, "6"}, {4, "8"}, {5, "10"}}},
        {{"--radius", "10..2", "--frames", "2-4"}, {{2, "10"}, {3, "6"}, {4, "2"}}},
        {{"--radius", "2..10", "--frames", "1-5:2+1"}, {{2, "4"}, {4, "8"}}},
        {{"--radius", "2..10", "--frames", "4-5", "--ramp-frames", "1-5"}, {{4, "8"}, {5, "10"}}},
        {{"--radius", "3", "--mix", "20..100", "--frames", "1-5:4"}, {{1, "3"}, {5, "3"}}},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.options[1] + (c.options.size() > 3 ? " " + c.options[3] : ""));
        for (int f = 1; f <= 5; ++f) std::remove(dir.file(numbered("out", f, "png")).c_str());
        const RunResult r = render("in.%04d.png", "out.%04d.png", c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& [frame, radius] : c.radii) {
            std::vector<std::string> fixed = {"--radius", radius};
            if (c.options.size() > 2 && c.options[2] == "--mix")
                fixed = {"--radius", "3", "--mix", frame == 1 ? "20" : "100"};
            expectFrame(frame, fixed);
        }
    }
    // A preset may hold the ramp.
    writeText(dir.file("ramp.json"), R"({"radius": "2..10", "gain": 0})");
    for (int f = 1; f <= 5; ++f) std::remove(dir.file(numbered("out", f, "png")).c_str());
    const RunResult fromPreset = render("in.%04d.png", "out.%04d.png", {"--preset", dir.file("ramp.json")});
    ASSERT_EQ(fromPreset.status, 0) << fromPreset.err;
    expectFrame(2, {"--radius", "4"});
    expectFrame(5, {"--radius", "10"});
    // The comparison tells radii apart.
    EXPECT_NE(still(3, {"--radius", "6"}).samples, still(3, {"--radius", "5"}).samples);

    const RunResult single = runSolvane({"render", dir.file("in.0001.png"), dir.file("x.png"), "--radius", "2..5"});
    EXPECT_EQ(single.status, 2);
    EXPECT_NE(single.err.find("sequence"), std::string::npos) << single.err;
    const RunResult outOfRange = render("in.%04d.png", "out.%04d.png", {"--radius", "2..600"});
    EXPECT_EQ(outOfRange.status, 2);
    EXPECT_NE(outOfRange.err.find("--radius must be a number from 0 to 500"), std::string::npos) << outOfRange.err;
}

}  // namespace
}  // namespace vesk::clitest
