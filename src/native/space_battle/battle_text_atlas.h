// The battle screen's text: glyphs rasterised with FreeType into one growing RGBA atlas that is uploaded as
// a single SDL texture, with a white patch the draw-list replay fills solid shapes from, so a frame's text
// and shapes draw from one texture. It measures text for the screen's layout as its TextMeasurer. Main
// thread only.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/canvas.h"
#include "minwin/font_face.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace qor::native::space_battle {

// One rasterised glyph. Left and top are the bitmap's offset from the pen (top upward from the baseline);
// a glyph without a bitmap (a space, or one that failed to load) has width or rows 0.
struct GlyphInfo {
  float advance = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  int32_t atlasX = 0;
  int32_t atlasY = 0;
  uint32_t glyphIndex = 0;  // for kerning
};

struct PlacedGlyph {
  GlyphInfo glyph;
  float penX = 0;
};

// Where a glyph's cell lies in the atlas.
struct AtlasCell {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const AtlasCell&, const AtlasCell&) = default;
};

// Code points of UTF-8 bytes. A byte that does not start a complete, shortest-form sequence stands for
// itself read as Windows-1252 (texts from saves and from a peer may be either), and decoding goes on at
// the next byte.
std::vector<uint32_t> DecodeUtf8Lenient(std::string_view bytes);

class TextAtlas final : public battle_ui::TextMeasurer {
 public:
  static constexpr int32_t kStartSide = 1024;
  static constexpr int32_t kMaxSide = 4096;
  static constexpr uint32_t kEllipsis = 0x2026;

  // The font files come from the emulated GDI's search (config, system Arial, Liberation Sans).
  TextAtlas();
  // For a caller that knows its font files; asked once, at the first measurement or glyph.
  explicit TextAtlas(std::function<minwin::mwgdi::FontFiles()> locate);
  ~TextAtlas() override;
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  // Sizes are taken to whole pixels (PixelSize). Without a font, a width of size x bytes x 0.55 and an
  // ascent and descent of 0.9 and 0.22 of the pixel size.
  float MeasureText(std::string_view text, float size, bool bold) const override;
  float Ascent(float size) const override;
  float Descent(float size) const override;

  // Lays the text command out and appends two triangles a glyph, texture coordinates in atlas pixels.
  void EmitText(const battle_ui::TextCmd& text, std::vector<SDL_Vertex>& vertices);

  // Marks the start of a frame's replay: an atlas that ran out of room during the last frame is wiped
  // now, while no quad of this frame points into it.
  void BeginReplay();

  // Atlas coordinates inside the white patch.
  static SDL_FPoint WhiteTexel() { return {2, 2}; }
  // The atlas as a texture of the renderer, made (or made anew for another renderer or side) and uploaded
  // when the image changed; null when it cannot be made, and then tried again at the next call.
  SDL_Texture* EnsureTexture(SDL_Renderer* renderer);
  // Destroys the texture; the image and its glyphs are kept.
  void ReleaseTexture();

  // max(1, nearest(size)), at most the largest atlas side (no larger glyph could be placed).
  static int32_t PixelSize(float size);

  // Whether a regular face could be opened (loads the fonts at the first call).
  bool HasFonts() const;
  // The glyph of a code point; none without fonts.
  std::optional<GlyphInfo> GetGlyph(uint32_t codePoint, int32_t pixelSize, bool bold) const;
  // Glyphs of the code points at the pen positions they take in one line, and the line's width.
  std::pair<std::vector<PlacedGlyph>, float> LayoutText(const std::vector<uint32_t>& codePoints, int32_t pixelSize,
                                                        bool bold) const;
  // A w x h cell in the shelves, growing the image when needed; none when even the largest side is full.
  std::optional<AtlasCell> AllocateRect(int32_t w, int32_t h) const;

  int32_t Side() const { return side_; }
  // side x side pixels, bytes R, G, B, A.
  const std::vector<uint8_t>& Image() const { return image_; }
  bool Dirty() const { return dirty_; }
  SDL_Texture* Texture() const { return texture_; }
  size_t CachedGlyphCount() const { return glyphs_.size(); }
  // Changes whenever the atlas is wiped or grows; while it stays, every glyph keeps its place.
  uint32_t Layout() const { return layout_; }

 private:
  struct Metrics {
    float ascent = 0;
    float descent = 0;
  };

  bool EnsureFonts() const;
  FT_FaceRec_* FaceFor(bool bold) const;
  void SetSize(FT_FaceRec_* face, int32_t pixelSize) const;
  Metrics FontMetrics(int32_t pixelSize) const;
  float Kerning(bool bold, int32_t pixelSize, uint32_t left, uint32_t right) const;
  void ResetAtlas() const;
  bool Grow() const;
  // Rows [top, bottom) of the image changed since the texture last had them.
  void MarkDirty(int32_t top, int32_t bottom) const;
  static void ForgetTexture(void* atlas, void* value);

  // Glyphs, metrics, faces and the image are caches filled by measuring as well as drawing.
  std::function<minwin::mwgdi::FontFiles()> locate_;
  mutable FT_LibraryRec_* library_ = nullptr;
  mutable FT_FaceRec_* regular_ = nullptr;
  mutable FT_FaceRec_* bold_ = nullptr;
  mutable bool fontsTried_ = false;
  mutable int32_t regularSize_ = 0;
  mutable int32_t boldSize_ = 0;
  mutable std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  mutable std::unordered_map<int32_t, Metrics> metrics_;
  mutable int32_t side_ = kStartSide;
  mutable uint32_t layout_ = 0;
  mutable std::vector<uint8_t> image_;
  mutable int32_t cursorX_ = 0;
  mutable int32_t shelfY_ = 0;
  mutable int32_t shelfHeight_ = 0;
  mutable bool dirty_ = false;
  mutable int32_t dirtyTop_ = 0;  // the changed rows, [top, bottom), while dirty
  mutable int32_t dirtyBottom_ = 0;
  // A glyph found no room at the largest side: the atlas is wiped at the next replay's start.
  mutable bool wipePending_ = false;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* textureRenderer_ = nullptr;
  int32_t textureSide_ = 0;
};

}  // namespace qor::native::space_battle
