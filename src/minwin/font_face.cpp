// The font file search, font creation, FreeType faces sized from a LOGFONTA height, their metrics, one-bit
// glyphs and GetTextMetricsA.
#include "minwin/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "minwin/ascii_case.h"
#include "minwin/config_store.h"
#include "minwin/device_context.h"
#include "minwin/gdi_state.h"

namespace qor::minwin {
namespace mwgdi {
namespace {

namespace fs = std::filesystem;

// Turns a LOGFONTA into a sized FreeType face and one-bit glyphs. CreateFontIndirectA only stores
// the request; the first use of a scale through FaceOf opens the file, picks a pixel size and
// computes metrics, and glyphs are loaded one by one when asked for. The file search and the
// FreeType library belong to the current GDI state's font cache and are each set up once. A face
// needs its size set before its metrics or glyphs are read, since both depend on the scale in
// force.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Environment(const char* name) {
  // An unset variable and an empty one come out the same, so callers test only for empty.
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

// Clamps to the int32_t range, so a huge height or a broken font's numbers end at a limit instead
// of wrapping.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Font units to whole pixels under a 16.16 scale, rounded.
int32_t ScaleUnits(int64_t units, FT_Fixed factor) {
  // The product is in 26.6 fixed point, 64 to the pixel, so adding 32 and shifting by 6 rounds. In
  // a font of 2048 units per em at 16 pixels, 1854 units give 927, and (927 + 32) >> 6 = 14.
  const int64_t scaled = FT_MulFix(static_cast<FT_Long>(units), factor);
  return Saturate((scaled + 32) >> 6);
}

int32_t RoundedPixels(FT_Pos value) { return Saturate((static_cast<int64_t>(value) + 32) >> 6); }

// Null when the font has no such table. FreeType owns the table and frees it with the face.
const TT_OS2* Os2Of(FT_Face face) { return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); }
const TT_HoriHeader* HheaOf(FT_Face face) {
  return static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
}

// The height of a text line's cell in font units: OS/2 ascent plus descent, else the hhea pair,
// else the em. The hhea descender is normally negative, so subtracting it adds its depth. A sum of
// 0 counts as no answer, as PixelSizeForHeight divides by the result.
int64_t CellUnits(FT_Face face) {
  int64_t cell = 0;
  if (const TT_OS2* os2 = Os2Of(face)) cell = int64_t{os2->usWinAscent} + os2->usWinDescent;
  if (cell == 0) {
    if (const TT_HoriHeader* hhea = HheaOf(face)) cell = int64_t{hhea->Ascender} - hhea->Descender;
  }
  if (cell == 0) cell = face->units_per_EM;
  return cell;
}

// A glyph box past this many pixels a side is not rendered: only absurd heights or a broken file reach it,
// and its bitmap would run to hundreds of megabytes.
constexpr FT_Pos kMaxGlyphSide = 4096;

// Copies the bits because the face has one glyph slot, which the next load overwrites. Each early
// return leaves the glyph without bits but with the advance already set, as for a space.
void CopyBitmap(const FT_GlyphSlot slot, FontGlyph& glyph) {
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0) {
    return;
  }
  const int64_t pitch = bitmap.pitch < 0 ? -int64_t{bitmap.pitch} : int64_t{bitmap.pitch};
  // The pitch is in bytes and a row needs one bit per pixel: 10 pixels need a pitch of 2, and with
  // less a reader of the row would run past it.
  if (pitch * 8 < bitmap.width || bitmap.width > kMaxGlyphSide || bitmap.rows > kMaxGlyphSide) return;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.rows = static_cast<int32_t>(bitmap.rows);
  glyph.pitch = static_cast<int32_t>(pitch);
  glyph.bits.resize(static_cast<size_t>(pitch) * bitmap.rows);
  for (uint32_t row = 0; row < bitmap.rows; ++row) {
    // A negative pitch stores the rows bottom-up.
    const uint32_t from = bitmap.pitch < 0 ? bitmap.rows - 1 - row : row;
    std::memcpy(glyph.bits.data() + static_cast<size_t>(row) * pitch,
                bitmap.buffer + static_cast<size_t>(from) * pitch, static_cast<size_t>(pitch));
  }
}

// Writes one line per created font when the variable names a file. The file is opened for
// appending and closed each time, so earlier lines stay on disk even if the program dies.
void TraceCreateFont(const LOGFONTA& logfont) {
  const char* path = std::getenv("MW_TEXT_TRACE");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fprintf(file, "CreateFont h=%d w=%d wt=%d it=%d ul=%d cs=%d q=%d pf=%d face=%s\n", logfont.lfHeight,
               logfont.lfWidth, logfont.lfWeight, logfont.lfItalic, logfont.lfUnderline, logfont.lfCharSet,
               logfont.lfQuality, logfont.lfPitchAndFamily, logfont.lfFaceName);
  std::fclose(file);
}

}  // namespace

// --- The file search ---

FontCache::~FontCache() {
  // Takes any face still open with it. FontFace objects must therefore be destroyed before the
  // cache, or their destructor would close a face that is already gone.
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

const FontFiles& FontCache::Files() {
  if (!located_) {
    // Set before the search, so a search that finds nothing is not repeated; a font installed
    // later is not noticed by this cache.
    located_ = true;
    files_ = LocateFontFiles();
  }
  return files_;
}

FT_LibraryRec_* FontCache::Library() {
  if (!library_tried_) {
    // A failed start is remembered as well: later calls return null without trying again.
    library_tried_ = true;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) library_ = library;
  }
  return library_;
}

std::vector<std::string> SystemFontFolders() {
  // The order is the order of search, so a system-wide font wins over the user's. HOME counts only
  // when XDG_DATA_HOME is unset or empty.
  std::vector<std::string> folders{"/usr/share/fonts"};
  const std::string data_home = Environment("XDG_DATA_HOME");
  const std::string home = Environment("HOME");
  if (!data_home.empty()) {
    folders.push_back(data_home + "/fonts");
  } else if (!home.empty()) {
    folders.push_back(home + "/.local/share/fonts");
  }
  return folders;
}

std::string ExecutableFontsFolder() {
  std::error_code error;
  // Linux's link to the running program. If it cannot be read the result is an empty string, which
  // FindFontFile cannot open as a folder and so passes over.
  const std::string program = fs::read_symlink("/proc/self/exe", error).string();
  const size_t slash = program.find_last_of("/\\");
  if (error || slash == std::string::npos) return {};
  return program.substr(0, slash) + "/fonts";
}

// Compares names without regard to ASCII case and looks at the files of a folder before entering
// its subfolders. `depth` is the number of levels below the folder that may be entered; it also
// ends a walk through symbolic links that lead back up. An empty string means not found or not
// readable.
std::string FindFontFile(const std::string& folder, const std::string& name, int32_t depth) {
  const std::string wanted = LowerAscii(name);
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return {};
  // Sorted by name, so a search gives the same answer whatever order the file system lists in.
  std::vector<std::pair<std::string, bool>> entries;
  // An error while listing ends the loop, and the entries read so far are still searched.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kind_error;
    entries.emplace_back(it->path().filename().string(), it->is_directory(kind_error));
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> subfolders;
  for (const auto& [entry, is_directory] : entries) {
    if (entry == "." || entry == "..") continue;
    if (is_directory) {
      subfolders.push_back(JoinFolder(folder, entry));
    } else if (LowerAscii(entry) == wanted) {
      return JoinFolder(folder, entry);
    }
  }
  if (depth <= 0) return {};
  for (const std::string& subfolder : subfolders) {
    std::string found = FindFontFile(subfolder, name, depth - 1);
    if (!found.empty()) return found;
  }
  return {};
}

// Derives the bold file's name from the regular one and looks for it in the same folder only.
// "LiberationSans-Regular.ttf" leads to "LiberationSans-Bold.ttf" and "verdana.ttf" to
// "verdanabd.ttf". An empty result makes OpenFontFace thicken the regular face instead.
std::string FindBoldCompanion(const std::string& regular_path) {
  const size_t slash = regular_path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string(".") : regular_path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? regular_path : regular_path.substr(slash + 1);
  const std::string lowered = LowerAscii(file);
  std::string wanted;
  if (lowered == "arial.ttf") {
    wanted = "arialbd.ttf";
  } else if (lowered.size() >= 13 && EndsWith(lowered, "-regular.ttf")) {
    // The suffix has 12 characters, and the size test above asks for one more so that a name is
    // left in front of it.
    wanted = file.substr(0, file.size() - 12) + "-Bold.ttf";
  } else if (lowered.size() >= 5 && EndsWith(lowered, ".ttf")) {
    wanted = file.substr(0, file.size() - 4) + "bd.ttf";
  } else {
    return {};
  }
  return FindFontFile(folder, wanted, 0);
}

FontFiles LocateFontFiles() {
  FontFiles files;
  const ConfigStore* config = GetConfigStore();
  const std::string configured = config != nullptr ? config->Get("font_path", "") : std::string();
  std::error_code error;
  // A configured path that is not a regular file is passed over without a message, and the search
  // goes on as if none were set.
  if (!configured.empty() && fs::is_regular_file(configured, error)) {
    return {configured, FindBoldCompanion(configured), "config"};
  }
  std::vector<std::string> folders;
  if (const std::string font_dir = Environment("MW_FONT_DIR"); !font_dir.empty()) folders.push_back(font_dir);
  for (std::string& folder : SystemFontFolders()) folders.push_back(std::move(folder));
  // Arial is sought in all these folders before Liberation Sans in any, so a system Arial wins
  // even over a Liberation font in MW_FONT_DIR.
  for (const std::string& folder : folders) {
    std::string found = FindFontFile(folder, "arial.ttf", 5);
    if (!found.empty()) return {found, FindBoldCompanion(found), "system Arial"};
  }
  // These folders join only for the second search, so an Arial lying in them is not found. The
  // last two are relative and depend on the working directory.
  if (const std::string exe_dir = Environment("MW_EXE_DIR"); !exe_dir.empty()) folders.push_back(exe_dir + "/fonts");
  folders.push_back(ExecutableFontsFolder());
  folders.emplace_back("third_party/liberation-fonts-ttf-2.1.5");
  folders.emplace_back("../third_party/liberation-fonts-ttf-2.1.5");
  for (const std::string& folder : folders) {
    std::string found = FindFontFile(folder, "LiberationSans-Regular.ttf", 5);
    if (!found.empty()) return {found, FindBoldCompanion(found), "Liberation Sans"};
  }
  return files;
}

// --- Faces ---

Font::Font(const LOGFONTA& font_logfont) : Object(kKind), logfont(font_logfont) {}
Font::~Font() = default;

FontFace::~FontFace() {
  if (face != nullptr) FT_Done_Face(face);
}

// The reference points into the face's own table and lasts as long as the face. A glyph that
// failed to load is marked loaded too, so it is not tried again.
const FontGlyph& FontFace::Glyph(uint8_t byte) {
  FontGlyph& glyph = glyphs[byte];
  if (!glyph.loaded) LoadGlyph(*this, byte);
  return glyph;
}

// As in Windows, a negative height is the em size itself and a positive one the whole cell. With
// 2048 units per em and a cell of 2288, height -16 gives 16 pixels, while 16 gives (2048 * 16 +
// 1144) / 2288 = 14.
int32_t PixelSizeForHeight(int32_t height, int64_t units_per_em, int64_t cell_units) {
  const int64_t h = height == 0 ? 16 : height;
  if (h < 0) {
    // The one height whose negation does not fit: asked for as the smallest face.
    if (h == INT32_MIN) return 1;
    return static_cast<int32_t>(std::min<int64_t>(-h, 65535));
  }
  if (cell_units == 0) return 1;
  const int64_t size = (units_per_em * h + cell_units / 2) / cell_units;
  return static_cast<int32_t>(std::clamp<int64_t>(size, 1, 65535));
}

// Reads the scale of the size now set, so it has to run again after every FT_Set_Pixel_Sizes.
void ComputeFaceMetrics(FontFace& record, int32_t weight) {
  const FT_Face face = record.face;
  const FT_Fixed y_scale = face->size->metrics.y_scale;
  const FT_Fixed x_scale = face->size->metrics.x_scale;
  const TT_OS2* os2 = Os2Of(face);
  const TT_HoriHeader* hhea = HheaOf(face);
  int64_t asc = 0;
  int64_t desc = 0;
  if (os2 != nullptr) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  } else if (hhea != nullptr) {
    asc = hhea->Ascender;
    desc = -int64_t{hhea->Descender};
  } else {
    asc = face->ascender;
    desc = -int64_t{face->descender};
  }
  record.ascent = ScaleUnits(asc, y_scale);
  record.descent = ScaleUnits(desc, y_scale);
  // The sum of two rounded numbers, which can be a pixel more than the rounded sum; OpenFontFace
  // checks for this.
  record.height = Saturate(int64_t{record.ascent} + record.descent);
  // What the cell has beyond the em: 2288 - 2048 = 240 units, 2 pixels at size 14. It is negative
  // for a cell smaller than the em.
  record.internal_leading = ScaleUnits(asc + desc - face->units_per_EM, y_scale);
  record.external_leading = hhea != nullptr ? std::max(0, ScaleUnits(hhea->Line_Gap, y_scale)) : 0;
  record.average_width = os2 != nullptr ? ScaleUnits(os2->xAvgCharWidth, x_scale) : record.height / 2;
  record.maximum_width = ScaleUnits(int64_t{face->bbox.xMax} - face->bbox.xMin, x_scale);
  record.weight = weight;
}

std::unique_ptr<FontFace> OpenFontFace(const LOGFONTA& logfont) {
  GdiState* gdi = CurrentGdi();
  if (gdi == nullptr) return nullptr;
  const FontFiles& files = gdi->fonts.Files();
  const bool bold = logfont.lfWeight >= 600;
  const std::string& path = bold && !files.bold.empty() ? files.bold : files.regular;
  if (path.empty()) return nullptr;
  FT_Library library = gdi->fonts.Library();
  if (library == nullptr) return nullptr;
  auto record = std::make_unique<FontFace>();
  // The regular file stands in for a missing bold one, and LoadGlyph then thickens each outline.
  record->synthetic_bold = bold && files.bold.empty();
  if (FT_New_Face(library, path.c_str(), 0, &record->face) != 0) {
    // Keeps the FontFace destructor from closing a face that was never opened.
    record->face = nullptr;
    return nullptr;
  }
  const int32_t h = logfont.lfHeight == 0 ? 16 : logfont.lfHeight;
  record->pixel_size = PixelSizeForHeight(h, record->face->units_per_EM, CellUnits(record->face));
  const int32_t weight = bold ? 700 : 400;
  if (FT_Set_Pixel_Sizes(record->face, 0, static_cast<FT_UInt>(record->pixel_size)) != 0) return nullptr;
  ComputeFaceMetrics(*record, weight);
  // Rounding can make the cell taller than asked. With 1854 units of ascent and 434 of descent,
  // height 13 first gives size 12, whose cell is 11 + 3 = 14; size 11 gives 10 + 2 = 12 and is
  // kept. Negative heights fix the em and skip this.
  while (h > 0 && record->height > h && record->pixel_size >= 2) {
    --record->pixel_size;
    if (FT_Set_Pixel_Sizes(record->face, 0, static_cast<FT_UInt>(record->pixel_size)) != 0) return nullptr;
    ComputeFaceMetrics(*record, weight);
  }
  return record;
}

uint32_t Cp1252ToUnicode(uint8_t byte) {
  static constexpr uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80 to 0x9F differ from Unicode's first 256 codes: 0x80 becomes 0x20AC, while 0xE9
  // stays. Bytes without a character in the code page, such as 0x81, map to themselves.
  return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

void LoadGlyph(FontFace& record, uint8_t byte) {
  FontGlyph& glyph = record.glyphs[byte];
  glyph = FontGlyph{};
  // Set first, so that each return below leaves a finished entry, at worst an empty one.
  glyph.loaded = true;
  const FT_Face face = record.face;
  const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(byte));
  // Two loads give two advances: this one with normal hinting for measuring, the next with one-bit
  // hinting for drawing. Both fill the same slot, so this advance has to be read before the second
  // load.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
    glyph.measure_advance = Saturate(int64_t{RoundedPixels(face->glyph->advance.x)} + (record.synthetic_bold ? 1 : 0));
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return;
  const FT_GlyphSlot slot = face->glyph;
  const bool outline = slot->format == FT_GLYPH_FORMAT_OUTLINE;
  if (record.synthetic_bold && outline) {
    // 64 is one pixel in 26.6 units. Thickening the outline does not widen the advance, so that is
    // done by hand, matching the 1 added to the measured advance.
    FT_Outline_Embolden(&slot->outline, 64);
    slot->metrics.horiAdvance += 64;
    slot->advance.x += 64;
  }
  glyph.draw_advance = RoundedPixels(slot->advance.x);
  if (outline) {
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Checked before rendering, which would allocate the bitmap. The advances are already stored,
    // so the text keeps its spacing without the glyph.
    if ((box.xMax - box.xMin) / 64 > kMaxGlyphSide || (box.yMax - box.yMin) / 64 > kMaxGlyphSide) return;
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
  CopyBitmap(slot, glyph);
}

FontFace* FaceOf(Font& font, int32_t scale) {
  if (scale < 1 || scale > 4) return nullptr;
  // One slot per scale from 1 to 4. A failed open leaves the slot empty, so the next call tries
  // again.
  std::unique_ptr<FontFace>& slot = font.faces[static_cast<size_t>(scale - 1)];
  if (slot == nullptr) {
    LOGFONTA scaled = font.logfont;
    // Height 0 stands for a cell of 16, which scales like any other height.
    const int64_t height = scaled.lfHeight == 0 ? 16 : scaled.lfHeight;
    // The sign survives, so an em height stays one: -12 at scale 2 becomes -24.
    scaled.lfHeight = Saturate(height * scale);
    scaled.lfWidth = Saturate(int64_t{scaled.lfWidth} * scale);
    slot = OpenFontFace(scaled);
  }
  return slot.get();
}

}  // namespace mwgdi

HFONT CreateFontIndirectA(const LOGFONTA* logfont) {
  if (logfont == nullptr) return 0;
  LOGFONTA stored = *logfont;
  // The caller's name may fill the whole array without a zero, and the trace prints it as a C
  // string.
  stored.lfFaceName[LF_FACESIZE - 1] = 0;
  mwgdi::TraceCreateFont(stored);
  return mwgdi::HandleOf(mwgdi::Adopt(std::make_unique<mwgdi::Font>(stored)));
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
  mwgdi::Dc* dc = mwgdi::CheckDc(hdc);
  if (dc == nullptr || metrics == nullptr || dc->font == nullptr) return FALSE;
  // Measured at scale 1 whatever the screen scale, so callers lay out text in logical pixels. The
  // first call for a font may open its file.
  const mwgdi::FontFace* face = mwgdi::FaceOf(*dc->font, 1);
  if (face == nullptr) return FALSE;
  TEXTMETRICA out{};
  out.tmHeight = face->height;
  out.tmAscent = face->ascent;
  out.tmDescent = face->descent;
  out.tmInternalLeading = face->internal_leading;
  out.tmExternalLeading = face->external_leading;
  out.tmAveCharWidth = face->average_width;
  out.tmMaxCharWidth = face->maximum_width;
  out.tmWeight = face->weight;
  out.tmOverhang = 0;
  out.tmDigitizedAspectX = 96;
  out.tmDigitizedAspectY = 96;
  out.tmFirstChar = static_cast<BYTE>(face->first_char);
  out.tmLastChar = static_cast<BYTE>(face->last_char);
  out.tmDefaultChar = static_cast<BYTE>(face->default_char);
  out.tmBreakChar = static_cast<BYTE>(face->break_char);
  out.tmItalic = dc->font->logfont.lfItalic;
  out.tmUnderlined = dc->font->logfont.lfUnderline;
  out.tmStruckOut = dc->font->logfont.lfStrikeOut;
  out.tmPitchAndFamily = static_cast<BYTE>(face->pitch_and_family);
  out.tmCharSet = static_cast<BYTE>(face->char_set);
  *metrics = out;
  return TRUE;
}

}  // namespace qor::minwin
