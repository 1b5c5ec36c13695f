// GDI objects: stock objects, selection with its counts, deletion, GetObjectA, and handles that are refused.
#include "minwin/gdi_object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "minwin/palette.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

// Follows GDI handles from creation through selection to deletion, and checks the result of each
// call along the way. A DC counts as a holder of what is selected into it: DeleteObject refuses
// such an object until another takes its place or the DC is deleted. The tests therefore release
// in that order, DC or selection first and object second. The fixture's window manager has to be
// installed for any of these calls to work, which the last test shows by running without one.
class GdiObjects : public ::testing::Test {
 protected:
  test::InstalledWindowManager manager_;
};

TEST_F(GdiObjects, StockObjectsAreMadeOnceAndNeverDestroyed) {
  struct Case {
    INT index;
    mwgdi::ObjectKind kind;
  };
  const Case cases[] = {
      {WHITE_BRUSH, mwgdi::ObjectKind::kBrush},   {NULL_BRUSH, mwgdi::ObjectKind::kBrush},
      {WHITE_PEN, mwgdi::ObjectKind::kPen},       {NULL_PEN, mwgdi::ObjectKind::kPen},
      {OEM_FIXED_FONT, mwgdi::ObjectKind::kFont}, {SYSTEM_FONT, mwgdi::ObjectKind::kFont},
      {DEFAULT_PALETTE, mwgdi::ObjectKind::kPalette}, {31, mwgdi::ObjectKind::kFont},
  };
  // Asking twice must return the same handle, so callers can compare a stock handle with what
  // SelectObject returned.
  for (const Case& c : cases) {
    const HGDIOBJ stock = GetStockObject(c.index);
    EXPECT_TRUE(mwgdi::IsLiveObject(stock, c.kind)) << c.index;
    EXPECT_EQ(GetStockObject(c.index), stock) << c.index;
  }
  // Index 9 is a gap inside the range, while 32 and -1 lie just outside it.
  for (const INT none : {9, 32, -1}) EXPECT_EQ(GetStockObject(none), 0u) << none;
  EXPECT_NE(GetStockObject(16), GetStockObject(17));

  const HGDIOBJ gray = GetStockObject(DKGRAY_BRUSH);
  // Deleting a stock object reports success but changes nothing: the same handle still answers
  // with its full 16-byte record and its colour.
  EXPECT_EQ(DeleteObject(gray), TRUE);
  LOGBRUSH brush{};
  EXPECT_EQ(GetObjectA(gray, sizeof brush, &brush), 16);
  EXPECT_EQ(brush.lbColor, 0x404040u);
  LOGFONTA font{};
  ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font), 60);
  EXPECT_STREQ(font.lfFaceName, "System");
  EXPECT_EQ(font.lfHeight, 13);
  EXPECT_EQ(font.lfWeight, 700);
}

TEST_F(GdiObjects, ASelectedPenCannotBeDeletedUntilTheOldPenIsBack) {
  const HDC dc = CreateCompatibleDC(0);
  const HPEN pen = CreatePen(PS_DASH, 3, 0x0000FF);
  const HGDIOBJ old = SelectObject(dc, pen);
  // A new DC already holds the black pen, so the first selection returns that and not 0.
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_EQ(DeleteObject(pen), FALSE);
  // Selecting the old pen returns the one it replaces, and this releases it for deletion.
  EXPECT_EQ(SelectObject(dc, old), pen);
  EXPECT_EQ(DeleteObject(pen), TRUE);
  EXPECT_FALSE(mwgdi::IsLiveObject(pen, mwgdi::ObjectKind::kPen));
  DeleteDC(dc);
}

TEST_F(GdiObjects, ABrushSelectedIntoTwoDcsStaysUntilBothLetGo) {
  const HDC first = CreateCompatibleDC(0);
  const HDC second = CreateCompatibleDC(0);
  const HBRUSH brush = CreateSolidBrush(0x123456);
  EXPECT_EQ(SelectObject(first, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(second, brush), GetStockObject(WHITE_BRUSH));
  // The holders run 1, 2, still 2 here, then 1 when the first DC takes the black brush, so the
  // delete is refused. Deleting the second DC brings the count to 0. Counting the repeat would
  // leave the brush held for good.
  EXPECT_EQ(SelectObject(first, brush), brush);  // selecting it again counts it once
  SelectObject(first, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(DeleteObject(brush), FALSE);
  DeleteDC(second);
  EXPECT_EQ(DeleteObject(brush), TRUE);
  DeleteDC(first);
}

TEST_F(GdiObjects, ABitmapGoesIntoOneMemoryDcAndNeverIntoAWindowDc) {
  const HDC memory = CreateCompatibleDC(0);
  const HBITMAP bitmap = CreateCompatibleBitmap(memory, 30, 20);
  ASSERT_NE(bitmap, 0u);
  const RECT screen{0, 0, 640, 480};
  // A window DC is given its visible rectangles and their number, here one that covers the whole
  // screen.
  const HDC window = mwgdi::CreateWindowDc({0, 0, 0, &screen, 1});
  EXPECT_EQ(SelectObject(window, bitmap), 0u);

  EXPECT_EQ(SelectObject(memory, bitmap), mwgdi::HandleOf(mwgdi::GetDefaultBitmap()));
  const mwgdi::Dc* dc = mwgdi::CheckDc(memory);
  // Selecting a bitmap replaces the memory DC's clip with the bitmap's own rectangle. The pitch is
  // the width rounded up to a multiple of four: 30 becomes 32.
  ASSERT_EQ(dc->clip.size(), 1u);
  EXPECT_EQ(dc->clip[0].right, 30);
  EXPECT_EQ(dc->clip[0].bottom, 20);
  EXPECT_EQ(dc->pitch, 32);

  const HDC other = CreateCompatibleDC(0);
  // A bitmap can be in only one DC at a time. The refusal leaves the other DC as it was, so its
  // later selection still returns the default bitmap.
  EXPECT_EQ(SelectObject(other, bitmap), 0u);
  EXPECT_EQ(DeleteObject(bitmap), FALSE);
  // Deleting the DC releases its bitmap. The dc pointer read above must not be used after this.
  DeleteDC(memory);
  EXPECT_EQ(SelectObject(other, bitmap), mwgdi::HandleOf(mwgdi::GetDefaultBitmap()));
  DeleteDC(other);
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
  mwgdi::DestroyWindowDc(window);
}

TEST_F(GdiObjects, EveryMemoryDcCanPutTheStockBitmapBack) {
  const HDC first = CreateCompatibleDC(0);
  const HDC second = CreateCompatibleDC(0);
  const HBITMAP one = CreateCompatibleBitmap(first, 4, 4);
  const HBITMAP two = CreateCompatibleBitmap(second, 4, 4);
  const HGDIOBJ stock = SelectObject(first, one);
  // Both DCs start with the same stock bitmap, so it is exempt from the rule of one DC for each
  // bitmap.
  ASSERT_EQ(SelectObject(second, two), stock);
  EXPECT_EQ(SelectObject(first, stock), one);
  EXPECT_EQ(SelectObject(second, stock), two) << "the first DC's restore must not keep the stock bitmap to itself";
  EXPECT_EQ(SelectObject(first, two), stock) << "each bitmap is free again";
  SelectObject(first, stock);
  DeleteDC(first);
  DeleteDC(second);
  EXPECT_EQ(DeleteObject(one), TRUE);
  EXPECT_EQ(DeleteObject(two), TRUE);
}

TEST_F(GdiObjects, APaletteIsCountedWhileADcHoldsIt) {
  // LOGPALETTE declares room for a single entry, and further ones follow it directly in memory.
  // The wrapper supplies the second, which the count of 2 in the header promises.
  const struct {
    LOGPALETTE header;
    PALETTEENTRY second;
  } logical{{0x300, 2, {{10, 20, 30, 0}}}, {40, 50, 60, 0}};
  const HPALETTE palette = CreatePalette(&logical.header);
  const HDC by_select_object = CreateCompatibleDC(0);
  const HDC by_select_palette = CreateCompatibleDC(0);
  // Both ways of selecting add to the same count, making it 2. Putting the default palette back
  // lowers it to 1, and deleting the other DC to 0, when the palette can be deleted.
  EXPECT_EQ(SelectObject(by_select_object, palette), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(SelectPalette(by_select_palette, palette, FALSE), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(DeleteObject(palette), FALSE);
  EXPECT_EQ(SelectPalette(by_select_palette, GetStockObject(DEFAULT_PALETTE), FALSE), palette);
  EXPECT_EQ(DeleteObject(palette), FALSE);
  DeleteDC(by_select_object);
  EXPECT_EQ(DeleteObject(palette), TRUE);
  // The handle is dead by now, so selecting it returns 0 instead of the previous palette.
  EXPECT_EQ(SelectPalette(by_select_palette, palette, FALSE), 0u);
  DeleteDC(by_select_palette);
}

TEST_F(GdiObjects, ADcIsNotDeletedByDeleteObject) {
  const HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(DeleteObject(dc), FALSE);
  // Returning the old colour, black, proves that the DC still works after the refused delete.
  EXPECT_EQ(SetTextColor(dc, 0x00FF00), 0x000000u);
  EXPECT_EQ(DeleteDC(dc), TRUE);
}

TEST_F(GdiObjects, GetObjectAnswersByKindAndBufferSize) {
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, 5, 3);
  // With no buffer the call returns the size needed. A buffer one byte too small gets 0, not a
  // partial record.
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), 32);
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, 31, &info), 0);
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), 32);
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  // Rows are padded to four bytes, so 5 pixels of one byte each take 8.
  EXPECT_EQ(info.bmWidthBytes, 8);
  EXPECT_EQ(info.bmPlanes, 1);
  EXPECT_EQ(info.bmBitsPixel, 8);
  EXPECT_EQ(info.bmBits, nullptr);  // no colour table

  const HGDIOBJ palette = GetStockObject(DEFAULT_PALETTE);
  // A palette answers with its entry count as a 2-byte value, not with its entries. Unlike a
  // bitmap, it gives 0 when there is no buffer.
  EXPECT_EQ(GetObjectA(palette, 2, nullptr), 0);
  WORD count = 0;
  EXPECT_EQ(GetObjectA(palette, 1, &count), 0);
  EXPECT_EQ(GetObjectA(palette, 2, &count), 2);
  EXPECT_EQ(count, 20);

  const HPEN pen = CreatePen(PS_SOLID, 1, 0);
  uint8_t buffer[64] = {};
  // Pens and DCs have no record to return, so even a large buffer gets 0.
  EXPECT_EQ(GetObjectA(pen, sizeof buffer, buffer), 0);
  EXPECT_EQ(GetObjectA(dc, sizeof buffer, buffer), 0);
  EXPECT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), 59, buffer), 0);
  DeleteObject(pen);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(GdiObjects, ABrushMadeFromALogBrushIsHollowOnlyForStyleOne) {
  EXPECT_EQ(CreateBrushIndirect(nullptr), 0u);
  struct Case {
    UINT style;
    UINT expected;
  };
  // Only style 1 is kept; 2 and 3 come back as 0, a solid brush. The hatch value 7 is dropped in
  // each case, while the colour is kept even for the hollow brush.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
    const LOGBRUSH request{c.style, 0x00ABCDEF, 7};
    const HBRUSH brush = CreateBrushIndirect(&request);
    LOGBRUSH back{};
    ASSERT_EQ(GetObjectA(brush, sizeof back, &back), 16);
    EXPECT_EQ(back.lbStyle, c.expected) << c.style;
    EXPECT_EQ(back.lbColor, 0x00ABCDEFu);
    EXPECT_EQ(back.lbHatch, 0u);
    DeleteObject(brush);
  }
}

// The record is given a table by hand, as a DIB section would carry one.
TEST_F(GdiObjects, ABitmapMadeForADcWithAColourTableSharesItAndIsStoredBottomUp) {
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP with_table = CreateCompatibleBitmap(dc, 2, 2);
  mwgdi::Bitmap* source = mwgdi::LookupObject<mwgdi::Bitmap>(with_table);
  // The table is filled in before the bitmap is selected, since a DC takes its colour table from
  // the bitmap it holds and the next bitmap is made to match that DC.
  source->has_color_table = 1;
  source->color_count = 3;
  source->color_table[2] = 0x00FF8000;
  SelectObject(dc, with_table);
  const HBITMAP made = CreateCompatibleBitmap(dc, 3, 4);
  const mwgdi::Bitmap* bitmap = mwgdi::LookupObject<mwgdi::Bitmap>(made);
  EXPECT_EQ(bitmap->has_color_table, 1);
  EXPECT_EQ(bitmap->bottom_up, 1);
  EXPECT_EQ(bitmap->color_count, 3);
  EXPECT_EQ(bitmap->color_table[2], 0x00FF8000u);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(made, sizeof info, &info), 32);
  // With a colour table the pixel address is handed out; a bitmap without one reports null there.
  EXPECT_EQ(info.bmBits, bitmap->pixels.get());

  SelectObject(dc, made);
  const mwgdi::Dc* drawn = mwgdi::CheckDc(dc);
  EXPECT_EQ(drawn->color_table, bitmap->color_table.data());
  EXPECT_EQ(drawn->color_count, 3);
  // Surface row 0 of a bottom-up bitmap is its last row in memory.
  mwgdi::FillPixels(*drawn, {1, 0, 2, 1}, 6);
  // The fill covers one pixel, column 1 of row 0. The bitmap is 3 wide with a pitch of 4 and 4
  // rows high, so that row is the last in memory and the pixel is byte 3 * 4 + 1 = 13. Byte 1
  // would have changed if the rows were stored top down.
  EXPECT_EQ(bitmap->pixels[3 * 4 + 1], 6);
  EXPECT_EQ(bitmap->pixels[1], 0);
  DeleteDC(dc);
  DeleteObject(made);
  DeleteObject(with_table);
}

TEST_F(GdiObjects, ABitmapOfMoreThanTheLimitIsRefused) {
  const HDC dc = CreateCompatibleDC(0);
  // One column more than the largest size accepted below, 0x4000 * 0x1000 = 67,108,864 pixels. The
  // next three calls fail for other reasons: no width, a negative height and no DC.
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0x4001, 0x1000), 0u);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 5), 0u);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 5, -1), 0u);
  EXPECT_EQ(CreateCompatibleBitmap(0, 5, 5), 0u);
  const HBITMAP largest = CreateCompatibleBitmap(dc, 0x4000, 0x1000);
  EXPECT_NE(largest, 0u);
  DeleteObject(largest);
  DeleteDC(dc);
}

// Under the address sanitizer, any read of a freed record fails the test.
TEST_F(GdiObjects, ADeletedHandleIsRefusedWithoutBeingRead) {
  // This DC stays alive as a valid target, so a refused selection below can only be due to the
  // object.
  const HDC live = CreateCompatibleDC(0);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0);
  const HBRUSH brush = CreateSolidBrush(0);
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  const LOGPALETTE logical{0x300, 1, {{1, 2, 3, 0}}};
  const HPALETTE palette = CreatePalette(&logical);
  // None of these was ever selected, so each can be deleted at once.
  for (const HGDIOBJ object : {pen, brush, bitmap, palette}) ASSERT_EQ(DeleteObject(object), TRUE);
  ASSERT_EQ(DeleteDC(dc), TRUE);

  uint8_t buffer[64] = {};
  for (const HGDIOBJ object : {pen, brush, bitmap, palette, dc}) {
    EXPECT_EQ(DeleteObject(object), FALSE);
    EXPECT_EQ(SelectObject(live, object), 0u);
    EXPECT_EQ(GetObjectA(object, sizeof buffer, buffer), 0);
    // A size query needs no buffer, but it must still check the handle first.
    EXPECT_EQ(GetObjectA(object, 0, nullptr), 0);
  }
  EXPECT_EQ(SelectPalette(live, palette, FALSE), 0u);
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), 0u);
  EXPECT_EQ(DeleteDC(dc), FALSE);
  // Returns nothing to compare; the call only has to leave the freed DC alone.
  mwgdi::DestroyWindowDc(dc);
  // The failure value differs by call: CLR_INVALID for colours, GDI_ERROR for the alignment, and 0
  // for modes and capabilities.
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
  EXPECT_EQ(SetROP2(dc, R2_COPYPEN), 0);
  EXPECT_EQ(SetStretchBltMode(dc, 1), 0);
  EXPECT_EQ(SetTextAlign(dc, 0), GDI_ERROR);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS), 0);
  // There are no points to convert, so FALSE can only come from the handle.
  EXPECT_EQ(mwgdi::MapDcPoints(dc, nullptr, 0), FALSE);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 4, 4), 0u);
  // A handle of the wrong kind is refused the same way.
  EXPECT_EQ(SelectObject(GetStockObject(WHITE_PEN), GetStockObject(WHITE_BRUSH)), 0u);
  DeleteDC(live);
}

TEST(GdiWithoutWindowManager, EveryCallFailsWithItsWin32Result) {
  // A plain TEST, so no fixture installs a window manager. This stops the test at once if an
  // earlier one left its own behind, as the failures expected below would then not occur.
  ASSERT_EQ(CurrentWindowManager(), nullptr);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), 0u);
  EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), 0u);
  EXPECT_EQ(CreateSolidBrush(0), 0u);
  EXPECT_EQ(CreateCompatibleDC(0), 0u);
  EXPECT_EQ(CreateDCA(nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(mwgdi::CreateWindowDc({}), 0u);
  EXPECT_EQ(DeleteObject(0x1000), FALSE);
  EXPECT_EQ(mwgdi::SetScreenWidth(800, 480), false);
  EXPECT_EQ(mwgdi::GetScreenSurface().pixels, nullptr);
}

}  // namespace
}  // namespace qor::minwin
