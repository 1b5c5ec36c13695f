// Text measuring and drawing: extents, TextOutA's alignment and background, DrawTextA's prefixes, line
// breaks, word wrapping, clipping, tabs and vertical placement, the scaled copy at scale 3, and a pinned
// picture of a line of text.
#include "minwin/text_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "minwin/gdi_state.h"
#include "minwin/high_res_pixels.h"
#include "minwin/screen_surface.h"
#include "support/font_folder.h"
#include "support/gdi_canvas.h"
#include "support/message_sequence.h"
#include "support/picture_file.h"
#include "support/test_folders.h"

namespace qor::minwin {
namespace {

// Checks text measuring and drawing, often by painting the same text in two ways and comparing the
// canvases by hash: DrawTextA against TextOutA at a position worked out from the face's height,
// ascent and widths. The fixture installs the window manager and the fonts, Prepare readies a
// canvas, and Ink and Calc turn pixels and measuring calls into rectangles. The tests at scale 2
// and 3 also read the scaled screen or the finer layer kept with a bitmap. The last test compares
// its canvas with a stored picture.
constexpr INT kWhite = 255;

class TextDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a machine without the fonts
    // reports this message and not a string of wrong widths.
    ASSERT_TRUE(fonts_.AddLiberation("ARIAL.TTF", "ARIALBD.TTF"))
        << "Liberation Sans is missing from " << test::kLiberationFolder << " (scripts/setup installs it)";
  }
  // Runs before the members are destroyed, so the window manager is still installed while the
  // fonts are deleted.
  void TearDown() override {
    for (const HFONT font : fonts_made_) DeleteObject(font);
  }

  // A canvas drawing white text on black, transparently, in a 16-pixel Arial.
  void Prepare(test::GreyCanvas& canvas, LONG height = -16) {
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    SetBkMode(canvas.dc(), TRANSPARENT);
    // Every call makes a new font. A negative height asks for a character height, a positive one
    // for a cell height, and 0 for the default.
    SelectObject(canvas.dc(), Font(height));
  }
  HFONT Font(LONG height, LONG weight = 400) {
    LOGFONTA logfont{};
    logfont.lfHeight = height;
    logfont.lfWeight = weight;
    const HFONT font = CreateFontIndirectA(&logfont);
    // Recorded for TearDown, so a test never deletes a font it got from here.
    fonts_made_.push_back(font);
    return font;
  }
  static LONG Width(HDC dc, const std::string& text) {
    SIZE size{};
    EXPECT_EQ(GetTextExtentPoint32A(dc, text.data(), static_cast<INT>(text.size()), &size), TRUE);
    return size.cx;
  }
  // The face for scale 1. Nothing is checked on the way, so the DC must be valid and have a font
  // selected.
  static mwgdi::FontFace& FaceOf(HDC dc) { return *mwgdi::FaceOf(*mwgdi::CheckDc(dc)->font, 1); }
  // The rows of the canvas holding the value somewhere, and the columns.
  static RECT Ink(test::GreyCanvas& canvas, int32_t width, int32_t height, uint8_t value = kWhite) {
    // The box starts inside out, so the first matching pixel sets all four sides. If nothing
    // matches, left stays greater than right. Right and bottom are exclusive.
    RECT box{width, height, 0, 0};
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (canvas.at(x, y) != value) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
    }
    return box;
  }
  // DrawTextA under DT_CALCRECT from a rectangle `width` wide: the rectangle it gives back.
  static RECT Calc(HDC dc, const std::string& text, LONG width, UINT format) {
    // The rectangle starts at the origin with no height, so the right and bottom that come back
    // are the measured width and height.
    RECT rect{0, 0, width, 0};
    DrawTextA(dc, text.data(), static_cast<INT>(text.size()), &rect, format | DT_CALCRECT);
    return rect;
  }

  // Declared first and therefore destroyed last, after the font folder.
  test::InstalledWindowManager manager_;
  test::FontFolder fonts_;
  std::vector<HFONT> fonts_made_;
};

TEST_F(TextDraw, AnExtentSumsTheMeasureAdvancesAndTakesTheFaceHeight) {
  test::GreyCanvas canvas(8, 8);
  Prepare(canvas);
  mwgdi::FontFace& face = FaceOf(canvas.dc());
  const std::string text = "Wave 7";
  LONG sum = 0;
  // The cast keeps bytes above 127 from turning negative where char is signed.
  for (const char c : text) sum += face.Glyph(static_cast<uint8_t>(c)).measure_advance;
  SIZE size{};
  ASSERT_EQ(GetTextExtentPoint32A(canvas.dc(), text.data(), static_cast<INT>(text.size()), &size), TRUE);
  EXPECT_EQ(size.cx, sum);
  EXPECT_EQ(size.cy, face.height);
  // A length of zero is valid and measures no width, unlike the negative length, null size and
  // null DC below, which fail.
  EXPECT_EQ(GetTextExtentPoint32A(canvas.dc(), text.data(), 0, &size), TRUE);
  EXPECT_EQ(size.cx, 0);

  EXPECT_EQ(GetTextExtentPoint32A(canvas.dc(), text.data(), -1, &size), FALSE);
  EXPECT_EQ(GetTextExtentPoint32A(canvas.dc(), text.data(), 2, nullptr), FALSE);
  EXPECT_EQ(GetTextExtentPoint32A(0, text.data(), 2, &size), FALSE);
  EXPECT_EQ(TextOutA(0, 0, 0, text.data(), 2), FALSE);
  EXPECT_EQ(TextOutA(canvas.dc(), 0, 0, text.data(), -1), FALSE);
}

TEST_F(TextDraw, EveryAlignmentPutsTheSameTextAtTheSamePlace) {
  test::GreyCanvas reference(120, 40);
  Prepare(reference);
  const std::string text = "Align";
  ASSERT_EQ(TextOutA(reference.dc(), 30, 10, text.data(), 5), TRUE);
  const mwgdi::FontFace& face = FaceOf(reference.dc());
  const LONG width = Width(reference.dc(), text);
  struct Case {
    UINT align;
    INT x;
    INT y;
  };
  // Each case passes the anchor its alignment expects for a text box whose top left corner is (30,
  // 10). For a width of 33 the centre is 30 + 16 = 46, so drawing has to halve with the same
  // rounding.
  const Case cases[] = {
      {TA_CENTER, 30 + width / 2, 10},
      {TA_RIGHT, 30 + width, 10},
      {TA_BOTTOM, 30, 10 + face.height},
      {TA_BASELINE | TA_CENTER, 30 + width / 2, 10 + face.ascent},
      {TA_UPDATECP, 30, 10},
  };
  for (const Case& c : cases) {
    test::GreyCanvas canvas(120, 40);
    Prepare(canvas);
    SetTextAlign(canvas.dc(), c.align);
    ASSERT_EQ(TextOutA(canvas.dc(), c.x, c.y, text.data(), 5), TRUE);
    // The current position is neither used nor moved: a second call lands on the first.
    ASSERT_EQ(TextOutA(canvas.dc(), c.x, c.y, text.data(), 5), TRUE);
    EXPECT_EQ(canvas.Hash(), reference.Hash()) << c.align;
  }
}

TEST_F(TextDraw, AnOpaqueBackgroundFillsTheMeasuredBoxOnly) {
  test::GreyCanvas canvas(80, 40);
  Prepare(canvas);
  SetBkMode(canvas.dc(), OPAQUE);
  // Grey 9 differs from the canvas's 0 and from the white text, so any pixel in the box is nonzero
  // whether it shows text or background.
  SetBkColor(canvas.dc(), RGB(9, 9, 9));
  ASSERT_EQ(TextOutA(canvas.dc(), 5, 6, "Box", 3), TRUE);
  const mwgdi::FontFace& face = FaceOf(canvas.dc());
  const LONG width = Width(canvas.dc(), "Box");
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 80; ++x) {
      const bool inside = x >= 5 && x < 5 + width && y >= 6 && y < 6 + face.height;
      if (inside) {
        EXPECT_NE(canvas.at(x, y), 0) << x << "," << y;
      } else {
        EXPECT_EQ(canvas.at(x, y), 0) << x << "," << y;
      }
    }
  }
  // Right is exclusive, so this allows background up to column 5 + width - 1 and no further.
  EXPECT_LT(Ink(canvas, 80, 40, 9).right, 5 + width + 1);
}

TEST_F(TextDraw, CalcRectWithWordBreakGivesTheWidestWrappedLineAndDrawsNothing) {
  test::GreyCanvas canvas(200, 100);
  Prepare(canvas);
  const mwgdi::FontFace& face = FaceOf(canvas.dc());
  // The first line is measured with its trailing space, because the space at the break counts
  // towards that line's width.
  const LONG widest = std::max(Width(canvas.dc(), "alpha beta "), Width(canvas.dc(), "gamma delta"));
  // One pixel wider than the widest line, so the expected right edge of 10 + widest shows that it
  // comes from the text and not from the rectangle passed in.
  RECT rect{10, 20, 10 + widest + 1, 21};
  const std::string text = "alpha beta gamma delta";
  const INT height = DrawTextA(canvas.dc(), text.data(), -1, &rect, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(height, 2 * face.height);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 10 + widest);
  EXPECT_EQ(rect.bottom, 20 + 2 * face.height);
  // An untouched canvas of the same size gives the hash to match.
  EXPECT_EQ(canvas.Hash(), test::GreyCanvas(200, 100).Hash());
}

TEST_F(TextDraw, PrefixesDrawOneAmpersandAndUnderlineOnlyTheLastMarkedByte) {
  const auto draw = [&](test::GreyCanvas& canvas, const std::string& text, UINT format) {
    Prepare(canvas);
    // The corner (4, 4) is also where text_out writes, which is what lets the hashes agree.
    RECT rect{4, 4, 196, 40};
    return DrawTextA(canvas.dc(), text.data(), static_cast<INT>(text.size()), &rect, format);
  };
  const auto text_out = [&](test::GreyCanvas& canvas, const std::string& text) {
    Prepare(canvas);
    TextOutA(canvas.dc(), 4, 4, text.data(), static_cast<INT>(text.size()));
  };
  struct Same {
    std::string drawn;
    UINT format;
    std::string written;
  };
  // A doubled ampersand draws one, a lone one at the end draws nothing, and DT_NOPREFIX leaves
  // them all as written.
  const Same same[] = {{"Fish && Chips", 0, "Fish & Chips"},
                       {"Trailing&", 0, "Trailing"},
                       {"A&&B&", 0, "A&B"},
                       {"Keep &all & every&&one", DT_NOPREFIX, "Keep &all & every&&one"}};
  for (const Same& c : same) {
    test::GreyCanvas drawn(200, 40);
    test::GreyCanvas written(200, 40);
    draw(drawn, c.drawn, c.format);
    text_out(written, c.written);
    EXPECT_EQ(drawn.Hash(), written.Hash()) << c.drawn;
  }

  // "&x" underlines x one pixel below the baseline, and of two marks only the second counts.
  test::GreyCanvas marked(200, 40);
  draw(marked, "&Open &Save", 0);
  test::GreyCanvas plain(200, 40);
  text_out(plain, "Open Save");
  const mwgdi::FontFace& face = FaceOf(marked.dc());
  // Row 4 + ascent is the baseline, counted from the text's top at 4, and the bar lies one row
  // below it.
  const int32_t bar = 4 + face.ascent + 1;
  const LONG x0 = 4 + Width(marked.dc(), "Open ");
  const LONG x1 = x0 + Width(marked.dc(), "S");
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      // The bar is as wide as the S and starts after "Open ". Every other pixel must match the
      // plain text, so a bar under the O would fail too.
      const bool on_bar = y == bar && x >= x0 && x < x1;
      EXPECT_EQ(marked.at(x, y), on_bar ? kWhite : plain.at(x, y)) << x << "," << y;
    }
  }
}

TEST_F(TextDraw, LineBreaksInEitherOrderMakeOneBreakAndTwoLineFeedsAnEmptyLine) {
  test::GreyCanvas canvas(8, 8);
  Prepare(canvas);
  const INT line = FaceOf(canvas.dc()).height;
  struct Case {
    std::string text;
    INT lines;
  };
  // A carriage return and a line feed pair up in either order, but two of the same kind are two
  // breaks. A break at the very end opens no further line, and a lone "&" still counts as a line
  // though it draws nothing.
  const Case cases[] = {{"one\r\ntwo", 2}, {"one\n\rtwo", 2}, {"one\n\ntwo", 3}, {"one\r\rtwo", 3},
                        {"one\n", 1},      {"one", 1},        {"&", 1},          {"\n", 1}};
  for (const Case& c : cases) {
    RECT rect{0, 0, 300, 0};
    EXPECT_EQ(DrawTextA(canvas.dc(), c.text.data(), static_cast<INT>(c.text.size()), &rect, DT_CALCRECT),
              c.lines * line)
        << c.text;
    // DT_CALCRECT wrote its result into the rectangle, so it is reset before the single-line call,
    // which ignores the breaks and measures one line.
    rect = {0, 0, 300, 0};
    EXPECT_EQ(DrawTextA(canvas.dc(), c.text.data(), static_cast<INT>(c.text.size()), &rect,
                        DT_CALCRECT | DT_SINGLELINE),
              line)
        << c.text;
  }
  RECT rect{0, 0, 10, 10};
  EXPECT_EQ(DrawTextA(canvas.dc(), "", -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextA(canvas.dc(), "abc", 0, &rect, 0), 0);
  EXPECT_EQ(DrawTextA(canvas.dc(), nullptr, 3, &rect, 0), 0);
  EXPECT_EQ(DrawTextA(canvas.dc(), "abc", 3, nullptr, 0), 0);
  EXPECT_EQ(DrawTextA(0, "abc", 3, &rect, 0), 0);
  // None of the calls that return 0 may touch the rectangle.
  EXPECT_EQ(rect, (RECT{0, 0, 10, 10}));
}

TEST_F(TextDraw, ALongWordStaysWholeUnlessAnEditControlCutsIt) {
  test::GreyCanvas canvas(8, 8);
  Prepare(canvas);
  const INT line = FaceOf(canvas.dc()).height;
  const std::string word = "Incomprehensibilities";
  // Narrower than the long word, so "a", the word and "b" each take a line, and the measured right
  // edge grows past the requested width to hold the word.
  const LONG narrow = Width(canvas.dc(), "Incom");
  const RECT whole = Calc(canvas.dc(), "a " + word + " b", narrow, DT_WORDBREAK);
  EXPECT_EQ(whole.right, Width(canvas.dc(), word));
  EXPECT_EQ(whole.bottom, 3 * line);

  // With DT_EDITCONTROL the word is cut between letters, so no line passes the width. At about
  // five letters a line, 21 letters need at least four lines.
  const RECT cut = Calc(canvas.dc(), word, narrow, DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_LE(cut.right, narrow);
  EXPECT_GE(cut.bottom, 4 * line);
  // Narrower than any byte: one byte a line.
  const RECT single = Calc(canvas.dc(), "abc", 1, DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_EQ(single.bottom, 3 * line);
  // Spaces at the break stay on the first line and the next starts after them.
  const RECT spaced = Calc(canvas.dc(), "ab   cd", Width(canvas.dc(), "ab  "), DT_WORDBREAK);
  EXPECT_EQ(spaced.bottom, 2 * line);
  EXPECT_EQ(spaced.right, Width(canvas.dc(), "ab  "));
  // One space just past the width ends the line, and the next starts with the following word whole.
  const RECT one_space = Calc(canvas.dc(), "ab cdef", Width(canvas.dc(), "ab"), DT_WORDBREAK);
  EXPECT_EQ(one_space.bottom, 2 * line);
  EXPECT_EQ(one_space.right, Width(canvas.dc(), "cdef"));
}

TEST_F(TextDraw, AWrappedLineIsCutByItsRectangleUnlessNoClip) {
  const std::string word = "Overflowing";
  // UINT{0} and not a bare 0, because the elements of the list must share one type.
  for (const UINT format : {UINT{0}, DT_NOCLIP}) {
    test::GreyCanvas canvas(200, 40);
    Prepare(canvas);
    RECT rect{10, 5, 40, 35};
    DrawTextA(canvas.dc(), word.data(), -1, &rect, DT_WORDBREAK | format);
    const RECT ink = Ink(canvas, 200, 40);
    if (format == DT_NOCLIP) {
      EXPECT_GT(ink.right, 40);
    } else {
      // Ink's right edge is exclusive, so 40 means the last white column is 39, the last one
      // inside the rectangle.
      EXPECT_LE(ink.right, 40);
    }
    EXPECT_GE(ink.left, 10);
  }
}

TEST_F(TextDraw, ExpandedTabsWidenTheMeasureButNotThePaintedRun) {
  test::GreyCanvas canvas(300, 40);
  Prepare(canvas);
  const mwgdi::FontFace& face = FaceOf(canvas.dc());
  // The distance between tab stops. With an average width of 7 the first stop is at 56, and since
  // "a" ends before it, "b" starts there.
  const LONG tab = 8 * face.average_width;
  const RECT expanded = Calc(canvas.dc(), "a\tb", 300, DT_EXPANDTABS);
  EXPECT_EQ(expanded.right, tab + Width(canvas.dc(), "b"));
  const RECT plain = Calc(canvas.dc(), "a\tb", 300, 0);
  EXPECT_EQ(plain.right, Width(canvas.dc(), "a\tb"));

  RECT rect{0, 0, 300, 40};
  DrawTextA(canvas.dc(), "a\tb", -1, &rect, DT_EXPANDTABS);
  test::GreyCanvas written(300, 40);
  Prepare(written);
  TextOutA(written.dc(), 0, 0, "a\tb", 3);
  // Equal hashes show that painting takes the tab byte as TextOutA does: the stops change the
  // measure and move no pixel.
  EXPECT_EQ(canvas.Hash(), written.Hash());
}

TEST_F(TextDraw, OneLinePlacesItselfInTheRectangleEvenAboveItsTop) {
  test::GreyCanvas canvas(100, 60);
  Prepare(canvas);
  const mwgdi::FontFace& face = FaceOf(canvas.dc());
  const INT line = face.height;
  struct Case {
    UINT format;
    RECT rect;
    INT x;
    INT y;
  };
  const LONG width = Width(canvas.dc(), "Mid");
  // In the third case the rectangle is 4 rows high and centred on row 32. A line of 18 starts at
  // 32 - 9 = 23, above the top at 30, and DT_NOCLIP keeps the rows outside visible.
  const Case cases[] = {
      {DT_SINGLELINE | DT_VCENTER | DT_CENTER, {0, 0, 100, 60}, (100 - width) / 2, 30 - line / 2},
      {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, {0, 0, 100, 60}, 100 - width, 60 - line},
      {DT_SINGLELINE | DT_VCENTER | DT_NOCLIP, {0, 30, 100, 34}, 0, 32 - line / 2},
  };
  for (const Case& c : cases) {
    test::GreyCanvas drawn(100, 60);
    Prepare(drawn);
    RECT rect = c.rect;
    // The return value is the distance from the rectangle's top to the bottom of the line, not the
    // line height. For the third case with a line of 18 that is 23 + 18 - 30 = 11.
    EXPECT_EQ(DrawTextA(drawn.dc(), "Mid", 3, &rect, c.format), c.y + line - c.rect.top) << c.format;
    test::GreyCanvas written(100, 60);
    Prepare(written);
    TextOutA(written.dc(), c.x, c.y, "Mid", 3);
    EXPECT_EQ(drawn.Hash(), written.Hash()) << c.format;
  }
}

TEST_F(TextDraw, AnEditControlDrawsOnlyWholeLinesButAlwaysTheFirst) {
  test::GreyCanvas canvas(100, 60);
  Prepare(canvas);
  const INT line = FaceOf(canvas.dc()).height;
  // Half a line of room: the first line counts all the same.
  RECT short_rect{0, 0, 100, line / 2};
  EXPECT_EQ(DrawTextA(canvas.dc(), "first\nsecond", -1, &short_rect, DT_EDITCONTROL), line);
  // Two lines and one pixel: the third would be partial, so an edit control drops it, while the
  // same rectangle without the flag yields all four lines below.
  RECT two{0, 0, 100, 2 * line + 1};
  EXPECT_EQ(DrawTextA(canvas.dc(), "a\nb\nc\nd", -1, &two, DT_EDITCONTROL), 2 * line);
  RECT all{0, 0, 100, 2 * line + 1};
  EXPECT_EQ(DrawTextA(canvas.dc(), "a\nb\nc\nd", -1, &all, 0), 4 * line);
}

TEST_F(TextDraw, AtScaleThreeTextAlsoReachesTheScaledScreenFromAFaceThreeTimesTheSize) {
  mwgdi::SetScreenScale(3);
  const RECT screen{0, 0, 640, 480};
  const HDC dc = mwgdi::CreateWindowDc({0, 0, 0, &screen, 1});
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, Font(-12));
  // The byte this DC stores for white. Both scans below look for it, in the logical screen and in
  // the scaled copy.
  const uint8_t ink = mwgdi::CheckDc(dc)->MatchColor(RGB(255, 255, 255));
  ASSERT_EQ(TextOutA(dc, 20, 30, "Hi there", 8), TRUE);
  mwgdi::GdiState& gdi = *mwgdi::CurrentGdi();
  const mwgdi::Surface logical = gdi.screen.Logical();
  RECT small{640, 480, 0, 0};
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      if (logical.pixels[static_cast<size_t>(y) * logical.pitch + x] != ink) continue;
      small = {std::min(small.left, x), std::min(small.top, y), std::max(small.right, x + 1), std::max(small.bottom, y + 1)};
    }
  }
  // 640 x 480 times three, inside out like the logical box above, so the assertions that left is
  // below right prove that ink was found.
  RECT big{1920, 1440, 0, 0};
  const std::vector<uint8_t>& scaled = gdi.screen.scaled();
  for (int32_t y = 0; y < 1440; ++y) {
    for (int32_t x = 0; x < 1920; ++x) {
      if (scaled[static_cast<size_t>(y) * 1920 + x] != ink) continue;
      big = {std::min(big.left, x), std::min(big.top, y), std::max(big.right, x + 1), std::max(big.bottom, y + 1)};
    }
  }
  ASSERT_LT(small.left, small.right);
  ASSERT_LT(big.left, big.right);
  // Drawn, not replicated: the scaled text is finer than each logical pixel blown up three times, yet it
  // keeps to the logical layout within a logical pixel.
  mwgdi::Font& font = *mwgdi::CheckDc(dc)->font;
  ASSERT_NE(font.faces[2], nullptr);
  // Faces are indexed by scale minus one, so index 2 is scale 3, and its size is 12 * 3 = 36.
  EXPECT_EQ(font.faces[2]->pixel_size, 36);
  EXPECT_NEAR(big.left, 3 * small.left, 3);
  EXPECT_NEAR(big.top, 3 * small.top, 4);
  EXPECT_NEAR(big.right, 3 * small.right, 4);
  EXPECT_NEAR(big.bottom, 3 * small.bottom, 4);
  // Every row the scaled text reaches is presented from the scaled copy; the rows around stay plain.
  for (int32_t y = big.top / 3; y < (big.bottom + 2) / 3; ++y) EXPECT_TRUE(gdi.screen.RowHasDetail(y)) << y;
  for (const int32_t y : {0, 25, 50, 479}) EXPECT_FALSE(gdi.screen.RowHasDetail(y)) << y;
  // The default height, a cell of 16, is three times that at scale 3 too.
  SelectObject(dc, Font(0));
  ASSERT_EQ(TextOutA(dc, 20, 60, "x", 1), TRUE);
  mwgdi::Font& default_height = *mwgdi::CheckDc(dc)->font;
  ASSERT_NE(default_height.faces[0], nullptr);
  ASSERT_NE(default_height.faces[2], nullptr);
  // 48 is 3 * 16. The height may fall short of that through rounding, but must exceed twice the
  // scale 1 face.
  EXPECT_LE(default_height.faces[2]->height, 48);
  EXPECT_GT(default_height.faces[2]->height, 2 * default_height.faces[0]->height);
  mwgdi::DestroyWindowDc(dc);

  // A surfaceless DC paints nothing, at either size.
  const HDC info = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  SelectObject(info, Font(-12));
  EXPECT_EQ(TextOutA(info, 0, 0, "x", 1), TRUE);
  // The font was made for this DC alone and the scale is still 3, so a null entry shows that no
  // scaled face was built for it.
  EXPECT_EQ(mwgdi::CheckDc(info)->font->faces[2], nullptr);
  DeleteDC(info);
}

TEST_F(TextDraw, AtScaleTwoTextOnAMemoryDcIsDrawnFinerIntoItsBitmapsLayerAndKeptThere) {
  mwgdi::SetScreenScale(2);
  test::GreyCanvas canvas(60, 20);
  Prepare(canvas, -10);
  ASSERT_EQ(TextOutA(canvas.dc(), 2, 2, "Sharp", 5), TRUE);
  const HBITMAP bitmap = mwgdi::HandleOf(mwgdi::CheckDc(canvas.dc())->bitmap);
  mwgdi::HighResPixels layer;
  ASSERT_TRUE(mwgdi::CopyBitmapHighRes(bitmap, layer));
  // The 60 x 20 bitmap doubled in both directions.
  ASSERT_EQ(layer.pixels.size(), 120u * 40u);
  // Replicating the logical pixels would give every 2 x 2 block one value; the 20-pixel face does not.
  bool finer = false;
  int32_t ink = 0;
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 120; ++x) {
      const uint8_t value = layer.pixels[static_cast<size_t>(y) * 120 + x];
      ink += value == kWhite ? 1 : 0;
      // Compares each pixel with the top left one of its 2 x 2 block, for example (7, 5) with (6,
      // 4). A single difference rules out plain replication.
      if (value != layer.pixels[static_cast<size_t>(y / 2 * 2) * 120 + x / 2 * 2]) finer = true;
    }
  }
  EXPECT_GT(ink, 0);
  EXPECT_TRUE(finer);
  // The logical change was noted, so the next drawing call does not take the layer for stale.
  ASSERT_EQ(TextOutA(canvas.dc(), 0, 0, "", 0), TRUE);
  mwgdi::HighResPixels again;
  ASSERT_TRUE(mwgdi::CopyBitmapHighRes(bitmap, again));
  EXPECT_EQ(again.pixels, layer.pixels);
}

// One scaled view serves every line of a DrawTextA call: the lines land in the bitmap's layer exactly as
// when each is drawn by a call of its own, the opaque background between them included.
TEST_F(TextDraw, AtScaleTwoTheLinesOfOneCallReachTheLayerAsSeparateCallsWould) {
  mwgdi::SetScreenScale(2);
  test::GreyCanvas together(80, 60);
  test::GreyCanvas apart(80, 60);
  for (test::GreyCanvas* canvas : {&together, &apart}) {
    Prepare(*canvas, -10);
    SetBkMode(canvas->dc(), OPAQUE);
    SetBkColor(canvas->dc(), RGB(40, 40, 40));
  }
  RECT all{2, 2, 78, 58};
  ASSERT_GT(DrawTextA(together.dc(), "one\ntwo\nthree", -1, &all, DT_LEFT), 0);
  // Measures one line for the spacing. It rewrites `all`, so it has to come after the three-line
  // call that draws into it.
  const int32_t line = DrawTextA(apart.dc(), "one", -1, &all, DT_CALCRECT);
  ASSERT_GT(line, 0);
  int32_t top = 2;
  for (const char* text : {"one", "two", "three"}) {
    RECT box{2, top, 78, 58};
    ASSERT_GT(DrawTextA(apart.dc(), text, -1, &box, DT_LEFT), 0);
    // Each box starts where the previous line ended: with a line of 12 the tops are 2, 14 and 26.
    top += line;
  }
  EXPECT_EQ(together.Hash(), apart.Hash());
  mwgdi::HighResPixels joined;
  mwgdi::HighResPixels separate;
  ASSERT_TRUE(mwgdi::CopyBitmapHighRes(mwgdi::HandleOf(mwgdi::CheckDc(together.dc())->bitmap), joined));
  ASSERT_TRUE(mwgdi::CopyBitmapHighRes(mwgdi::HandleOf(mwgdi::CheckDc(apart.dc())->bitmap), separate));
  EXPECT_EQ(joined.pixels, separate.pixels);
}

TEST_F(TextDraw, ALineOfTextDrawsTheSamePixelsEveryTime) {
  // Pins FreeType 2.12's monochrome rasterizer on Liberation Sans 2.1.5 (Debian's fonts-liberation2): a
  // change of either changes the picture.
  test::GreyCanvas canvas(240, 40);
  Prepare(canvas, -15);
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(40, 40, 40));
  RECT rect{2, 2, 238, 20};
  // The space after \x80 ends the escape, which would otherwise take in the 9 as a further hex
  // digit.
  DrawTextA(canvas.dc(), "Fleet &Admiral: 12 ships, cost \x80 9", -1, &rect, DT_SINGLELINE | DT_VCENTER);
  SelectObject(canvas.dc(), Font(-11, 700));
  // The length counts bytes: "Bold caf" is eight and \xe9 is the ninth.
  TextOutA(canvas.dc(), 4, 22, "Bold caf\xe9", 9);
  EXPECT_TRUE(test::MatchesPicture(test::PictureOf(canvas), test::SourceFolder("minwin/pictures") + "/text_line.png",
                                   test::BuildFolder("picture_differences")));
}

}  // namespace
}  // namespace qor::minwin
