// The built file's own headers: only the entry points leave the module,
// and it needs no DLL that Windows does not ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/windows/loaded_module.h"
#include "tests/windows/pe_image.h"

namespace vesk {
namespace {

using testing::moduleImageProblems;
using testing::readPeImage;

std::vector<uint8_t> moduleFile() {
    std::ifstream in(std::filesystem::path(testing::modulePath()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += item + "\n";
    return out;
}

// Overwrites every occurrence of `from` with `to` (same length).
int replaceAll(std::vector<uint8_t>& bytes, std::string_view from, std::string_view to) {
    int count = 0;
    for (auto at = bytes.begin();; ++at) {
        at = std::search(at, bytes.end(), from.begin(), from.end());
        if (at == bytes.end()) return count;
        std::copy(to.begin(), to.end(), at);
        ++count;
    }
}

TEST(ModuleFile, IsAnX64DllExportingOnlyTheEntryPointsAndImportingOnlyWindows) {
    const std::vector<uint8_t> bytes = moduleFile();
    ASSERT_FALSE(bytes.empty());
    const testing::PeImage image = readPeImage(bytes);
    EXPECT_EQ(moduleImageProblems(image), std::vector<std::string>{}) << joined(moduleImageProblems(image));
    std::vector<std::string> exports = image.exportNames;
    std::sort(exports.begin(), exports.end());
    EXPECT_EQ(exports, (std::vector<std::string>{"EffectMain", "LensEffectMain", "PluginDataEntryFunction2"}));
    // Statically linked, the module still needs the system's own libraries;
    // an empty list would mean the import table went unread.
    EXPECT_NE(std::find_if(image.importedDlls.begin(), image.importedDlls.end(),
                           [](const std::string& dll) { return dll == "KERNEL32.dll"; }),
              image.importedDlls.end())
        << joined(image.importedDlls);
    RecordProperty("imports", joined(image.importedDlls));
}

// The check itself must see a foreign runtime or a stray export: the same
// file, altered in place, is rejected.
TEST(ModuleFile, CheckRejectsAForeignImportOrAnExtraExport) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view from, to;
        const char* problem;
    };
    const Case cases[] = {
        {"KERNEL32.dll"sv, "libgcc_s.dll"sv, "imports libgcc_s.dll"},
        // The export names stand sorted and back to back.
        {"EffectMain\0LensEffectMain"sv, "EffectMaiX\0LensEffectMain"sv,
         "exports: EffectMaiX LensEffectMain PluginDataEntryFunction2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<uint8_t> bytes = moduleFile();
        ASSERT_GT(replaceAll(bytes, c.from, c.to), 0);
        const std::vector<std::string> problems = moduleImageProblems(readPeImage(bytes));
        EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end()) << joined(problems);
    }
}

// GetDpiForWindow (Windows 10 version 1607) is looked up at run time: as an
// import it would keep the module from loading on any older Windows.
TEST(ModuleFile, FindsGetDpiForWindowAtRunTime) {
    const std::vector<uint8_t> bytes = moduleFile();
    ASSERT_FALSE(bytes.empty());
    const testing::PeImage image = readPeImage(bytes);
    std::string user32;
    for (const testing::ImportedFunction& f : image.importedFunctions) {
        if (f.dll == "USER32.dll") user32 += f.name + "\n";
    }
    // The dialog's own functions are there: the table was read.
    EXPECT_NE(user32.find("DialogBoxParamW\n"), std::string::npos) << user32;
    EXPECT_EQ(user32.find("GetDpiForWindow\n"), std::string::npos) << user32;
    RecordProperty("USER32 imports", user32);
}

// The check sees such an import: an imported name of the same length,
// renamed in place, is rejected with the release that brought it.
TEST(ModuleFile, CheckRejectsAFunctionThatOlderWindowsLacks) {
    using namespace std::string_view_literals;
    constexpr auto late = "GetDpiForWindow"sv;
    std::vector<uint8_t> bytes = moduleFile();
    const testing::PeImage image = readPeImage(bytes);
    const auto same = std::find_if(image.importedFunctions.begin(), image.importedFunctions.end(),
                                   [&](const testing::ImportedFunction& f) { return f.name.size() == late.size(); });
    ASSERT_NE(same, image.importedFunctions.end()) << "no imported name of " << late.size() << " characters";
    const std::string from = same->name + std::string(1, '\0');
    ASSERT_GT(replaceAll(bytes, from, std::string(late) + std::string(1, '\0')), 0);
    const std::vector<std::string> problems = moduleImageProblems(readPeImage(bytes));
    EXPECT_NE(std::find(problems.begin(), problems.end(), "imports GetDpiForWindow, new in Windows 10 version 1607"),
              problems.end())
        << joined(problems);
}

TEST(ModuleFile, OnlyWindowsOwnDllsCountAsSystemDlls) {
    struct Case {
        const char* name;
        bool system;
    };
    const Case cases[] = {
        {"KERNEL32.dll", true},      {"msvcrt.dll", true},          {"USER32.dll", true},
        {"d3d11.dll", true},         {"WindowsCodecs.dll", true},   {"api-ms-win-crt-runtime-l1-1-0.dll", true},
        {"libstdc++-6.dll", false},  {"libgcc_s_seh-1.dll", false}, {"libwinpthread-1.dll", false},
        {"kernel32.dll.bak", false}, {"vesk_Solvane.aex", false},   {"api-ms-win-evil", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::isWindowsSystemDll(c.name), c.system) << c.name;
    }
}

}  // namespace
}  // namespace vesk
