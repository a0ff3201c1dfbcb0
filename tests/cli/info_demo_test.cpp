// `solvane info` reports what the host learns from the module; `solvane
// demo` produces its contact sheet from nothing.
#include <gtest/gtest.h>

#include <string>

#include "params/param_table.h"
#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

TEST(Info, ShowsRegistrationFlagsAndEveryControl) {
    const RunResult r = runSolvane({"info"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* text : {"vesk_Solvane", "vesk Solvane", "Tarnwick", "EffectMain", "'eFKT'", "13.28", "0x06008220",
                             "0x08001400", "SUPPORTS_SMART_RENDER", "525825 (1.0.0 release, build 1)",
                             "16 (the input layer and 15 controls)", "\"About...\""})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    // One row per control, in the table's order, with its disk id.
    std::size_t at = 0;
    int index = 1;
    for (const ParamRow& entry : registeredParams()) {
        const std::string name(entry.name);
        // Appended rather than concatenated: GCC 12 at -O3 reports a false
        // -Wrestrict inside operator+ chains.
        std::string number = "  ";
        number += std::to_string(index);
        number += ' ';
        std::string diskId = " ";
        diskId += std::to_string(entry.diskId);
        diskId += ' ';
        const std::size_t row = r.out.find(number, at);
        ASSERT_NE(row, std::string::npos) << name;
        const std::size_t lineEnd = r.out.find('\n', row);
        const std::string line = r.out.substr(row, lineEnd - row);
        EXPECT_NE(line.find(name), std::string::npos) << line;
        EXPECT_NE(line.find(diskId), std::string::npos) << line;
        at = lineEnd;
        ++index;
    }
    // Each control's description follows its row, wrapped to the table's
    // last column: read with the wrapping undone.
    std::string words;
    for (char c : r.out) {
        const bool space = c == ' ' || c == '\n';
        if (!(space && (words.empty() || words.back() == ' '))) words += space ? ' ' : c;
    }
    std::size_t after = 0;
    for (const ParamRow& entry : registeredParams()) {
        const std::size_t found = words.find(std::string(entry.description), after);
        EXPECT_NE(found, std::string::npos) << entry.name << " is not described as \"" << entry.description << "\"";
        if (found != std::string::npos) after = found;
    }
}

TEST(Demo, WritesTheContactSheet) {
    TempDir dir;
    const RunResult r = runSolvane({"demo", dir.file("sheet.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png png = readPng(dir.file("sheet.png"));
    EXPECT_GT(png.width, 3 * 320);
    EXPECT_GT(png.height, 3 * 200);
    // The legend names the panels in order.
    std::size_t at = 0;
    for (const char* label :
         {"Source", "Circle", "Ring", "Donut", "Spiral", "3 Star", "5 Star", "8 Star", "Custom Layer"}) {
        const std::size_t found = r.out.find(label, at);
        EXPECT_NE(found, std::string::npos) << label;
        at = found;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sheet.png"});
}

}  // namespace
}  // namespace vesk::clitest
