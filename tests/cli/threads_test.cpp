// The worker count and the gather kernel change how a frame is computed, never
// what: every combination writes the same file, byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/processor_count.h"
#include "tests/cli/cli_support.h"

#if defined(__linux__)
#include <sched.h>
#endif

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
        EXPECT_NE(r.out.find("every processor the process is given"), std::string::npos) << command;
    }
}


TEST(ProcessorCount, QuotasAndAffinityGiveTheWorkersTheProcessRuns) {
    struct QuotaCase {
        const char* cpuMax;
        std::optional<double> quota;
    };
    const QuotaCase cpuMax[] = {{"max 100000\n", std::nullopt}, {"200000 100000\n", 2.0},
                                {"150000 100000", 1.5},          {"50000 100000", 0.5},
                                {"", std::nullopt},              {"garbage", std::nullopt},
                                {"0 100000", std::nullopt},      {"100000 0", std::nullopt}};
    for (const QuotaCase& c : cpuMax) EXPECT_EQ(cli::quotaFromCpuMax(c.cpuMax), c.quota) << c.cpuMax;
    EXPECT_EQ(cli::quotaFromCfs("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cli::quotaFromCfs("400000\n", "100000\n"), 4.0);

    struct Within {
        int32_t affinity;
        std::optional<double> quota;
        int32_t workers;
    };
    const Within within[] = {{15, std::nullopt, 15}, {4, std::nullopt, 4}, {15, 4.0, 4}, {15, 1.5, 2},
                             {15, 0.5, 1},           {2, 8.0, 2},          {0, std::nullopt, 1}};
    for (const Within& c : within)
        EXPECT_EQ(cli::processorsWithin(c.affinity, c.quota), c.workers)
            << c.affinity << " processors, quota " << c.quota.value_or(-1.0);
}

#if defined(__linux__)
// Confined to one processor, as taskset or a farm's binding does, the tool
// starts one worker, not one per processor of the machine. A child process
// inherits the mask of the thread that starts it.
TEST(ProcessorCount, SolvaneCountsTheProcessorsOfItsAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int32_t inProcess = cli::usableProcessors();
    const RunResult r = runSolvane({"render", "--help"});
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(inProcess, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("is given, here 1)"), std::string::npos) << r.out;
}
#endif

}  // namespace
}  // namespace vesk::clitest
