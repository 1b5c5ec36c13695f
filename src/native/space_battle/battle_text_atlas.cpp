/*
 * Turns text into textured triangles: bytes are decoded to code points, code points become glyph
 * bitmaps packed on shelves in a CPU-side image, and laid-out lines become quads that point into
 * that image. Measuring and drawing share the same caches, so measuring a line already rasterises
 * its glyphs and may grow the image. The image is the master copy, and the texture is a mirror
 * that EnsureTexture brings up to date. A frame therefore needs BeginReplay first, then EmitText
 * for its lines, then EnsureTexture before the quads are drawn.
 */
#include "native/space_battle/battle_text_atlas.h"

#include <SDL3/SDL_properties.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qor::native::space_battle {

namespace {

constexpr uint32_t kSpace = 32;
constexpr uint32_t kQuestionMark = '?';
// The texture property whose clean-up tells the atlas that SDL destroyed its texture (with the renderer).
constexpr const char* kAtlasProperty = "qor.battle.text_atlas";

// Bits 0..31 hold the code point, bits from 32 the pixel size, bit 63 the bold flag: 'A' at 16
// pixels in bold gives 0x8000001000000041. Sizes from PixelSize are 1..4096, so they cannot reach
// the flag's bit.
uint64_t GlyphKey(uint32_t codePoint, int32_t pixelSize, bool bold) {
  return uint64_t{codePoint} | uint64_t(static_cast<uint32_t>(pixelSize)) << 32 | uint64_t{bold ? 1u : 0u} << 63;
}

bool Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::vector<uint32_t> DecodeUtf8Lenient(std::string_view bytes) {
  std::vector<uint32_t> out;
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    const uint8_t lead = data[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Length 0 marks a byte that cannot lead a sequence (0x80..0xBF, 0xF8 and up). `minimum` is
    // the smallest value that needs the chosen length, which is how overlong forms are told apart
    // below.
    size_t length = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1Fu;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0Fu;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
      value = lead & 0x07u;
      minimum = 0x10000;
    }
    // The length is tested before the loop so that data[i + k] stays inside the input; a sequence
    // cut off by the end is read byte by byte instead.
    bool valid = length > 0 && size - i >= length;
    for (size_t k = 1; valid && k < length; ++k) {
      if (!Continuation(data[i + k])) {
        valid = false;
      } else {
        value = value << 6 | (data[i + k] & 0x3Fu);
      }
    }
    // C3 A9 gives 3 << 6 | 0x29 = 0xE9 and moves on by two. C0 80 gives 0, below 0x80, so C0 alone
    // is read as Windows-1252 and 80 is examined next as a lead of its own.
    if (valid && value >= minimum) {
      out.push_back(value);
      i += length;
    } else {
      out.push_back(minwin::mwgdi::Cp1252ToUnicode(lead));
      ++i;
    }
  }
  return out;
}

TextAtlas::TextAtlas() : TextAtlas(&minwin::mwgdi::LocateFontFiles) {}

TextAtlas::TextAtlas(std::function<minwin::mwgdi::FontFiles()> locate) : locate_(std::move(locate)) {
  // The image must have its full size before ResetAtlas, which writes the white patch into it.
  image_.assign(size_t{kStartSide} * kStartSide * 4, 0);
  ResetAtlas();
}

// The texture goes first, while its clean-up can still write to this object. The faces go before
// the library, because FT_Done_FreeType also closes faces still open and they would then be closed
// twice.
TextAtlas::~TextAtlas() {
  ReleaseTexture();
  if (bold_ != nullptr) FT_Done_Face(bold_);
  if (regular_ != nullptr) FT_Done_Face(regular_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

int32_t TextAtlas::PixelSize(float size) {
  // Also keeps NaN and huge sizes out of the integer conversion.
  if (!(size >= 1.0f)) return 1;
  if (size >= static_cast<float>(kMaxSide)) return kMaxSide;
  return std::max(1, static_cast<int32_t>(std::lround(size)));
}

// The flag is set before the attempt, so a failure is final for this atlas and is not retried for
// each glyph. A missing bold face does not count as failure: bold text then uses the regular face,
// thickened in GetGlyph.
bool TextAtlas::EnsureFonts() const {
  if (fontsTried_) return regular_ != nullptr;
  fontsTried_ = true;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  library_ = library;
  const minwin::mwgdi::FontFiles files = locate_ ? locate_() : minwin::mwgdi::FontFiles{};
  FT_Face face = nullptr;
  if (files.regular.empty() || FT_New_Face(library_, files.regular.c_str(), 0, &face) != 0) {
    std::fputs("space battle: no font found; text will not be drawn\n", stderr);
    return false;
  }
  regular_ = face;
  if (!files.bold.empty()) {
    FT_Face bold = nullptr;
    if (FT_New_Face(library_, files.bold.c_str(), 0, &bold) == 0) bold_ = bold;
  }
  return true;
}

bool TextAtlas::HasFonts() const { return EnsureFonts(); }

FT_FaceRec_* TextAtlas::FaceFor(bool bold) const { return bold && bold_ != nullptr ? bold_ : regular_; }

// A face holds one size at a time, so this must run before metrics, glyphs or kerning are read
// from it. The last size is remembered per face to skip repeated calls.
void TextAtlas::SetSize(FT_FaceRec_* face, int32_t pixelSize) const {
  int32_t& current = face == bold_ ? boldSize_ : regularSize_;
  if (current == pixelSize) return;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  current = pixelSize;
}

TextAtlas::Metrics TextAtlas::FontMetrics(int32_t pixelSize) const {
  if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
  Metrics metrics;
  if (EnsureFonts()) {
    SetSize(regular_, pixelSize);
    // FreeType gives 26.6 fixed point, hence the division by 64. The descender is negative below
    // the baseline and is negated: -256 becomes a descent of 4.
    metrics.ascent = static_cast<float>(regular_->size->metrics.ascender) / 64.0f;
    metrics.descent = static_cast<float>(-regular_->size->metrics.descender) / 64.0f;
  } else {
    metrics.ascent = 0.9f * static_cast<float>(pixelSize);
    metrics.descent = 0.22f * static_cast<float>(pixelSize);
  }
  metrics_.emplace(pixelSize, metrics);
  return metrics;
}

float TextAtlas::Ascent(float size) const { return FontMetrics(PixelSize(size)).ascent; }

float TextAtlas::Descent(float size) const { return FontMetrics(PixelSize(size)).descent; }

// Empties the glyph cache together with the pixels, since cached cells would otherwise point at
// blank or reused space. The side is kept, so an atlas that has grown stays large.
void TextAtlas::ResetAtlas() const {
  std::fill(image_.begin(), image_.end(), uint8_t{0});
  for (int32_t y = 0; y < 4; ++y) {
    std::memset(&image_[(size_t(y) * size_t(side_)) * 4], 0xFF, 4 * 4);
  }
  glyphs_.clear();
  // Packing starts right of the 4 x 4 white patch with one free column, on a shelf already as high
  // as the patch.
  cursorX_ = 5;
  shelfY_ = 0;
  shelfHeight_ = 4;
  MarkDirty(0, side_);
  wipePending_ = false;
  ++layout_;
}

// Doubles the side, 1024 to 2048 to 4096, and refuses after that. Rows are copied one at a time
// because the row length changes; each pixel keeps its x and y, so cached cells stay valid.
bool TextAtlas::Grow() const {
  if (side_ > kMaxSide - 1) return false;
  const int32_t old = side_;
  const int32_t side = old * 2;
  std::vector<uint8_t> grown(size_t(side) * size_t(side) * 4, 0);
  for (int32_t y = 0; y < old; ++y) {
    std::memcpy(&grown[size_t(y) * size_t(side) * 4], &image_[size_t(y) * size_t(old) * 4], size_t(old) * 4);
  }
  image_ = std::move(grown);
  side_ = side;
  ++layout_;
  // The next shelf opens below the old square, where no earlier cell lies.
  cursorX_ = 0;
  shelfY_ = old;
  shelfHeight_ = 0;
  MarkDirty(0, side_);
  return true;
}

// Tries the current shelf, then a new one below it, then a larger image, until the cell fits.
// After a reset, a 10 x 12 glyph gets (5, 0), the cursor moves to 16, and the next shelf starts at
// y = 13. The free pixel between cells keeps linear filtering from picking up a neighbour.
std::optional<AtlasCell> TextAtlas::AllocateRect(int32_t w, int32_t h) const {
  for (;;) {
    if (cursorX_ + w > side_) {
      shelfY_ += shelfHeight_ + 1;
      cursorX_ = 0;
      shelfHeight_ = 0;
    }
    if (w <= side_ && shelfY_ + h <= side_) break;
    if (!Grow()) return std::nullopt;
  }
  const AtlasCell cell{cursorX_, shelfY_};
  cursorX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  return cell;
}

std::optional<GlyphInfo> TextAtlas::GetGlyph(uint32_t codePoint, int32_t pixelSize, bool bold) const {
  const uint64_t key = GlyphKey(codePoint, pixelSize, bold);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  if (!EnsureFonts()) return std::nullopt;
  FT_Face face = FaceFor(bold);
  SetSize(face, pixelSize);
  FT_UInt index = FT_Get_Char_Index(face, codePoint);
  // The replacement is cached under the requested code point, so the lookup is not repeated. A
  // space is exempt, or a font without one would show question marks between words.
  if (index == 0 && codePoint != kSpace) index = FT_Get_Char_Index(face, kQuestionMark);
  GlyphInfo glyph;
  glyph.glyphIndex = index;
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) {
    // A glyph that fails to load or render is cached with no advance and no bitmap, so it takes no
    // room and is not tried again until a wipe.
    glyphs_.emplace(key, glyph);
    return glyph;
  }
  FT_GlyphSlot slot = face->glyph;
  float extra = 0;
  // Without a bold face the outline is thickened, which must happen before rendering. Strength is
  // in 1/64 pixel with a floor of half a pixel: size 16 gives 48, or 0.75 pixel across and half
  // that vertically. The advance is widened to match.
  if (bold && bold_ == nullptr && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    const FT_Pos strength = std::max<FT_Pos>(32, FT_Pos{3} * pixelSize);
    FT_Outline_EmboldenXY(&slot->outline, strength, strength / 2);
    extra = static_cast<float>(strength) / 64.0f;
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    glyphs_.emplace(key, glyph);
    return glyph;
  }
  glyph.advance = static_cast<float>(slot->advance.x) / 64.0f + extra;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.rows = static_cast<int32_t>(bitmap.rows);
  if (glyph.width > 0 && glyph.rows > 0) {
    if (glyph.width > kMaxSide || glyph.rows > kMaxSide) {
      // No atlas holds it: it keeps its advance and is never drawn.
      glyph.width = 0;
      glyph.rows = 0;
      glyphs_.emplace(key, glyph);
      return glyph;
    }
    const std::optional<AtlasCell> cell = AllocateRect(glyph.width, glyph.rows);
    if (!cell.has_value()) {
      // Wiping now would leave this frame's earlier quads on other glyphs' pixels: the glyph goes
      // undrawn (and uncached) until the next replay has wiped the atlas.
      wipePending_ = true;
      // The copy keeps its advance, so the line's width and the glyphs after it do not shift.
      GlyphInfo undrawn = glyph;
      undrawn.width = 0;
      undrawn.rows = 0;
      return undrawn;
    }
    glyph.atlasX = cell->x;
    glyph.atlasY = cell->y;
    // With a negative pitch the buffer starts at the bottom row: for 10 rows and a pitch of -16,
    // the top row lies at offset 144. The target is computed after AllocateRect, which may have
    // replaced the image and changed its side.
    const int32_t pitch = bitmap.pitch;
    for (int32_t row = 0; row < glyph.rows; ++row) {
      const uint8_t* source =
          pitch >= 0 ? bitmap.buffer + ptrdiff_t(row) * pitch : bitmap.buffer + ptrdiff_t(glyph.rows - 1 - row) * -pitch;
      uint8_t* target = &image_[(size_t(glyph.atlasY + row) * size_t(side_) + size_t(glyph.atlasX)) * 4];
      for (int32_t column = 0; column < glyph.width; ++column) {
        // Colour is plain white and coverage goes into alpha, so the vertex colour alone tints the
        // glyph.
        target[column * 4 + 0] = 255;
        target[column * 4 + 1] = 255;
        target[column * 4 + 2] = 255;
        target[column * 4 + 3] = source[column];
      }
    }
    MarkDirty(glyph.atlasY, glyph.atlasY + glyph.rows);
  }
  glyphs_.emplace(key, glyph);
  return glyph;
}

// Left and right are glyph indices of this face, not code points.
float TextAtlas::Kerning(bool bold, int32_t pixelSize, uint32_t left, uint32_t right) const {
  FT_Face face = FaceFor(bold);
  if (face == nullptr || !FT_HAS_KERNING(face)) return 0;
  SetSize(face, pixelSize);
  FT_Vector delta{};
  if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return static_cast<float>(delta.x) / 64.0f;
}

// GetGlyph returns none only without fonts, so the result is either empty or matches the code
// points one to one; EmitText's shortening relies on that. The pen stays fractional: advances 10
// and 8 with kerning -1 place the second glyph at 9 and give a width of 17.
std::pair<std::vector<PlacedGlyph>, float> TextAtlas::LayoutText(const std::vector<uint32_t>& codePoints,
                                                                 int32_t pixelSize, bool bold) const {
  std::vector<PlacedGlyph> placed;
  placed.reserve(codePoints.size());
  float pen = 0;
  uint32_t previous = 0;
  for (const uint32_t codePoint : codePoints) {
    const std::optional<GlyphInfo> glyph = GetGlyph(codePoint, pixelSize, bold);
    if (!glyph.has_value()) continue;
    if (previous != 0 && glyph->glyphIndex != 0) pen += Kerning(bold, pixelSize, previous, glyph->glyphIndex);
    placed.push_back({*glyph, pen});
    pen += glyph->advance;
    previous = glyph->glyphIndex;
  }
  return {std::move(placed), pen};
}

// The fallback counts bytes, not characters: four bytes at size 20 measure 44.
float TextAtlas::MeasureText(std::string_view text, float size, bool bold) const {
  if (text.empty()) return 0;
  const std::vector<uint32_t> codePoints = DecodeUtf8Lenient(text);
  if (!EnsureFonts()) return size * static_cast<float>(text.size()) * 0.55f;
  return LayoutText(codePoints, PixelSize(size), bold).second;
}

void TextAtlas::EmitText(const battle_ui::TextCmd& text, std::vector<SDL_Vertex>& vertices) {
  const int32_t pixelSize = PixelSize(text.size);
  const std::vector<uint32_t> codePoints = DecodeUtf8Lenient(text.text);
  auto [placed, width] = LayoutText(codePoints, pixelSize, text.bold);
  const float maxWidth = text.maxWidth;
  if (maxWidth > 0 && width > maxWidth && !placed.empty()) {
    if (text.clipOverflow) {
      // A glyph must end within half a pixel of the limit to stay. The width then becomes the
      // limit itself, so centred and right-aligned text is placed by the full box, not by the
      // glyphs left.
      std::erase_if(placed, [&](const PlacedGlyph& g) { return g.penX + g.glyph.advance > maxWidth + 0.5f; });
      width = std::min(width, maxWidth);
    } else if (const std::optional<GlyphInfo> ellipsis = GetGlyph(kEllipsis, pixelSize, text.bold)) {
      // Every shortened line is a prefix of this layout followed by the ellipsis, so each candidate's
      // width comes from the pen positions already laid out instead of a layout of its own.
      size_t kept = placed.size();
      float shortened = 0;
      // With five glyphs of advance 10, an ellipsis of 12, no kerning and a limit of 35, the
      // candidates measure 52, 42 and 32, so two glyphs stay and the ellipsis sits at pen 20.
      // Spaces before it are dropped. At zero glyphs the ellipsis is kept even if it is too wide,
      // which ends the loop.
      for (;;) {
        --kept;
        while (kept > 0 && codePoints[kept - 1] == kSpace) --kept;
        float pen = 0;
        if (kept > 0) {
          const PlacedGlyph& last = placed[kept - 1];
          pen = last.penX + last.glyph.advance;
          if (last.glyph.glyphIndex != 0 && ellipsis->glyphIndex != 0) {
            pen += Kerning(text.bold, pixelSize, last.glyph.glyphIndex, ellipsis->glyphIndex);
          }
        }
        shortened = pen + ellipsis->advance;
        if (shortened <= maxWidth || kept == 0) {
          placed.resize(kept);
          placed.push_back({*ellipsis, pen});
          break;
        }
      }
      width = shortened;
    }
  }
  if (placed.empty()) return;
  const Metrics metrics = FontMetrics(pixelSize);
  float start = text.pos.x;
  if (text.hAlign == 2) {
    start = text.pos.x - width;
  } else if (text.hAlign == 1) {
    start = text.pos.x - width / 2;
  }
  // The position is the top for 0, the middle for 1, the bottom for 3 and the baseline otherwise.
  // With ascent 15, descent 5 and y = 100, middle gives 105, so the line spans 90 to 110.
  float baseline = text.pos.y;
  if (text.vAlign == 0) {
    baseline = text.pos.y + metrics.ascent;
  } else if (text.vAlign == 1) {
    baseline = text.pos.y + (metrics.ascent - metrics.descent) / 2;
  } else if (text.vAlign == 3) {
    baseline = text.pos.y - metrics.descent;
  }
  const float x0 = battle_ui::Nearest(start);
  const float b = battle_ui::Nearest(baseline);
  const SDL_FColor colour{text.colour.r / 255.0f, text.colour.g / 255.0f, text.colour.b / 255.0f,
                          text.colour.a / 255.0f};
  for (const PlacedGlyph& g : placed) {
    if (g.glyph.width <= 0 || g.glyph.rows <= 0) continue;
    // Rounding applies to the start plus the full pen, not to each advance, so errors do not add
    // up along the line.
    const float gx = battle_ui::Nearest(g.penX + x0) + static_cast<float>(g.glyph.left);
    const float gy = b - static_cast<float>(g.glyph.top);
    const float gw = static_cast<float>(g.glyph.width);
    const float gh = static_cast<float>(g.glyph.rows);
    // Coordinates stay in atlas pixels because a later glyph may still double the side, which
    // would make fractions of the side wrong.
    const float u = static_cast<float>(g.glyph.atlasX);
    const float v = static_cast<float>(g.glyph.atlasY);
    const SDL_Vertex topLeft{{gx, gy}, colour, {u, v}};
    const SDL_Vertex topRight{{gx + gw, gy}, colour, {u + gw, v}};
    const SDL_Vertex bottomRight{{gx + gw, gy + gh}, colour, {u + gw, v + gh}};
    const SDL_Vertex bottomLeft{{gx, gy + gh}, colour, {u, v + gh}};
    vertices.insert(vertices.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
  }
}

void TextAtlas::BeginReplay() {
  if (wipePending_) ResetAtlas();
}

// Called by SDL while the texture is being destroyed, so it only clears the fields. The dirty
// state can stay, as a new texture gets the whole image.
void TextAtlas::ForgetTexture(void* atlas, void* /*value*/) {
  auto* self = static_cast<TextAtlas*>(atlas);
  self->texture_ = nullptr;
  self->textureRenderer_ = nullptr;
  self->textureSide_ = 0;
}

SDL_Texture* TextAtlas::EnsureTexture(SDL_Renderer* renderer) {
  if (renderer == nullptr) return nullptr;
  if (texture_ != nullptr && textureRenderer_ == renderer && textureSide_ == side_) {
    if (dirty_) {
      // Only the rows changed since the last upload: a new glyph's, not the whole side x side image.
      const SDL_Rect rows{0, dirtyTop_, side_, dirtyBottom_ - dirtyTop_};
      SDL_UpdateTexture(texture_, &rows, &image_[size_t(dirtyTop_) * size_t(side_) * 4], side_ * 4);
      dirty_ = false;
    }
    return texture_;
  }
  // The old texture must go before the new one is stored: its clean-up clears these same fields.
  ReleaseTexture();
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side_, side_);
  if (texture == nullptr) return nullptr;
  SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
  // SDL destroys a renderer's textures with it; the clean-up keeps the atlas from holding on to one.
  SDL_SetPointerPropertyWithCleanup(SDL_GetTextureProperties(texture), kAtlasProperty, this, &TextAtlas::ForgetTexture,
                                    this);
  texture_ = texture;
  textureRenderer_ = renderer;
  textureSide_ = side_;
  SDL_UpdateTexture(texture_, nullptr, image_.data(), side_ * 4);
  dirty_ = false;
  return texture_;
}

// Merges into one span: rows 10..20 and then 40..52 become 10..52. Bounds left from before the
// last upload are ignored.
void TextAtlas::MarkDirty(int32_t top, int32_t bottom) const {
  dirtyTop_ = dirty_ ? std::min(dirtyTop_, top) : top;
  dirtyBottom_ = dirty_ ? std::max(dirtyBottom_, bottom) : bottom;
  dirty_ = true;
}

void TextAtlas::ReleaseTexture() {
  if (texture_ == nullptr) return;
  // A local copy is needed because the clean-up sets texture_ to null during the destroy call.
  SDL_Texture* texture = texture_;
  SDL_DestroyTexture(texture);  // its property clean-up forgets it
  texture_ = nullptr;
  textureRenderer_ = nullptr;
  textureSide_ = 0;
}

}  // namespace qor::native::space_battle
