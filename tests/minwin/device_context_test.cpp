// Device contexts: their defaults and setters, window DC clipping on the screen surface, and GetDeviceCaps.
#include "minwin/device_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "minwin/gdi_state.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

// Each test gets its own installed window manager, with a screen of 640 by 480 pixels that are all
// 0 at the start.
class DeviceContexts : public ::testing::Test {
 protected:
  // The screen's pixels as a top-down copy, one row of `width` per line.
  std::vector<uint8_t> ScreenPixels() {
    const mwgdi::Surface screen = mwgdi::GetScreenSurface();
    // The pointers cannot become uint8_t elements, so the braces pick the range constructor, which
    // copies pitch times height bytes.
    return {screen.pixels, screen.pixels + static_cast<size_t>(screen.pitch) * screen.height};
  }

  test::InstalledWindowManager manager_;
};

TEST_F(DeviceContexts, EveryKindOfDcStartsWithTheStockSelectionsAndDefaultState) {
  const RECT screen{0, 0, 640, 480};
  // The three kinds are a memory DC, an information DC without pixels, and a window DC on the
  // screen surface.
  const HDC dcs[] = {CreateCompatibleDC(0), CreateDCA("DISPLAY", nullptr, nullptr, nullptr),
                     mwgdi::CreateWindowDc({0, 0, 0, &screen, 1})};
  for (const HDC hdc : dcs) {
    const mwgdi::Dc* dc = mwgdi::CheckDc(hdc);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(mwgdi::HandleOf(dc->pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(mwgdi::HandleOf(dc->brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(mwgdi::HandleOf(dc->font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(mwgdi::HandleOf(dc->palette), GetStockObject(DEFAULT_PALETTE));
    // Each setter returns the value it replaces, so these first calls read the defaults, and the
    // values passed in do not matter.
    EXPECT_EQ(SetTextColor(hdc, 0x0000FF), 0x000000u);
    EXPECT_EQ(SetBkColor(hdc, 0), 0xFFFFFFu);
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetROP2(hdc, 7), R2_COPYPEN);
    EXPECT_EQ(SetStretchBltMode(hdc, 4), 1);
    EXPECT_EQ(SetTextAlign(hdc, 24), 0u);
  }
  EXPECT_EQ(mwgdi::CheckDc(dcs[1])->pixels, nullptr);
  EXPECT_TRUE(mwgdi::CheckDc(dcs[1])->clip.empty());
  EXPECT_EQ(mwgdi::CheckDc(dcs[2])->pixels, mwgdi::GetScreenSurface().pixels);
  const mwgdi::Dc* memory = mwgdi::CheckDc(dcs[0]);
  // A fresh memory DC holds a bitmap of 1 by 1 pixel. Its pitch is 4 because rows are padded to 4
  // bytes.
  EXPECT_EQ(memory->width, 1);
  EXPECT_EQ(memory->pitch, 4);
  ASSERT_EQ(memory->clip.size(), 1u);
  EXPECT_EQ(memory->clip[0].right, 1);
  // The stock pen is counted by each DC that holds it; releasing the DCs gives every count back.
  const int32_t held = mwgdi::CheckDc(dcs[0])->pen->select_count;
  // Other holders may count as well, so only a lower bound is known here. The exact check comes
  // after the release, as a difference of 3.
  EXPECT_GE(held, 3);
  DeleteDC(dcs[0]);
  DeleteDC(dcs[1]);
  // A window DC is given back through DestroyWindowDc, the counterpart of CreateWindowDc, and not
  // through DeleteDC.
  mwgdi::DestroyWindowDc(dcs[2]);
  EXPECT_EQ(mwgdi::LookupObject<mwgdi::Pen>(GetStockObject(BLACK_PEN))->select_count, held - 3);
}

TEST_F(DeviceContexts, SettersRefuseValuesOutOfRangeAndKeepTheOldOne) {
  const HDC dc = CreateCompatibleDC(0);
  // The modes are 1 and 2, and 0 reports a refusal. That the next accepted call still returns
  // OPAQUE shows the refused values were not stored.
  EXPECT_EQ(SetBkMode(dc, 3), 0);
  EXPECT_EQ(SetBkMode(dc, 0), 0);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // The valid codes run from 1 to 16, so 0 and 17 lie just outside. The next two calls use both
  // ends of the range.
  for (const INT code : {0, 17, -1}) EXPECT_EQ(SetROP2(dc, code), 0) << code;
  EXPECT_EQ(SetROP2(dc, 16), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc, 1), 16);
  EXPECT_EQ(SetStretchBltMode(dc, -9), 1);  // any mode is stored
  EXPECT_EQ(SetStretchBltMode(dc, 3), -9);
  POINT points[2] = {{3, 4}, {5, 6}};
  // The mapping leaves points as they are: {5, 6} stays {5, 6}.
  EXPECT_EQ(mwgdi::MapDcPoints(dc, points, 2), TRUE);
  EXPECT_EQ(points[1].y, 6);
  DeleteDC(dc);
}

TEST_F(DeviceContexts, DeviceCapsAreTheSameForEveryDcAndFollowTheScreenWidth) {
  const HDC info = CreateDCA(nullptr, nullptr, nullptr, nullptr);
  const HDC memory = CreateCompatibleDC(0);
  struct Case {
    INT index;
    INT value;
  };
  // The sizes agree with 96 dots per inch: 640 / 96 * 25.4 is 169 mm and 480 / 96 * 25.4 is 127
  // mm. The diagonal aspect 51 is the rounded root of 36² + 36². The last four indexes name no
  // capability and give 0.
  const Case cases[] = {
      {DRIVERVERSION, 768}, {TECHNOLOGY, 1},    {HORZSIZE, 169},   {VERTSIZE, 127},      {HORZRES, 640},
      {VERTRES, 480},       {BITSPIXEL, 8},     {PLANES, 1},       {NUMBRUSHES, -1},     {NUMPENS, -1},
      {NUMCOLORS, 20},      {CURVECAPS, 511},   {LINECAPS, 511},   {POLYGONALCAPS, 255}, {TEXTCAPS, 511},
      {RASTERCAPS, 32665},  {ASPECTX, 36},      {ASPECTY, 36},     {ASPECTXY, 51},       {LOGPIXELSX, 96},
      {LOGPIXELSY, 96},     {SIZEPALETTE, 256}, {NUMRESERVED, 20}, {COLORRES, 18},       {1, 0},
      {26, 0},              {110, 0},           {-1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetDeviceCaps(info, c.index), c.value) << c.index;
    EXPECT_EQ(GetDeviceCaps(memory, c.index), c.value) << c.index;
  }
  // Both DCs exist already, so the new width shows that the value is read from the screen at each
  // call and not stored in the DC.
  ASSERT_TRUE(mwgdi::SetScreenWidth(854, 480));
  EXPECT_EQ(GetDeviceCaps(info, HORZRES), 854);
  EXPECT_EQ(GetDeviceCaps(0, RASTERCAPS), 0);
  DeleteDC(info);
  DeleteDC(memory);
}

TEST_F(DeviceContexts, AWindowDcDrawsAtItsOriginAndOnlyInsideItsClipList) {
  const RECT clip{0, 0, 100, 100};
  // The DC's origin is 10, 20, but the clip rectangle is in screen coordinates and does not move
  // with it.
  const HDC hdc = mwgdi::CreateWindowDc({0, 10, 20, &clip, 1});
  mwgdi::FillPixels(*mwgdi::CheckDc(hdc), {0, 0, 200, 200}, 7);
  const std::vector<uint8_t> pixels = ScreenPixels();
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      // The fill covers 10 to 210 across and 20 to 220 down on the screen, and the clip cuts both
      // at 100.
      const bool inside = x >= 10 && x < 100 && y >= 20 && y < 100;
      ASSERT_EQ(pixels[static_cast<size_t>(y) * 640 + x], inside ? 7 : 0) << x << "," << y;
    }
  }
  mwgdi::DestroyWindowDc(hdc);
}

// A window hanging over the screen's edges must neither wrap into the next row nor leave the buffer.
TEST_F(DeviceContexts, AWindowDcPartlyOffTheScreenIsClippedToIt) {
  // Cut to the screen, the first becomes {0, 0, 20, 10} and the second {600, 470, 640, 480}. The
  // third starts right of 640 and the fourth ends left of 0, so both are dropped and two remain.
  const RECT rects[] = {{-50, -30, 20, 10}, {600, 470, 700, 500}, {700, 0, 800, 10}, {-20, 200, -5, 210}};
  const HDC hdc = mwgdi::CreateWindowDc({0, 600, 470, rects, 4});
  const mwgdi::Dc* dc = mwgdi::CheckDc(hdc);
  ASSERT_EQ(dc->clip.size(), 2u);
  EXPECT_EQ(dc->clip[0].left, 0);
  EXPECT_EQ(dc->clip[0].top, 0);
  EXPECT_EQ(dc->clip[0].right, 20);
  EXPECT_EQ(dc->clip[1].right, 640);
  EXPECT_EQ(dc->clip[1].bottom, 480);
  // Moved by the origin, this runs from -400 to 1600 across and from -530 to 1470 down, which
  // covers the screen, so the clip list alone limits the fill.
  mwgdi::FillPixels(*dc, {-1000, -1000, 1000, 1000}, 9);
  const std::vector<uint8_t> pixels = ScreenPixels();
  size_t changed = 0;
  for (const uint8_t pixel : pixels) changed += pixel == 9 ? 1 : 0;
  // The two remaining parts measure 20 by 10 and 40 by 10, 600 pixels in all.
  EXPECT_EQ(changed, 20u * 10u + 40u * 10u);
  EXPECT_EQ(pixels[471 * 640 + 0], 0);  // where row 470 would have wrapped to
  mwgdi::DestroyWindowDc(hdc);
}

TEST_F(DeviceContexts, ADcWithoutPixelsDrawsNothing) {
  const HDC info = CreateDCA(nullptr, nullptr, nullptr, nullptr);
  // This DC has a null pixel pointer, so the fill has to stop before it writes, even for a
  // full-screen rectangle.
  mwgdi::FillPixels(*mwgdi::CheckDc(info), {0, 0, 640, 480}, 5);
  for (const uint8_t pixel : ScreenPixels()) ASSERT_EQ(pixel, 0);
  DeleteDC(info);
}

TEST_F(DeviceContexts, AWindowDcKeepsTheWidthItWasMadeWith) {
  const RECT all{0, 0, 640, 480};
  const HDC before = mwgdi::CreateWindowDc({0, 0, 0, &all, 1});
  // The screen is widened while the first DC is still alive. That DC must keep its old width and
  // clip, so the two stay consistent with each other.
  ASSERT_TRUE(mwgdi::SetScreenWidth(1280, 480));
  const RECT wide{0, 0, 1280, 480};
  const HDC after = mwgdi::CreateWindowDc({0, 0, 0, &wide, 1});
  EXPECT_EQ(mwgdi::CheckDc(before)->width, 640);
  EXPECT_EQ(mwgdi::CheckDc(before)->clip[0].right, 640);
  EXPECT_EQ(mwgdi::CheckDc(after)->width, 1280);
  EXPECT_EQ(mwgdi::CheckDc(after)->pitch, 1280);
  mwgdi::DestroyWindowDc(before);
  mwgdi::DestroyWindowDc(after);
}

}  // namespace
}  // namespace qor::minwin
