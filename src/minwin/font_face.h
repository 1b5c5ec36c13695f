// Font files and faces: the search for the one regular and bold TrueType pair every GDI font renders from,
// CreateFontIndirectA, the FreeType face each font opens on first use (sized from its height, with its text
// metrics and a cache of 256 one-bit glyphs), and GetTextMetricsA. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minwin/gdi_object.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace qor::minwin {

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICA) == 56);

namespace mwgdi {

struct FontFiles {
  std::string regular;
  std::string bold;    // empty without a bold companion
  std::string source;  // "config", "system Arial" or "Liberation Sans"; empty when nothing was found
};

// What a GDI keeps of fonts across faces: the files, searched for once, and the FreeType library.
class FontCache {
 public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The files of the first search; the search runs at the first call only, even when it finds nothing.
  const FontFiles& Files();
  // Made at the first call; null when FreeType cannot start, which is then kept.
  FT_LibraryRec_* Library();

 private:
  bool located_ = false;
  FontFiles files_;
  bool library_tried_ = false;
  FT_LibraryRec_* library_ = nullptr;
};

// A glyph as the text calls use it. The bitmap is rows x pitch bytes, top row first, bit 7 of a row's first
// byte its leftmost pixel, a set bit ink.
struct FontGlyph {
  bool loaded = false;  // set when loading was tried: a failed glyph is not tried again
  int32_t draw_advance = 0;     // the pen step when painting (monochrome hinting)
  int32_t measure_advance = 0;  // the width in every measurement and layout
  int32_t left = 0;             // pen position to the first column
  int32_t top = 0;              // baseline up to the first row
  int32_t width = 0;
  int32_t rows = 0;
  int32_t pitch = 0;
  std::vector<uint8_t> bits;
};

// One font's FreeType face at one screen scale.
struct FontFace {
  FontFace() = default;
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The glyph of a byte, loaded on first use.
  const FontGlyph& Glyph(uint8_t byte);

  FT_FaceRec_* face = nullptr;  // owned
  int32_t pixel_size = 0;
  bool synthetic_bold = false;  // bold asked for and no bold file
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internal_leading = 0;
  int32_t external_leading = 0;
  int32_t average_width = 0;
  int32_t maximum_width = 0;
  int32_t weight = 400;
  int32_t first_char = 30;
  int32_t last_char = 255;
  int32_t default_char = 31;
  int32_t break_char = 32;
  int32_t pitch_and_family = 0x27;
  int32_t char_set = 0;
  std::array<FontGlyph, 256> glyphs;
};

// The files fonts render from: a configured font_path, else Arial in the system folders, else Liberation
// Sans beside the program. Reads the config store and the environment.
FontFiles LocateFontFiles();
// The full path of the first file named `name` (ASCII case folded) in the folder or, depth-first, in its
// subfolders to `depth` levels below; every file of a folder is tried before its subfolders. Empty when
// none is found or the folder cannot be read.
std::string FindFontFile(const std::string& folder, const std::string& name, int32_t depth);
// The bold file beside a regular one ("arial.ttf" to "arialbd.ttf", "X-Regular.ttf" to "X-Bold.ttf",
// "X.ttf" to "Xbd.ttf"), searched for in that folder only; empty when there is none.
std::string FindBoldCompanion(const std::string& regular_path);
// The host's places for fonts, in search order: its system font folders, then the folder "fonts" beside the
// running program (empty when the program's path cannot be had).
std::vector<std::string> SystemFontFolders();
std::string ExecutableFontsFolder();

// The pixel size a LOGFONTA height asks for, given the face's em and cell in font units; 64-bit throughout
// so no height overflows.
int32_t PixelSizeForHeight(int32_t height, int64_t units_per_em, int64_t cell_units);
// A new face for the font's height and weight, sized and measured; null on any failure.
std::unique_ptr<FontFace> OpenFontFace(const LOGFONTA& logfont);
// Fills the metric fields of a sized face.
void ComputeFaceMetrics(FontFace& face, int32_t weight);
// Loads and renders the byte's glyph into its entry (marked loaded whatever happens).
void LoadGlyph(FontFace& face, uint8_t byte);
// The font's face at the scale (1 to 4), opened when it has none yet; null when it cannot be opened. Faces
// at scale s are made from the LOGFONTA with height (0 counting as 16) and width s times as large.
FontFace* FaceOf(Font& font, int32_t scale);
// The Unicode code a Windows-1252 byte stands for; the five bytes that code page leaves out stand for
// themselves.
uint32_t Cp1252ToUnicode(uint8_t byte);

}  // namespace mwgdi

// Win32 entry points.
HFONT CreateFontIndirectA(const LOGFONTA* logfont);
// 0 for a bad DC, a null output or a face that cannot be opened.
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);

}  // namespace qor::minwin
