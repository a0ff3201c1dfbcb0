// A tiny built-in font for labelling diagrams and contact sheets without any font dependency
#pragma once

#include <array>
#include <cstdint>

namespace vesk::cli {

// A 5 x 7 pixel font for labels: capital letters, digits and a little
// punctuation. Lower-case letters are drawn as capitals.
constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 7;

// Row bits of one character, top row first, bit 4 the leftmost column; an
// unknown character gives an empty box outline.
std::array<uint8_t, kGlyphHeight> glyph(char c);

}  // namespace vesk::cli
