// The Lens effect's property list as the host finds it in the .aex, and the entry point it names
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/pipl/pipl.h"
#include "tests/windows/loaded_module.h"

namespace vesk {
namespace {

constexpr WORD kEnglishUs = 1033;

// The text of the list's Windows x64 entry-point property ('8664'), found by
// walking the properties as the host does.
std::string entryPointOf(const uint8_t* bytes, std::size_t size) {
    auto u32 = [&](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    std::size_t at = 10;
    for (uint32_t i = 0, n = u32(6); i < n && at + 16 <= size; ++i) {
        const uint32_t length = u32(at + 12);
        if (std::memcmp(bytes + at + 4, "4668", 4) == 0) return std::string(reinterpret_cast<const char*>(bytes + at + 16));
        at += 16 + (length + 3) / 4 * 4;
    }
    return {};
}

TEST(LensPropertyListResource, IsTheSecondPiplWhoseEntryPointTheModuleExports) {
    HMODULE module = testing::loadedModule();
    struct List {
        int id;
        const uint8_t* bytes;
        std::size_t size;
        const char* entryPoint;
    };
    for (const List& list : {List{kPiplResourceId, piplBytes.data(), piplBytes.size(), "EffectMain"},
                             List{kLensPiplResourceId, lensPiplBytes.data(), lensPiplBytes.size(), "LensEffectMain"}}) {
        SCOPED_TRACE(list.id);
        HRSRC info = FindResourceExW(module, L"PIPL", MAKEINTRESOURCEW(list.id), kEnglishUs);
        ASSERT_NE(info, nullptr);
        HGLOBAL loaded = LoadResource(module, info);
        ASSERT_NE(loaded, nullptr);
        const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
        ASSERT_EQ(SizeofResource(module, info), list.size);
        EXPECT_EQ(std::memcmp(data, list.bytes, list.size), 0);
        const std::string entry = entryPointOf(data, list.size);
        EXPECT_EQ(entry, list.entryPoint);
        EXPECT_NE(GetProcAddress(module, entry.c_str()), nullptr);
    }
}

}  // namespace
}  // namespace vesk
