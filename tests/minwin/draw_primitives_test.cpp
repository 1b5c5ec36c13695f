// Fills, rectangles and lines: rasterization in both directions, dashes, raster operations, outlines drawn
// twice in thin rectangles, FillRect's brushes and extents, and a pinned picture of a line set.
#include "minwin/draw_primitives.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "minwin/device_context.h"
#include "support/gdi_canvas.h"
#include "support/message_sequence.h"
#include "support/picture_file.h"
#include "support/test_folders.h"

namespace qor::minwin {
namespace {

class DrawPrimitives : public ::testing::Test {
 protected:
  // The points of the canvas that differ from 0, in row order.
  static std::vector<POINT> Plotted(test::GreyCanvas& canvas, int32_t width, int32_t height) {
    std::vector<POINT> points;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (canvas.at(x, y) != 0) points.push_back({x, y});
      }
    }
    return points;
  }
  test::InstalledWindowManager manager_;
};

TEST_F(DrawPrimitives, ALineRoundsItsMinorStepTheSameWayInBothDirections) {
  struct Case {
    POINT from;
    POINT to;
    std::vector<POINT> plotted;  // in row order
  };
  // The end point is left out. On the line to (4,2) the exact heights at x = 1 and x = 3 are 0.5
  // and 1.5, and both go to the smaller row. The reversed line picks the same rows there, so the
  // two differ only in which end is missing. A line to its own start draws nothing.
  const Case cases[] = {
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {{4, 2}, {0, 0}, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{3, 3}, {3, 3}, {}},
      {{5, 1}, {5, 4}, {{5, 1}, {5, 2}, {5, 3}}},
  };
  for (const Case& c : cases) {
    test::GreyCanvas canvas(8, 6);
    SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
    MoveToEx(canvas.dc(), c.from.x, c.from.y, nullptr);
    EXPECT_EQ(LineTo(canvas.dc(), c.to.x, c.to.y), TRUE);
    EXPECT_EQ(Plotted(canvas, 8, 6), c.plotted) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    POINT position{};
    // Moving away returns the old position, which must be the line's end although that pixel was
    // not drawn.
    MoveToEx(canvas.dc(), 0, 0, &position);
    EXPECT_EQ(position, c.to);
  }
}

TEST_F(DrawPrimitives, ADashedPenDrawsEighteenOnAndSixOffWithTheGapsInTheBackgroundWhenOpaque) {
  for (const INT mode : {TRANSPARENT, OPAQUE}) {
    test::GreyCanvas canvas(32, 1);
    const HPEN pen = CreatePen(PS_DASH, 1, RGB(200, 200, 200));
    SelectObject(canvas.dc(), pen);
    SetBkMode(canvas.dc(), mode);
    SetBkColor(canvas.dc(), RGB(9, 9, 9));
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 30, 0);
    for (int32_t x = 0; x < 32; ++x) {
      // The pattern repeats after 24 pixels: 0 to 17 are on, 18 to 23 are off, and 24 starts the
      // next dash, which the line's end at 30 cuts to six pixels.
      const bool on = x <= 17 || (x >= 24 && x <= 29);
      // Only gaps within the line get the background colour. Pixels 30 and 31 lie beyond it and
      // stay 0 in both modes.
      const uint8_t gap = mode == OPAQUE && x < 30 ? 9 : 0;
      ASSERT_EQ(canvas.at(x, 0), on ? 200 : gap) << "mode " << mode << " pixel " << x;
    }
    // GDI does not allow deleting a pen that is still selected, so a stock pen takes its place
    // first.
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST_F(DrawPrimitives, AOneRowXorRectangleDrawsItsInnerPixelsTwice) {
  test::GreyCanvas canvas(20, 12);
  // The start value is neither 0 nor 255, so one XOR with white (0xF0) and two (0x0F again) can be
  // told apart.
  for (int32_t x = 0; x < 20; ++x) canvas.at(x, 10) = 0x0F;
  SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
  SetROP2(canvas.dc(), R2_XORPEN);
  EXPECT_EQ(Rectangle(canvas.dc(), 10, 10, 15, 11), TRUE);
  const std::vector<uint8_t> row = canvas.Row(10);
  EXPECT_EQ(row[9], 0x0F);
  EXPECT_EQ(row[10], 0xF0);
  // Top and bottom edge fall on the same row, so these pixels are inverted twice and look
  // untouched. The end pixels 10 and 14 are inverted once.
  for (const int32_t x : {11, 12, 13}) EXPECT_EQ(row[static_cast<size_t>(x)], 0x0F) << x;
  EXPECT_EQ(row[14], 0xF0);
  EXPECT_EQ(row[15], 0x0F);
}

TEST_F(DrawPrimitives, ARectangleOutlinesWithThePenAndFillsInsideWithTheBrush) {
  test::GreyCanvas canvas(20, 16);
  // The 6 is a system colour index plus one, in the place of a brush handle. The temporary array
  // lives until the call has returned.
  FillRect(canvas.dc(), std::data({RECT{0, 0, 20, 16}}), 6);  // white
  EXPECT_EQ(Rectangle(canvas.dc(), 10, 10, 14, 13), TRUE);  // black pen, white brush
  for (int32_t y = 9; y <= 13; ++y) {
    for (int32_t x = 9; x <= 14; ++x) {
      // Right and bottom are exclusive, so the outline covers columns 10 to 13 and rows 10 to 12,
      // leaving only two pixels inside.
      const bool outline = x >= 10 && x <= 13 && y >= 10 && y <= 12 && !(y == 11 && (x == 11 || x == 12));
      ASSERT_EQ(canvas.at(x, y), outline ? 0 : 255) << x << "," << y;
    }
  }
  test::GreyCanvas filled(8, 8);
  SelectObject(filled.dc(), GetStockObject(NULL_PEN));
  SelectObject(filled.dc(), GetStockObject(WHITE_BRUSH));
  // The corners are swapped into order, giving columns and rows 0 to 3. With the null pen the last
  // column and row stay empty too, so 3 by 3 pixels are filled.
  EXPECT_EQ(Rectangle(filled.dc(), 4, 4, 0, 0), TRUE);
  EXPECT_EQ(Plotted(filled, 8, 8).size(), 9u);
  EXPECT_EQ(filled.at(2, 2), 255);
  EXPECT_EQ(filled.at(3, 3), 0);
}

TEST_F(DrawPrimitives, FillRectTakesSystemColoursOrBrushesAndIgnoresTheRasterOperation) {
  test::GreyCanvas canvas(16, 4);
  SetROP2(canvas.dc(), R2_XORPEN);
  // Left is greater than right, and the rectangle is not simply swapped. The width is -5, so five
  // pixels are filled going left from 10, which gives 6 to 10 and not 5 to 9.
  const RECT reversed{10, 0, 5, 2};
  EXPECT_EQ(FillRect(canvas.dc(), &reversed, 6), 1);
  for (int32_t x = 0; x < 16; ++x) {
    const uint8_t expected = x >= 6 && x <= 10 ? 255 : 0;
    ASSERT_EQ(canvas.at(x, 0), expected) << x;
    ASSERT_EQ(canvas.at(x, 1), expected) << x;
  }
  EXPECT_EQ(canvas.at(8, 2), 0);
  const RECT first{0, 3, 2, 4};
  EXPECT_EQ(FillRect(canvas.dc(), &first, 2), 1);  // 0x808000 as grey: the nearest ramp entry
  EXPECT_NE(canvas.at(0, 3), 0);
  // A null brush paints nothing but counts as success. A value that is neither a system colour nor
  // a brush, a null rectangle and a null device context answer 0.
  EXPECT_EQ(FillRect(canvas.dc(), &first, GetStockObject(NULL_BRUSH)), 1);
  EXPECT_EQ(FillRect(canvas.dc(), &first, 12345), 0);
  EXPECT_EQ(FillRect(canvas.dc(), nullptr, 6), 0);
  EXPECT_EQ(FillRect(0, &first, 6), 0);
}

TEST_F(DrawPrimitives, Rop2CombinesPenAndDestinationBitByBit) {
  for (int32_t code = 1; code <= 16; ++code) {
    // Each pair contains all four combinations of a pen bit and a destination bit, so every entry
    // of the operation's truth table is used.
    for (const auto& [pen, destination] : {std::pair<int, int>{0xCC, 0xAA}, {0x0F, 0x3C}}) {
      uint8_t expected = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // The code minus one is a table of four bits, indexed by the pen bit times two plus the
        // destination bit. R2_XORPEN is 7, so the table is 0110: rows 1 and 2, where the bits
        // differ, give 1.
        const int row = (((pen >> bit) & 1) << 1) | ((destination >> bit) & 1);
        expected = static_cast<uint8_t>(expected | ((((code - 1) >> row) & 1) << bit));
      }
      ASSERT_EQ(mwgdi::Rop2(code, static_cast<uint8_t>(pen), static_cast<uint8_t>(destination)), expected) << code;
    }
  }
  EXPECT_EQ(mwgdi::Rop2(R2_COPYPEN, 0x12, 0x34), 0x12);
  EXPECT_EQ(mwgdi::Rop2(R2_NOP, 0x12, 0x34), 0x34);
}

TEST_F(DrawPrimitives, PolylineKeepsOneDashRunningAndLinesFarOffTheSurfaceCostNothing) {
  test::GreyCanvas canvas(40, 4);
  const HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
  SelectObject(canvas.dc(), pen);
  SetBkMode(canvas.dc(), TRANSPARENT);
  const POINT points[] = {{0, 0}, {4, 0}, {10, 0}};
  EXPECT_EQ(Polyline(canvas.dc(), points, 1), FALSE);
  EXPECT_EQ(Polyline(canvas.dc(), nullptr, 3), FALSE);
  EXPECT_EQ(Polyline(canvas.dc(), points, 3), TRUE);
  // Dots are three on and three off. The corner at x = 4 falls into a gap; if the pattern started
  // again there, pixels 4 and 5 would be lit.
  EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
  // The distance does not fit in 32 signed bits, and stepping over billions of pixels would stall
  // the test, so the line has to be cut to the surface with wider arithmetic.
  MoveToEx(canvas.dc(), INT_MIN, 2, nullptr);
  EXPECT_EQ(LineTo(canvas.dc(), INT_MAX, 2), TRUE);
  for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(canvas.at(x, 2), 255) << x;
  EXPECT_EQ(Rectangle(canvas.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX), TRUE);
  DeleteObject(pen);
}

TEST_F(DrawPrimitives, ALineSetDrawsExactlyTheSamePicture) {
  test::GreyCanvas canvas(48, 32);
  const HPEN pen = CreatePen(PS_DASH, 1, RGB(180, 180, 180));
  SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
  for (int32_t i = 0; i < 12; ++i) {
    // Each line starts at the centre again, because LineTo moves the position. The remainders
    // spread the ends over the canvas: i = 3 gives (3,1).
    MoveToEx(canvas.dc(), 24, 16, nullptr);
    LineTo(canvas.dc(), (i * 17) % 48, (i * 11) % 32);
  }
  SelectObject(canvas.dc(), pen);
  SetBkColor(canvas.dc(), RGB(40, 40, 40));
  // The last point repeats the first, since Polyline does not close a figure by itself.
  const POINT star[] = {{2, 30}, {24, 1}, {46, 30}, {1, 10}, {47, 10}, {2, 30}};
  Polyline(canvas.dc(), star, 6);
  // From here the dashed pen, still selected, is combined with what the lines left, so the result
  // also depends on the drawing order.
  SetROP2(canvas.dc(), R2_XORPEN);
  Rectangle(canvas.dc(), 5, 5, 43, 27);
  EXPECT_TRUE(test::MatchesPicture(test::PictureOf(canvas), test::SourceFolder("minwin/pictures") + "/line_set.png",
                                   test::BuildFolder("picture_differences")));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

}  // namespace
}  // namespace qor::minwin
