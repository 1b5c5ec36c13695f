// High-resolution pixel upkeep: copies, keyed copies, tints, fills and remaps carrying the high-resolution
// pixels, resampling, and the exchange with a DIB section's companion buffer at screen scale 2.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "install/bmp_file_builder.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/high_res_pixels.h"
#include "minwin/screen_surface.h"
#include "support/gdi_canvas.h"
#include "support/grey_bitmap.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::ui {
namespace {

std::unique_ptr<DibBitmap> GreyDibBitmapHighRes(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
  return test::GreyBitmap(width, height, std::move(pixels));
}

// Sub-pixel (x, y) of the bitmap's high-resolution pixels.
uint8_t Sub(const DibBitmap& bitmap, int32_t x, int32_t y) {
  return bitmap.HighResPixels().at(static_cast<size_t>(y) * bitmap.HighResScale() * bitmap.Width() + x);
}

// Width x height x scale^2 pixels, each the value of `f`(x, y) in high-resolution coordinates.
template <typename F>
std::vector<uint8_t> Art(int32_t width, int32_t height, int32_t scale, F f) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < height * scale; ++y) {
    for (int32_t x = 0; x < width * scale; ++x) pixels.push_back(static_cast<uint8_t>(f(x, y)));
  }
  return pixels;
}

TEST(HighResUpkeep, AScaleTwoSpriteGivesAPlainCanvasScaleTwoWithTheRestReplicated) {
  auto canvas = GreyDibBitmapHighRes(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  auto sprite = GreyDibBitmapHighRes(2, 1, {50, 60});
  ASSERT_TRUE(sprite->SetHighResPixels(2, Art(2, 1, 2, [](int x, int y) { return 100 + 10 * y + x; }), 0));
  ASSERT_EQ(DibBitmap::CopyTo(sprite.get(), canvas.get(), 1, 1, 0, 0, 0, 0), 1);
  ASSERT_EQ(canvas->HighResScale(), 2);
  EXPECT_EQ(canvas->PixelAt(1, 1), 50);
  // Row 2 and 3 of the high-resolution pixels: base 5 replicated, then the sprite's four columns, then 8.
  for (int32_t y = 2; y < 4; ++y) {
    EXPECT_EQ(Sub(*canvas, 0, y), 5);
    EXPECT_EQ(Sub(*canvas, 1, y), 5);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Sub(*canvas, 2 + x, y), 100 + 10 * (y - 2) + x) << x << "," << y;
    EXPECT_EQ(Sub(*canvas, 6, y), 8);
  }
  EXPECT_EQ(Sub(*canvas, 7, 0), 4);
}

TEST(HighResUpkeep, AScaleFourSpriteLiftsAScaleTwoCanvasToFour) {
  auto canvas = GreyDibBitmapHighRes(2, 1, {1, 2});
  ASSERT_TRUE(canvas->SetHighResPixels(2, {10, 11, 12, 13, 14, 15, 16, 17}, 0));
  auto sprite = GreyDibBitmapHighRes(1, 1, {9});
  ASSERT_TRUE(sprite->SetHighResPixels(4, Art(1, 1, 4, [](int x, int y) { return 200 + 4 * y + x; }), 0));
  ASSERT_EQ(DibBitmap::CopyTo(sprite.get(), canvas.get(), 1, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(canvas->HighResScale(), 4);
  // The canvas's own pixels resampled: old (X / 4 x 2 + (X mod 4) x 2 / 4, ...).
  EXPECT_EQ(Sub(*canvas, 0, 0), 10);
  EXPECT_EQ(Sub(*canvas, 2, 0), 11);
  EXPECT_EQ(Sub(*canvas, 0, 2), 14);
  EXPECT_EQ(Sub(*canvas, 4, 0), 200);
  EXPECT_EQ(Sub(*canvas, 7, 3), 215);
}

TEST(HighResUpkeep, KeyedCopiesMaskByTheBasePixelOrByEachSubPixelWithTheOwnKey) {
  // The sprite: base 0 (key) then 9; its high-resolution pixels have the key (0) in one sub-pixel of each.
  const std::vector<uint8_t> art{0, 70, 71, 0, 73, 74, 75, 76};
  for (const uint8_t own_key : {uint8_t{0}, uint8_t{1}}) {
    auto sprite = GreyDibBitmapHighRes(2, 1, {0, 9});
    ASSERT_TRUE(sprite->SetHighResPixels(2, art, own_key));
    auto canvas = GreyDibBitmapHighRes(2, 1, {5, 6});
    ASSERT_EQ(DibBitmap::CopyTransparent(sprite.get(), canvas.get(), 0, 0), 1);
    ASSERT_EQ(canvas->HighResScale(), 2) << int{own_key};
    EXPECT_EQ(canvas->PixelAt(0, 0), 5);
    EXPECT_EQ(canvas->OwnKey(), own_key);
    if (own_key == 0) {
      // The base key masks all four sub-pixels of the first pixel; the second pixel takes all of its own.
      EXPECT_EQ(canvas->HighResPixels(), (std::vector<uint8_t>{5, 5, 71, 0, 5, 5, 75, 76}));
    } else {
      // The canvas took the sprite's scale before the copy, so under a key sub-pixel its own 6 shows, not
      // the 9 the base copy wrote.
      EXPECT_EQ(canvas->HighResPixels(), (std::vector<uint8_t>{5, 70, 71, 6, 73, 74, 75, 76}));
    }
  }
}

TEST(HighResUpkeep, ATintFromAHighResSourceLeavesAPlainCanvasPlain) {
  auto sprite = GreyDibBitmapHighRes(2, 1, {0, 9});
  ASSERT_TRUE(sprite->SetHighResPixels(2, std::vector<uint8_t>(8, 40), 1));
  uint8_t table[512];
  for (int i = 0; i < 512; ++i) table[i] = static_cast<uint8_t>(255 - i % 256);
  sprite->SetRemapTable(table);
  auto canvas = GreyDibBitmapHighRes(2, 1, {5, 6});
  ASSERT_EQ(DibBitmap::TintThroughMask(sprite.get(), canvas.get(), 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(canvas->HighResScale(), 1);
  EXPECT_EQ(canvas->PixelAt(1, 0), 249);
  // On a canvas that has them, the tint runs on its sub-pixels where the sprite's base is not the key.
  ASSERT_TRUE(canvas->SetHighResPixels(2, {1, 2, 3, 4, 5, 6, 7, 8}, 0));
  ASSERT_EQ(DibBitmap::TintThroughMask(sprite.get(), canvas.get(), 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(canvas->HighResPixels(), (std::vector<uint8_t>{1, 2, 252, 251, 5, 6, 248, 247}));
}

TEST(HighResUpkeep, RemapsAndDualRemapsRunOnTheSamples) {
  uint8_t table[512];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 1);
  for (int i = 256; i < 512; ++i) table[i] = static_cast<uint8_t>(i - 256 + 100);
  auto sprite = GreyDibBitmapHighRes(2, 1, {0, 9});
  ASSERT_TRUE(sprite->SetHighResPixels(2, {10, 11, 12, 13, 14, 15, 16, 17}, 0));
  sprite->SetRemapTable(table);
  auto remapped = GreyDibBitmapHighRes(2, 1, {5, 6});
  ASSERT_EQ(DibBitmap::RemapCopy(sprite.get(), remapped.get(), 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(remapped->HighResPixels(), (std::vector<uint8_t>{5, 5, 13, 14, 5, 5, 17, 18}));
  // Under the key a dual remap shades what the canvas had, but only where it had its own sub-pixels:
  // replicated ones already carry the base shade.
  auto plain = GreyDibBitmapHighRes(2, 1, {5, 6});
  ASSERT_EQ(DibBitmap::DualRemapCopy(sprite.get(), plain.get(), 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(plain->PixelAt(0, 0), 105);
  EXPECT_EQ(plain->HighResPixels(), (std::vector<uint8_t>{105, 105, 13, 14, 105, 105, 17, 18}));
  auto fine = GreyDibBitmapHighRes(2, 1, {5, 6});
  ASSERT_TRUE(fine->SetHighResPixels(2, {1, 2, 3, 4, 5, 6, 7, 8}, 0));
  ASSERT_EQ(DibBitmap::DualRemapCopy(sprite.get(), fine.get(), 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(fine->HighResPixels(), (std::vector<uint8_t>{101, 102, 13, 14, 105, 106, 17, 18}));
}

TEST(HighResUpkeep, FillsAndColourRemapsReachTheSubPixelsOfTheirRectangle) {
  auto bitmap = GreyDibBitmapHighRes(3, 2, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(bitmap->SetHighResPixels(2, std::vector<uint8_t>(24, 30), 0));
  ASSERT_EQ(DibBitmap::FillRect(bitmap.get(), 1, 1, 5, 5, 90), 1);
  EXPECT_EQ(Sub(*bitmap, 1, 2), 30);
  EXPECT_EQ(Sub(*bitmap, 2, 2), 90);
  EXPECT_EQ(Sub(*bitmap, 5, 3), 90);
  EXPECT_EQ(Sub(*bitmap, 5, 1), 30);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i / 2);
  bitmap->SetRemapTable(table);
  DibBitmap::ApplyColourRemap(bitmap.get(), 0, 0, 2, 1);
  EXPECT_EQ(Sub(*bitmap, 3, 1), 15);
  EXPECT_EQ(Sub(*bitmap, 4, 1), 30);
  EXPECT_EQ(Sub(*bitmap, 2, 2), 90);
  EXPECT_EQ(bitmap->PixelAt(1, 0), 1);
}

TEST(HighResUpkeep, InstallingRefusesAWrongSizeOrAnIndexPastTheColours) {
  const auto loaded = test::GreyBitmap(2, 1, {1, 2}, 16);
  DibBitmap& bitmap = *loaded;
  std::vector<uint8_t> pixels(8, 15);
  pixels[6] = 16;
  EXPECT_FALSE(bitmap.SetHighResPixels(2, pixels, 0));
  EXPECT_FALSE(bitmap.SetHighResPixels(2, std::vector<uint8_t>(7, 1), 0));
  EXPECT_FALSE(bitmap.SetHighResPixels(5, std::vector<uint8_t>(50, 1), 0));
  EXPECT_FALSE(bitmap.SetHighResPixels(1, std::vector<uint8_t>(2, 1), 0));
  EXPECT_EQ(bitmap.HighResScale(), 1);
  EXPECT_TRUE(bitmap.SetHighResPixels(3, std::vector<uint8_t>(18, 15), 1));
  EXPECT_EQ(bitmap.OwnKey(), 1);
}

TEST(HighResUpkeep, ResamplingFourToTwoTakesEveryOtherSubPixel) {
  auto bitmap = GreyDibBitmapHighRes(1, 1, {3});
  ASSERT_TRUE(bitmap->SetHighResPixels(4, Art(1, 1, 4, [](int x, int y) { return 4 * y + x; }), 1));
  ASSERT_TRUE(bitmap->ResampleHighRes(2));
  EXPECT_EQ(bitmap->HighResPixels(), (std::vector<uint8_t>{0, 2, 8, 10}));
  EXPECT_EQ(bitmap->OwnKey(), 1);
  ASSERT_TRUE(bitmap->ResampleHighRes(3));  // from 2: (X / 3 x 2 + (X mod 3) x 2 / 3)
  EXPECT_EQ(bitmap->HighResPixels(), (std::vector<uint8_t>{0, 0, 2, 0, 0, 2, 8, 8, 10}));
  EXPECT_FALSE(bitmap->ResampleHighRes(5));
  auto plain = GreyDibBitmapHighRes(2, 1, {3, 4});
  ASSERT_TRUE(plain->ResampleHighRes(2));
  EXPECT_EQ(plain->HighResPixels(), (std::vector<uint8_t>{3, 3, 4, 4, 3, 3, 4, 4}));
}

TEST(HighResUpkeep, ABlitFromATrueColourSourceDropsTheDestinationsPixels) {
  auto canvas = GreyDibBitmapHighRes(2, 1, {1, 2});
  ASSERT_TRUE(canvas->SetHighResPixels(2, std::vector<uint8_t>(8, 9), 0));
  install::BmpSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.bit_count = 24;
  spec.pixels = std::vector<uint8_t>(6, 0);
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap colour;
  ASSERT_TRUE(colour.LoadFileImage(file.data(), file.size()));
  DibBitmap::BlitHighRes(canvas.get(), &colour, 0, 0, 0, 0, 2, 1, 0, 0);
  EXPECT_EQ(canvas->HighResScale(), 1);
  EXPECT_TRUE(canvas->HighResPixels().empty());
}

class SectionUpkeep : public ::testing::Test {
 protected:
  ~SectionUpkeep() override { minwin::mwgdi::SetScreenScale(1); }
  std::unique_ptr<DibBitmap> Section(int32_t width, int32_t height) {
    return DibBitmap::ConstructDibSectionLike(width, height, model_.get(), target_.dc());
  }

  test::ToolkitFixture fixture_;
  std::unique_ptr<DibBitmap> model_ = GreyDibBitmapHighRes(2, 1, {0, 0});
  test::GreyCanvas target_{64, 64};
};

TEST_F(SectionUpkeep, ABlitWithoutHighResPixelsCostsOneChangeMark) {
  auto section = Section(8, 8);
  ASSERT_NE(section->DibSectionHandle(), 0u);
  auto sprite = GreyDibBitmapHighRes(2, 1, {4, 5});
  const uint64_t before = minwin::mwgdi::GetBitmapHighResVersion(section->DibSectionHandle());
  ASSERT_EQ(DibBitmap::CopyTo(sprite.get(), section.get(), 1, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(minwin::mwgdi::GetBitmapHighResVersion(section->DibSectionHandle()), before + 1);
  EXPECT_EQ(section->SyncedVersion(), 0u);
}

TEST_F(SectionUpkeep, GdiDrawingIntoTheSectionAtScaleTwoComesBackThroughThePullBeforeTheNextCopy) {
  minwin::mwgdi::SetScreenScale(2);
  auto section = Section(8, 4);
  auto sprite = GreyDibBitmapHighRes(2, 1, {0, 0});
  ASSERT_TRUE(sprite->SetHighResPixels(2, std::vector<uint8_t>(8, 40), 0));
  ASSERT_EQ(DibBitmap::CopyTo(sprite.get(), section.get(), 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(section->HighResScale(), 2);
  EXPECT_NE(section->SyncedVersion(), 0u);
  // A one-pixel-wide line drawn by GDI at screen scale is two companion pixels wide; at base scale it
  // covers the whole column 5.
  const minwin::HDC memory = minwin::CreateCompatibleDC(target_.dc());
  const minwin::HGDIOBJ old = minwin::SelectObject(memory, section->DibSectionHandle());
  const minwin::HPEN pen = minwin::CreatePen(minwin::PS_SOLID, 1, 0xC8C8C8);
  const minwin::HGDIOBJ old_pen = minwin::SelectObject(memory, pen);
  minwin::MoveToEx(memory, 5, 0, nullptr);
  minwin::LineTo(memory, 5, 4);
  minwin::SelectObject(memory, old_pen);
  minwin::SelectObject(memory, old);
  minwin::DeleteObject(pen);
  minwin::DeleteDC(memory);
  auto copy = GreyDibBitmapHighRes(8, 4, std::vector<uint8_t>(32, 1));
  ASSERT_EQ(DibBitmap::CopyTo(section.get(), copy.get(), 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(copy->PixelAt(5, 2), 200);
  ASSERT_EQ(section->HighResScale(), 2);
  ASSERT_EQ(copy->HighResScale(), 2);
  EXPECT_EQ(copy->HighResPixels(), section->HighResPixels());
  EXPECT_EQ(Sub(*copy, 0, 0), 40);   // the sprite's artwork survives
  EXPECT_EQ(Sub(*copy, 10, 3), 200);  // and the line is there at high resolution
  EXPECT_EQ(Sub(*copy, 11, 7), 200);
}

}  // namespace
}  // namespace qor::ui
