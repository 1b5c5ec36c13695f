// The emulated hardware palette and colour matching: the system palette with its static colours, logical
// palettes and their realization, the nearest-colour search, and the colour translation between tables
// that blits use, cached while nothing it is built from changes. Failures are Win32 results only.
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "minwin/gdi_object.h"

namespace qor::minwin {

inline constexpr UINT SYSPAL_STATIC = 1;
inline constexpr UINT SYSPAL_NOSTATIC = 2;

namespace mwgdi {

// The colours the system reserves at indexes 0 to 9 and 246 to 255, as 0x00RRGGBB.
inline constexpr std::array<uint32_t, 20> kStaticColors = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The system index of static colour i.
constexpr int32_t StaticColorIndex(size_t i) {
  return i < 10 ? static_cast<int32_t>(i) : static_cast<int32_t>(236 + i);
}

// What a colour translation was last built from, and its result; rebuilt when any of it differs.
struct ColorTranslationCache {
  bool valid = false;
  std::vector<uint32_t> source;
  std::vector<uint32_t> destination;  // the destination table, the system colours without one
  bool destination_has_table = false;
  std::vector<PALETTEENTRY> palette_entries;  // the destination DC's palette, without a table only
  std::vector<uint8_t> palette_mapping;
  bool translates = false;
  std::array<uint8_t, 256> table{};
};

constexpr uint32_t ColorRefToRgb(COLORREF color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
constexpr uint32_t EntryColor(const PALETTEENTRY& entry) {
  return (uint32_t{entry.peRed} << 16) | (uint32_t{entry.peGreen} << 8) | entry.peBlue;
}

// The lowest index whose colour equals `color` (low 24 bits), else the lowest of least squared distance;
// 0 for an empty table.
int32_t NearestColorIndex(const uint32_t* table, int32_t count, uint32_t color);
// NearestColorIndex over one table for many colours: a bitmap drawn maps and translates its whole palette,
// 256 linear searches of the table each time (a mostly black one, before the game's palette is realized).
// The table is sorted once, when first asked, each colour kept at its lowest index; a colour is found among
// them by a binary search, else from its place outward until the red difference alone is past the best
// distance. Same answers, ties to the lowest index. The table must not change while the matcher is used.
class NearestColorMatcher {
 public:
  NearestColorMatcher(const uint32_t* table, int32_t count) : table_(table), count_(table != nullptr ? count : 0) {}
  int32_t Find(uint32_t color);

 private:
  const uint32_t* table_;
  int32_t count_;
  bool sorted_ = false;
  // Colour (low 24 bits) above the index, ascending, each colour once at its lowest index.
  std::array<uint64_t, 256> order_{};
  int32_t size_ = 0;
};
// The system index of each colour mapped so far, kept while the system colours stay those it was found
// among: every bitmap drawn makes a palette of the same colours and maps it three times over, a sort of the
// system colours and 256 searches each time. Answers as NearestColorMatcher does.
class SystemColorMemo {
 public:
  SystemColorMemo() = default;
  SystemColorMemo(const SystemColorMemo&) = delete;  // its matcher points into it
  SystemColorMemo& operator=(const SystemColorMemo&) = delete;
  // Readies the memo for these colours; what it kept for any others goes.
  void Use(const std::array<uint32_t, 256>& colors);
  // The index of the colour (low 24 bits) among the colours last given to Use.
  uint8_t Find(uint32_t color);

 private:
  // Four times the colours of a whole memo, so a probe ends at an empty slot.
  static constexpr size_t kSlots = 4096;
  static constexpr size_t kMostKept = kSlots / 4;
  static constexpr uint32_t kUsed = 1u << 24;

  std::array<uint32_t, 256> colors_{};
  bool valid_ = false;
  NearestColorMatcher nearest_{colors_.data(), 256};
  std::array<uint32_t, kSlots> keys_{};  // the colour with kUsed, 0 for an empty slot
  std::array<uint8_t, kSlots> indexes_{};
  size_t kept_ = 0;
};

// The one emulated hardware palette of a GDI.
struct SystemPalette {
  SystemPalette();
  std::array<uint32_t, 256> colors{};
  uint8_t static_use = 1;  // 1: the 20 static colours are reserved
  int32_t generation = 1;  // raised whenever a realization or a change of use alters the colours
  SystemColorMemo mapped;  // MapToSystem's answers
};

// The installed GDI's system palette; null without one.
SystemPalette* CurrentSystemPalette();

// Brings the palette's mapping to one system index per entry; nothing while a realized mapping is whole.
void MapToSystem(Palette& palette);
// Claims system indexes for the DC's palette (a memory DC only maps it) and answers the change count.
UINT RealizeIntoSystemPalette(Dc& dc);
// Fills `out` with the destination's value for each source value and answers true, or answers false for the
// identity (out untouched when the tables are one in memory).
bool BuildColorTranslation(const uint32_t* source, int32_t source_count, const Dc& destination,
                           std::array<uint8_t, 256>& out);
// The same through a cache (by default the GDI's blits' one): the translation table, or null for the identity.
const uint8_t* CachedColorTranslation(const uint32_t* source, int32_t source_count, const Dc& destination);
const uint8_t* CachedColorTranslation(const uint32_t* source, int32_t source_count, const Dc& destination,
                                      ColorTranslationCache& cache);
// Writes each of the `count` values of `from` through the translation table to `to` (the two apart).
void TranslateRow(const uint8_t* from, uint8_t* to, size_t count, const uint8_t* table);
// Copies the 256 system colours into `colors` (1024 bytes) and the generation into `generation` when given.
void GetSystemPalette(uint32_t* colors, int32_t* generation);

}  // namespace mwgdi

// Win32 entry points.
HPALETTE CreatePalette(const LOGPALETTE* palette);
BOOL ResizePalette(HPALETTE palette, UINT count);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT RealizePalette(HDC hdc);  // GDI_ERROR for a bad DC
UINT SetSystemPaletteUse(HDC hdc, UINT use);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);

}  // namespace qor::minwin
