/*
 * Builds a small TrueType font table by table and can strike one table from a font's directory.
 * Each table function returns its bytes unpadded; TinyTrueTypeFont then writes the header, one
 * 16-byte record per table and the padded tables, in that order. The tables depend on one another:
 * the glyph count, the metrics count, the offset format and the glyph data's length must agree
 * across them. WithoutTrueTypeTable edits only the directory and shares the header arithmetic.
 */
#include "support/true_type_builder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qor::test {
namespace {

using Bytes = std::vector<uint8_t>;

// TrueType numbers are big-endian, so the high byte goes first; bits above the sixteenth are
// dropped.
void PutU16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void PutU32(Bytes& out, uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}
// Signed and unsigned words both pass through here: -200 is stored as its two's complement 0xFF38,
// and 0xFFFF stays as it is.
void PutI16s(Bytes& out, std::initializer_list<int32_t> values) {
  for (const int32_t value : values) PutU16(out, static_cast<uint32_t>(value) & 0xFFFF);
}
void SetU16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zero bytes, matching the padding in the file: 00 00 00 01 02 gives 1 + 0x02000000 =
// 0x02000001.
uint32_t Checksum(const Bytes& table) {
  uint32_t sum = 0;
  for (size_t i = 0; i < table.size(); i += 4) {
    uint32_t word = 0;
    for (size_t j = 0; j < 4; ++j) word = word << 8 | (i + j < table.size() ? table[i + j] : 0);
    sum += word;
  }
  return sum;
}

// numTables, then the binary-search fields of a directory of that many records.
void PutDirectoryHeader(Bytes& out, uint32_t count) {
  // The largest power of two not above the count: ten tables give 8 and log2 3, so the four words
  // are 10, 128, 3 and 32.
  uint32_t power = 1;
  uint32_t log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  PutU16(out, count);
  PutU16(out, power * 16);
  PutU16(out, log2);
  PutU16(out, count * 16 - power * 16);
}

Bytes Head() {
  Bytes t;
  PutU32(t, 0x00010000);
  PutU32(t, 0x00010000);  // font revision
  PutU32(t, 0);           // checksum adjustment
  PutU32(t, 0x5F0F3CF5);
  PutU16(t, 0x000B);  // baseline at 0, integer scaling, instructions may depend on the size
  PutU16(t, 1000);    // units per em
  for (int i = 0; i < 4; ++i) PutU32(t, 0);  // created, modified
  PutI16s(t, {0, -200, 1000, 800});           // bounding box
  // The fourth word, 0, selects the short offset format that Loca writes.
  PutI16s(t, {0, 8, 2, 0, 0});  // mac style, lowest size, direction, short offsets, glyph format
  return t;
}

Bytes Hhea() {
  Bytes t;
  PutU32(t, 0x00010000);
  PutI16s(t, {800, -200, 90, 1000, 0, 100, 900, 1, 0, 0, 0, 0, 0, 0, 0});
  // Must equal the number of advance and bearing pairs in Hmtx.
  PutU16(t, 2);  // horizontal metrics
  return t;
}

Bytes Maxp() {
  Bytes t;
  PutU32(t, 0x00010000);
  PutI16s(t, {2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  return t;
}

// Version 1 of the table, 86 bytes long, which ends with the two code page words. The Windows
// descent is stored as a positive 250, unlike the negative descender before it.
Bytes Os2() {
  Bytes t;
  PutI16s(t, {1, 600, 400, 5, 0});
  PutI16s(t, {650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0});
  t.insert(t.end(), 10, 0);                 // panose
  for (int i = 0; i < 4; ++i) PutU32(t, 0);  // unicode ranges
  t.insert(t.end(), {'Q', 'O', 'R', ' '});
  PutI16s(t, {0x40, 'A', 'A', 800, -200, 90, 900, 250});
  PutU32(t, 1);  // Latin 1
  PutU32(t, 0);
  return t;
}

// Pairs of advance and left side bearing: 500 and 0 for .notdef, 1000 and 100 for the square,
// whose bearing equals its left edge.
Bytes Hmtx() {
  Bytes t;
  PutI16s(t, {500, 0, 1000, 100});
  return t;
}

// Format 4: "A" to glyph 1, and the closing segment.
Bytes Cmap() {
  Bytes t;
  PutI16s(t, {0, 1, 3, 1});
  // The subtable starts after the 4-byte header and one 8-byte encoding record.
  PutU32(t, 12);
  PutI16s(t, {4, 32, 0, 4, 4, 1, 0});
  // End codes, a padding word, start codes, deltas, range offsets. Glyphs come from adding the
  // delta modulo 65536: 65 + (1 - 65) = 1 for "A", and 0xFFFF + 1 = 0 for the closing segment.
  PutI16s(t, {'A', 0xFFFF, 0, 'A', 0xFFFF, 1 - 'A', 1, 0, 0});
  return t;
}

Bytes Glyf() {
  Bytes t;
  PutI16s(t, {1, 100, 0, 900, 700});  // one contour and its box
  PutI16s(t, {3, 0});                 // last point, no instructions
  t.insert(t.end(), 4, 0x01);         // on-curve points, 16-bit deltas
  // Each coordinate is a step from the point before: x runs 100, 900, 900, 100 and, below, y runs
  // 0, 0, 700, 700.
  PutI16s(t, {100, 800, 0, -800});
  PutI16s(t, {0, 0, 700, 0});
  if (t.size() % 2 != 0) t.push_back(0);
  return t;
}

// One offset more than there are glyphs, each stored halved, so the glyph data must have an even
// length. .notdef runs from 0 to 0 and has no outline; the square's 34 bytes give a last entry of
// 17.
Bytes Loca(size_t glyph_bytes) {
  Bytes t;
  PutI16s(t, {0, 0, static_cast<int32_t>(glyph_bytes / 2)});
  return t;
}

Bytes Name() {
  Bytes t;
  PutI16s(t, {0, 0, 6});
  return t;
}

// Version 3 of the table carries no glyph names.
Bytes Post() {
  Bytes t;
  PutU32(t, 0x00030000);
  PutU32(t, 0);             // italic angle
  PutI16s(t, {-100, 50});  // underline
  for (int i = 0; i < 5; ++i) PutU32(t, 0);
  return t;
}

}  // namespace

std::vector<uint8_t> TinyTrueTypeFont(bool with_os2) {
  const Bytes glyf = Glyf();
  std::vector<std::pair<std::string, Bytes>> tables;  // in tag order
  if (with_os2) tables.emplace_back("OS/2", Os2());
  tables.emplace_back("cmap", Cmap());
  tables.emplace_back("glyf", glyf);
  tables.emplace_back("head", Head());
  tables.emplace_back("hhea", Hhea());
  tables.emplace_back("hmtx", Hmtx());
  tables.emplace_back("loca", Loca(glyf.size()));
  tables.emplace_back("maxp", Maxp());
  tables.emplace_back("name", Name());
  tables.emplace_back("post", Post());
  Bytes out;
  PutU32(out, 0x00010000);
  PutDirectoryHeader(out, static_cast<uint32_t>(tables.size()));
  // The first table follows the directory: with ten tables, 12 + 160 = 172.
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, table] : tables) {
    out.insert(out.end(), tag.begin(), tag.end());
    PutU32(out, Checksum(table));
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(table.size()));
    // The record keeps the true length while the next offset is rounded up to four: OS/2 at 172
    // with 86 bytes puts cmap at 260. The padding in the loop below must round the same way.
    offset += static_cast<uint32_t>((table.size() + 3) & ~size_t{3});
  }
  for (const auto& [tag, table] : tables) {
    out.insert(out.end(), table.begin(), table.end());
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  return out;
}

std::vector<uint8_t> WithoutTrueTypeTable(const std::vector<uint8_t>& font, const std::string& tag) {
  constexpr size_t kHeader = 12;
  constexpr size_t kRecord = 16;
  if (font.size() < kHeader || tag.size() != 4) return {};
  const size_t count = size_t{font[4]} << 8 | font[5];
  // The whole directory must lie within the bytes, or the loop would read past their end; ten
  // records need at least 172 bytes.
  if (count > (font.size() - kHeader) / kRecord) return {};
  Bytes out = font;
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto from = font.begin() + static_cast<std::ptrdiff_t>(kHeader + i * kRecord);
    if (std::equal(tag.begin(), tag.end(), from)) continue;
    // Kept records close up in their old order. Reading from the untouched font means a moved
    // record never overwrites one still to be read.
    std::copy_n(from, kRecord, out.begin() + static_cast<std::ptrdiff_t>(kHeader + kept * kRecord));
    ++kept;
  }
  if (kept == count) return {};
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(kHeader + kept * kRecord), (count - kept) * kRecord, 0);
  Bytes header;
  PutDirectoryHeader(header, static_cast<uint32_t>(kept));
  // The eight bytes from offset 4 are replaced; the version in the first four stays.
  for (size_t i = 0; i < header.size(); i += 2) SetU16(out, 4 + i, uint32_t{header[i]} << 8 | header[i + 1]);
  return out;
}

}  // namespace qor::test
