// The indicator icons drawn at four times their size: which bitmaps get them, the shapes' sample points,
// the outline of the selected images, the ramp of a palette with nothing but the transparent colour, and
// the twenty buffers of one palette pinned by their CRC-32.
#include "ui/map/sector_indicator_icons.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "install/bmp_file_builder.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::map {
namespace {

// A 6 x 6 x 6 colour cube in entries 1-216, entry 0 the transparent magenta.
std::vector<uint32_t> CubePalette() {
  // The loops put a colour at index 1 + 36r + 6g + b: r 5, g 1, b 1 lands on 1 + 180 + 6 + 1 = 188
  // and is 0xFF3333. Steps of 51 make the sixth level exactly 255.
  std::vector<uint32_t> palette{0xFF00FF};
  for (uint32_t r = 0; r < 6; ++r) {
    for (uint32_t g = 0; g < 6; ++g) {
      for (uint32_t b = 0; b < 6; ++b) palette.push_back((r * 51) << 16 | (g * 51) << 8 | b * 51);
    }
  }
  return palette;
}

// Builds a BMP file in memory and loads it, so the bitmap comes through the normal loader. Every
// pixel stays 0: the sharp icons are drawn from shapes and take only size and palette from the
// bitmap.
std::unique_ptr<ui::DibBitmap> Icon(int32_t width, int32_t height, uint16_t bits = 8,
                                    std::vector<uint32_t> palette = CubePalette()) {
  install::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bit_count = bits;
  // A 24-bit file has no colour table, so the count stays 0 and the palette argument is ignored.
  spec.colours_used = bits == 8 ? static_cast<uint32_t>(palette.size()) : 0;
  if (bits == 8) spec.palette = palette;
  spec.pixels.assign(static_cast<size_t>(width) * height * (bits / 8), 0);
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<ui::DibBitmap>();
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  bitmap->SetKeyIndex(0);
  return bitmap;
}

// A plain bitwise CRC-32 with the register inverted at the start and the end; an empty buffer
// gives 0.
uint32_t Crc32Of(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    // Subtracting the low bit from 0 gives all ones when it is set and 0 when it is not, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Two neighbouring ids share a shape, the odd one plain and the even one selected: 10771 and 10772
// both give 5384 % 4 = 0, while 10773 gives 5385 % 4 = 1. After eight ids the shapes start again.
int32_t Shape(uint16_t id) { return ((id - 3) / 2) % 4; }
// The second run of eight ids uses the other form of the shapes.
bool Alternate(uint16_t id) { return id >= 10779 && id <= 10786; }

TEST(SectorIndicatorIconsTest, OnlyIndicatorIdsOnLoadedEightBitBitmapsOfTheIconSizesGetScaleFourPixels) {
  IndicatorIconMasks masks;
  struct Case {
    int32_t width;
    int32_t height;
    uint16_t bits;
    uint16_t id;
    bool drawn;
  };
  // The drawn cases cover both accepted widths, 27 and 28, and both heights, 18 and 19. Each
  // refused case breaks a single rule: one pixel too wide or too low, 24 bits, or an id just
  // outside either end of the range.
  const Case cases[] = {
      {27, 18, 8, 10771, true},  {28, 19, 8, 10790, true},  {27, 19, 8, 10780, true},  {29, 18, 8, 10771, false},
      {27, 17, 8, 10771, false}, {27, 18, 24, 10771, false}, {27, 18, 8, 10770, false}, {27, 18, 8, 10791, false},
  };
  for (const Case& c : cases) {
    auto bitmap = Icon(c.width, c.height, c.bits);
    GenerateIndicatorIconHighRes(bitmap.get(), c.id, masks);
    if (c.drawn) {
      EXPECT_EQ(bitmap->HighResScale(), 4) << c.width << "x" << c.height << " id " << c.id;
      EXPECT_EQ(bitmap->HighResPixels(), IndicatorIconPixels(*bitmap, c.id, masks));
      EXPECT_EQ(bitmap->HighResPixels().size(), static_cast<size_t>(16 * c.width * c.height));
    } else {
      EXPECT_TRUE(bitmap->HighResPixels().empty()) << c.width << "x" << c.height << " " << c.bits << " id " << c.id;
      EXPECT_TRUE(IndicatorIconPixels(*bitmap, c.id, masks).empty()) << c.width << "x" << c.height << " " << c.bits;
    }
  }
  ui::DibBitmap empty;
  // A bitmap that was never loaded and a null pointer must both be turned away before size or
  // palette is read.
  GenerateIndicatorIconHighRes(&empty, 10771, masks);
  GenerateIndicatorIconHighRes(nullptr, 10771, masks);
  EXPECT_TRUE(empty.HighResPixels().empty());
}

TEST(SectorIndicatorIconsTest, TheFactoryHasWindowsAndTheMissionWheelHasSpokes) {
  // Points are in units of the small bitmap's pixels. These ones are centres of the four-times
  // grid: column 20, row 4 gives (20.5 x 0.25, 4.5 x 0.25) = (5.125, 1.125).
  EXPECT_TRUE(IndicatorShapeContains(0, false, 5.125, 1.125)) << "a chimney";
  EXPECT_FALSE(IndicatorShapeContains(0, false, 3.625, 7.125)) << "a window";
  EXPECT_TRUE(IndicatorShapeContains(0, false, 3.625, 5.125)) << "the wall above the windows";
  EXPECT_TRUE(IndicatorShapeContains(0, true, 3.625, 5.125)) << "the factory has no other form";
  EXPECT_TRUE(IndicatorShapeContains(3, true, 21.5, 12.5)) << "the hub";
  EXPECT_TRUE(IndicatorShapeContains(3, true, 24.5, 12.5)) << "a spoke";
  // Thirty degrees off the spoke tested above but at the same distance of 3 from the hub, so only
  // the direction can explain the different answer.
  const double angle = std::numbers::pi / 6;
  EXPECT_FALSE(IndicatorShapeContains(3, true, 21.5 + 3 * std::cos(angle), 12.5 + 3 * std::sin(angle)))
      << "between two spokes";
  EXPECT_TRUE(IndicatorShapeContains(3, false, 21.5, 17.5)) << "the ring's bottom";
  EXPECT_TRUE(IndicatorShapeContains(3, false, 21.5, 12.0)) << "the torch inside the ring";
  EXPECT_FALSE(IndicatorShapeContains(3, false, 19.0, 12.4)) << "between the torch and the ring";
  // Shapes are numbered 0 to 3; any other number must contain nothing.
  EXPECT_FALSE(IndicatorShapeContains(4, false, 5, 5));
}

TEST(SectorIndicatorIconsTest, EvenOddPolygonsCountCrossingsAndIgnoreHorizontalEdges) {
  const std::array<std::pair<double, double>, 4> square{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
  // A horizontal ray from (2, 2) meets one upright side, an odd count, so the point is inside.
  // From (5, 2) it meets none or two, depending on its direction, which is even either way. The
  // empty polygon has no edges to cross.
  EXPECT_TRUE(PointInPolygonEvenOdd(2, 2, square));
  EXPECT_FALSE(PointInPolygonEvenOdd(5, 2, square));
  EXPECT_FALSE(PointInPolygonEvenOdd(2, 4.5, square));
  EXPECT_FALSE(PointInPolygonEvenOdd(5, 5, std::span<const std::pair<double, double>>()));
}

TEST(SectorIndicatorIconsTest, SelectedImagesAloneGetAnOutlineAndEveryOutlinePixelTouchesTheShape) {
  IndicatorIconMasks masks;
  auto bitmap = Icon(27, 18);
  // Outline pixels are recognised by this index alone. That works because the cube palette maps
  // the shapes' own shades to other entries; the zero count demanded for odd ids would fail
  // otherwise.
  const uint8_t outline = bitmap->NearestColourIndex(235, 240, 220);
  for (uint16_t id = kFirstIndicatorIcon; id <= kLastIndicatorIcon; ++id) {
    const std::vector<uint8_t> pixels = IndicatorIconPixels(*bitmap, id, masks);
    ASSERT_EQ(pixels.size(), 108u * 72u);
    int32_t outlined = 0;
    for (int32_t r = 0; r < 72; ++r) {
      for (int32_t c = 0; c < 108; ++c) {
        if (pixels[static_cast<size_t>(r * 108 + c)] != outline) continue;
        ++outlined;
        // The centre of a fine pixel in small-bitmap units: column 0 is 0.125 and column 107 is
        // 26.875.
        const double x = (c + 0.5) * 0.25;
        const double y = (r + 0.5) * 0.25;
        EXPECT_FALSE(IndicatorShapeContains(Shape(id), Alternate(id), x, y));
        bool touches = false;
        // Looks in sixteen directions, 22.5 degrees apart, at 0.7 of a small pixel, which is 2.8
        // fine ones. One hit is enough to say that the outline pixel lies against the shape.
        for (int32_t k = 0; k < 16; ++k) {
          const double a = k * 22.5 * std::numbers::pi / 180;
          touches = touches || IndicatorShapeContains(Shape(id), Alternate(id), x + 0.7 * std::cos(a),
                                                      y + 0.7 * std::sin(a));
        }
        EXPECT_TRUE(touches) << "id " << id << " at " << c << ", " << r;
      }
    }
    if (id % 2 == 0) {
      EXPECT_GT(outlined, 0) << "id " << id;
    } else {
      EXPECT_EQ(outlined, 0) << "id " << id;
    }
  }
}

TEST(SectorIndicatorIconsTest, APaletteOfOnlyTheTransparentColourShadesEverythingWithIndexZero) {
  IndicatorIconMasks masks;
  // The single entry is also the key index, so no colour is left to choose from and the search has
  // to fall back on 0. Id 10772 is a selected image, which brings the outline into the check as
  // well.
  auto bitmap = Icon(27, 18, 8, {0x102030});
  EXPECT_EQ(bitmap->NearestColourIndex(250, 65, 45), 0);
  const std::vector<uint8_t> pixels = IndicatorIconPixels(*bitmap, 10772, masks);
  ASSERT_FALSE(pixels.empty());
  for (const uint8_t pixel : pixels) ASSERT_EQ(pixel, 0);
}

TEST(SectorIndicatorIconsTest, NearestColourSkipsTheTransparentIndexAndPrefersTheLowerOfEquals) {
  // Entries 0, 2 and 3 are all exactly 250, 65, 45. With key 0 the search passes over entry 0 and
  // takes 2 before 3; with key 2 entry 0 is free again and wins.
  auto bitmap = Icon(27, 18, 8, {0xFA412D, 0x000000, 0xFA412D, 0xFA412D});
  EXPECT_EQ(bitmap->NearestColourIndex(250, 65, 45), 2);
  bitmap->SetKeyIndex(2);
  EXPECT_EQ(bitmap->NearestColourIndex(250, 65, 45), 0);
}

TEST(SectorIndicatorIconsTest, TheTwentyBuffersOfOnePaletteKeepTheirDigests) {
  IndicatorIconMasks masks;
  // In id order, starting at kFirstIndicatorIcon. A change to shapes, shades, outline or the cube
  // palette alters them; a failure prints the new value in hex.
  constexpr std::array<uint32_t, 20> kDigests{
      0xcd97cb57, 0xebe68f89, 0x74a0f42d, 0x16911f62, 0xfd8a72bf, 0x26203f75, 0xc55cb8a3, 0x0cfc2b8c, 0x2d22e90d, 0x0b53add3,
      0xa1e52f90, 0xc3d4c4df, 0xe561101b, 0x25f2abf1, 0x9754b4dd, 0xcc8d68fb, 0xc1376f39, 0xe7462be7, 0x4a543a1c, 0x2865d153};
  auto bitmap = Icon(27, 18);
  for (uint16_t id = kFirstIndicatorIcon; id <= kLastIndicatorIcon; ++id) {
    const uint32_t digest = Crc32Of(IndicatorIconPixels(*bitmap, id, masks));
    EXPECT_EQ(digest, kDigests[id - kFirstIndicatorIcon]) << "id " << id << std::hex << " digest 0x" << digest;
  }
}

TEST(SectorIndicatorIconsTest, OneMemoServingEverySizeAndPaletteDrawsWhatAFreshOneDraws) {
  // The memo keys a shape by icon and size alone: the palette's ramp is applied to it anew on every draw.
  IndicatorIconMasks shared;
  // The first and third have the same size and different palettes, so the third draw of an icon
  // meets the shape that the first one left in the shared memo. Colours kept in the memo would
  // show up there.
  const std::unique_ptr<ui::DibBitmap> bitmaps[] = {Icon(27, 18), Icon(28, 19), Icon(27, 18, 8, {0xFF00FF, 0xFA412D})};
  for (uint16_t id = kFirstIndicatorIcon; id <= kLastIndicatorIcon; ++id) {
    for (const auto& bitmap : bitmaps) {
      IndicatorIconMasks fresh;
      EXPECT_EQ(IndicatorIconPixels(*bitmap, id, shared), IndicatorIconPixels(*bitmap, id, fresh))
          << "id " << id << " at " << bitmap->Width() << "x" << bitmap->AbsHeight();
    }
  }
}

}  // namespace
}  // namespace qor::map
