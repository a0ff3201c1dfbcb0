// The property list against a byte-for-byte copy written from the host's layout
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module_info.h"
#include "host/pipl/pipl.h"

namespace vesk {
namespace {

// The expected resource, written out from the host's layout: four-character
// codes appear byte-reversed because they are stored as little-endian words.
std::vector<uint8_t> expectedPipl(const std::string& url) {
    std::vector<uint8_t> b;
    auto bytes = [&](std::initializer_list<int> v) {
        for (int x : v) b.push_back(uint8_t(x));
    };
    auto text = [&](const std::string& s) {
        for (char c : s) b.push_back(uint8_t(c));
    };
    auto zeros = [&](int n) { b.insert(b.end(), std::size_t(n), 0); };
    // The 13 is the number of properties that follow and has to change when one is added or
    // removed.
    bytes({1, 0, 0, 0, 0, 0, 13, 0, 0, 0});
    text("MIB8dnik");
    zeros(4);
    bytes({4, 0, 0, 0});
    text("TKFe");
    text("MIB8eman");
    zeros(4);
    // The length is a little-endian word and counts the padded data: one byte for the string
    // length, 12 characters and 3 zeros make 16.
    bytes({16, 0, 0, 0, 12});
    text("vesk_Solvane");
    zeros(3);
    text("MIB8gtac");
    zeros(4);
    bytes({12, 0, 0, 0, 8});
    text("Tarnwick");
    zeros(3);
    text("MIB84668");
    zeros(4);
    bytes({12, 0, 0, 0});
    text("EffectMain");
    zeros(2);
    text("MIB8RVPe");
    zeros(4);
    bytes({4, 0, 0, 0, 2, 0, 0, 0});
    text("MIB8RVSe");
    zeros(4);
    bytes({4, 0, 0, 0, 13, 0, 28, 0});
    text("MIB8REVe");
    zeros(4);
    bytes({4, 0, 0, 0, 0x01, 0x06, 0x08, 0x00});
    text("MIB8FNIe");
    zeros(4);
    // Here the length is 2 although four bytes follow, so this one leaves the padding out.
    bytes({2, 0, 0, 0, 0, 0, 0, 0});
    text("MIB8OLGe");
    zeros(4);
    bytes({4, 0, 0, 0, 0x20, 0x82, 0x00, 0x06});
    text("MIB82LGe");
    zeros(4);
    bytes({4, 0, 0, 0, 0x00, 0x14, 0x00, 0x08});
    text("MIB8ANMe");
    zeros(4);
    bytes({16, 0, 0, 0, 12});
    text("vesk Solvane");
    zeros(3);
    text("MIB8LFea");
    zeros(4);
    bytes({4, 0, 0, 0, 0, 0, 0, 0});
    // One length byte plus the text, rounded up to a multiple of 4: 24 characters give 28, with 3
    // zeros at the end. Both numbers are written as single bytes, so the text may have at most 251
    // characters.
    const int padded = int((url.size() + 1 + 3) / 4 * 4);
    text("MIB8LRUe");
    zeros(4);
    bytes({padded, 0, 0, 0, int(url.size())});
    text(url);
    zeros(padded - int(url.size()) - 1);
    return b;
}

TEST(PropertyList, MatchesTheHostLayoutByteForByte) {
    const std::vector<uint8_t> actual(piplBytes.begin(), piplBytes.end());
    EXPECT_EQ(actual, expectedPipl(std::string(ModuleInfo::supportUrl)));
    // 10 bytes of header, 13 property headers of 16 bytes, 116 bytes of data.
    if (ModuleInfo::supportUrl == "https://tarnwick.example") {
        EXPECT_EQ(actual.size(), 334u);
    }
}

TEST(ModuleInfo, SupportHostDropsSchemeAndPath) {
    // Checked at compile time, so supportHost must stay usable in constant expressions.
    static_assert(ModuleInfo::supportHost().find("://") == std::string_view::npos);
    // Compares with everything after the scheme, so it holds for a support URL that has no path.
    EXPECT_EQ(ModuleInfo::supportHost(), ModuleInfo::supportUrl.substr(ModuleInfo::supportUrl.find("://") + 3));
}

}  // namespace
}  // namespace vesk
