// TrueType files made in code for the text tests and the font fuzz target: a tiny face of one square glyph
// (for "A"), and any font's table directory rewritten without one table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::test {

// A 1000-unit em face whose only glyph besides .notdef is a square for "A" (advance 1000, box 100..900 by
// 0..700); hhea ascender 800, descender -200, line gap 90; with the OS/2 table, an average width of 600
// and Windows ascent and descent 900 and 250.
std::vector<uint8_t> TinyTrueTypeFont(bool with_os2);

// The font with the table of the four-letter tag taken out of its table directory; the table's bytes stay
// where they were, unreferenced, so every other table's offset still holds. Empty when the bytes hold no
// table directory naming that tag.
std::vector<uint8_t> WithoutTrueTypeTable(const std::vector<uint8_t>& font, const std::string& tag);

}  // namespace qor::test
