#include "install/executable_art.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "install/art_palette.h"
#include "install/canvas.h"
#include "install/message_index_art.h"
#include "install/resource_library.h"
#include "install/strategy_screen_art.h"

namespace qor::install {

namespace {

constexpr uint16_t kEnglish = 0x409;
constexpr uint16_t kCursorImageType = 1;
constexpr uint16_t kIconImageType = 3;
constexpr uint16_t kCursorGroupType = 12;
constexpr uint16_t kIconGroupType = 14;
constexpr uint16_t kProgramIcon = 1000;
constexpr uint16_t kGameCursor = 1001;
constexpr uint16_t kTargetCursor = 1002;
constexpr int32_t kSize = 32;
// A 32-pixel row of one bit a pixel, padded to four bytes as DIB rows are.
constexpr size_t kMaskStride = 4;

// The AND mask of a picture, rows from the bottom as DIBs store them: set where `clear` says the pixel
// shows what is under it.
template <typename Clear>
Bytes MaskRows(Clear clear) {
  Bytes rows;
  for (int32_t y = kSize - 1; y >= 0; --y) {
    uint8_t row[kMaskStride] = {};
    for (int32_t x = 0; x < kSize; ++x) {
      if (clear(x, y)) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    }
    rows.insert(rows.end(), row, row + kMaskStride);
  }
  return rows;
}

// A planet with a ring and a star over it, on the installation's palette, keyed outside.
Bytes IconImage() {
  Canvas icon(kSize, kSize);
  icon.Sphere(15, 17, 10, Hue::kTeal);
  for (int32_t x = 1; x < 31; ++x) {
    const int32_t y = 20 - (x - 15) / 4;
    if (std::abs(x - 15) > 8 || y > 22) icon.Set(x, y, Shade(Hue::kGold, 26));
  }
  icon.Line(26, 2, 26, 8, kWhiteIndex);
  icon.Line(23, 5, 29, 5, kWhiteIndex);
  DibSpec spec;
  spec.width = kSize;
  spec.stored_height = 2 * kSize;
  spec.bit_count = 8;
  spec.palette = ArtPalette();
  spec.colours_used = static_cast<uint32_t>(spec.palette.size());
  for (int32_t y = kSize - 1; y >= 0; --y) {
    for (int32_t x = 0; x < kSize; ++x) spec.colour_rows.push_back(icon.At(x, y));
  }
  spec.mask_rows = MaskRows([&](int32_t x, int32_t y) { return icon.At(x, y) == kKeyIndex; });
  return DibBitmap(spec);
}

// A two-colour cursor: `ink` gives 0 for clear, 1 for black and 2 for white at each pixel.
template <typename Ink>
Bytes CursorImage(uint16_t hot_x, uint16_t hot_y, Ink ink) {
  DibSpec spec;
  spec.width = kSize;
  spec.stored_height = 2 * kSize;
  spec.bit_count = 1;
  spec.palette = {0x000000, 0xFFFFFF};
  spec.colours_used = 2;
  for (int32_t y = kSize - 1; y >= 0; --y) {
    uint8_t row[kMaskStride] = {};
    for (int32_t x = 0; x < kSize; ++x) {
      if (ink(x, y) == 2) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    }
    spec.colour_rows.insert(spec.colour_rows.end(), row, row + kMaskStride);
  }
  spec.mask_rows = MaskRows([&](int32_t x, int32_t y) { return ink(x, y) == 0; });
  return CursorImageResource(hot_x, hot_y, DibBitmap(spec));
}

// The game's pointer: a white arrow outlined in black, its tip the hot spot.
int32_t ArrowInk(int32_t x, int32_t y) {
  if (y >= 18 || x > y) return 0;
  const bool edge = x == 0 || x == y || y == 17;
  return edge ? 1 : 2;
}

// The targeting cross: a white ring and four ticks outlined in black around the hot spot at the centre.
int32_t CrossInk(int32_t x, int32_t y) {
  const int32_t dx = x - 15;
  const int32_t dy = y - 15;
  const int32_t distance = dx * dx + dy * dy;
  const bool ring = distance >= 81 && distance <= 121;
  const bool ring_edge = (distance >= 64 && distance < 81) || (distance > 121 && distance <= 144);
  const bool tick = (dx == 0 && std::abs(dy) >= 4 && std::abs(dy) <= 14) || (dy == 0 && std::abs(dx) >= 4 && std::abs(dx) <= 14);
  const bool tick_edge = (std::abs(dx) == 1 && std::abs(dy) >= 3 && std::abs(dy) <= 15) ||
                         (std::abs(dy) == 1 && std::abs(dx) >= 3 && std::abs(dx) <= 15);
  if (ring || tick) return 2;
  return ring_edge || tick_edge ? 1 : 0;
}

}  // namespace

void AddExecutableArt(PeImageBuilder& builder) {
  builder.Add(PeName::Id(kIconImageType), PeName::Id(1), kEnglish, IconImage());
  builder.Add(PeName::Id(kIconGroupType), PeName::Id(kProgramIcon), kEnglish, GroupResource(false, {{kSize, kSize, 8, 1}}));
  builder.Add(PeName::Id(kCursorImageType), PeName::Id(2), kEnglish, CursorImage(0, 0, ArrowInk));
  builder.Add(PeName::Id(kCursorImageType), PeName::Id(3), kEnglish, CursorImage(15, 15, CrossInk));
  builder.Add(PeName::Id(kCursorGroupType), PeName::Id(kGameCursor), kEnglish, GroupResource(true, {{kSize, 2 * kSize, 1, 2}}));
  builder.Add(PeName::Id(kCursorGroupType), PeName::Id(kTargetCursor), kEnglish,
              GroupResource(true, {{kSize, 2 * kSize, 1, 3}}));
  ResourceLibrary texts;
  AddGalaxyButtonTips(texts);
  AddEncyclopediaProgramTexts(texts);
  AddStringTables(builder, texts.resources().strings, kEnglish);
}

}  // namespace qor::install
