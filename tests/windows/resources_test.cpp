// The resources the host and the About dialog read from the .aex: the
// property list, the dialog template and the banner picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/module_info.h"
#include "host/pipl/pipl.h"
#include "resources/banner_png.h"
#include "tests/windows/dialog_template.h"
#include "tests/windows/loaded_module.h"

namespace vesk {
namespace {

// Checks three resources embedded in the loaded module by fetching their raw bytes through the
// Win32 resource calls. The property list and dialog tests go through languagesOf, to see which
// translations exist, and then through resourceBytes; the banner test finds its data directly. The
// property list and the banner are first compared whole with the arrays compiled into the test and
// then decoded field by field, so wrong content is noticed even when both copies agree. The spans
// view the module's own memory and are not copies, so the module has to stay loaded while they are
// in use.
constexpr WORD kEnglishUs = 1033;

// The lambda captures nothing, so it converts to a plain callback pointer, and the vector reaches
// it through the context argument. The result of the enumeration is ignored: a resource that does
// not exist simply gives an empty vector, which the callers' expectations then reject.
std::vector<WORD> languagesOf(HMODULE module, LPCWSTR type, LPCWSTR name) {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(
        module, type, name,
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR context) -> BOOL {
            reinterpret_cast<std::vector<WORD>*>(context)->push_back(language);
            // TRUE keeps the enumeration going. Stopping at the first language would hide a second
            // translation, which the callers want to see.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// The bytes of one resource, found for the given language.
std::span<const uint8_t> resourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    HRSRC info = FindResourceExW(module, type, name, language);
    if (info == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (loaded == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    // A null pointer is paired with length 0, so a failure at any step here reaches the caller as
    // an empty span.
    return {data, data == nullptr ? 0 : SizeofResource(module, info)};
}

// Widens each char to one code unit without decoding, so it is right for ASCII text only.
std::u16string utf16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

TEST(PropertyListResource, IsThePiplOfEnglishUsWithTheGeneratedBytes) {
    HMODULE module = testing::loadedModule();
    // Comparing the whole vector demands exactly one translation: none, a second one or another
    // language all fail.
    EXPECT_EQ(languagesOf(module, L"PIPL", MAKEINTRESOURCEW(16000)), std::vector<WORD>{kEnglishUs});
    const auto bytes = resourceBytes(module, L"PIPL", MAKEINTRESOURCEW(16000), kEnglishUs);
    // Fatal on a mismatch, because the memcmp below reads this many bytes from both sides.
    ASSERT_EQ(bytes.size(), piplBytes.size());
    EXPECT_EQ(std::memcmp(bytes.data(), piplBytes.data(), bytes.size()), 0);
    // The same list read field by field: version 1, 13 properties, the first
    // one the kind 'eFKT' under the vendor code '8BIM', 4 bytes of data.
    ASSERT_GE(bytes.size(), 30u);
    // Builds a little-endian value from single bytes, since offsets such as 2 and 6 are not
    // aligned for a 32-bit read. The bytes 0D 00 00 00 give 13.
    auto u32 = [&](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // The version takes only two bytes, which puts the next fields at 2 and 6, the two codes at
    // 10, then 18, 22 and the data at 26. 26 + 4 is the 30 bytes demanded above.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 1);
    EXPECT_EQ(u32(2), 0u);
    EXPECT_EQ(u32(6), 13u);
    // Four-character codes are stored as little-endian numbers, so they read backwards here:
    // '8BIM' becomes "MIB8" and 'eFKT' becomes "TKFe".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 10), 8), "MIB8dnik");
    EXPECT_EQ(u32(18), 0u);
    EXPECT_EQ(u32(22), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 26), 4), "TKFe");
}

TEST(AboutDialogResource, IsTheExtendedTemplateOfTheAboutDialog) {
    HMODULE module = testing::loadedModule();
    const auto languages = languagesOf(module, MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(16001));
    // Only the number of translations is fixed here, not which language it is; the one found is
    // used to fetch the template.
    ASSERT_EQ(languages.size(), 1u);
    const auto bytes = resourceBytes(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(16001), languages[0]);
    ASSERT_FALSE(bytes.empty());
    const testing::DialogTemplate dialog = testing::parseDialogTemplate(bytes);

    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.style, 0x80C800C0u);
    EXPECT_EQ(dialog.exStyle, 0x00010000u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 310);
    EXPECT_EQ(dialog.cy, 102);
    EXPECT_FALSE(dialog.menu.isOrdinal);
    EXPECT_EQ(dialog.menu.name, u"");
    EXPECT_FALSE(dialog.windowClass.isOrdinal);
    EXPECT_EQ(dialog.windowClass.name, u"");
    EXPECT_EQ(dialog.title, u"About");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, 1);
    EXPECT_EQ(dialog.typeface, u"Segoe UI");

    // The predefined control classes, stored as their class atoms.
    constexpr uint16_t kButton = 0x0080;
    constexpr uint16_t kStatic = 0x0082;
    constexpr uint32_t kStaticStyle = 0x50020000;  // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
    constexpr uint32_t kButtonStyle = 0x5001000B;  // WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW
    struct Expected {
        int32_t id;
        uint16_t windowClass;
        std::u16string text;
        int16_t x, y, cx, cy;
        uint32_t style;
    };
    // Rows are compared with the template by position, so the order of the controls matters too.
    // The two buttons span 140 to 216 and 222 to 298, and 298 is also the right edge of the texts
    // (12 + 286), leaving 12 units of the 310 wide dialog.
    const Expected expected[] = {
        {1002, kStatic, u"vesk_Solvane", 12, 9, 286, 14, kStaticStyle},
        {-1, kStatic, u"Made by Tarnwick", 12, 29, 286, 10, kStaticStyle},
        {-1, kStatic, utf16(ModuleInfo::supportHost()), 12, 42, 286, 10, kStaticStyle},
        {-1, kStatic, u"Version 1.0.0", 12, 64, 286, 10, kStaticStyle},
        {1001, kButton, u"More", 140, 82, 76, 12, kButtonStyle},
        {2, kButton, u"Close", 222, 82, 76, 12, kButtonStyle},
    };
    // The web-site line carries the host name alone.
    EXPECT_EQ(expected[2].text.find(u"://"), std::u16string::npos);
    EXPECT_EQ(expected[2].text.find(u'/'), std::u16string::npos);
    // An empty host name would pass both searches above and would also match an empty control
    // text, so it needs its own check.
    EXPECT_FALSE(expected[2].text.empty());

    // Fatal, because the loop uses the same index for both lists and a longer dialog would read
    // past the end of expected.
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        // Adds the control's index to each failure reported in this pass, as the expectations
        // below do not name the control.
        SCOPED_TRACE("control " + std::to_string(i));
        const testing::DialogItem& item = dialog.items[i];
        const Expected& want = expected[i];
        EXPECT_EQ(item.id, want.id);
        EXPECT_TRUE(item.windowClass.isOrdinal);
        EXPECT_EQ(item.windowClass.ordinal, want.windowClass);
        EXPECT_FALSE(item.title.isOrdinal);
        EXPECT_EQ(item.title.name, want.text);
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.cx, want.cx);
        EXPECT_EQ(item.cy, want.cy);
        EXPECT_EQ(item.style, want.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_TRUE(item.creationData.empty());
    }
    // Nothing but padding after the last control.
    ASSERT_LE(dialog.bytesUsed, bytes.size());
    // The assertion above keeps this unsigned subtraction from wrapping. Up to three leftover
    // bytes pass.
    EXPECT_LT(bytes.size() - dialog.bytesUsed, 4u);
}

// PNG stores its integers with the high byte first: 00 00 03 C0 is 3 * 256 + 192 = 960.
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The PNG chunk checksum (CRC-32, polynomial 0xEDB88320), bit by bit.
uint32_t crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied or skipped without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(BannerResource, IsTheCommittedPngOf960By240RgbNotInterlaced) {
    HMODULE module = testing::loadedModule();
    // FindResourceW takes the name before the type, the reverse of FindResourceExW in
    // resourceBytes.
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(2001), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    ASSERT_NE(info, nullptr);
    HGLOBAL loaded = LoadResource(module, info);
    ASSERT_NE(loaded, nullptr);
    const std::span<const uint8_t> png(static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(module, info));
    ASSERT_EQ(png.size(), bannerPngSize);
    EXPECT_EQ(std::memcmp(png.data(), bannerPng, bannerPngSize), 0);

    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The least a PNG can hold here: 8 bytes of signature, 25 for IHDR (12 of framing and 13 of
    // data) and 12 for an empty IEND.
    ASSERT_GE(png.size(), 8u + 25u + 12u);
    ASSERT_EQ(std::memcmp(png.data(), signature, 8), 0);

    // Walk the chunks: every checksum holds, IHDR comes first, IEND last.
    std::vector<std::string> kinds;
    std::size_t at = 8;
    // A chunk has 12 bytes besides its data: length, kind and checksum. With IHDR at 8 and a
    // length of 13, the next chunk starts at 8 + 12 + 13 = 33.
    while (at + 12 <= png.size()) {
        const uint32_t length = bigEndian32(&png[at]);
        // The loop condition keeps the subtraction from wrapping, and this bound keeps the reads
        // below inside the resource.
        ASSERT_LE(length, png.size() - at - 12);
        kinds.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The checksum covers the kind and the data but not the length field, hence the start at
        // at + 4 and the size 4 + length.
        EXPECT_EQ(crc32(png.subspan(at + 4, 4 + length)), bigEndian32(&png[at + 8 + length])) << kinds.back();
        if (kinds.back() == "IHDR") {
            ASSERT_EQ(length, 13u);
            const uint8_t* ihdr = &png[at + 8];
            EXPECT_EQ(bigEndian32(ihdr), 960u);
            EXPECT_EQ(bigEndian32(ihdr + 4), 240u);
            EXPECT_EQ(ihdr[8], 8) << "bit depth";
            EXPECT_EQ(ihdr[9], 2) << "colour type: RGB without alpha";
            EXPECT_EQ(ihdr[10], 0) << "compression";
            EXPECT_EQ(ihdr[11], 0) << "filter method";
            EXPECT_EQ(ihdr[12], 0) << "interlace";
        }
        at += 12 + length;
    }
    // Fewer than 12 stray bytes at the end would stop the walk early and leave at short of the
    // size.
    EXPECT_EQ(at, png.size());
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "IHDR");
    EXPECT_EQ(kinds.back(), "IEND");
    // A tRNS chunk can make an RGB picture partly transparent even though its colour type has no
    // alpha.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "tRNS"), 0) << "no transparency";
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), "IDAT"), 1);
}

}  // namespace
}  // namespace vesk
