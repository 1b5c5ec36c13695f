// The small built-in letters the installation writes the words of its buttons, tabs and panels with:
// capitals, digits and common signs, 5 x 7 pixels each, drawn here for this installation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::install {

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 7;
// The advance from one letter to the next, a blank column between them.
inline constexpr int32_t kGlyphAdvance = kGlyphWidth + 1;

// The glyph of the character: seven rows from the top, bit 4 the leftmost column. A small letter takes its
// capital; a character without a glyph is blank.
const std::array<uint8_t, kGlyphHeight>& Glyph(char c);

// The width of the text in pixels at the scale (no blank after its last letter).
int32_t TextWidth(std::string_view text, int32_t scale = 1);

}  // namespace qor::install
