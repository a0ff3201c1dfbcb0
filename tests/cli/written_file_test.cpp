// Files the renderer writes, several at once as a sequence does: each gets the
// mode any new file gets under the process's umask, whole, under its own name,
// with no temporary file left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/image_io.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

TEST(WrittenFiles, FramesWrittenAtOnceGetTheUmasksModeAndNoTemporaryIsLeft) {
    TempDir dir;
    // The umask a studio's shell would have; restored for the other tests.
    const mode_t previous = umask(027);
    constexpr int kThreads = 4;
    constexpr int kFramesEach = 100;
    cli::Image image(8, 6);
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = float(i % 5) / 4.0f;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int k = 0; k < kFramesEach; ++k) {
                const std::string name = "frame." + std::to_string(t * kFramesEach + k);
                cli::writeImage(dir.file(name + ".png"), image, 8);
                cli::writeImage(dir.file(name + ".exr"), image, 8);
            }
        });
    for (std::thread& w : writers) w.join();
    umask(previous);

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
        ++files;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name << " was left behind";
        struct stat st{};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode_t(0640)) << name;
    }
    EXPECT_EQ(files, 2 * kThreads * kFramesEach);
    const Png png = readPng(dir.file("frame.17.png"));
    EXPECT_EQ(png.width, 8);
    EXPECT_EQ(png.height, 6);
}

}  // namespace
}  // namespace vesk::clitest
