// The .aex as the host loads it: a DLL of its own that exports both entry
// points, which is what every other test of this program drives.
#include <gtest/gtest.h>

#include <string>

#include "tests/module/entry_points.h"
#include "tests/windows/loaded_module.h"

namespace vesk {
namespace {

// Finds which loaded module an address lies in, or null if none. The reference count is left
// alone, so callers must not free the handle.
HMODULE moduleContaining(const void* address) {
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module)) return nullptr;
    return module;
}

TEST(LoadedModule, ExportsBothEntryPointsByName) {
    HMODULE module = testing::loadedModule();
    for (const char* name : {"EffectMain", "PluginDataEntryFunction2"}) {
        SCOPED_TRACE(name);
        FARPROC address = GetProcAddress(module, name);
        ASSERT_NE(address, nullptr);
        // An export forwarded to another DLL would also be found by name, but its address would
        // lie outside this module.
        EXPECT_EQ(moduleContaining(reinterpret_cast<const void*>(address)), module);
    }
    EXPECT_EQ(GetProcAddress(module, "effectmain"), nullptr) << "export names are case-sensitive";
}

TEST(LoadedModule, ScenariosDriveTheLoadedFileNotALinkedCopy) {
    const hostsim::EntryPoints entry = testing::moduleEntryPoints();
    HMODULE module = testing::loadedModule();
    // A null name gives the handle of the test program itself, so this rules out entry points
    // linked into it.
    ASSERT_NE(module, GetModuleHandleW(nullptr));
    EXPECT_EQ(moduleContaining(reinterpret_cast<const void*>(entry.effectMain)), module);
    EXPECT_EQ(moduleContaining(reinterpret_cast<const void*>(entry.pluginDataEntry)), module);

    wchar_t name[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::wstring path(name, n);
    // 17 is the backslash plus the 16 characters of the file name; including the backslash rules
    // out a longer name with the same ending.
    EXPECT_EQ(path.substr(path.size() - 17), L"\\vesk_Solvane.aex");
}

}  // namespace
}  // namespace vesk
