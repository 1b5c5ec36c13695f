// The high-resolution layer: lines drawn again at the scale, blits carrying artwork or replicating, artwork
// pushed and pulled, scale changes resampling, and direct writes into DIB memory noticed.
#include "minwin/high_res_pixels.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "minwin/bitmap_blit.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_state.h"
#include "support/gdi_canvas.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

class HighResPixels : public ::testing::Test {
 protected:
  HighResPixels() : screen_(mwgdi::CreateWindowDc({0, 0, 0, &kScreen, 1})) {}
  ~HighResPixels() override { mwgdi::DestroyWindowDc(screen_); }

  static uint8_t Scaled(int32_t x, int32_t y) {
    const mwgdi::GdiState& gdi = *mwgdi::CurrentGdi();
    const int32_t pitch = gdi.screen.scale() * gdi.screen.width();
    return gdi.screen.scaled()[static_cast<size_t>(y) * pitch + x];
  }
  static HBITMAP BitmapOf(const test::GreyCanvas& canvas) {
    return mwgdi::HandleOf(mwgdi::CheckDc(canvas.dc())->bitmap);
  }

  static constexpr RECT kScreen{0, 0, 640, 480};
  test::InstalledWindowManager manager_;
  HDC screen_;
};

TEST_F(HighResPixels, AtScaleTwoALineTakesTwiceTheStepsWithASquareEach) {
  mwgdi::SetScreenScale(2);
  SelectObject(screen_, GetStockObject(WHITE_PEN));
  MoveToEx(screen_, 0, 0, nullptr);
  LineTo(screen_, 10, 3);
  // 20 steps from (0, 0) to (20, 6), each a 2 x 2 square (r = 0) at its point.
  std::set<std::pair<int32_t, int32_t>> expected;
  for (int32_t i = 0; i < 20; ++i) {
    const int32_t y = (20 - 1 + 2 * 6 * i) / 40;
    for (int32_t dy = 0; dy < 2; ++dy) {
      for (int32_t dx = 0; dx < 2; ++dx) expected.insert({i + dx, y + dy});
    }
  }
  std::set<std::pair<int32_t, int32_t>> drawn;
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 24; ++x) {
      if (Scaled(x, y) != 0) drawn.insert({x, y});
    }
  }
  EXPECT_EQ(drawn, expected);
  // The logical pixels are drawn as at scale 1.
  EXPECT_EQ(mwgdi::GetScreenSurface().pixels[0], 255);
}

TEST_F(HighResPixels, ABlitReplicatesPlainPixelsAndCarriesArtworkPixelForPixel) {
  test::GreyCanvas plain(2, 1);
  plain.at(0, 0) = 0;
  plain.at(1, 0) = 255;
  mwgdi::SetScreenScale(2);
  // The screen shows only the system palette's colours: grey 255 is white, 255.
  BitBlt(screen_, 0, 0, 2, 1, plain.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(Scaled(2, 0), 255);
  EXPECT_EQ(Scaled(3, 1), 255);
  EXPECT_EQ(Scaled(1, 1), 0);

  const std::vector<uint8_t> artwork = {0, 255, 255, 0, 255, 0, 0, 255};  // 4 x 2 at scale 2
  ASSERT_NE(mwgdi::SetBitmapHighRes(BitmapOf(plain), 2, artwork.data(), artwork.size(), 0, 0, 0, 0), 0u);
  BitBlt(screen_, 10, 0, 2, 1, plain.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ((std::vector<uint8_t>{Scaled(20, 0), Scaled(21, 0), Scaled(22, 0), Scaled(23, 0)}),
            (std::vector<uint8_t>{0, 255, 255, 0}));
  EXPECT_EQ((std::vector<uint8_t>{Scaled(20, 1), Scaled(21, 1), Scaled(22, 1), Scaled(23, 1)}),
            (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(HighResPixels, ArtworkAtHalfTheScaleDoublesAndAShortSourceIsRefused) {
  test::GreyCanvas canvas(2, 2);
  const HBITMAP bitmap = BitmapOf(canvas);
  std::vector<uint8_t> artwork(16);
  for (size_t i = 0; i < artwork.size(); ++i) artwork[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(mwgdi::SetBitmapHighRes(bitmap, 2, artwork.data(), 16, 0, 0, 0, 0), 0u);  // scale 1
  mwgdi::HighResPixels copy;
  EXPECT_FALSE(mwgdi::CopyBitmapHighRes(bitmap, copy));
  mwgdi::SetScreenScale(4);
  EXPECT_EQ(mwgdi::SetBitmapHighRes(bitmap, 2, artwork.data(), 15, 0, 0, 0, 0), 0u);
  EXPECT_EQ(mwgdi::SetBitmapHighRes(bitmap, 5, artwork.data(), 16, 0, 0, 0, 0), 0u);
  EXPECT_EQ(mwgdi::SetBitmapHighRes(bitmap, 2, artwork.data(), 16, 1, 0, 2, 2), 0u);
  const uint64_t version = mwgdi::SetBitmapHighRes(bitmap, 2, artwork.data(), 16, 0, 0, 0, 0);
  ASSERT_NE(version, 0u);
  ASSERT_TRUE(mwgdi::CopyBitmapHighRes(bitmap, copy));
  EXPECT_EQ(copy.scale, 4);
  EXPECT_EQ(copy.version, version);
  ASSERT_EQ(copy.pixels.size(), 64u);
  for (int32_t i = 0; i < 8; ++i) {
    for (int32_t j = 0; j < 8; ++j) {
      ASSERT_EQ(copy.pixels[static_cast<size_t>(i * 8 + j)], artwork[static_cast<size_t>((i / 2) * 4 + j / 2)])
          << i << "," << j;
    }
  }
  // Down to scale 2 and back to 4: the artwork survives, the logical pixels not having changed.
  mwgdi::SetScreenScale(2);
  EXPECT_EQ(mwgdi::GetBitmapHighResVersion(bitmap), version);
  mwgdi::SetScreenScale(4);
  mwgdi::HighResPixels again;
  ASSERT_TRUE(mwgdi::CopyBitmapHighRes(bitmap, again));
  EXPECT_EQ(again.pixels, copy.pixels);
  mwgdi::DiscardBitmapHighRes(bitmap);
  EXPECT_GT(mwgdi::GetBitmapHighResVersion(bitmap), version);
}

TEST_F(HighResPixels, ADirectWriteIntoDibMemoryIsReplicatedAtTheNextDrawingCall) {
  mwgdi::SetScreenScale(2);
  test::GreyCanvas canvas(8, 4);
  SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 4, 0);
  const HBITMAP bitmap = BitmapOf(canvas);
  const mwgdi::Bitmap& record = *mwgdi::CheckDc(canvas.dc())->bitmap;
  ASSERT_EQ(record.high_res.size(), 16u * 8u);
  const uint64_t before = record.high_res_version;
  EXPECT_EQ(record.high_res[0], 255);

  canvas.at(6, 3) = 77;  // behind the GDI's back
  const RECT elsewhere{0, 2, 1, 3};
  FillRect(canvas.dc(), &elsewhere, GetStockObject(BLACK_BRUSH));
  EXPECT_GT(mwgdi::GetBitmapHighResVersion(bitmap), before);
  for (const auto& [x, y] : {std::pair{12, 6}, {13, 6}, {12, 7}, {13, 7}}) {
    EXPECT_EQ(record.high_res[static_cast<size_t>(y) * 16 + x], 77) << x << "," << y;
  }
}

TEST_F(HighResPixels, AnXorLineTouchesEachHighResolutionPixelOnce) {
  mwgdi::SetScreenScale(3);
  SelectObject(screen_, GetStockObject(WHITE_PEN));
  SetROP2(screen_, R2_XORPEN);
  const POINT chain[] = {{5, 5}, {9, 5}, {9, 9}, {5, 5}};
  Polyline(screen_, chain, 4);
  // A square at (X, Y) covers X - 1 to X + 1 at scale 3.
  EXPECT_EQ(Scaled(14, 14), 255);
  EXPECT_EQ(Scaled(16, 16), 255);
  EXPECT_EQ(Scaled(13, 13), 0);
  Polyline(screen_, chain, 4);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(Scaled(x, y), 0) << x << "," << y;
  }
}

// A window DC keeps the width it was made with: once the screen narrowed, every drawing call through it
// still stays inside the current logical and scaled surfaces (the sanitizer sees any write past them).
TEST_F(HighResPixels, AWindowDcFromAWiderScreenDrawsOnlyInsideTheNarrowedSurfaces) {
  ASSERT_TRUE(mwgdi::SetScreenWidth(1280, 480));
  const RECT wide{0, 0, 1280, 480};
  const HDC stale = mwgdi::CreateWindowDc({0, 0, 0, &wide, 1});
  for (const int32_t scale : {2, 3, 4}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(mwgdi::SetScreenWidth(1280, 480) || mwgdi::GetScreenSurface().width == 1280);
    mwgdi::SetScreenScale(scale);
    ASSERT_TRUE(mwgdi::SetScreenWidth(640, 480));
    const size_t scaled_size = mwgdi::CurrentGdi()->screen.scaled().size();
    ASSERT_EQ(scaled_size, static_cast<size_t>(scale * 640) * static_cast<size_t>(scale * 480));

    EXPECT_TRUE(PatBlt(stale, 0, 0, 1280, 480, WHITENESS));
    // The white reached the scaled copy's last pixel, mirrored from the logical pixels under it.
    EXPECT_EQ(Scaled(scale * 640 - 1, scale * 480 - 1), 255);
    EXPECT_TRUE(BitBlt(stale, 600, 400, 680, 80, stale, 0, 0, SRCCOPY));
    // A varied picture through a current DC, then the wide DC's right half copied over it: the source reaches
    // past the scaled copy, so its logical pixels are mirrored, and the scaled copy is their enlargement.
    for (int32_t band = 0; band < 48; ++band) {
      const HBRUSH brush = CreateSolidBrush(RGB(band * 5, 255 - band * 5, band * 3));
      const RECT stripe{0, band * 10, 640, band * 10 + 10};
      FillRect(screen_, &stripe, brush);
      DeleteObject(brush);
    }
    EXPECT_TRUE(BitBlt(screen_, 0, 0, 640, 480, stale, 640, 0, SRCCOPY));
    const mwgdi::Surface logical = mwgdi::GetScreenSurface();
    int64_t differing = 0;
    for (int32_t y = 0; y < scale * 480; ++y) {
      for (int32_t x = 0; x < scale * 640; ++x) {
        differing += Scaled(x, y) != logical.pixels[(y / scale) * 640 + x / scale] ? 1 : 0;
      }
    }
    EXPECT_EQ(differing, 0);
    SelectObject(stale, GetStockObject(BLACK_PEN));
    MoveToEx(stale, 0, 479, nullptr);
    LineTo(stale, 1279, 0);
    const RECT corner{1000, 400, 1280, 480};
    FillRect(stale, &corner, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(mwgdi::CurrentGdi()->screen.scaled().size(), scaled_size);
  }
  mwgdi::DestroyWindowDc(stale);
}

// The screen keeps which rows the high-resolution passes drew on, so presentation converts the others at the
// logical size: lines (with the row their squares reach into above), artwork blitted in and text mark rows;
// a fill, a plain blit and a scale change make rows plain again.
TEST_F(HighResPixels, TheScreenKnowsWhichRowsHoldMoreThanTheirLogicalPixels) {
  mwgdi::SetScreenScale(3);
  const mwgdi::ScreenSurface& screen = mwgdi::CurrentGdi()->screen;
  const auto detailed = [&] {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < 480; ++y) {
      if (screen.RowHasDetail(y)) rows.push_back(y);
    }
    return rows;
  };
  EXPECT_EQ(detailed(), std::vector<int32_t>{});
  SelectObject(screen_, GetStockObject(WHITE_PEN));
  MoveToEx(screen_, 10, 20, nullptr);
  LineTo(screen_, 100, 20);
  // At scale 3 each point's square reaches one scaled row up, into logical row 19.
  EXPECT_EQ(detailed(), (std::vector<int32_t>{19, 20}));
  EXPECT_NE(Scaled(40, 59), 0);
  const RECT left_part{0, 0, 50, 480};
  FillRect(screen_, &left_part, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(detailed(), (std::vector<int32_t>{19, 20})) << "the line goes on right of the fill";
  const RECT right_part{50, 19, 640, 21};
  FillRect(screen_, &right_part, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(detailed(), std::vector<int32_t>{});

  test::GreyCanvas plain(4, 2);
  BitBlt(screen_, 0, 100, 4, 2, plain.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(detailed(), std::vector<int32_t>{}) << "a bitmap without a layer is replicated";
  std::vector<uint8_t> artwork(4 * 2 * 9, 255);
  ASSERT_NE(mwgdi::SetBitmapHighRes(BitmapOf(plain), 3, artwork.data(), artwork.size(), 0, 0, 0, 0), 0u);
  BitBlt(screen_, 0, 200, 4, 2, plain.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(detailed(), (std::vector<int32_t>{200, 201}));
  // A window DC clipped to part of the screen notes only what it could draw.
  const RECT part{0, 300, 640, 302};
  const HDC clipped = mwgdi::CreateWindowDc({0, 0, 0, &part, 1});
  SelectObject(clipped, GetStockObject(WHITE_PEN));
  MoveToEx(clipped, 0, 290, nullptr);
  LineTo(clipped, 0, 320);
  mwgdi::DestroyWindowDc(clipped);
  EXPECT_EQ(detailed(), (std::vector<int32_t>{200, 201, 300, 301}));
  mwgdi::SetScreenScale(2);
  EXPECT_EQ(detailed(), std::vector<int32_t>{});
}

}  // namespace
}  // namespace qor::minwin
