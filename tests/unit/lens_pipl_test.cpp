// The Lens effect's property list read back property by property, against the first effect's beside it
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/pipl/pipl.h"

namespace vesk {
namespace {

// A property list's properties by key (the key's characters as stored,
// reversed), each with its data bytes, as the host's reader walks them.
std::map<std::string, std::vector<uint8_t>> propertiesOf(const uint8_t* bytes, std::size_t size) {
    auto u32 = [&](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    std::map<std::string, std::vector<uint8_t>> out;
    const uint32_t count = u32(6);
    std::size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_LE(at + 16, size);
        if (at + 16 > size) break;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + at), 4), "MIB8");
        const std::string key(reinterpret_cast<const char*>(bytes + at + 4), 4);
        const uint32_t length = u32(at + 12);
        at += 16;
        out[key] = std::vector<uint8_t>(bytes + at, bytes + at + length);
        at += (length + 3) / 4 * 4;
    }
    EXPECT_EQ(at, size);
    return out;
}

std::string pascal(const std::vector<uint8_t>& data) {
    return data.empty() ? "" : std::string(data.begin() + 1, data.begin() + 1 + data[0]);
}
std::string cString(const std::vector<uint8_t>& data) { return std::string(reinterpret_cast<const char*>(data.data())); }

TEST(LensPropertyList, NamesTheLensEffectAndItsEntryPointAndOtherwiseMatchesTheFirst) {
    const auto lens = propertiesOf(lensPiplBytes.data(), lensPiplBytes.size());
    const auto first = propertiesOf(piplBytes.data(), piplBytes.size());
    ASSERT_EQ(lens.size(), 13u);
    EXPECT_EQ(pascal(lens.at("eman")), "vesk_Solvane Lens");
    EXPECT_EQ(pascal(lens.at("ANMe")), "vesk Solvane Lens");
    EXPECT_EQ(cString(lens.at("4668")), "LensEffectMain");
    EXPECT_EQ(pascal(lens.at("gtac")), "Tarnwick");
    EXPECT_EQ(cString(first.at("4668")), "EffectMain");
    // Kind, versions, flag words (no GPU rendering claimed) and address are
    // the module's, as the first effect's list gives them.
    for (const auto& [key, data] : first) {
        if (key == "eman" || key == "ANMe" || key == "4668") continue;
        EXPECT_EQ(lens.at(key), data) << key;
    }
    EXPECT_EQ(lens.at("OLGe"), (std::vector<uint8_t>{0x20, 0x82, 0x00, 0x06}));
    EXPECT_EQ(lens.at("2LGe"), (std::vector<uint8_t>{0x00, 0x14, 0x00, 0x08}));
    EXPECT_NE(kLensPiplResourceId, kPiplResourceId);
}

}  // namespace
}  // namespace vesk
