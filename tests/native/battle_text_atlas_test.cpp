// The battle text atlas: pixel sizes, fonts and their absence, glyphs (fallback, bold, kerning, load
// failures), line layout with clipping and the ellipsis, lenient UTF-8, the atlas image's packing and
// growth, the deferred wipe of a full atlas, and its texture on one renderer and another.
#include "native/space_battle/battle_text_atlas.h"

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "minwin/host_window.h"
#include "support/battle_text_fonts.h"
#include "support/host_window_fixture.h"

namespace qor::native::space_battle {
namespace {

using battle_ui::TextCmd;

// Leaves the alignment, the maximum width and the clipping at TextCmd's defaults, so each test
// sets only the fields it is about.
TextCmd TextAt(std::string text, float x, float y, float size) {
  TextCmd command;
  command.text = std::move(text);
  command.pos = {x, y};
  command.size = size;
  // All four channels are full, so this is opaque white whichever way round the channels are
  // packed.
  command.colour = 0xFFFFFFFF;
  return command;
}

// EmitText gets a new vector each time, so the returned size counts this command's vertices alone:
// six for each glyph that has pixels, none for an empty one.
std::vector<SDL_Vertex> Emit(TextAtlas& atlas, const TextCmd& command) {
  std::vector<SDL_Vertex> vertices;
  atlas.EmitText(command, vertices);
  return vertices;
}

// The vertices' positions and texture coordinates, for comparing two layouts.
std::vector<float> Geometry(const std::vector<SDL_Vertex>& vertices) {
  // Colours are left out, so two commands compare equal when the same atlas cells land on the same
  // places. The tests compare these floats exactly, with no tolerance.
  std::vector<float> out;
  for (const SDL_Vertex& v : vertices) out.insert(out.end(), {v.position.x, v.position.y, v.tex_coord.x, v.tex_coord.y});
  return out;
}

// The tiny face with its one glyph's outline made unreadable: the glyph claims far more points than it has.
std::vector<uint8_t> TinyFaceWithBrokenGlyph() {
  // Walks the TrueType table directory: the table count is a big-endian 16-bit number at byte 4,
  // and 16-byte records follow a 12-byte header, each with its tag first and its table's offset at
  // byte 8.
  std::vector<uint8_t> font = test::TinyTrueTypeFont(false);
  const size_t count = size_t{font[4]} << 8 | font[5];
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 12 + i * 16;
    if (std::memcmp(&font[record], "glyf", 4) != 0) continue;
    const size_t offset = size_t{font[record + 8]} << 24 | size_t{font[record + 9]} << 16 |
                          size_t{font[record + 10]} << 8 | font[record + 11];
    // A glyph starts with a 10-byte header (contour count and bounding box), and the contours' end
    // points follow it. The two bytes written here make 0x7530, so the outline claims 30001
    // points. The directory and the other tables stay as they were, so the face still opens and
    // only loading this glyph fails.
    font[offset + 10] = 0x75;  // the last point's index
    font[offset + 11] = 0x30;
  }
  return font;
}

// Halves go up (12.5 gives 13, 12.49 gives 12), and anything below one pixel, negative or not a
// number becomes 1. The upper limit matters because converting a float such as 1e30 to an int32_t
// is undefined, so it has to be clamped before the conversion.
TEST(TextAtlasSizeTest, SizesAreTakenToTheNearestWholePixelAndAtLeastOne) {
  struct Case {
    float size;
    int32_t pixels;
  };
  for (const Case& c : {Case{0.4f, 1}, Case{1, 1}, Case{1.4f, 1}, Case{12.5f, 13}, Case{12.49f, 12}, Case{-3, 1},
                        Case{NAN, 1}, Case{1e30f, TextAtlas::kMaxSide}}) {
    EXPECT_EQ(TextAtlas::PixelSize(c.size), c.pixels) << c.size;
  }
}

// The message is compared as a whole string after seven calls, so a second copy of it would fail
// the test. The capture starts after the constructor, so the font search has to happen on first
// use and not during construction.
TEST(TextAtlasFontTest, WithoutAFontItSaysSoOnceEstimatesTheMetricsAndEmitsNothing) {
  TextAtlas atlas(test::NoFontFiles());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(atlas.HasFonts());
  // The estimate is 0.55 of the size per character and uses the size as given: 12.4 * 4 * 0.55 =
  // 27.28, where the rounded size 12 would give 26.4.
  EXPECT_FLOAT_EQ(atlas.MeasureText("abcd", 12.4f, false), 12.4f * 4 * 0.55f);
  EXPECT_FLOAT_EQ(atlas.Ascent(12), 0.9f * 12);
  EXPECT_FLOAT_EQ(atlas.Descent(12), 0.22f * 12);
  EXPECT_FLOAT_EQ(atlas.MeasureText("", 12, false), 0);
  EXPECT_TRUE(Emit(atlas, TextAt("abcd", 0, 0, 12)).empty());
  // An empty optional means there is no font at all. A glyph that merely fails to load still comes
  // back as a value, with zero advance and width.
  EXPECT_FALSE(atlas.GetGlyph('a', 12, false).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "space battle: no font found; text will not be drawn\n");
}

// The locator names a file that exists, but its 64 equal bytes cannot be parsed as a face, so
// finding a file is not enough for HasFonts.
TEST(TextAtlasFontTest, AFileThatIsNoFontCountsAsNoFont) {
  const test::FontFile junk(std::vector<uint8_t>(64, 0x5A));
  TextAtlas atlas(junk.Locator());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(atlas.HasFonts());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no font found"), std::string::npos);
}

// The folder holds the Liberation faces under Arial's file names, and the atlas is built without a
// locator, so it has to find them through its own default search.
TEST(TextAtlasFontTest, TheDefaultSearchFindsTheFontsTheEmulatedGdiFinds) {
  test::FontFolder folder;
  ASSERT_TRUE(folder.AddLiberation("arial.ttf", "arialbd.ttf"));
  TextAtlas atlas;
  EXPECT_TRUE(atlas.HasFonts());
  EXPECT_GT(atlas.MeasureText("Fleet", 13, false), 0);
}

TEST(TextAtlasGlyphTest, TheTinyFaceGivesExactMetricsAndCells) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  // At size 10 the ascent and descent are exactly 8 and 2. Size 9.6 gives 8 as well, not 7.68,
  // because real font metrics are taken at the rounded pixel size, unlike the estimates used
  // without a font.
  EXPECT_FLOAT_EQ(atlas.Ascent(10), 8);
  EXPECT_FLOAT_EQ(atlas.Descent(10), 2);
  EXPECT_FLOAT_EQ(atlas.Ascent(9.6f), 8);
  EXPECT_FLOAT_EQ(atlas.MeasureText("AA", 10, false), 20);
  const std::optional<GlyphInfo> a = atlas.GetGlyph('A', 10, false);
  ASSERT_TRUE(a.has_value());
  EXPECT_FLOAT_EQ(a->advance, 10);
  EXPECT_EQ(a->left, 1);
  EXPECT_EQ(a->top, 7);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->rows, 7);
  // Packing starts beside the white patch and leaves a pixel after each glyph.
  EXPECT_EQ(a->atlasX, 5);
  // The same shelf takes glyphs of different sizes: the size 20 glyph below still goes in row 0,
  // at column 5 + 8 + 1 = 14.
  EXPECT_EQ(a->atlasY, 0);
  const std::optional<GlyphInfo> big = atlas.GetGlyph('A', 20, false);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->atlasX, 5 + 8 + 1);
  EXPECT_EQ(big->atlasY, 0);
  // The glyph's pixels are white with the coverage as alpha: the square is fully covered inside.
  const std::vector<uint8_t>& image = atlas.Image();
  // Row 3, and column 5 + 3 = 8, which is three pixels into the cell that starts at column 5. Each
  // pixel is four bytes with alpha last, hence the + 3 two lines down.
  const size_t inside = (size_t(3) * size_t(atlas.Side()) + 5 + 3) * 4;
  EXPECT_EQ(image[inside], 255);
  EXPECT_EQ(image[inside + 3], 255);
  // A code point the face lacks (the space too) takes glyph 0, which this face draws as nothing.
  const std::optional<GlyphInfo> space = atlas.GetGlyph(' ', 10, false);
  ASSERT_TRUE(space.has_value());
  EXPECT_EQ(space->glyphIndex, 0u);
  EXPECT_FLOAT_EQ(space->advance, 5);
  EXPECT_EQ(space->width, 0);
}

// U+4E00 is a Chinese character that Liberation Sans lacks, so it takes the question mark's glyph
// and advance. The space has no pixels either, but the face does have it, so it must keep its own
// glyph and not be treated as missing.
TEST(TextAtlasGlyphTest, AMissingCodePointDrawsTheQuestionMark) {
  TextAtlas atlas(test::LiberationSansFiles(false));
  const std::optional<GlyphInfo> missing = atlas.GetGlyph(0x4E00, 12, false);
  const std::optional<GlyphInfo> question = atlas.GetGlyph('?', 12, false);
  const std::optional<GlyphInfo> space = atlas.GetGlyph(' ', 12, false);
  ASSERT_TRUE(missing && question && space);
  EXPECT_EQ(missing->glyphIndex, question->glyphIndex);
  EXPECT_FLOAT_EQ(missing->advance, question->advance);
  EXPECT_NE(space->glyphIndex, question->glyphIndex);
  EXPECT_EQ(space->width, 0);
}

// Without a bold face the regular outline is thickened and the advance grows by the same amount:
// 3/64 of a pixel per pixel of size, so 12 * 3 = 36 sixty-fourths, or 0.5625 pixels.
TEST(TextAtlasGlyphTest, BoldUsesTheBoldFaceElseEmboldensByThreeSixtyFourthsPerPixel) {
  TextAtlas withBold(test::LiberationSansFiles(true));
  TextAtlas synthetic(test::LiberationSansFiles(false));
  const std::optional<GlyphInfo> regular = synthetic.GetGlyph('H', 12, false);
  const std::optional<GlyphInfo> made = synthetic.GetGlyph('H', 12, true);
  const std::optional<GlyphInfo> real = withBold.GetGlyph('H', 12, true);
  ASSERT_TRUE(regular && made && real);
  EXPECT_FLOAT_EQ(made->advance - regular->advance, 36.0f / 64.0f);
  EXPECT_GT(made->width, regular->width);
  // The bold face's own glyph: a hinted whole-pixel advance, no emboldening on top.
  EXPECT_FLOAT_EQ(real->advance, std::round(real->advance));
  EXPECT_NE(real->glyphIndex, 0u);
  // Small sizes embolden by at least half a pixel.
  const std::optional<GlyphInfo> small = synthetic.GetGlyph('H', 8, true);
  const std::optional<GlyphInfo> smallRegular = synthetic.GetGlyph('H', 8, false);
  ASSERT_TRUE(small && smallRegular);
  // Three sixty-fourths per pixel would give only 24/64 at size 8, so the minimum of 32/64
  // applies.
  EXPECT_FLOAT_EQ(small->advance - smallRegular->advance, 32.0f / 64.0f);
}

// Kerning is applied between neighbours during layout and is not part of a glyph's advance, which
// is why the pair is narrower than the two letters measured singly.
TEST(TextAtlasGlyphTest, KerningNarrowsAVAndEachSizeIsCachedApart) {
  TextAtlas atlas(test::LiberationSansFiles(false));
  const float pair = atlas.MeasureText("AV", 40, false);
  const float apart = atlas.MeasureText("A", 40, false) + atlas.MeasureText("V", 40, false);
  EXPECT_LT(pair, apart);
  const size_t cached = atlas.CachedGlyphCount();
  // Measuring loads and caches the glyphs it needs. "A" and "V" are measured both together and
  // apart, yet count once each; size 20 then adds two more entries, since the size is part of what
  // tells cached glyphs apart.
  EXPECT_EQ(cached, 2u);
  const float small = atlas.MeasureText("AV", 20, false);
  EXPECT_LT(small, pair);
  EXPECT_EQ(atlas.CachedGlyphCount(), 4u);
  // Asking again rasterises nothing new.
  EXPECT_FLOAT_EQ(atlas.MeasureText("AV", 40, false), pair);
  EXPECT_EQ(atlas.CachedGlyphCount(), 4u);
}

// The character map still finds the glyph, so the lookup succeeds and only the outline fails. The
// result is a present but empty glyph: text holding it measures zero and emits no vertices, and
// nothing aborts.
TEST(TextAtlasGlyphTest, AGlyphThatFailsToLoadIsEmptyWithNoAdvance) {
  const test::FontFile face(TinyFaceWithBrokenGlyph());
  TextAtlas atlas(face.Locator());
  ASSERT_TRUE(atlas.HasFonts());
  const std::optional<GlyphInfo> glyph = atlas.GetGlyph('A', 10, false);
  ASSERT_TRUE(glyph.has_value());
  EXPECT_FLOAT_EQ(glyph->advance, 0);
  EXPECT_EQ(glyph->width, 0);
  EXPECT_FLOAT_EQ(atlas.MeasureText("AAA", 10, false), 0);
  EXPECT_TRUE(Emit(atlas, TextAt("AAA", 0, 0, 10)).empty());
}

TEST(TextAtlasLayoutTest, ClippingKeepsTheGlyphsEndingWithinHalfAPixelOfTheMaximum) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  const std::string twelve(12, 'A');  // 120 pixels at size 10
  ASSERT_FLOAT_EQ(atlas.MeasureText(twelve, 10, false), 120);
  struct Case {
    float maxWidth;
    size_t glyphs;
  };
  for (const Case& c : {Case{100, 10}, Case{99.5f, 10}, Case{99.4f, 9}, Case{0, 12}, Case{120, 12}}) {
    TextCmd command = TextAt(twelve, 0, 0, 10);
    command.maxWidth = c.maxWidth;
    // Without this flag an overlong line is shortened with an ellipsis instead of being cut
    // between glyphs.
    command.clipOverflow = true;
    EXPECT_EQ(Emit(atlas, command).size(), c.glyphs * 6) << c.maxWidth;
  }
  // Clipped right-aligned text takes the maximum as its width.
  TextCmd right = TextAt(twelve, 200, 0, 10);
  right.maxWidth = 100;
  right.clipOverflow = true;
  right.hAlign = 2;
  const std::vector<SDL_Vertex> vertices = Emit(atlas, right);
  ASSERT_FALSE(vertices.empty());
  // The line starts at 200 - 100 = 100, and the glyph's bitmap sits 1 pixel further right.
  // Aligning by the full text width of 120 would have put it at 81.
  EXPECT_FLOAT_EQ(vertices[0].position.x, 100 + 1);
}

TEST(TextAtlasLayoutTest, AnOverlongTextBecomesItsLongestFittingPrefixWithoutTrailingSpacesAndTheEllipsis) {
  TextAtlas atlas(test::LiberationSansFiles(false));
  struct Case {
    std::string text;
    float maxWidth;
    std::string expected;
  };
  const float size = 13;
  // The UTF-8 bytes of U+2026, a single character and not three full stops.
  const std::string ellipsis = "\xE2\x80\xA6";
  const float word = atlas.MeasureText("Carrier", size, false);
  // The first case leaves exactly enough room, so an exact fit counts as fitting. The second has
  // room for two of the spaces as well, yet they are dropped before the ellipsis. In the last two
  // not even the ellipsis fits, and it is drawn alone all the same; 0.01 shows that any positive
  // maximum is a limit, unlike 0.
  for (const Case& c : {
           Case{"Carrier group one", word + atlas.MeasureText(ellipsis, size, false), "Carrier" + ellipsis},
           Case{"Carrier    group", word + atlas.MeasureText("  " + ellipsis, size, false), "Carrier" + ellipsis},
           Case{"Carrier group", 1, ellipsis},
           Case{"Wide", 0.01f, ellipsis},
       }) {
    TextCmd command = TextAt(c.text, 10, 20, size);
    command.maxWidth = c.maxWidth;
    // The shortened text must match the expected string drawn without a maximum at the same
    // position, vertex for vertex, which also checks the spacing in front of the ellipsis.
    EXPECT_EQ(Geometry(Emit(atlas, command)), Geometry(Emit(atlas, TextAt(c.expected, 10, 20, size)))) << c.text;
  }
  // The longest prefix: one more character (and its ellipsis) would not fit.
  const std::string text = "Interceptor squadron";
  const float maxWidth = 100;
  TextCmd command = TextAt(text, 0, 0, size);
  command.maxWidth = maxWidth;
  const std::vector<float> drawn = Geometry(Emit(atlas, command));
  // Finds the answer independently by trying every shorter prefix from the longest down, so it
  // does not rely on how the atlas searches.
  size_t length = text.size();
  std::string fitting;
  while (length > 0) {
    // Shortens before the first measurement, so the whole text is never a candidate. This needs a
    // text wider than the maximum; one that fits would be drawn unchanged and match no prefix
    // here.
    --length;
    while (length > 0 && text[length - 1] == ' ') --length;
    fitting = text.substr(0, length) + ellipsis;
    if (atlas.MeasureText(fitting, size, false) <= maxWidth) break;
  }
  EXPECT_EQ(drawn, Geometry(Emit(atlas, TextAt(fitting, 0, 0, size))));
  EXPECT_GT(atlas.MeasureText(text.substr(0, length + 1) + ellipsis, size, false), maxWidth);
}

// Horizontally, 0, 1 and 2 put x at the left edge, centre and right edge. Vertically, 0 puts y at
// the top, 1 at the middle, 2 at the baseline and 3 at the bottom of the ascent and descent.
TEST(TextAtlasLayoutTest, AlignmentPlacesTheLineAndItsBaselineOnWholePixels) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  // "A" at size 10: 10 wide, bitmap left 1, top 7, 8 x 7; ascent 8, descent 2.
  struct Case {
    uint8_t hAlign;
    uint8_t vAlign;
    float x;
    float y;
    float left;
    float top;
  };
  // Left is the rounded line start plus 1, top is the rounded baseline minus 7. Centred at 100 the
  // line starts at 95, giving 96; middle-aligned at 50 the baseline is 50 - 5 + 8 = 53, giving 46.
  // Rounding comes after aligning: centred at 100.4 the start is 95.4, which becomes 95, and a
  // baseline of 50.5 becomes 51, giving 44.
  for (const Case& c : {Case{0, 0, 100, 50, 101, 51}, Case{2, 0, 100, 50, 91, 51}, Case{1, 0, 100, 50, 96, 51},
                        Case{0, 1, 100, 50, 101, 46}, Case{0, 2, 100, 50, 101, 43}, Case{0, 3, 100, 50, 101, 41},
                        Case{0, 2, 100.4f, 50.4f, 101, 43}, Case{0, 2, 100.5f, 50.5f, 102, 44},
                        Case{1, 2, 100.4f, 50, 96, 43}}) {
    TextCmd command = TextAt("A", c.x, c.y, 10);
    command.hAlign = c.hAlign;
    command.vAlign = c.vAlign;
    const std::vector<SDL_Vertex> v = Emit(atlas, command);
    // Stops here if the glyph emitted nothing, since the checks below read the first vertex.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].position.x, c.left) << int(c.hAlign) << int(c.vAlign) << " " << c.x;
    EXPECT_FLOAT_EQ(v[0].position.y, c.top) << int(c.hAlign) << int(c.vAlign) << " " << c.y;
  }
}

TEST(TextAtlasLayoutTest, EachGlyphIsSixVerticesInTheAtlasOrderTintedByTheColour) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  TextCmd command = TextAt("AA", 0, 0, 10);
  command.colour = 0x80FF3366;  // r 0x66, g 0x33, b 0xFF, a 0x80
  const std::vector<SDL_Vertex> v = Emit(atlas, command);
  ASSERT_EQ(v.size(), 12u);
  const std::optional<GlyphInfo> a = atlas.GetGlyph('A', 10, false);
  // Texture coordinates are whole atlas pixels, not fractions of the side, so they keep naming the
  // same cell when the atlas doubles.
  const float u = static_cast<float>(a->atlasX);
  const float t = static_cast<float>(a->atlasY);
  // Two triangles: top left, top right, bottom right, then top left, bottom right, bottom left.
  // The baseline is at 8 and the bitmap reaches 7 above it, so the rows run from 1 to 8.
  const float corners[6][4] = {{1, 1, u, t},      {9, 1, u + 8, t},     {9, 8, u + 8, t + 7},
                               {1, 1, u, t},      {9, 8, u + 8, t + 7}, {1, 8, u, t + 7}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].position.x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].position.y, corners[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].tex_coord.x, corners[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].tex_coord.y, corners[i][3]) << i;
    // The second glyph is the first moved by its advance.
    EXPECT_FLOAT_EQ(v[i + 6].position.x, corners[i][0] + 10) << i;
  }
  // Red is the lowest byte of the colour and alpha the highest, and each is scaled from 0..255 to
  // 0..1.
  EXPECT_FLOAT_EQ(v[0].color.r, 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(v[0].color.g, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(v[0].color.b, 1.0f);
  EXPECT_FLOAT_EQ(v[0].color.a, 0x80 / 255.0f);
}

// No input is rejected. When a sequence is invalid only its first byte is consumed as Windows-1252
// and decoding resumes at the next byte, so C3 28 gives U+00C3 and then a plain "(".
TEST(DecodeUtf8LenientTest, ValidSequencesDecodeAndEveryOtherByteIsReadAsWindows1252) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codePoints;
  };
  // The five bytes Windows-1252 leaves undefined, such as 81, map to the code point of the same
  // value. Overlong, truncated and five-byte sequences fall apart byte by byte, so E2 80 gives
  // U+00E2 and the euro sign. The literal before "b" is split because a hexadecimal escape would
  // otherwise take the b as another digit.
  for (const Case& c : {
           Case{"Ab", {'A', 'b'}},
           Case{"\xC3\xA9", {0xE9}},
           Case{"\xE2\x80\xA6", {0x2026}},
           Case{"\xF0\x9F\x9A\x80", {0x1F680}},
           Case{"\xC3\x28", {0xC3, '('}},
           Case{"\x80", {0x20AC}},
           Case{"\x81\x8D\x8F\x90\x9D", {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
           Case{"\x85\x99\x9F", {0x2026, 0x2122, 0x0178}},
           Case{"\xA0\xFF", {0xA0, 0xFF}},
           Case{"\xC0\x80", {0xC0, 0x20AC}},             // overlong zero
           Case{"\xE0\x80\xAF", {0xE0, 0x20AC, 0xAF}},   // overlong slash
           Case{"\xF0\x80\x80\xAF", {0xF0, 0x20AC, 0x20AC, 0xAF}},
           Case{"\xE2\x80", {0xE2, 0x20AC}},             // cut short
           Case{"\xF8\x88\x80\x80\x80", {0xF8, 0x02C6, 0x20AC, 0x20AC, 0x20AC}},
           Case{"a\xE2\x80\xA6" "b", {'a', 0x2026, 'b'}},
           Case{"", {}},
       }) {
    // PrintToString escapes the bytes, so a failure message stays readable when they are not valid
    // text.
    EXPECT_EQ(DecodeUtf8Lenient(c.bytes), c.codePoints) << testing::PrintToString(c.bytes);
  }
}

TEST(TextAtlasImageTest, AFreshAtlasHoldsOnlyTheWhitePatch) {
  TextAtlas atlas(test::NoFontFiles());
  EXPECT_EQ(atlas.Side(), 1024);
  EXPECT_EQ(TextAtlas::WhiteTexel().x, 2);
  // The white texel lies inside the 4 x 4 patch, away from its outer edges. The patch is there
  // even without a font, because it does not come from a glyph.
  EXPECT_EQ(TextAtlas::WhiteTexel().y, 2);
  const std::vector<uint8_t>& image = atlas.Image();
  ASSERT_EQ(image.size(), size_t{1024} * 1024 * 4);
  const auto pixel = [&](int x, int y) {
    uint32_t value = 0;
    // Copies the four bytes into one number. Only all-ones and zero are compared, so the machine's
    // byte order makes no difference.
    std::memcpy(&value, &image[(size_t(y) * 1024 + size_t(x)) * 4], 4);
    return value;
  };
  // Looks one pixel past the patch in both directions: column 4 and row 4 must be empty, which is
  // the gap that makes packing start at column 5.
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(x, y), x < 4 && y < 4 ? 0xFFFFFFFFu : 0u) << x << "," << y;
  }
  // The image starts out changed, so the first EnsureTexture uploads the patch even if no glyph
  // was ever drawn.
  EXPECT_TRUE(atlas.Dirty());
}

uint8_t AlphaAt(const TextAtlas& atlas, int x, int y) {
  // Reads the side on every call, because the length of a row changes when the atlas grows.
  return atlas.Image()[(size_t(y) * size_t(atlas.Side()) + size_t(x)) * 4 + 3];
}

// Takes every row of the largest atlas that shelf packing can still reach.
void FillToTheLargestSide(TextAtlas& atlas) {
  // A width of 2000 does not fit the initial side of 1024, so the atlas has to keep doubling until
  // it may grow no further, and only then does the request fail.
  while (atlas.AllocateRect(2000, 2000).has_value()) {
  }
  ASSERT_EQ(atlas.Side(), TextAtlas::kMaxSide);
  // What is left below the last shelf, then nothing.
  while (atlas.AllocateRect(TextAtlas::kMaxSide, 1).has_value()) {
  }
  // The full-width strips leave no space beside them and no rows below, so even one pixel finds no
  // place. An assertion in this helper only returns from the helper, not from the calling test.
  ASSERT_FALSE(atlas.AllocateRect(1, 1).has_value());
}

TEST(TextAtlasImageTest, PastTheLastRowTheSideDoublesAndEveryGlyphStaysInPlace) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  const std::optional<GlyphInfo> a = atlas.GetGlyph('A', 10, false);
  ASSERT_TRUE(a.has_value());
  ASSERT_EQ(AlphaAt(atlas, a->atlasX + 3, a->atlasY + 3), 255);
  // Shelves of 500 rows: two fit in 1024 (the first beside the glyph), the third opens past the end.
  EXPECT_EQ(atlas.AllocateRect(1000, 500), (AtlasCell{14, 0}));
  EXPECT_EQ(atlas.AllocateRect(1000, 500), (AtlasCell{0, 501}));
  EXPECT_EQ(atlas.Side(), 1024);
  // The third shelf would run from 1002 to 1502, past the end, so the side doubles. The new shelf
  // opens at the old side, row 1024, and not at 1002.
  EXPECT_EQ(atlas.AllocateRect(1000, 500), (AtlasCell{0, 1024}));
  EXPECT_EQ(atlas.Side(), 2048);
  EXPECT_EQ(atlas.Image().size(), size_t{2048} * 2048 * 4);
  // Doubling the side doubles the length of each row, so the old pixels must be moved row by row.
  // Merely enlarging the buffer would leave them at the wrong coordinates.
  EXPECT_EQ(AlphaAt(atlas, a->atlasX + 3, a->atlasY + 3), 255);
  EXPECT_EQ(AlphaAt(atlas, 3, 3), 255);
  EXPECT_EQ(AlphaAt(atlas, 4, 3), 0);
  // The cached glyph still names the same cell.
  EXPECT_EQ(atlas.GetGlyph('A', 10, false)->atlasX, a->atlasX);
  // The next row of that side continues the new shelf.
  EXPECT_EQ(atlas.AllocateRect(10, 10), (AtlasCell{1001, 1024}));
}

// Wiping in the middle of a frame would spoil vertices already emitted, since they point at cells
// by position. So a full atlas keeps its contents until BeginReplay, and until then new glyphs
// have an advance but no pixels.
TEST(TextAtlasImageTest, AGlyphWithoutRoomIsLeftUndrawnUntilTheNextReplayWipesTheAtlas) {
  TextAtlas atlas(test::LiberationSansFiles(false));
  TextCmd early = TextAt("A", 10, 10, 12);
  const std::vector<SDL_Vertex> before = Emit(atlas, early);
  ASSERT_EQ(before.size(), 6u);
  const std::optional<GlyphInfo> a = atlas.GetGlyph('A', 12, false);
  // Uses the position held in the local copy of the glyph, so it can still read the same cell
  // after the cache has been emptied.
  const auto cellOfA = [&] {
    std::vector<uint8_t> cell;
    for (int y = 0; y < a->rows; ++y) {
      for (int x = 0; x < a->width; ++x) cell.push_back(AlphaAt(atlas, a->atlasX + x, a->atlasY + y));
    }
    return cell;
  };
  const std::vector<uint8_t> cell = cellOfA();
  // The cell must hold some coverage to begin with, or the later comparisons of intact and wiped
  // pixels would prove nothing.
  ASSERT_NE(*std::max_element(cell.begin(), cell.end()), 0);
  FillToTheLargestSide(atlas);
  // In the same frame: the cached glyph still draws from its intact cell, the new one finds no room and
  // keeps only its advance.
  EXPECT_EQ(Geometry(Emit(atlas, early)), Geometry(before));
  const std::optional<GlyphInfo> b = atlas.GetGlyph('B', 12, false);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->width, 0);
  EXPECT_GT(b->advance, 0);
  // Six vertices, not twelve: "A" is drawn from its cell and "B" is skipped, while the measured
  // width still counts both.
  EXPECT_EQ(Emit(atlas, TextAt("AB", 10, 10, 12)).size(), 6u);
  EXPECT_FLOAT_EQ(atlas.MeasureText("AB", 12, false), a->advance + b->advance);
  EXPECT_EQ(cellOfA(), cell);
  // The next replay starts on a wiped atlas of the same side, and the glyph draws from then on.
  atlas.BeginReplay();
  EXPECT_EQ(atlas.Side(), TextAtlas::kMaxSide);
  // The cached glyphs have to go together with the pixels. A kept "A" would point at an erased
  // cell, and a kept "B" would stay empty for good.
  EXPECT_EQ(atlas.CachedGlyphCount(), 0u);
  // Must be read before "B" is loaded below, because packing starts over at column 5 and "B" then
  // takes the place where "A" was.
  const std::vector<uint8_t> wiped = cellOfA();
  EXPECT_EQ(*std::max_element(wiped.begin(), wiped.end()), 0);
  // The wipe restores the white patch.
  EXPECT_EQ(AlphaAt(atlas, 3, 3), 255);
  const std::optional<GlyphInfo> drawn = atlas.GetGlyph('B', 12, false);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_GT(drawn->width, 0);
  EXPECT_EQ(drawn->atlasX, 5);
  EXPECT_EQ(Emit(atlas, TextAt("AB", 10, 10, 12)).size(), 12u);
  // A replay without a full atlas wipes nothing.
  const size_t cached = atlas.CachedGlyphCount();
  atlas.BeginReplay();
  EXPECT_EQ(atlas.CachedGlyphCount(), cached);
}

// The atlas on the offscreen host window's software renderer.
class TextAtlasTextureTest : public test::HostWindowFixture {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use renderer_
    // without checking it.
    ASSERT_TRUE(OpenHost());
    renderer_ = minwin::GetHostRenderer();
    ASSERT_NE(renderer_, nullptr);
  }

  // The texture's top-left pixels as the renderer draws them.
  std::vector<uint8_t> TexturePixels(SDL_Texture* texture, int w, int h) {
    // Draws into a texture of its own because SDL_RenderReadPixels reads the current render
    // target, and the atlas texture itself is not one.
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Copies the texels with their alpha as they are, where blending would mix the colours with
    // the cleared background. Source and target have the same size, so each texel lands on one
    // pixel. Both modes stay set on the texture afterwards.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    const SDL_FRect source{0, 0, static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderTexture(renderer_, texture, &source, nullptr);
    SDL_Surface* read = SDL_RenderReadPixels(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    std::vector<uint8_t> out;
    if (read == nullptr) return out;
    // The pixels read back may be in another format, so they are converted to a known one before
    // the alpha bytes are indexed.
    SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ABGR8888);
    SDL_DestroySurface(read);
    for (int y = 0; y < h; ++y) {
      // A surface's rows may be padded, so they are copied one by one using the pitch, and the
      // result is tightly packed at w * 4 bytes per row.
      const auto* row = static_cast<const uint8_t*>(rgba->pixels) + ptrdiff_t(y) * rgba->pitch;
      out.insert(out.end(), row, row + w * 4);
    }
    SDL_DestroySurface(rgba);
    return out;
  }

  // Borrowed from the host window; the tests never destroy it.
  SDL_Renderer* renderer_ = nullptr;
};

// Sets the flag when SDL destroys the texture.
void WatchDestruction(SDL_Texture* texture, bool* destroyed) {
  // A texture's properties are destroyed along with it, and that runs the cleanup. The flag must
  // still exist at that moment. It would also be set if the same property were replaced, so each
  // texture is watched only once.
  SDL_SetPointerPropertyWithCleanup(
      SDL_GetTextureProperties(texture), "test.watch", destroyed,
      [](void* flag, void*) { *static_cast<bool*>(flag) = true; }, destroyed);
}

TEST_F(TextAtlasTextureTest, TheTextureIsMadeOnceAndUploadedOnlyWhenTheImageChanged) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  SDL_Texture* texture = atlas.EnsureTexture(renderer_);
  ASSERT_NE(texture, nullptr);
  EXPECT_FALSE(atlas.Dirty());
  float w = 0;
  float h = 0;
  ASSERT_TRUE(SDL_GetTextureSize(texture, &w, &h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  // The alpha of pixel (2, 2), the white texel, in an image 8 pixels wide.
  EXPECT_EQ(TexturePixels(texture, 8, 8)[(2 * 8 + 2) * 4 + 3], 255);
  // Scribble over the texture: an unchanged image is not uploaded again ...
  const std::vector<uint8_t> scribble(size_t{1024} * 1024 * 4, 0x11);
  // Writes to the texture behind the atlas's back, so its image still counts as unchanged. If
  // EnsureTexture uploaded every time, the 0x11 checked below would be gone.
  SDL_UpdateTexture(texture, nullptr, scribble.data(), 1024 * 4);
  EXPECT_EQ(atlas.EnsureTexture(renderer_), texture);
  EXPECT_EQ(TexturePixels(texture, 8, 8)[(2 * 8 + 2) * 4 + 3], 0x11);
  // ... a new glyph marks it changed, and the next call uploads all of it.
  ASSERT_TRUE(atlas.GetGlyph('A', 10, false).has_value());
  EXPECT_TRUE(atlas.Dirty());
  EXPECT_EQ(atlas.EnsureTexture(renderer_), texture);
  EXPECT_FALSE(atlas.Dirty());
  const std::vector<uint8_t> pixels = TexturePixels(texture, 16, 8);
  // Neither the patch nor the gap at (4, 0) checked below belongs to the new glyph, yet both have
  // lost the scribble, so the upload covers more than the new cell.
  EXPECT_EQ(pixels[(2 * 16 + 2) * 4 + 3], 255);
  EXPECT_EQ(pixels[(3 * 16 + 8) * 4 + 3], 255);  // inside the glyph's square
  EXPECT_EQ(pixels[(0 * 16 + 4) * 4 + 3], 0);
}

TEST_F(TextAtlasTextureTest, AGrownImageAndASecondRendererEachGetANewTexture) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  SDL_Texture* first = atlas.EnsureTexture(renderer_);
  ASSERT_NE(first, nullptr);
  bool firstGone = false;
  WatchDestruction(first, &firstGone);
  while (atlas.Side() == 1024) ASSERT_TRUE(atlas.AllocateRect(1000, 500).has_value());
  // A texture cannot change its size, so growth needs a new one, and the old one is destroyed
  // during this call.
  SDL_Texture* grown = atlas.EnsureTexture(renderer_);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(firstGone);
  float w = 0;
  float h = 0;
  ASSERT_TRUE(SDL_GetTextureSize(grown, &w, &h));
  EXPECT_EQ(w, 2048);
  EXPECT_EQ(h, 2048);
  bool grownGone = false;
  WatchDestruction(grown, &grownGone);
  // Another renderer: the first one's texture goes and the image is uploaded anew.
  SDL_Surface* surface = SDL_CreateSurface(16, 16, SDL_PIXELFORMAT_ABGR8888);
  // This renderer draws into the surface, so the surface has to outlive it and is destroyed second
  // below.
  SDL_Renderer* other = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(other, nullptr);
  SDL_Texture* second = atlas.EnsureTexture(other);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(grownGone);
  EXPECT_EQ(atlas.Texture(), second);
  EXPECT_EQ(SDL_GetRendererFromTexture(second), other);
  // The other renderer going away takes its texture with it; the atlas lets go of it and makes another.
  SDL_DestroyRenderer(other);
  SDL_DestroySurface(surface);
  // SDL destroys a renderer's textures with it, so the atlas must notice and forget the pointer;
  // using or destroying it again would touch freed memory.
  EXPECT_EQ(atlas.Texture(), nullptr);
  EXPECT_NE(atlas.EnsureTexture(renderer_), nullptr);
}

TEST_F(TextAtlasTextureTest, ReleasingTheTextureKeepsTheGlyphs) {
  const test::FontFile face(test::TinyTrueTypeFont(false));
  TextAtlas atlas(face.Locator());
  ASSERT_TRUE(atlas.GetGlyph('A', 10, false).has_value());
  SDL_Texture* texture = atlas.EnsureTexture(renderer_);
  ASSERT_NE(texture, nullptr);
  bool gone = false;
  WatchDestruction(texture, &gone);
  // A copy, not a reference, so that the comparison after the release can show a change.
  const std::vector<uint8_t> image = atlas.Image();
  atlas.ReleaseTexture();
  EXPECT_TRUE(gone);
  EXPECT_EQ(atlas.Texture(), nullptr);
  EXPECT_EQ(atlas.CachedGlyphCount(), 1u);
  EXPECT_EQ(atlas.Image(), image);
  atlas.ReleaseTexture();  // nothing left to release
  SDL_Texture* again = atlas.EnsureTexture(renderer_);
  ASSERT_NE(again, nullptr);
  // No glyph was added since the last upload, yet the new texture has the glyph's pixels, so
  // making a texture must upload the image whether or not it changed.
  EXPECT_EQ(TexturePixels(again, 16, 8)[(3 * 16 + 8) * 4 + 3], 255);
}

}  // namespace
}  // namespace qor::native::space_battle
