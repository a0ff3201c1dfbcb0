// The user guide's pictures (docs/guide/img) are what `solvane guide` makes
// now, as the pinned reference renders are for the filter: a change to the
// effect, the demo scene or the strips that moves a picture fails here until
// the pictures are remade with scripts/make-guide.sh. Decoded samples are
// compared, not files, so a different zlib or libpng does not count.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

const std::string kRemake = "remake the pictures with scripts/make-guide.sh";

std::set<std::string> pngsIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    return names;
}

// Empty when the two pictures hold the same samples; else what differs.
std::string difference(const Png& fresh, const Png& committed) {
    if (fresh.width != committed.width || fresh.height != committed.height)
        return "it is " + std::to_string(committed.width) + " x " + std::to_string(committed.height) +
               ", a fresh render " + std::to_string(fresh.width) + " x " + std::to_string(fresh.height);
    if (fresh.bits != committed.bits || fresh.channels != committed.channels)
        return "its pixel format differs from a fresh render's";
    std::size_t differing = 0;
    int32_t firstX = -1, firstY = -1;
    for (int32_t y = 0; y < fresh.height; ++y)
        for (int32_t x = 0; x < fresh.width; ++x)
            for (int32_t c = 0; c < fresh.channels; ++c)
                if (fresh.at(x, y, c) != committed.at(x, y, c)) {
                    if (differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                    break;
                }
    if (differing == 0) return "";
    return std::to_string(differing) + " of its " + std::to_string(fresh.width * fresh.height) +
           " pixels differ from a fresh render's, the first at (" + std::to_string(firstX) + ", " +
           std::to_string(firstY) + ")";
}

std::string committedFolder() { return std::string(VESK_GUIDE_DIR) + "/img"; }

TEST(GuidePictures, TheCommittedOnesAreCurrent) {
    TempDir dir;
    const std::string folder = dir.file("guide");
    const RunResult run = runSolvane({"guide", folder, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::set<std::string> fresh = pngsIn(folder);
    ASSERT_FALSE(fresh.empty()) << "solvane guide wrote no picture";
    const std::set<std::string> committed = pngsIn(committedFolder());
    for (const std::string& name : fresh) {
        const std::string path = "docs/guide/img/" + name;
        if (committed.count(name) == 0) {
            ADD_FAILURE() << path << " is missing; " << kRemake;
            continue;
        }
        const std::string why = difference(readPng(folder + "/" + name), readPng(committedFolder() + "/" + name));
        EXPECT_EQ(why, "") << path << " is stale: " << why << "; " << kRemake;
    }
    for (const std::string& name : committed)
        EXPECT_EQ(fresh.count(name), 1u) << "docs/guide/img/" << name << " is no longer made by solvane guide; "
                                         << kRemake;
}

// A strip nobody sees is a strip nobody keeps right. The committed pictures
// stand for the fresh ones: the test above holds them equal.
TEST(GuidePictures, TheGuideShowsEachOne) {
    const std::set<std::string> committed = pngsIn(committedFolder());
    ASSERT_FALSE(committed.empty()) << "no picture in docs/guide/img; " << kRemake;
    const std::string guide = readText(std::string(VESK_GUIDE_DIR) + "/README.md");
    for (const std::string& name : committed)
        EXPECT_NE(guide.find("(img/" + name + ")"), std::string::npos) << "docs/guide/README.md does not show " << name;
}

// The guide's controls table words each control as the effect itself does
// (`solvane info` and the other hosts' plug-ins show the same sentence), so
// a description changed in one place cannot leave the guide saying another.
TEST(GuideText, TheControlsTableGivesEachControlTheEffectsOwnWords) {
    const std::string guide = readText(std::string(VESK_GUIDE_DIR) + "/README.md");
    for (const ParamRow& row : registeredParams()) {
        const std::string name(row.name);
        const std::size_t at = guide.find("\n| " + name + " |");
        ASSERT_NE(at, std::string::npos) << "the controls table has no row for " << name;
        const std::string line = guide.substr(at + 1, guide.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find("| " + std::string(row.description) + " "), std::string::npos)
            << "the guide's row for " << name << " does not say \"" << row.description << "\":\n"
            << line;
    }
}

TEST(GuideCommand, RefusesWhatItCannotDo) {
    TempDir dir;
    writeText(dir.file("plain-file"), "not a folder");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"guide"}, 2, "expects one output folder"},
        {{"guide", dir.file("a"), dir.file("b")}, 2, "expects one output folder"},
        {{"guide", dir.file("a"), "--radius", "4"}, 2, "unknown option --radius"},
        {{"guide", dir.file("plain-file")}, 1, "cannot make the folder"},
        {{"guide", dir.file("plain-file/below")}, 1, "cannot make the folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = runSolvane(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain-file"});
}

}  // namespace
}  // namespace vesk::clitest
