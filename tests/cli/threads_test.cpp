// The worker count and the gather kernel change how a frame is computed, never
// what: every combination writes the same file, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// Small bright lights on a dark ramp, 16 bits, so that the gather's
// brightness weights and the highlight curve both matter.
Png lights(int32_t w, int32_t h) {
    Png png;
    png.width = w;
    png.height = h;
    png.bits = 16;
    png.channels = 4;
    png.samples.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool light = (x * 7 + y * 13) % 41 == 0;
            for (int32_t c = 0; c < 3; ++c)
                png.at(x, y, c) = uint16_t(light ? 65535 - c * 9000 : (x * 90 + y * 40 + c * 500) % 9000);
            png.at(x, y, 3) = uint16_t(x % 17 == 0 ? 30000 : 65535);
        }
    return png;
}

TEST(ThreadsAndKernels, EveryWorkerCountAndKernelWritesTheSameFile) {
    TempDir dir;
    writePng(dir.file("in.png"), lights(83, 70));
    // One band, so that the gather runs on the worker pool.
    const std::vector<std::string> controls = {"--radius", "6.3",         "--gain", "3",      "--threshold",
                                               "20",       "--band-rows", "1000",   "--quiet"};
    auto render = [&](const std::string& out, std::vector<std::string> extra,
                      const std::vector<std::pair<std::string, std::string>>& env) {
        std::vector<std::string> args = {"render", dir.file("in.png"), dir.file(out)};
        args.insert(args.end(), controls.begin(), controls.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runSolvane(args, env);
        EXPECT_EQ(r.status, 0) << r.err;
        return readText(dir.file(out));
    };
    const std::string reference = render("scalar.png", {"--threads", "1"}, {{"VESK_FORCE_SCALAR", "1"}});
    ASSERT_FALSE(reference.empty());

    struct Run {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
    };
    const Run runs[] = {
        {{}, {}},
        {{"--threads", "1"}, {}},
        {{"--threads", "3"}, {}},
        {{"--threads=2"}, {{"VESK_GATHER_LEVEL", "avx2"}}},
        {{"--threads", "2"}, {{"VESK_GATHER_LEVEL", "avx512"}}},  // granted only where the processor has it
        {{"--threads", "4"}, {{"VESK_GATHER_LEVEL", "scalar"}}},
    };
    for (const Run& run : runs) {
        std::string label;
        for (const auto& a : run.args) label += a + " ";
        for (const auto& [name, value] : run.env) label += name + "=" + value + " ";
        SCOPED_TRACE(label);
        EXPECT_TRUE(render("out.png", run.args, run.env) == reference);
    }
    // The picture is not flat: the lights spread.
    const Png out = readPng(dir.file("scalar.png"));
    bool varied = false;
    for (int32_t x = 1; x < out.width && !varied; ++x)
        varied = out.at(x, out.height / 2, 0) != out.at(0, out.height / 2, 0);
    EXPECT_TRUE(varied);
}

TEST(ThreadsAndKernels, TheHelpNamesTheThreadsOption) {
    for (const char* command : {"render", "demo"}) {
        const RunResult r = runSolvane({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("--threads N"), std::string::npos) << command;
        EXPECT_NE(r.out.find("every processor"), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace vesk::clitest
