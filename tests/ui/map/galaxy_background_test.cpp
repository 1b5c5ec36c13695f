// The galaxy screen's picture at widths 640, 800 and 1280 for both sides: the frame's three parts, the
// centred galaxy picture, its mirrored margins and the frame's filled gaps, on invented bitmaps whose
// pixels name their column.
#include "ui/map/galaxy_background.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/grey_bitmap.h"
#include "support/toolkit_fixture.h"

namespace qor::map {
namespace {

constexpr uint8_t kKey = 7;

std::unique_ptr<ui::DibBitmap> Picture(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  auto bitmap = test::GreyBitmap(width, -height, pixels);  // rows from the top
  bitmap->SetKeyIndex(kKey);
  return bitmap;
}

// Transparent but for the rows above 20 and from `opaque_from` down, whose pixels are 10 + column % 240.
std::unique_ptr<ui::DibBitmap> BackgroundFrame(int32_t height, int32_t opaque_from) {
  std::vector<uint8_t> pixels(static_cast<size_t>(640 * height), kKey);
  for (int32_t y = 0; y < height; ++y) {
    if (y >= 20 && y < opaque_from) continue;
    for (int32_t x = 0; x < 640; ++x) pixels[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(10 + x % 240);
  }
  return Picture(640, height, pixels);
}

// Ten rows whose pixels are 50 + column.
std::unique_ptr<ui::DibBitmap> BackgroundGalaxy(int32_t width) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * 10));
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < width; ++x) pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(50 + x);
  }
  return Picture(width, 10, pixels);
}

class GalaxyBackgroundTest : public ::testing::Test {
 protected:
  ui::DibBitmap& Compose(int32_t width, const ui::DibBitmap& frame, const ui::DibBitmap* galaxy, int32_t side) {
    background_ = ui::DibBitmap::ConstructBlankLike(std::max(width, frame.Width()), frame.AbsHeight(), &frame);
    GalaxyBackground composer(*background_, frame, galaxy, side);
    offset_ = composer.CentringOffset();
    composer.Compose();
    return *background_;
  }
  test::ToolkitFixture toolkit_;
  std::unique_ptr<ui::DibBitmap> background_;
  int32_t offset_ = 0;
};

TEST_F(GalaxyBackgroundTest, AtTheFramesOwnWidthTheFrameIsCopiedUnchangedOverTheGalaxy) {
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    const auto frame = BackgroundFrame(480, 440);
    const auto galaxy = BackgroundGalaxy(100);
    {
      ui::DibBitmap& background = Compose(640, *frame, galaxy.get(), side);
      EXPECT_EQ(offset_, 0);
      for (int32_t y : {0, 19, 440, 479}) {
        for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(background.PixelAt(x, y), frame->PixelAt(x, y)) << x << "," << y;
      }
      const int32_t left = side == 1 ? 21 : 84;
      const int32_t top = side == 1 ? 25 : 27;
      EXPECT_EQ(background.PixelAt(left, top), 50);
      EXPECT_EQ(background.PixelAt(left + 99, top + 9), 149);
      EXPECT_EQ(background.PixelAt(left - 1, top), 0) << "no margins at n = 0";
    }
  }
  // One column more still centres nothing, but the right part keeps to the right edge.
  const auto frame = BackgroundFrame(480, 440);
  EXPECT_EQ(Compose(641, *frame, nullptr, 1).PixelAt(640, 0), frame->PixelAt(639, 0));
  EXPECT_EQ(offset_, 0);
  EXPECT_EQ(Compose(1280, *frame, nullptr, 1).Width(), 1280);
  EXPECT_EQ(offset_, 320);
}

TEST_F(GalaxyBackgroundTest, AOneColumnGalaxyRepeatsItsColumnAcrossTheMargins) {
  const auto frame = BackgroundFrame(480, 440);
  const auto galaxy = BackgroundGalaxy(1);
  ui::DibBitmap& background = Compose(800, *frame, galaxy.get(), 1);
  ASSERT_EQ(offset_, 80);
  for (int32_t x = 0; x < 800; ++x) ASSERT_EQ(background.PixelAt(x, 30), 50) << x;
}

TEST_F(GalaxyBackgroundTest, AWideGalaxyMirrorsOnlyItsOuterSixtyFourColumns) {
  const auto frame = BackgroundFrame(480, 440);
  const auto galaxy = BackgroundGalaxy(150);
  ui::DibBitmap& background = Compose(1280, *frame, galaxy.get(), 1);
  const int32_t left = 320 + 21;
  const int32_t right = left + 150;
  const auto left_column = [&](int32_t k) { return background.PixelAt(left - 1 - k, 30) - 50; };
  const auto right_column = [&](int32_t k) { return background.PixelAt(right + k, 30) - 50; };
  EXPECT_EQ(left_column(0), 0);
  EXPECT_EQ(left_column(63), 63);
  EXPECT_EQ(left_column(64), 62);
  EXPECT_EQ(left_column(125), 1);
  EXPECT_EQ(left_column(126), 0);
  EXPECT_EQ(left_column(127), 1);
  EXPECT_EQ(right_column(0), 149);
  EXPECT_EQ(right_column(63), 86);
  EXPECT_EQ(right_column(64), 87);
  EXPECT_EQ(right_column(126), 149);
}

TEST_F(GalaxyBackgroundTest, TheFramesPartsKeepToTheEdgesAndItsGapsRepeatOrPingPong) {
  const auto frame = BackgroundFrame(480, 440);
  ui::DibBitmap& background = Compose(1280, *frame, nullptr, 1);
  const auto column_at = [&](int32_t x, int32_t y) { return background.PixelAt(x, y) - 10; };
  // The top band: left part at 0, middle shifted by 320, right part at the right edge, gaps repeat 78 and 560.
  EXPECT_EQ(column_at(77, 0), 77);
  EXPECT_EQ(column_at(78, 0), 78);
  EXPECT_EQ(column_at(78 + 319, 0), 78);
  EXPECT_EQ(column_at(78 + 320, 0), 78);
  EXPECT_EQ(column_at(559 + 320, 0), 559 % 240);
  EXPECT_EQ(column_at(560 + 320, 0), 560 % 240);
  EXPECT_EQ(column_at(1279 - 80, 0), 560 % 240);
  EXPECT_EQ(column_at(1279, 0), 639 % 240);
  // The bottom band ping-pongs 16 columns from 55 on the left and 24 from 506 on the right.
  EXPECT_EQ(column_at(75, 450), 55);
  EXPECT_EQ(column_at(75 + 15, 450), 70);
  EXPECT_EQ(column_at(75 + 16, 450), 69);
  EXPECT_EQ(column_at(75 + 30, 450), 55);
  EXPECT_EQ(column_at(530 + 320, 450), 506 % 240);
  EXPECT_EQ(column_at(530 + 320 + 23, 450), (506 + 23) % 240);
  EXPECT_EQ(column_at(530 + 320 + 24, 450), (506 + 22) % 240);
  EXPECT_EQ(column_at(1279, 450), 639 % 240);
  // The middle band leaves its gaps alone: the galaxy picture (here none) shows through.
  EXPECT_EQ(background.PixelAt(100, 200), 0);
}

TEST_F(GalaxyBackgroundTest, SideTwosLowRowsTakeTheirLeftFillFromASlopeThatStopsAtColumn71) {
  const auto frame = BackgroundFrame(500, 400);
  ui::DibBitmap& background = Compose(1280, *frame, nullptr, 2);
  struct Case {
    int32_t row;
    int32_t column;
  };
  for (const Case& c : {Case{410, 140}, Case{422, 130}, Case{450, 102}, Case{481, 71}, Case{499, 71}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(background.PixelAt(c.column, c.row) - 10, c.column % 240) << "the left part ends at its column";
    EXPECT_EQ(background.PixelAt(c.column + 200, c.row) - 10, c.column % 240) << "the gap repeats it";
  }
  // From row 422 the right part is empty: its gap repeats the frame's last column to the edge.
  EXPECT_EQ(background.PixelAt(1279, 450) - 10, 639 % 240);
  EXPECT_EQ(background.PixelAt(639 + 320 + 1, 450) - 10, 639 % 240);
}

TEST_F(GalaxyBackgroundTest, AGalaxyBitmapThatFailedToLoadLeavesTheMarginsAlone) {
  const auto frame = BackgroundFrame(480, 440);
  const ui::DibBitmap empty;
  ui::DibBitmap& background = Compose(1280, *frame, &empty, 1);
  for (int32_t x : {0, 100, 340, 341, 1279}) EXPECT_EQ(background.PixelAt(x, 30), 0) << x;
  EXPECT_EQ(background.PixelAt(0, 0), frame->PixelAt(0, 0));
}

TEST(PingPong, RunsUpAndBackOverItsColumns) {
  EXPECT_EQ(PingPongColumn(5, 1), 0);
  EXPECT_EQ(PingPongColumn(5, 0), 0);
  std::vector<int32_t> steps;
  for (int32_t step = 0; step < 8; ++step) steps.push_back(PingPongColumn(step, 3));
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 1, 0, 1, 2, 1}));
}

}  // namespace
}  // namespace qor::map
