// Bitmap drawing: clipping of opaque and keyed copies, true-colour copies, fills, hit tests, colour remaps
// and drawing to device contexts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "install/bmp_file_builder.h"
#include "minwin/bitmap_blit.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "support/gdi_canvas.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::ui {
namespace {

// An 8-bit grey bitmap whose pixel at (x, y) is first + x + y * width unless pixels are given.
std::unique_ptr<DibBitmap> Grey(int32_t width, int32_t height, std::vector<uint8_t> pixels = {},
                                uint8_t first = 1) {
  install::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = install::GreyPalette();
  // A negative height stores the rows top-down and a positive one bottom-up, so the sign has to
  // come off before the pixels are counted.
  const int32_t rows = height < 0 ? -height : height;
  if (pixels.empty()) {
    // The cast wraps past 255, so a generated picture has distinct values only while first + width
    // * rows stays at 256 or below.
    for (int32_t i = 0; i < width * rows; ++i) pixels.push_back(static_cast<uint8_t>(first + i));
  }
  spec.pixels = pixels;
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<DibBitmap>();
  // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a failed
  // load the caller still gets a bitmap, just an unloaded one.
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

// Builds a 24-bit bitmap from three bytes a pixel in blue, green, red order, given without row
// padding. No palette is set, so its key is a colour and not an index.
std::unique_ptr<DibBitmap> TrueColour(int32_t width, int32_t height, std::vector<uint8_t> bgr) {
  install::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bit_count = 24;
  spec.pixels = bgr;
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<DibBitmap>();
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

// Collects one row of an 8-bit bitmap through PixelAt, which counts y from the top for either row
// order, so expected rows read the same for both.
std::vector<uint8_t> Row(const DibBitmap& bitmap, int32_t y) {
  std::vector<uint8_t> out;
  for (int32_t x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.PixelAt(x, y));
  return out;
}

// The arguments after the bitmaps are destination x and y, source x and y, then width and height,
// where a size of 0 means as far as the source reaches. The two halves differ in the width alone:
// a negative x cuts columns off when a width is given and is treated as 0 when none is.
TEST(DibBitmapCopy, ANegativeXWithoutWidthDrawsAtColumnZeroSkippingNothing) {
  const auto source = Grey(30, 1);
  for (const int32_t height : {1, -1}) {
    auto destination = Grey(30, height, std::vector<uint8_t>(30, 0));
    ASSERT_EQ(DibBitmap::CopyTo(source.get(), destination.get(), -10, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(destination->PixelAt(0, 0), 1) << height;
    EXPECT_EQ(destination->PixelAt(29, 0), 30);
    auto cut = Grey(30, height, std::vector<uint8_t>(30, 0));
    ASSERT_EQ(DibBitmap::CopyTo(source.get(), cut.get(), -10, 0, 0, 0, 20, 0), 1);
    EXPECT_EQ(cut->PixelAt(0, 0), 11);  // ten source columns skipped
    EXPECT_EQ(cut->PixelAt(9, 0), 20);
    EXPECT_EQ(cut->PixelAt(10, 0), 0);  // ten copied
  }
}

TEST(DibBitmapCopy, OpaqueCopiesClipToBothBitmapsAndRetakeTheKey) {
  const auto source = Grey(4, 3);  // 1..12, top row 1 2 3 4
  auto destination = Grey(5, -4, std::vector<uint8_t>(20, 0), 0);
  EXPECT_EQ(destination->KeyIndex(), 0);
  // Starts at source pixel (1, 1), which is 1 + 1 + 1 * 4 = 6. The height of 5 shrinks to the two
  // source rows left, giving 6 7 over 10 11. The destination is top-down, so its first stored
  // pixel is now 6 and the key follows it.
  ASSERT_EQ(DibBitmap::CopyTo(source.get(), destination.get(), 0, 0, 1, 1, 2, 5), 1);
  EXPECT_EQ(Row(*destination, 0), (std::vector<uint8_t>{6, 7, 0, 0, 0}));
  EXPECT_EQ(Row(*destination, 1), (std::vector<uint8_t>{10, 11, 0, 0, 0}));
  EXPECT_EQ(Row(*destination, 2), (std::vector<uint8_t>(5, 0)));
  EXPECT_EQ(destination->KeyIndex(), 6);
  // Past the source's extent, or wholly outside the destination, nothing is copied.
  EXPECT_EQ(DibBitmap::CopyTo(source.get(), destination.get(), 0, 0, 5, 0, 0, 0), 0);
  // Column 5 is the first one past a destination 5 pixels wide.
  EXPECT_EQ(DibBitmap::CopyTo(source.get(), destination.get(), 5, 0, 0, 0, 2, 0), 0);
  // Columns -4 to -1 all lie left of the destination, so the clipped width is 0.
  EXPECT_EQ(DibBitmap::CopyTo(source.get(), destination.get(), -4, 0, 0, 0, 4, 0), 0);
  EXPECT_EQ(DibBitmap::CopyTo(nullptr, destination.get(), 0, 0, 0, 0, 0, 0), 0);
  // A negative source point moves the destination point instead.
  auto other = Grey(5, 1, std::vector<uint8_t>(5, 0), 0);
  // The four columns asked for are source columns -2 to 1. The two that do not exist push the
  // start to destination column 2, and only the values 1 and 2 are copied.
  ASSERT_EQ(DibBitmap::CopyTo(source.get(), other.get(), 0, 0, -2, 0, 4, 0), 1);
  EXPECT_EQ(Row(*other, 0), (std::vector<uint8_t>{0, 0, 1, 2, 0}));
}

TEST(DibBitmapKeyedCopy, ANegativeXReadsFromTheSkippedColumnsOnAndKeyPixelsLeaveTheDestination) {
  std::vector<uint8_t> pixels;
  // Columns 0, 3, 6 and 9 become 0. Column 0 is also the first stored pixel, which makes 0 the
  // key.
  for (int i = 0; i < 10; ++i) pixels.push_back(i % 3 == 0 ? 0 : static_cast<uint8_t>(50 + i));
  const auto source = Grey(10, 1, pixels);
  ASSERT_EQ(source->KeyIndex(), 0);
  auto destination = Grey(12, 1, std::vector<uint8_t>(12, 9));
  // The explicit width of 10 loses the three columns left of the edge, so seven are handled and
  // destination columns 7 to 11 are never reached.
  ASSERT_EQ(DibBitmap::CopyTransparentRect(source.get(), destination.get(), -3, 0, 0, 0, 0, 10, 0), 1);
  // Source columns 3..9 land on columns 0..6; 3, 6 and 9 are key pixels.
  EXPECT_EQ(Row(*destination, 0), (std::vector<uint8_t>{9, 54, 55, 9, 57, 58, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(destination->KeyIndex(), 9);  // not re-taken
}

TEST(DibBitmapKeyedCopy, WideRowsGiveTheSameResultAsPixelByPixel) {
  std::vector<uint8_t> pixels(2 * 45);
  // The values cycle through 0 2 4 1 3, so every fifth pixel is 0. The top-down source starts with
  // one of them, which makes 0 the key and scatters key pixels along the whole row.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7) % 5);
  const auto source = Grey(45, -2, pixels);
  // 200 does not occur in the source, so a pixel left alone can be told from a copied one.
  auto destination = Grey(50, 2, std::vector<uint8_t>(100, 200));
  // Forty-five columns from column 3 on cover columns 3 to 47. Columns 0 to 2 and 48 to 49 stay
  // outside the copy.
  ASSERT_EQ(DibBitmap::CopyTransparent(source.get(), destination.get(), 3, 0), 1);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      const bool covered = x >= 3 && x < 48;
      const uint8_t from = covered ? pixels[static_cast<size_t>(y * 45 + x - 3)] : 0;
      const uint8_t expected = covered && from != source->KeyIndex() ? from : 200;
      ASSERT_EQ(destination->PixelAt(x, y), expected) << x << "," << y;
    }
  }
  // Within one bitmap the rows overlap and the copy goes pixel by pixel.
  auto same = Grey(40, 1, std::vector<uint8_t>(40, 3));
  // Loading took 3 as the key, which would make every pixel transparent. With a key of 0 the
  // pixels are really copied.
  same->SetKeyIndex(0);
  EXPECT_EQ(DibBitmap::CopyTransparentRect(same.get(), same.get(), 2, 0, 0, 0, 0, 20, 0), 1);
  EXPECT_EQ(same->PixelAt(21, 0), 3);
}

TEST(DibBitmapKeyedCopy, FormatsThatDoNotMixAreRefused) {
  const auto true_colour = TrueColour(2, 1, {1, 2, 3, 4, 5, 6});
  auto destination = Grey(4, 1, {7, 7, 7, 7});
  // An 8-bit destination has no place for a 24-bit pixel, so all three copies return 0 and leave
  // its row as it was.
  EXPECT_EQ(DibBitmap::CopyTransparent(true_colour.get(), destination.get(), 0, 0), 0);
  EXPECT_EQ(DibBitmap::CopyTransparentRect(true_colour.get(), destination.get(), 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(DibBitmap::CopyTo(true_colour.get(), destination.get(), 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Row(*destination, 0), (std::vector<uint8_t>{7, 7, 7, 7}));
  DibBitmap empty;
  EXPECT_EQ(DibBitmap::CopyTransparent(&empty, destination.get(), 0, 0), 0);
  // With an unloaded source the two keyed copies answer differently: CopyTransparent reports 0,
  // the rectangle form reports 1 for having nothing to draw. Code that switches between them has
  // to allow for this.
  EXPECT_EQ(DibBitmap::CopyTransparentRect(&empty, destination.get(), 0, 0, 0, 0, 0, 0, 0), 1);
}

TEST(DibBitmapTrueColour, TrueColourDestinationsTakeBothDepthsAndTheirKeys) {
  auto destination = TrueColour(3, -1, std::vector<uint8_t>(9, 0));
  const auto grey = Grey(2, 1, {0x20, 0x40});
  // An 8-bit source goes through its colour table on the way, so index 0x20 arrives as three bytes
  // of 0x20. Drawn at x = 1, the two pixels fill bytes 3 to 8 of the stored row.
  ASSERT_EQ(DibBitmap::CopyTo(grey.get(), destination.get(), 1, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(destination->Pixels()[3], 0x20);
  EXPECT_EQ(destination->Pixels()[8], 0x40);
  // Keyed: the key index's colour (0x20 grey) is transparent.
  auto keyed = TrueColour(3, -1, std::vector<uint8_t>(9, 1));
  ASSERT_EQ(DibBitmap::CopyTransparent(grey.get(), keyed.get(), 0, 0), 1);
  EXPECT_EQ(keyed->Pixels()[0], 1);
  EXPECT_EQ(keyed->Pixels()[3], 0x40);
  // A true-colour source keyed by its first pixel's colour.
  const auto rgb = TrueColour(2, -1, {9, 9, 9, 1, 2, 3});
  auto target = TrueColour(2, -1, std::vector<uint8_t>(6, 0));
  ASSERT_EQ(DibBitmap::CopyTransparent(rgb.get(), target.get(), 0, 0), 1);
  // The first source pixel, 9 9 9, matches the key colour and leaves the zeros in place; the
  // second is written.
  EXPECT_EQ(std::vector<uint8_t>(target->Pixels(), target->Pixels() + 6), (std::vector<uint8_t>{0, 0, 0, 1, 2, 3}));
}

TEST(DibBitmapFill, FillingTheFirstStoredPixelChangesTheKey) {
  auto bitmap = Grey(4, 2);  // bottom-up: the first stored pixel is the bottom-left one
  ASSERT_EQ(bitmap->KeyIndex(), 5);
  // Fills the top row, which a bottom-up bitmap stores last, so the key stays at 5.
  ASSERT_EQ(DibBitmap::FillRect(bitmap.get(), 0, 0, 4, 1, 77), 1);
  EXPECT_EQ(bitmap->KeyIndex(), 5);
  // Columns -2 to 0 and rows 1 to 9 clip down to the single pixel (0, 1). That is the first stored
  // pixel, so the key becomes 42.
  ASSERT_EQ(DibBitmap::FillRect(bitmap.get(), -2, 1, 3, 9, 42), 1);
  EXPECT_EQ(Row(*bitmap, 1), (std::vector<uint8_t>{42, 6, 7, 8}));
  EXPECT_EQ(bitmap->KeyIndex(), 42);
  EXPECT_EQ(DibBitmap::FillRect(bitmap.get(), 4, 0, 1, 1, 1), 0);
  // A width of 0 means an empty rectangle here and returns 0, unlike the copies, where it stands
  // for the rest of the source.
  EXPECT_EQ(DibBitmap::FillRect(bitmap.get(), 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(DibBitmap::FillRect(bitmap.get(), -5, 0, 2, 1, 1), 0);
}

TEST(DibBitmapFill, ARectReachingPastAnEdgeFillsOnlyThePartInside) {
  struct Case {
    const char* edge;
    int32_t x, y, width, height;
    std::vector<std::vector<uint8_t>> rows;
  };
  // Each rectangle is cut to the 3 x 3 picture. For "above the top", x 1, y -2, width 1 and height
  // 3 cover rows -2 to 0 of column 1, so just the 2 in the top row becomes 0.
  const std::vector<Case> cases = {
      {"above the top", 1, -2, 1, 3, {{1, 0, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"left and above", -1, -1, 2, 2, {{0, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"right and below", 2, 1, 5, 5, {{1, 2, 3}, {4, 5, 0}, {7, 8, 0}}},
      {"every side", -1, -1, 9, 9, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    // A fresh bitmap for each case keeps one fill from showing in the next. Its values 1 to 9
    // leave 0 free to mark what was filled.
    auto bitmap = Grey(3, -3);
    ASSERT_EQ(DibBitmap::FillRect(bitmap.get(), c.x, c.y, c.width, c.height, 0), 1) << c.edge;
    for (int32_t y = 0; y < 3; ++y) {
      EXPECT_EQ(Row(*bitmap, y), c.rows[static_cast<size_t>(y)]) << c.edge << ", row " << y;
    }
  }
}

TEST(DibBitmapHitTest, OnlyOpaquePixelsInsideTheBitmapHit) {
  // The first pixel makes 0 the key, so the 4 in the middle is the one opaque pixel.
  const auto sprite = Grey(3, -1, {0, 4, 0});
  EXPECT_EQ(DibBitmap::IsOpaqueAt(sprite.get(), 1, 0), 1);
  EXPECT_EQ(DibBitmap::IsOpaqueAt(sprite.get(), 0, 0), 0);
  EXPECT_EQ(DibBitmap::IsOpaqueAt(sprite.get(), 3, 0), 0);
  // The height is stored as -1, so the lower bound has to come from the number of rows and not
  // from the signed height.
  EXPECT_EQ(DibBitmap::IsOpaqueAt(sprite.get(), 1, 1), 0);
  EXPECT_EQ(DibBitmap::IsOpaqueAt(sprite.get(), -1, 0), 0);
}

TEST(DibBitmapRemap, TheIdentityGivesTheIdentityAndAChangeTheNearestColour) {
  auto bitmap = Grey(2, 1, {0, 1});
  // The callback changes a colour, and the entry becomes the index of the nearest colour in the
  // bitmap's own table. The caller owns the returned table while the bitmap just points at it, so
  // the table must outlive its use there.
  auto identity = DibBitmap::BuildColourRemap(bitmap.get(), [](uint32_t colour) { return colour; });
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(bitmap->RemapTable(), identity.get());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(identity[i], i);
  // Brighter by 10 grey levels: entry i moves to i + 10 where that exists.
  auto brighter = DibBitmap::BuildColourRemap(bitmap.get(), [](uint32_t colour) {
    // Without the cap, level 250 would become 260 and the multiplication would carry into the
    // neighbouring channels.
    const uint32_t level = std::min<uint32_t>((colour & 0xFF) + 10, 255);
    return level * 0x010101u;
  });
  EXPECT_EQ(brighter[0], 10);
  EXPECT_EQ(brighter[100], 110);
  EXPECT_EQ(brighter[250], 255);
  // The local tables are destroyed before the bitmap, so the pointer to them is cleared first.
  bitmap->SetRemapTable(nullptr);
  const auto true_colour = TrueColour(1, 1, {1, 2, 3});
  auto none = DibBitmap::BuildColourRemap(const_cast<DibBitmap*>(true_colour.get()),
                                          [](uint32_t colour) { return colour; });
  // A 24-bit bitmap has no colour table to remap, which gives a null result and not an empty
  // table.
  EXPECT_EQ(none, nullptr);
}

TEST(DibBitmapRemap, ApplyingARemapChangesOnlyTheRectangleInside) {
  std::vector<uint8_t> table(256);
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
  auto bitmap = Grey(3, -2);  // 1..6
  bitmap->SetRemapTable(table.data());
  // A negative x makes the call do nothing. Clipping as FillRect does would have turned the 1 and
  // 2 of the top row into 254 and 253.
  DibBitmap::ApplyColourRemap(bitmap.get(), -1, 0, 3, 2);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{1, 2, 3}));
  // The right and bottom edges do clip: columns 1 and 2 of row 1 remain, and 5 and 6 become 255 -
  // 5 = 250 and 255 - 6 = 249.
  DibBitmap::ApplyColourRemap(bitmap.get(), 1, 1, 10, 10);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Row(*bitmap, 1), (std::vector<uint8_t>{4, 250, 249}));
  bitmap->SetRemapTable(nullptr);
  // With no table installed the call returns without touching a pixel.
  DibBitmap::ApplyColourRemap(bitmap.get(), 0, 0, 3, 2);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DibBitmapRemap, TheThreeRemapCopiesFollowTheirPixelRules) {
  // DualRemapCopy needs two tables of 256 end to end: the first half for opaque source pixels, the
  // second for key pixels. The offsets of 100 and 200 show which half a result came from.
  std::vector<uint8_t> table(512);
  for (int i = 0; i < 256; ++i) {
    table[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 100);
    table[static_cast<size_t>(256 + i)] = static_cast<uint8_t>(i + 200);
  }
  auto mask = Grey(3, -1, {0, 5, 0});
  mask->SetRemapTable(table.data());
  struct Case {
    const char* what;
    int32_t (*copy)(const DibBitmap*, DibBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    std::vector<uint8_t> expected;
  };
  // The mask is opaque in the middle column alone. The tint looks up the destination there, 2 +
  // 100 = 102, and the remap looks up the source, 5 + 100 = 105. The dual copy does the same as
  // the remap and also sends the destination under key pixels through the second half, 1 + 200 =
  // 201.
  const Case cases[] = {
      {"tint", &DibBitmap::TintThroughMask, {1, 102, 3}},
      {"remap", &DibBitmap::RemapCopy, {1, 105, 3}},
      {"dual", &DibBitmap::DualRemapCopy, {201, 105, 203}},
  };
  for (const Case& c : cases) {
    auto destination = Grey(3, -1, {1, 2, 3});
    ASSERT_EQ(c.copy(mask.get(), destination.get(), 0, 0, 0, 0, 0, 0), 1) << c.what;
    EXPECT_EQ(Row(*destination, 0), c.expected) << c.what;
    // All three copies take the key again from the first stored pixel, so the dual copy moves it
    // from 1 to 201.
    EXPECT_EQ(destination->KeyIndex(), c.expected[0]) << c.what;
  }
  // A source without a table refuses; an empty source draws nothing and succeeds.
  auto plain = Grey(3, -1, {0, 5, 0});
  auto destination = Grey(3, -1, {1, 2, 3});
  EXPECT_EQ(DibBitmap::RemapCopy(plain.get(), destination.get(), 0, 0, 0, 0, 0, 0), 0);
  DibBitmap empty;
  EXPECT_EQ(DibBitmap::DualRemapCopy(&empty, destination.get(), 0, 0, 0, 0, 0, 0), 1);
}

TEST(DibBitmapRemap, AnAllKeySourceRemapsEveryPixelThroughTheSecondHalf) {
  // The first half stays 0, so a pixel wrongly looked up there would show as 0.
  std::vector<uint8_t> table(512, 0);
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(256 + i)] = static_cast<uint8_t>(i ^ 0x80);
  // A mask of nothing but 9 has 9 as its key, so no pixel of it is opaque.
  auto mask = Grey(4, 2, std::vector<uint8_t>(8, 9));
  mask->SetRemapTable(table.data());
  auto destination = Grey(4, 2);
  ASSERT_EQ(DibBitmap::DualRemapCopy(mask.get(), destination.get(), 0, 0, 0, 0, 0, 0), 1);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(destination->PixelAt(x, y), (1 + x + 4 * y) ^ 0x80);
  }
}

TEST(DibBitmapDrawToDc, BitmapsReachTheDeviceContextInBothModes) {
  test::ToolkitFixture fixture;
  // Black and white keep their indexes through the system palette a device bitmap goes through.
  const std::vector<uint8_t> pixels = {0, 255, 0, 255, 255, 0};
  for (const int32_t mode : {kDrawThroughMemoryDc, 19}) {
    test::GreyCanvas canvas(5, 4);
    auto drawn = Grey(3, 2, pixels);  // rows 0 255 0 / 255 255 0
    // Drawn at (1, 1) from source column 1, with sizes of 0 taking what is left of the source. The
    // rows 0 255 0 and 255 255 0 both lose their first column and land as 255 0 on canvas rows 1
    // and 2.
    ASSERT_EQ(DibBitmap::DrawToDc(drawn.get(), canvas.dc(), mode, minwin::SRCCOPY, 1, 1, 1, 0, 0, 0), 1) << mode;
    EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>(5, 0))) << mode;
    EXPECT_EQ(canvas.Row(1), (std::vector<uint8_t>{0, 255, 0, 0, 0})) << mode;
    EXPECT_EQ(canvas.Row(2), (std::vector<uint8_t>{0, 255, 0, 0, 0})) << mode;
    // Source column 3 is already past a bitmap 3 pixels wide, so nothing is drawn and the result
    // is 0.
    EXPECT_EQ(DibBitmap::DrawToDc(drawn.get(), canvas.dc(), mode, minwin::SRCCOPY, 0, 0, 3, 0, 0, 0), 0);
    if (mode == kDrawThroughMemoryDc) {
      // Drawing through the memory DC leaves a GDI palette behind in the bitmap.
      EXPECT_NE(drawn->GdiPalette(), 0u);
    }
  }
  // The raster operation counts only through the memory DC.
  test::GreyCanvas canvas(3, 2);
  auto drawn = Grey(3, 2, pixels);
  // WHITENESS paints the target white without looking at the source, so a white row shows that the
  // operation was passed on. The other mode, below, ignores it and copies the picture.
  ASSERT_EQ(DibBitmap::DrawToDc(drawn.get(), canvas.dc(), kDrawThroughMemoryDc, minwin::WHITENESS, 0, 0, 0, 0, 0, 0),
            1);
  EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>{255, 255, 255}));
  ASSERT_EQ(DibBitmap::DrawToDc(drawn.get(), canvas.dc(), 19, minwin::WHITENESS, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>{0, 255, 0}));
  DibBitmap empty;
  EXPECT_EQ(DibBitmap::DrawToDc(&empty, canvas.dc(), kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0), 0);
}

TEST(DibBitmapDrawToDc, ADibSectionDrawsFromItsSection) {
  test::ToolkitFixture fixture;
  const auto model = Grey(2, 2);
  test::GreyCanvas canvas(4, 2);
  auto section = DibBitmap::ConstructDibSectionLike(4, 2, model.get(), canvas.dc());
  ASSERT_TRUE(section->IsLoaded());
  // Columns 1 and 2 are filled through the pixel pointer, not by GDI, and the drawing that follows
  // must still show them.
  ASSERT_EQ(DibBitmap::FillRect(section.get(), 1, 0, 2, 2, 77), 1);
  ASSERT_EQ(DibBitmap::DrawToDc(section.get(), canvas.dc(), kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0),
            1);
  // 77 is neither black nor white, yet the section brings it to the canvas unchanged.
  EXPECT_EQ(canvas.Row(1), (std::vector<uint8_t>{0, 77, 77, 0}));
}

}  // namespace
}  // namespace qor::ui
