// Blits and DIBs: every ternary raster operation, source clipping, blits within one surface, PatBlt's
// extents, SetDIBitsToDevice and the refusals of DIB sections and bitmaps.
#include "minwin/bitmap_blit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "support/gdi_canvas.h"
#include "support/message_sequence.h"
#include "support/picture_file.h"
#include "support/test_folders.h"

namespace qor::minwin {
namespace {

// These tests draw into small surfaces through the blit calls and then compare the stored bytes
// with values worked out in the test itself. Most of them build a GreyCanvas, fill it directly
// through at(), blit through its dc(), and read the result back with at(), Row() or Hash(). The
// later ones hand over device-independent bitmaps with their own colour tables and check which
// bitmaps are accepted and how their rows and colours arrive. Where a test selects a brush of its
// own, it selects a stock brush again before deleting it.
class Blits : public ::testing::Test {
 protected:
  // Built before the test body and destroyed after it, so it outlives every canvas and handle a
  // test makes. Each test gets a fresh one.
  test::InstalledWindowManager manager_;
};

// The truth table read one bit at a time: bit (4p + 2s + d) of the index byte.
uint8_t TernaryByBits(uint8_t index, uint8_t p, uint8_t s, uint8_t d) {
  // This works out the expected byte by a slow route that shares no code with the blit. With index
  // 0xCC, a set source bit over clear pattern and destination bits gives row 2, and bit 2 of 0xCC
  // is 1. A clear source bit lands on row 0, 1, 4 or 5, where 0xCC has zeros, so the result equals
  // the source.
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int row = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    out = static_cast<uint8_t>(out | (((index >> row) & 1) << bit));
  }
  return out;
}

TEST_F(Blits, EveryRasterOperationFollowsItsTruthTable) {
  constexpr int32_t kWidth = 64;
  test::GreyCanvas source(kWidth, 1);
  test::GreyCanvas destination(kWidth, 1);
  // Neither all ones nor all zeros, so within one byte some bits test the p = 1 half of the table
  // and others the p = 0 half. Together with the two byte sequences below, all eight rows of the
  // table occur within the first six columns.
  constexpr uint8_t kPattern = 0x5A;
  const HBRUSH brush = CreateSolidBrush(RGB(kPattern, kPattern, kPattern));
  SelectObject(destination.dc(), brush);
  // A formula instead of a saved copy: the blit overwrites the destination, yet the check still
  // needs the byte that was there before.
  auto destination_value = [](int32_t x) { return static_cast<uint8_t>(x * 37 + 11); };
  for (int32_t x = 0; x < kWidth; ++x) source.at(x, 0) = static_cast<uint8_t>(x * 53 + 3);
  for (int index = 0; index < 256; ++index) {
    // The previous operation left its result here, so the destination is filled again for each
    // index.
    for (int32_t x = 0; x < kWidth; ++x) destination.at(x, 0) = destination_value(x);
    // The index sits in bits 16 to 23 of the code. The low word stays zero, although named codes
    // such as SRCCOPY (0x00CC0020) fill it, so the blit has to work from the index byte alone.
    const DWORD rop = static_cast<DWORD>(index) << 16;
    ASSERT_EQ(BitBlt(destination.dc(), 0, 0, kWidth, 1, source.dc(), 0, 0, rop), TRUE) << index;
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t s = source.at(x, 0);
      ASSERT_EQ(destination.at(x, 0), TernaryByBits(static_cast<uint8_t>(index), kPattern, s, destination_value(x)))
          << "index " << index << " column " << x;
    }
  }
  // The brush leaves the device context first, because GDI objects must not be deleted while they
  // are selected.
  SelectObject(destination.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(Blits, AShiftWithinOneSurfaceReadsTheWholeSourceFirst) {
  test::GreyCanvas canvas(12, 2);
  for (int32_t x = 0; x < 10; ++x) canvas.at(x, 0) = static_cast<uint8_t>(x + 1);
  // Source and destination overlap by nine columns. Copying left to right in place would carry the
  // 1 from column 0 across the whole row.
  EXPECT_EQ(BitBlt(canvas.dc(), 1, 0, 10, 1, canvas.dc(), 0, 0, SRCCOPY), TRUE);
  EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  // The opposite direction: copying right to left in place would drag the 0 of column 11 over
  // everything. Column 11 itself lies outside the 11 columns written and keeps its 0.
  EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 11, 1, canvas.dc(), 1, 0, SRCCOPY), TRUE);
  EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}));
}

TEST_F(Blits, DstInvertTwiceRestoresTheImage) {
  test::GreyCanvas canvas(16, 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 16; ++x) canvas.at(x, y) = static_cast<uint8_t>(x * 16 + y);
  }
  const uint64_t before = canvas.Hash();
  // Covers columns 2 to 11 of rows 1 and 2, leaving a border on every side that must not change.
  EXPECT_EQ(PatBlt(canvas.dc(), 2, 1, 10, 2, DSTINVERT), TRUE);
  // The cast matters: ~ works on int, so ~33 is -34, and only its low byte 0xDE can equal a pixel.
  EXPECT_EQ(canvas.at(2, 1), static_cast<uint8_t>(~(2 * 16 + 1)));
  EXPECT_EQ(canvas.at(1, 1), 1 * 16 + 1);
  EXPECT_NE(canvas.Hash(), before);
  EXPECT_EQ(PatBlt(canvas.dc(), 2, 1, 10, 2, DSTINVERT), TRUE);
  EXPECT_EQ(canvas.Hash(), before);
}

TEST_F(Blits, NegativeExtentsCountBackFromTheirStart) {
  test::GreyCanvas canvas(16, 8);
  // The starting pixel belongs to the rectangle. From x = 10 a width of -3 covers columns 8, 9 and
  // 10, and from y = 4 a height of -2 covers rows 3 and 4.
  EXPECT_EQ(PatBlt(canvas.dc(), 10, 4, -3, -2, WHITENESS), TRUE);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 8 && x <= 10 && y >= 3 && y <= 4;
      ASSERT_EQ(canvas.at(x, y), inside ? 0xFF : 0) << x << "," << y;
    }
  }
}

TEST_F(Blits, RefusalsAndEmptyBlitsAnswerThroughTheirResults) {
  test::GreyCanvas canvas(8, 2);
  canvas.at(0, 0) = 9;
  const uint64_t before = canvas.Hash();
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  // A source handle of 0 is accepted here because PATCOPY reads no source. The same handle fails
  // with SRCCOPY on the next line.
  EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 8, 2, 0, 0, 0, PATCOPY), TRUE);  // a hollow pattern draws nothing
  EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 8, 2, 0, 0, 0, SRCCOPY), FALSE);  // no source
  // An empty rectangle counts as success, unlike a missing device context.
  EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 0, 2, canvas.dc(), 0, 0, SRCCOPY), TRUE);
  EXPECT_EQ(BitBlt(0, 0, 0, 8, 2, canvas.dc(), 0, 0, SRCCOPY), FALSE);
  EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 8, 2, 12345, 0, 0, SRCCOPY), FALSE);
  // A valid device context without a surface behind it is refused both as source and as
  // destination.
  const HDC surfaceless = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 8, 2, surfaceless, 0, 0, SRCCOPY), FALSE);
  EXPECT_EQ(PatBlt(surfaceless, 0, 0, 8, 2, BLACKNESS), FALSE);
  EXPECT_EQ(PatBlt(0, 0, 0, 8, 2, BLACKNESS), FALSE);
  // One hash covers all the calls above, so those that answered TRUE must have left the pixels
  // alone too.
  EXPECT_EQ(canvas.Hash(), before);
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteDC(surfaceless);
}

TEST_F(Blits, TheSourceIsCutToItsSurfaceAndTheDestinationFollows) {
  test::GreyCanvas source(8, 1);
  test::GreyCanvas destination(16, 1);
  for (int32_t x = 0; x < 8; ++x) source.at(x, 0) = static_cast<uint8_t>(x + 1);
  // The request reads source columns -5 to 6. Columns -5 to -1 do not exist, so seven pixels
  // remain and the destination start moves by the same five, from column 2 to column 7.
  // Destination columns 2 to 6 are left as they were, not cleared.
  EXPECT_EQ(BitBlt(destination.dc(), 2, 0, 12, 1, source.dc(), -5, 0, SRCCOPY), TRUE);
  EXPECT_EQ(destination.Row(0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 0}));
  EXPECT_EQ(BitBlt(destination.dc(), 0, 0, 4, 1, source.dc(), 8, 0, SRCCOPY), TRUE);  // nothing left
  EXPECT_EQ(destination.at(0, 0), 0);
}

TEST_F(Blits, ADifferentColourTableTranslatesEachByteToTheNearestColour) {
  test::GreyCanvas source(4, 1);
  test::GreyCanvas destination(4, 1);
  // Points at the bitmap selected in the source, so the edits below change the table the blit will
  // read. The destination keeps its plain grey ramp.
  mwgdi::Bitmap* table = mwgdi::CheckDc(source.dc())->bitmap;
  table->color_table[7] = 0x101010;  // grey 0x10 in the destination's ramp
  table->color_table[8] = 0x20201F;  // nearest grey 0x20
  source.at(0, 0) = 7;
  source.at(1, 0) = 8;
  source.at(2, 0) = 9;
  // With unequal tables the bytes are matched by colour. A plain copy would have left 7, 8, 9, 0.
  // Byte 9 survives because its entry is the same grey in both tables.
  BitBlt(destination.dc(), 0, 0, 4, 1, source.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(destination.Row(0), (std::vector<uint8_t>{0x10, 0x20, 9, 0}));
}

// A 4 x 4 DIB with its colour table, rows bottom first.
struct SmallDib {
  test::GreyRampInfo info = test::GreyRamp(4, 4);
  // DIB scan lines are padded to a multiple of four bytes. At a width of 4 that adds nothing, so
  // scan line n starts at byte 4n.
  uint8_t rows[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
  // BITMAPINFO declares a single colour entry, so the full table is kept in a larger struct and
  // viewed through this cast.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

TEST_F(Blits, SetDIBitsToDevicePutsABottomUpDibsLastScanLineOnTop) {
  test::GreyCanvas canvas(4, 4);
  const SmallDib dib;
  // The result is the number of scan lines, not a BOOL.
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 4, 4, 0, 0, 0, 4, dib.rows, dib.Info(), DIB_RGB_COLORS), 4);
  EXPECT_EQ(canvas.Row(0), (std::vector<uint8_t>{4, 4, 4, 4}));
  EXPECT_EQ(canvas.Row(3), (std::vector<uint8_t>{1, 1, 1, 1}));
  // Only the scan lines handed over are drawn.
  test::GreyCanvas partial(4, 4);
  EXPECT_EQ(SetDIBitsToDevice(partial.dc(), 0, 0, 4, 4, 0, 0, 1, 2, dib.rows + 4, dib.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(partial.Row(0), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(partial.Row(1), (std::vector<uint8_t>{3, 3, 3, 3}));
  EXPECT_EQ(partial.Row(2), (std::vector<uint8_t>{2, 2, 2, 2}));
  // Palette usage and, on the next line, a zero width both answer 0 lines.
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 4, 4, 0, 0, 0, 4, dib.rows, dib.Info(), 1), 0);
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 0, 4, 0, 0, 0, 4, dib.rows, dib.Info(), DIB_RGB_COLORS), 0);
}

TEST_F(Blits, OnlyEightBitUncompressedDibsWithinTheLimitAreMade) {
  struct Case {
    const char* what;
    WORD bits;
    DWORD compression;
    UINT usage;
    LONG width;
    LONG height;
    bool made;
  };
  // Each refused case departs from an accepted one in a single respect, except the size cases.
  // INT32_MIN has no positive counterpart in 32 bits, and the product of the huge sides does not
  // fit in 32 bits either, so both need care before any size is computed.
  const Case cases[] = {
      {"8 bits", 8, 0, 0, 16, 16, true},          {"top-down", 8, 0, 0, 16, -16, true},
      {"24 bits", 24, 0, 0, 16, 16, false},        {"compressed", 8, 1, 0, 16, 16, false},
      {"palette usage", 8, 0, 1, 16, 16, false},   {"no height", 8, 0, 0, 16, 0, false},
      {"INT_MIN height", 8, 0, 0, 16, INT32_MIN, false}, {"no width", 8, 0, 0, 0, 16, false},
      {"over the limit", 8, 0, 0, 0x4001, 0x1000, false}, {"huge", 8, 0, 0, INT32_MAX, INT32_MAX, false},
  };
  for (const Case& c : cases) {
    test::GreyRampInfo info = test::GreyRamp(c.width, c.height);
    info.header.biBitCount = c.bits;
    info.header.biCompression = c.compression;
    // Starts as a non-null marker so that the check below can tell that a refusal has written null
    // to it.
    void* bits = reinterpret_cast<void*>(1);
    const HBITMAP bitmap = CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), c.usage, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != 0, c.made) << c.what;
    EXPECT_EQ(bits != nullptr, c.made) << c.what;
    if (bitmap != 0) DeleteObject(bitmap);
  }
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(0, nullptr, 0, &bits, nullptr, 0), 0u);
  EXPECT_EQ(bits, nullptr);
  const HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0x4001, 0x1000), 0u);
  // 0x4000 * 0x1000 is 0x4000000 bytes, exactly the limit, and is still made. One more column, as
  // above, goes over it.
  const HBITMAP largest = CreateCompatibleBitmap(dc, 0x4000, 0x1000);
  EXPECT_NE(largest, 0u);
  DeleteObject(largest);
  DeleteDC(dc);
}

TEST_F(Blits, CreateDIBitmapCopiesTheRowsTopFirstThroughTheTranslation) {
  SmallDib dib;
  // Colour entries are stored blue, green, red, reserved, so the third byte is the red one.
  dib.info.colors[4] = {0, 0, 0xFF, 0};  // red: static index 249
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP bitmap = CreateDIBitmap(dc, &dib.info.header, CBM_INIT, dib.rows, dib.Info(), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, 0u);
  const mwgdi::Bitmap* made = mwgdi::LookupObject<mwgdi::Bitmap>(bitmap);
  EXPECT_EQ(made->has_color_table, 0);
  EXPECT_EQ(made->pixels[0], 249);  // the DIB's last scan line, red
  // Row 3 of the copy is the DIB's first scan line, whose bytes are 1.
  EXPECT_EQ(made->pixels[3 * made->pitch], 0);  // grey 1: the nearest static colour is black
  // The same header with another colour at that index, after a blit between tables of other colours: the
  // translation follows the colours the rows come with.
  test::GreyCanvas grey(4, 4);
  BitBlt(grey.dc(), 0, 0, 4, 4, dc, 0, 0, SRCCOPY);
  dib.info.colors[4] = {0xFF, 0, 0, 0};  // blue: static index 252
  const HBITMAP second = CreateDIBitmap(dc, &dib.info.header, CBM_INIT, dib.rows, dib.Info(), DIB_RGB_COLORS);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(mwgdi::LookupObject<mwgdi::Bitmap>(second)->pixels[0], 252);
  DeleteObject(second);
  // A DIB one column wide has that column copied too, its rows still four bytes apart.
  dib.info.header.biWidth = 1;
  // The top row comes from byte 12, where the value is 4 and its colour blue. Reading rows one
  // byte apart would take byte 3 instead, a 1 that turns black.
  const HBITMAP narrow = CreateDIBitmap(dc, &dib.info.header, CBM_INIT, dib.rows, dib.Info(), DIB_RGB_COLORS);
  ASSERT_NE(narrow, 0u);
  EXPECT_EQ(mwgdi::LookupObject<mwgdi::Bitmap>(narrow)->pixels[0], 252);
  DeleteObject(narrow);
  dib.info.header.biWidth = 4;
  const HBITMAP blank = CreateDIBitmap(dc, &dib.info.header, 0, dib.rows, dib.Info(), DIB_RGB_COLORS);
  EXPECT_EQ(mwgdi::LookupObject<mwgdi::Bitmap>(blank)->pixels[0], 0);  // without CBM_INIT
  // Without a device context no bitmap is made.
  EXPECT_EQ(CreateDIBitmap(0, &dib.info.header, 0, nullptr, nullptr, 0), 0u);
  DeleteObject(bitmap);
  DeleteObject(blank);
  DeleteDC(dc);
}

TEST_F(Blits, ABlitSceneDrawsExactlyTheSamePicture) {
  test::GreyCanvas art(32, 16);
  for (int32_t y = 0; y < 16; ++y) {
    // Both products stay below 256 (at most 217 and 195), so their exclusive or fits a byte
    // without loss.
    for (int32_t x = 0; x < 32; ++x) art.at(x, y) = static_cast<uint8_t>((x * 7) ^ (y * 13));
  }
  test::GreyCanvas scene(64, 32);
  const HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x33, 0x33));
  SelectObject(scene.dc(), brush);
  PatBlt(scene.dc(), 0, 0, 64, 32, PATCOPY);
  BitBlt(scene.dc(), 4, 4, 32, 16, art.dc(), 0, 0, SRCCOPY);
  BitBlt(scene.dc(), 20, 10, 32, 16, art.dc(), 0, 0, SRCINVERT);
  // Source rows -4 to -1 are cut away, so art rows 0 to 15 land on scene rows 4 to 19. This and
  // its neighbours combine with the pixels already present, so the order of the calls is part of
  // the expected picture.
  BitBlt(scene.dc(), 40, 0, 24, 32, art.dc(), 8, -4, SRCAND);
  PatBlt(scene.dc(), 10, 20, 30, 8, PATINVERT);
  // Reads and writes overlapping areas of the scene, two columns and one row apart.
  BitBlt(scene.dc(), 1, 1, 40, 20, scene.dc(), 3, 2, SRCPAINT);
  EXPECT_TRUE(test::MatchesPicture(test::PictureOf(scene), test::SourceFolder("minwin/pictures") + "/blit_scene.png",
                                   test::BuildFolder("picture_differences")));
  SelectObject(scene.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

}  // namespace
}  // namespace qor::minwin
