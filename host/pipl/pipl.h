// Builds the property lists the host reads before loading the module, one per effect, at compile time from their facts
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/module_info.h"
#include "host/effect_facts.h"

namespace vesk {

// The property list of one effect, which the host reads before it loads the
// module, in the host's little-endian resource layout, built at compile time
// from the effect's facts and ModuleInfo.
// Property data is padded to a multiple of 4 bytes, counted from the start of
// the data (the list header is 10 bytes, so absolute offsets are not aligned).
namespace pipl {

class Writer {
public:
    constexpr void u8(uint8_t v) { bytes.push_back(v); }
    constexpr void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    constexpr void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    // Four-character codes are stored as 32-bit little-endian values, so their
    // characters stand reversed in the bytes.
    constexpr void code(std::string_view fourCc) {
        u32(uint32_t(uint8_t(fourCc[0])) << 24 | uint32_t(uint8_t(fourCc[1])) << 16 |
            uint32_t(uint8_t(fourCc[2])) << 8 | uint32_t(uint8_t(fourCc[3])));
    }
    constexpr void zeros(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) u8(0);
    }
    std::vector<uint8_t> bytes;
};

constexpr std::size_t paddedTo4(std::size_t n) { return (n + 3) / 4 * 4; }

constexpr void header(Writer& w, std::string_view key, uint32_t length) {
    w.code("8BIM");
    w.code(key);
    w.u32(0);  // property id
    w.u32(length);
}
constexpr void property32(Writer& w, std::string_view key, uint32_t value) {
    header(w, key, 4);
    w.u32(value);
}
constexpr void propertyPair16(Writer& w, std::string_view key, uint16_t a, uint16_t b) {
    header(w, key, 4);
    w.u16(a);
    w.u16(b);
}
constexpr void pascalString(Writer& w, std::string_view key, std::string_view text) {
    header(w, key, uint32_t(paddedTo4(text.size() + 1)));
    w.u8(uint8_t(text.size()));
    for (char c : text) w.u8(uint8_t(c));
    w.zeros(paddedTo4(text.size() + 1) - (text.size() + 1));
}
constexpr void cString(Writer& w, std::string_view key, std::string_view text) {
    header(w, key, uint32_t(paddedTo4(text.size() + 1)));
    for (char c : text) w.u8(uint8_t(c));
    w.u8(0);
    w.zeros(paddedTo4(text.size() + 1) - (text.size() + 1));
}

constexpr std::vector<uint8_t> build(const EffectFacts& effect) {
    static_assert(ModuleInfo::supportUrl.size() < 256, "a Pascal string holds at most 255 characters");
    Writer w;
    w.u16(1);   // resource version
    w.u32(0);   // list version
    w.u32(13);  // property count
    property32(w, "kind", uint32_t(ModuleInfo::kind));
    pascalString(w, "name", effect.displayName);
    pascalString(w, "catg", effect.category);
    cString(w, "8664", effect.entryPoint);
    propertyPair16(w, "ePVR", 2, 0);
    propertyPair16(w, "eSVR", uint16_t(ModuleInfo::apiMajor), uint16_t(ModuleInfo::apiMinor));
    property32(w, "eVER", ModuleInfo::version);
    header(w, "eINF", 2);  // the length leaves the two padding bytes out
    w.u16(0);
    w.zeros(2);
    property32(w, "eGLO", uint32_t(effect.outFlags));
    property32(w, "eGL2", uint32_t(effect.outFlags2));
    pascalString(w, "eMNA", effect.matchName);
    property32(w, "aeFL", 0);
    pascalString(w, "eURL", ModuleInfo::supportUrl);
    return w.bytes;
}

template <const EffectFacts& effect>
constexpr std::size_t size = build(effect).size();

template <const EffectFacts& effect>
constexpr std::array<uint8_t, size<effect>> bytes() {
    std::array<uint8_t, size<effect>> out{};
    auto built = build(effect);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = built[i];
    return out;
}

}  // namespace pipl

// The first effect's property list (resource 16000) and the Lens effect's
// (resource 16100).
inline constexpr auto piplBytes = pipl::bytes<kFirstEffectFacts>();
inline constexpr auto lensPiplBytes = pipl::bytes<kLensEffectFacts>();
inline constexpr int kPiplResourceId = 16000;
inline constexpr int kLensPiplResourceId = 16100;

}  // namespace vesk
