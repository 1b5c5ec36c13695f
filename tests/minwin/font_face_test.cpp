// Font files and faces: the folder search and its case folding, bold companions, where the files come
// from, pixel sizes from heights, bold files and synthetic bold, metrics with and without an OS/2 table,
// the code page of glyphs, font creation and its trace, and GetTextMetricsA.
#include "minwin/font_face.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <climits>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "minwin/config_store.h"
#include "minwin/device_context.h"
#include "support/font_folder.h"
#include "support/message_sequence.h"
#include "support/true_type_builder.h"

namespace qor::minwin {
namespace {

// Turns font requests into open faces and compares paths, sizes, metrics and glyphs with expected
// values. The plain tests call the file search and the size arithmetic directly. The fixture's
// tests put font files into a folder first, then go through the search, through OpenFontFace, or
// through a font handle that is created and mostly selected into a DC. The file has to be in the
// folder before a face is asked for. Fonts selected into a DC must be let go, by selecting another
// or deleting the DC, before they are deleted.
LOGFONTA Logfont(LONG height, LONG weight = 400) {
  LOGFONTA logfont{};
  logfont.lfHeight = height;
  logfont.lfWeight = weight;
  std::strcpy(logfont.lfFaceName, "Arial");
  return logfont;
}

// A named object, because CreateFontIndirectA takes the request by address.
const LOGFONTA kArial12 = Logfont(-12);

// A GDI of the test's own, whose fonts come from a folder the test fills.
class FontFaces : public ::testing::Test {
 protected:
  // The fonts folder with Liberation Sans as Arial, with or without its bold file.
  void AddArial(bool with_bold) {
    // A fatal assertion leaves only this helper, not the test that called it. The test runs on
    // without a font, so callers still check each opened face for null before using it.
    ASSERT_TRUE(fonts_.AddLiberation("ARIAL.TTF", with_bold ? "ARIALBD.TTF" : ""))
        << "Liberation Sans is missing from " << test::kLiberationFolder << " (scripts/setup installs it)";
  }
  // The caller owns the face, and null means it could not be opened. Two calls give two separate
  // faces, which lets a test hold a regular and a bold one side by side.
  std::unique_ptr<mwgdi::FontFace> Open(LONG height, LONG weight = 400) {
    return mwgdi::OpenFontFace(Logfont(height, weight));
  }

  // Members are built in this order and destroyed in reverse, so the window manager is there
  // before the font folder and outlives it.
  test::InstalledWindowManager manager_;
  test::FontFolder fonts_;
};

TEST(FontFileSearch, FindsAFileByFoldedNameBeforeAnySubfolderAndNeverAFolder) {
  test::TempDir root;
  // A directory that carries the wanted name: a search that compared names without checking the
  // entry's type would return it.
  root.Write("a/arial.ttf/readme.txt", std::string("a folder with the wanted name"));
  root.Write("b/ARIAL.TTF", std::string("b"));
  root.Write("c/d/e/f/g/h/arial.ttf", std::string("too deep"));
  const std::string top = root.path().string();
  // The last argument is how many folder levels below the start are searched. From the top, the
  // copy under c lies six folders down (c, d, e, f, g, h), out of reach at 5, so b's file is the
  // one found, with its own spelling kept in the result.
  EXPECT_EQ(mwgdi::FindFontFile(top, "arial.ttf", 5), top + "/b/ARIAL.TTF");
  EXPECT_EQ(mwgdi::FindFontFile(top, "Arial.TTF", 5), top + "/b/ARIAL.TTF");
  // Depth 0 looks only at the start folder's own entries, and no file lies there yet.
  EXPECT_EQ(mwgdi::FindFontFile(top, "arial.ttf", 0), "");
  // Counted from c, the file is five folders down (d to h): a limit of 4 stops one short and 5
  // just reaches it.
  EXPECT_EQ(mwgdi::FindFontFile(top + "/c", "arial.ttf", 4), "");
  EXPECT_EQ(mwgdi::FindFontFile(top + "/c", "arial.ttf", 5), top + "/c/d/e/f/g/h/arial.ttf");
  EXPECT_EQ(mwgdi::FindFontFile(top + "/a", "arial.ttf", 0), "");
  // A start folder that does not exist gives an empty result, the same answer as a file not found.
  EXPECT_EQ(mwgdi::FindFontFile(top + "/missing", "arial.ttf", 5), "");

  // Now a file at the top competes with the one in b and wins, although the depth allows both.
  root.Write("arial.ttf", std::string("top"));
  EXPECT_EQ(mwgdi::FindFontFile(top, "arial.ttf", 5), top + "/arial.ttf");
}

TEST(FontFileSearch, FindsTheBoldCompanionBesideTheRegularFileOnly) {
  test::TempDir root;
  const std::string top = root.path().string();
  for (const char* name : {"ARIAL.TTF", "ARIALBD.TTF", "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                           "plain.ttf", "plainbd.ttf", "lonely.ttf", "other.otf", "sub/nestedbd.ttf"}) {
    root.Write(name, std::string("x"));
  }
  struct Case {
    const char* regular;
    std::string bold;
  };
  // Two naming patterns are covered. A -Regular ending becomes -Bold, and other names get bd
  // before the extension, or BD for the name in capitals. The last row has its bold file only in
  // the folder sub, so it shows that the companion is not looked for below the regular file's
  // folder.
  const Case cases[] = {
      {"ARIAL.TTF", top + "/ARIALBD.TTF"},
      {"LiberationSans-Regular.ttf", top + "/LiberationSans-Bold.ttf"},
      {"plain.ttf", top + "/plainbd.ttf"},
      {"lonely.ttf", ""},
      {"other.otf", ""},
      {"nested.ttf", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mwgdi::FindBoldCompanion(top + "/" + c.regular), c.bold) << c.regular;
}

TEST_F(FontFaces, TheSearchTakesAConfiguredFileThenArialInTheFontFolder) {
  AddArial(true);
  const std::string folder = fonts_.folder().path().string();
  {
    ConfigStore config;
    config.Set("font_path", folder);  // a folder is not a font file: the search goes on
    // The store lives on the stack, so the previous one has to be put back before this scope ends.
    // The checks between are EXPECTs, which do not return early, so the restore is reached even
    // when one fails.
    ConfigStore* previous = InstallConfigStore(&config);
    const mwgdi::FontFiles files = mwgdi::LocateFontFiles();
    EXPECT_EQ(files.regular, folder + "/ARIAL.TTF");
    EXPECT_EQ(files.bold, folder + "/ARIALBD.TTF");
    EXPECT_EQ(files.source, "system Arial");
    InstallConfigStore(previous);
  }
  // The chosen file is a copy in a subfolder with no bold file beside it.
  const std::string chosen = fonts_.Add("mine/Chosen-Regular.ttf", test::LiberationFont("LiberationSans-Regular.ttf"));
  ConfigStore config;
  config.Set("font_path", chosen);
  ConfigStore* previous = InstallConfigStore(&config);
  const mwgdi::FontFiles files = mwgdi::LocateFontFiles();
  EXPECT_EQ(files.regular, chosen);
  // The folder does hold ARIALBD.TTF, but a configured file is not paired with the bold file of
  // another font.
  EXPECT_EQ(files.bold, "");
  EXPECT_EQ(files.source, "config");
  InstallConfigStore(previous);
}

TEST(FontPixelSize, ComesFromTheCharacterOrTheCellHeightWithoutOverflow) {
  struct Case {
    int32_t height;
    int64_t em;
    int64_t cell;
    int32_t pixels;
  };
  // A negative height is the em size itself. A positive one is a cell height, scaled by em / cell
  // and rounded: 16 * 2048 / 2355 = 13.9 gives 14. Results stay within 1 to 65535. INT32_MIN has
  // no positive 32-bit counterpart and ends at 1, INT32_MAX * 65535 needs 64-bit arithmetic, and a
  // cell of 0 must not be divided by.
  const Case cases[] = {
      {-12, 2048, 2355, 12},
      {0, 2048, 2355, 14},  // a cell of 16
      {16, 2048, 2355, 14},
      {13, 2048, 2048, 13},
      {1, 2048, 4096, 1},
      {-70000, 2048, 2355, 65535},
      {INT32_MIN, 2048, 2355, 1},
      {INT32_MAX, 2048, 2355, 65535},
      {INT32_MAX, 65535, 1, 65535},
      {20, 2048, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mwgdi::PixelSizeForHeight(c.height, c.em, c.cell), c.pixels) << c.height << " " << c.cell;
  }
}

TEST_F(FontFaces, AHeightOfZeroIsACellOfSixteenAndANegativeOneIsThePixelSize) {
  AddArial(true);
  const auto zero = Open(0);
  const auto sixteen = Open(16);
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(sixteen, nullptr);
  EXPECT_EQ(zero->pixel_size, sixteen->pixel_size);
  EXPECT_EQ(zero->height, sixteen->height);
  // Rounding the size can make ascent plus descent come out a pixel too high, so the real height
  // is checked against the cell and not just the size.
  EXPECT_LE(zero->height, 16);

  const auto twelve = Open(-12);
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(twelve->pixel_size, 12);
  EXPECT_EQ(twelve->height, twelve->ascent + twelve->descent);

  // A cell height shrinks the size until ascent and descent fit, but never below one pixel.
  for (const LONG height : {1, 2, 9, 13, 40}) {
    const auto face = Open(height);
    ASSERT_NE(face, nullptr) << height;
    EXPECT_GE(face->pixel_size, 1);
    // At one pixel the size cannot shrink further, so the face may be higher than the requested
    // cell and the height is not checked.
    if (face->pixel_size > 1) {
      EXPECT_LE(face->height, height);
    }
  }
  const auto smallest = Open(INT32_MIN);
  ASSERT_NE(smallest, nullptr);
  EXPECT_EQ(smallest->pixel_size, 1);
}

TEST_F(FontFaces, MetricsComeFromTheWindowsHeightsOrWithoutThemFromTheHorizontalHeader) {
  struct Metrics {
    int32_t pixels, height, ascent, descent, internal, external, average, maximum;
  };
  struct Case {
    bool os2;
    LONG height;
    Metrics expected;
  };
  // In each row height is ascent plus descent, internal leading is height minus pixels (23 - 20 =
  // 3), and the maximum width equals the pixel size. Without the OS/2 table the average width is
  // half the height (16 / 2 = 8). With it the average is the table's own: 12 at 20 pixels, where
  // half of 23 would give 11.
  const Case cases[] = {
      {true, -10, {10, 12, 9, 3, 2, 1, 6, 10}},
      {true, 23, {20, 23, 18, 5, 3, 2, 12, 20}},
      {true, 11, {9, 10, 8, 2, 1, 1, 5, 9}},  // 10 pixels would be 12 high: one smaller
      {false, -10, {10, 10, 8, 2, 0, 1, 5, 10}},
      {false, 0, {16, 16, 13, 3, 0, 1, 8, 16}},
  };
  for (const Case& c : cases) {
    fonts_.Add("arial.ttf", test::TinyTrueTypeFont(c.os2));
    // Each round replaces the file under the same name, and a new window manager keeps the round
    // from using font state left by the one before. The face is declared after it and is therefore
    // closed first.
    test::InstalledWindowManager fresh;
    const auto face = Open(c.height);
    ASSERT_NE(face, nullptr);
    const Metrics got{face->pixel_size,       face->height,           face->ascent,        face->descent,
                      face->internal_leading, face->external_leading, face->average_width, face->maximum_width};
    const Metrics& e = c.expected;
    // Compared as vectors, so one failure prints all eight values together.
    EXPECT_EQ((std::vector<int32_t>{got.pixels, got.height, got.ascent, got.descent, got.internal, got.external,
                                    got.average, got.maximum}),
              (std::vector<int32_t>{e.pixels, e.height, e.ascent, e.descent, e.internal, e.external, e.average,
                                    e.maximum}))
        << c.os2 << " " << c.height;
    const mwgdi::FontGlyph& square = face->Glyph('A');
    // The test font's A advances by a full em, so its advance must equal the pixel size.
    EXPECT_EQ(square.measure_advance, e.pixels);
    EXPECT_GT(square.rows, 0);
    // Not in the face: .notdef, which here has no ink but still its advance.
    const mwgdi::FontGlyph& missing = face->Glyph('B');
    EXPECT_EQ(std::count(missing.bits.begin(), missing.bits.end(), 0), static_cast<ptrdiff_t>(missing.bits.size()));
    EXPECT_GT(missing.measure_advance, 0);
  }
}

TEST_F(FontFaces, AWeightOfSixHundredUsesTheBoldFile) {
  AddArial(true);
  // 599 and 600 sit on either side of the limit. The face then reports 400 or 700, not the weight
  // asked for: 599 reads back as 400 and 600 as 700.
  for (const LONG weight : {599, 600, 700}) {
    const auto face = Open(-16, weight);
    ASSERT_NE(face, nullptr);
    const bool bold = weight >= 600;
    EXPECT_EQ((face->face->style_flags & FT_STYLE_FLAG_BOLD) != 0, bold) << weight;
    EXPECT_FALSE(face->synthetic_bold);
    EXPECT_EQ(face->weight, bold ? 700 : 400);
  }
}

TEST_F(FontFaces, WithoutABoldFileBoldIsSyntheticAndOnePixelWiderBothWays) {
  AddArial(false);
  const auto regular = Open(-16, 400);
  const auto bold = Open(-16, 600);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->synthetic_bold);
  // The opened file is still the regular one, so its own style flag stays clear; the boldness is
  // added to the glyphs afterwards.
  EXPECT_EQ(bold->face->style_flags & FT_STYLE_FLAG_BOLD, 0);
  for (const uint8_t byte : {'a', 'W', '1'}) {
    const mwgdi::FontGlyph& thin = regular->Glyph(byte);
    const mwgdi::FontGlyph& thick = bold->Glyph(byte);
    // Both advances have to grow by the same pixel. If only one did, measured text and drawn text
    // would differ by one pixel for each character.
    EXPECT_EQ(thick.measure_advance, thin.measure_advance + 1) << byte;
    EXPECT_EQ(thick.draw_advance, thin.draw_advance + 1) << byte;
    EXPECT_GT(thick.width, thin.width) << byte;
  }
}

TEST_F(FontFaces, AFaceWithoutAnOs2TableIsHalfAsWideAsItIsHigh) {
  const std::vector<unsigned char> regular = test::LiberationFont("LiberationSans-Regular.ttf");
  ASSERT_FALSE(regular.empty()) << "Liberation Sans is missing (scripts/setup installs it)";
  const std::vector<uint8_t> bare = test::WithoutTrueTypeTable(regular, "OS/2");
  ASSERT_FALSE(bare.empty());
  fonts_.Add("arial.ttf", bare);
  // One height of each sort: an em size, the default cell and an explicit cell.
  for (const LONG height : {-12, 0, 25}) {
    const auto face = Open(height);
    ASSERT_NE(face, nullptr) << height;
    // Proves the table is really gone from the opened face; otherwise the width check below could
    // pass on the table's own value.
    EXPECT_EQ(FT_Get_Sfnt_Table(face->face, FT_SFNT_OS2), nullptr);
    // Whole-number division: an odd height drops its half pixel.
    EXPECT_EQ(face->average_width, face->height / 2) << height;
  }
}

TEST_F(FontFaces, BytesDrawTheirWindows1252Characters) {
  struct Case {
    uint8_t byte;
    uint32_t code;
  };
  // Windows-1252 departs from Latin-1 only in 0x80 to 0x9F, so the rows concentrate there: 0x80 is
  // the euro sign, U+20AC. 0x81 and 0x9D have no character assigned and map to themselves, as do
  // the bytes from 0xA0 up.
  const Case cases[] = {{'A', 'A'}, {0x80, 0x20AC}, {0x81, 0x81}, {0x8A, 0x160}, {0x9D, 0x9D},
                        {0x9F, 0x178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(mwgdi::Cp1252ToUnicode(c.byte), c.code) << int{c.byte};

  AddArial(true);
  const auto face = Open(-20);
  ASSERT_NE(face, nullptr);
  const mwgdi::FontGlyph& euro = face->Glyph(0x80);
  EXPECT_TRUE(euro.loaded);
  EXPECT_GT(euro.width, 0);
  EXPECT_GT(euro.measure_advance, 0);
  // The bitmap is stored as whole rows of pitch bytes, with nothing before or after them.
  EXPECT_EQ(euro.bits.size(), static_cast<size_t>(euro.rows) * euro.pitch);
  const mwgdi::FontGlyph& accented = face->Glyph(0xE9);
  const mwgdi::FontGlyph& plain = face->Glyph('e');
  EXPECT_GT(accented.top, plain.top);  // the accent stands above the letter
}

TEST_F(FontFaces, TextMetricsComeFromTheSelectedFontsFace) {
  AddArial(true);
  LOGFONTA logfont = Logfont(-14, 400);
  logfont.lfItalic = 1;
  logfont.lfUnderline = 1;
  const HFONT font = CreateFontIndirectA(&logfont);
  ASSERT_NE(font, 0u);
  const HDC dc = CreateCompatibleDC(0);
  // The font that was selected before is kept for two uses: reading its metrics further down, and
  // releasing the test's font so that it can be deleted.
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  ASSERT_EQ(GetTextMetricsA(dc, &metrics), TRUE);
  EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
  // The height of -14 fixes the em, not the cell, so ascent plus descent may exceed 14 but not
  // fall below it.
  EXPECT_GE(metrics.tmHeight, 14);
  EXPECT_EQ(metrics.tmWeight, 400);
  EXPECT_GT(metrics.tmAveCharWidth, 0);
  EXPECT_GT(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);
  EXPECT_EQ(metrics.tmOverhang, 0);
  EXPECT_EQ(metrics.tmDigitizedAspectX, 96);
  EXPECT_EQ(metrics.tmFirstChar, 30);
  EXPECT_EQ(metrics.tmLastChar, 255);
  EXPECT_EQ(metrics.tmDefaultChar, 31);
  EXPECT_EQ(metrics.tmBreakChar, 32);
  // Italic and underline are echoed from the request, although the folder holds no italic file;
  // strike-out was not requested and stays 0.
  EXPECT_EQ(metrics.tmItalic, 1);
  EXPECT_EQ(metrics.tmUnderlined, 1);
  EXPECT_EQ(metrics.tmStruckOut, 0);
  EXPECT_EQ(metrics.tmPitchAndFamily, 0x27);

  // Every DC starts with the bold stock font of height 13.
  SelectObject(dc, previous);
  ASSERT_EQ(GetTextMetricsA(dc, &metrics), TRUE);
  EXPECT_EQ(metrics.tmWeight, 700);
  EXPECT_LE(metrics.tmHeight, 13);

  EXPECT_EQ(GetTextMetricsA(dc, nullptr), FALSE);
  EXPECT_EQ(GetTextMetricsA(0, &metrics), FALSE);
  DeleteDC(dc);
  EXPECT_EQ(DeleteObject(font), TRUE);
}

TEST_F(FontFaces, AFileFreeTypeCannotOpenFailsEveryQueryAndIsTriedAgainNextTime) {
  // The search goes by name and accepts this file; only opening it as a font fails.
  fonts_.Add("arial.ttf", std::vector<uint8_t>(64, 0x5A));
  const HDC dc = CreateCompatibleDC(0);
  const HFONT font = CreateFontIndirectA(&kArial12);
  SelectObject(dc, font);
  TEXTMETRICA metrics{};
  EXPECT_EQ(GetTextMetricsA(dc, &metrics), FALSE);
  // The failure leaves the font's face slot empty, and that is what lets a later query try again.
  EXPECT_EQ(mwgdi::LookupObject<mwgdi::Font>(font)->faces[0], nullptr);
  // The path found stays; once it holds a font, the next query opens the face.
  fonts_.Add("arial.ttf", test::LiberationFont("LiberationSans-Regular.ttf"));
  EXPECT_EQ(GetTextMetricsA(dc, &metrics), TRUE);
  EXPECT_NE(mwgdi::LookupObject<mwgdi::Font>(font)->faces[0], nullptr);
  // The font is still selected here, so the DC has to go before the font can be deleted.
  DeleteDC(dc);
  EXPECT_EQ(DeleteObject(font), TRUE);
}

TEST_F(FontFaces, CreatingAFontKeepsAThirtyOneCharacterNameAndTracesIt) {
  EXPECT_EQ(CreateFontIndirectA(nullptr), 0u);
  test::TempDir trace_folder;
  const std::string trace = trace_folder.File("text.trace");
  // Set before the font is created, since the trace line is written by that call.
  test::ScopedEnvironment tracing("MW_TEXT_TRACE", trace.c_str());
  LOGFONTA logfont = Logfont(-11, 700);
  // All 32 bytes are filled, so code that copied the name as a C string would read past it. The
  // stored copy must hold 31 characters and a terminator, and reading it back as a string below
  // depends on that.
  std::memset(logfont.lfFaceName, 'N', sizeof logfont.lfFaceName);  // no terminator at all
  logfont.lfCharSet = 1;
  logfont.lfQuality = 3;
  logfont.lfPitchAndFamily = 34;
  const HFONT font = CreateFontIndirectA(&logfont);
  ASSERT_NE(font, 0u);
  LOGFONTA stored{};
  ASSERT_EQ(GetObjectA(font, sizeof stored, &stored), static_cast<INT>(sizeof stored));
  EXPECT_EQ(std::string(stored.lfFaceName), std::string(31, 'N'));
  const std::vector<unsigned char> line = trace_folder.Read("text.trace");
  // The whole file is compared, so a second line, or one for a font the GDI made for itself, would
  // fail here too.
  EXPECT_EQ(std::string(line.begin(), line.end()),
            "CreateFont h=-11 w=0 wt=700 it=0 ul=0 cs=1 q=3 pf=34 face=" + std::string(31, 'N') + "\n");
  EXPECT_EQ(DeleteObject(font), TRUE);
}

}  // namespace
}  // namespace qor::minwin
