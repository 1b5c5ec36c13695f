// The glyph painter, text measuring, TextOutA and DrawTextA's cleaning, line breaking and output.
#include "minwin/text_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "minwin/draw_primitives.h"
#include "minwin/high_res_pixels.h"
#include "minwin/screen_surface.h"

namespace qor::minwin {
namespace mwgdi {
namespace {

// Coordinates far outside any surface are held here, so no sum of them overflows.
constexpr int64_t kFar = int64_t{1} << 30;

// Narrowing to LONG happens after the clamp, so a far-off 64-bit coordinate lands at plus or minus
// 2^30 on its own side of the surface instead of wrapping round into view.
LONG Near(int64_t value) { return static_cast<LONG>(std::clamp(value, -kFar, kFar)); }
// Saturates at the 32-bit limits, for results handed back to callers, where Near's tighter bound
// would falsify large but valid values.
INT ClampInt(int64_t value) { return static_cast<INT>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Sums the measure advances, which may differ from the draw advances that move the pen in
// DrawGlyphRun. The sum is 64-bit, so a long text cannot overflow it. A tab counts as its plain
// glyph here; only TextLayout::Step expands tabs.
int64_t MeasureBytes(FontFace& face, const uint8_t* bytes, int64_t count) {
  int64_t width = 0;
  for (int64_t i = 0; i < count; ++i) width += face.Glyph(bytes[i]).measure_advance;
  return width;
}

// For each byte of glyph bits, eight pixel masks in memory order: 0xFF where the bit (highest first) is set.
constexpr std::array<uint64_t, 256> kBitPixelMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (size_t byte = 0; byte < masks.size(); ++byte) {
    std::array<uint8_t, 8> pixels{};
    for (size_t i = 0; i < 8; ++i) pixels[i] = (byte & (0x80u >> i)) != 0 ? 0xFF : 0x00;
    // The bit_cast keeps the bytes in memory order, so a mask lines up with pixels loaded by
    // memcpy whatever the machine's byte order. Byte 0xA0 gives FF 00 FF 00 00 00 00 00 from the
    // leftmost pixel on.
    masks[byte] = std::bit_cast<uint64_t>(pixels);
  }
  return masks;
}();

// Sets to `value` the pixels of the set bits from..to-1 of one glyph row; `out` is the pixel of bit
// `from`. Whole bytes of bits are painted eight pixels at a time: a screen of text at scale 3 has millions
// of glyph pixels.
void PaintBitRow(const uint8_t* bits, int64_t from, int64_t to, uint8_t* out, uint8_t value) {
  // Bit 0 is the highest bit of the first byte, so the byte index is bit / 8 and the mask moves
  // right as the bit number grows.
  const auto one = [&](int64_t bit) {
    if ((bits[bit >> 3] & (0x80u >> (bit & 7))) != 0) out[bit - from] = value;
  };
  int64_t bit = from;
  // Steps singly up to a byte boundary, because the loop below looks up whole bytes. With from 3
  // and to 21, bits 3 to 7 go here, 8 to 15 go as one word, and 16 to 20 go to the last loop.
  for (; bit < to && (bit & 7) != 0; ++bit) one(bit);
  // The multiplication copies the value into all eight bytes: 0x2A becomes 0x2A2A2A2A2A2A2A2A.
  const uint64_t fill = 0x0101010101010101ull * value;
  for (; bit + 8 <= to; bit += 8) {
    const uint8_t byte = bits[bit >> 3];
    if (byte == 0) continue;
    uint8_t* at = out + (bit - from);
    uint64_t pixels = 0;
    // The run can start at any pixel, so the address may not be aligned for a 64-bit access;
    // memcpy makes the load and the store legal. The loop condition keeps all eight pixels inside
    // the run.
    std::memcpy(&pixels, at, sizeof pixels);
    const uint64_t mask = kBitPixelMasks[byte];
    // Pixels under clear bits are written back as they were, which leaves the background visible
    // between strokes.
    pixels = (pixels & ~mask) | (fill & mask);
    std::memcpy(at, &pixels, sizeof pixels);
  }
  for (; bit < to; ++bit) one(bit);
}

// Places the glyph box from the pen and baseline, cuts it to `clip`, and paints what the DC's own
// clipping leaves. All positions are in DC coordinates until the origin is added for the surface;
// `glyph.top` counts upward from the baseline, so it is subtracted.
void PaintGlyph(Dc& dc, const FontGlyph& glyph, int64_t pen_x, int64_t baseline, uint8_t value, const RECT* clip) {
  const int64_t glyph_left = pen_x + glyph.left;
  const int64_t glyph_top = baseline - glyph.top;
  int64_t left = glyph_left;
  int64_t top = glyph_top;
  int64_t right = glyph_left + glyph.width;
  int64_t bottom = glyph_top + glyph.rows;
  if (clip != nullptr) {
    left = std::max<int64_t>(left, clip->left);
    top = std::max<int64_t>(top, clip->top);
    right = std::min<int64_t>(right, clip->right);
    bottom = std::min<int64_t>(bottom, clip->bottom);
  }
  // A glyph wholly outside the clip leaves an inverted or empty box, which must not reach the
  // piece loop or the change note.
  if (right <= left || bottom <= top) return;
  const RECT cut{Near(left), Near(top), Near(right), Near(bottom)};
  // The pieces arrive in surface coordinates, so the glyph's corner is moved by the DC origin
  // before subtracting. With glyph_left 10 and origin 100 the base is 110, and a piece starting at
  // 112 starts at bit 2 of the row.
  const int64_t column_base = glyph_left + dc.origin_x;
  const int64_t row_base = glyph_top + dc.origin_y;
  ForEachClipPiece(dc, cut, [&](const RECT& piece) {
    for (int32_t row = piece.top; row < piece.bottom; ++row) {
      // The row offset counts from the uncut top of the glyph, so a glyph clipped above still
      // takes its rows from the right place in the bitmap.
      const uint8_t* bits = glyph.bits.data() + static_cast<size_t>(row - row_base) * glyph.pitch;
      PaintBitRow(bits, piece.left - column_base, piece.right - column_base, SurfaceRow(dc, row) + piece.left, value);
    }
  });
  NoteLogicalChange(dc, cut);
}

}  // namespace

// Paints the run at logical size, then calls itself once with a larger face on the scaled view.
// The `scaled_view` test after the loop ends that second call, so a view must carry that mark or
// the recursion would not stop.
void DrawGlyphRun(Dc& dc, FontFace& face, const uint8_t* bytes, int32_t count, int32_t pen_x, int32_t baseline,
                  uint8_t value, const RECT* clip, FontFace* base_face, int32_t scale, TextCallView* call_view) {
  const int32_t screen_scale = GetScreenScale();
  if (dc.scaled_view == 0 && screen_scale >= 2) RefreshDcBitmap(dc);
  if (dc.pixels == nullptr) return;
  int64_t pen = pen_x;
  int64_t own_advances = 0;
  for (int32_t i = 0; i < count; ++i) {
    const FontGlyph& glyph = face.Glyph(bytes[i]);
    // Glyphs without pixels, such as a space may be, are not painted but still move the pen below.
    if (glyph.width > 0 && glyph.rows > 0) PaintGlyph(dc, glyph, pen, baseline, value, clip);
    own_advances += glyph.draw_advance;
    // In a scaled run the pen follows the base face, so rounding in the larger face cannot build
    // up along the line. With scale 3 and a base advance of 7 the pen moves 21, even if the scaled
    // glyph's own advance is 20.
    pen += base_face != nullptr ? int64_t{scale} * base_face->Glyph(bytes[i]).draw_advance : glyph.draw_advance;
  }
  if (dc.surfaceless != 0 || dc.scaled_view != 0 || screen_scale < 2 || screen_scale > 4 || dc.font == nullptr) return;
  FontFace* scaled = FaceOf(*dc.font, screen_scale);
  // Without a face at this scale the logical pixels painted above stand alone, and the call still
  // counts as done.
  if (scaled == nullptr) return;
  TextCallView local;
  // A caller with one run passes no view and gets one that lives for this call; a caller with
  // several runs keeps its view between them.
  TextCallView& kept = call_view != nullptr ? *call_view : local;
  // A bitmap's layer that was laid out afresh since (a write behind the GDI's back) moves the view.
  const bool moved = kept.built && dc.memory != 0 && dc.bitmap != nullptr &&
                     (dc.bitmap->high_res.empty() || kept.view.pixels != dc.bitmap->high_res.data());
  if (!kept.built || moved) {
    MakeScaledView(dc, kept.view);
    kept.built = true;
  }
  Dc& view = kept.view;
  const int64_t s = screen_scale;
  // Only a run without a base face is meant to get this far. Its pen has moved by exactly
  // `own_advances`, so the difference is the starting `pen_x`.
  const int64_t start_x = pen - own_advances;
  RECT scaled_clip{};
  if (clip != nullptr) {
    // The clip grows with the text so that both passes cut at the same logical edges: at scale 2,
    // {10, 5, 60, 20} becomes {20, 10, 120, 40}.
    scaled_clip = {Near(s * clip->left), Near(s * clip->top), Near(s * clip->right), Near(s * clip->bottom)};
  }
  DrawGlyphRun(view, *scaled, bytes, count, Near(s * start_x), Near(s * baseline), value,
               clip != nullptr ? &scaled_clip : nullptr, &face, screen_scale);
}

namespace {

// DrawTextA's work on one call: the cleaned text, its prefix positions, and its lines.
class TextLayout {
 public:
  struct Line {
    size_t start = 0;
    size_t length = 0;
    int64_t width = 0;
    int64_t prefix = -1;  // the byte to underline, from the line's start
  };

  TextLayout(FontFace& face, UINT format) : face_(face), format_(format) {
    // The width stays 0 without DT_EXPANDTABS, and Step then measures a tab as an ordinary glyph.
    if ((format & DT_EXPANDTABS) != 0) tab_width_ = 8 * int64_t{face.average_width};
  }

  // Fills the text and the prefix list that Split and AddLine read, so it has to run before Split.
  // "&File && Go" becomes "File & Go" with a prefix at 0. A single '&' at the very end is dropped
  // and marks nothing.
  void Clean(const uint8_t* bytes, size_t count) {
    text_.reserve(count);
    const bool single_line = (format_ & DT_SINGLELINE) != 0;
    const bool prefixes = (format_ & DT_NOPREFIX) == 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t byte = bytes[i];
      // Line ends are removed without a space in their place: "a\r\nb" becomes "ab".
      if (single_line && (byte == '\r' || byte == '\n')) continue;
      if (prefixes && byte == '&') {
        if (i + 1 < count && bytes[i + 1] == '&') {
          text_.push_back('&');
          ++i;
        } else if (i + 1 < count) {
          // The marked byte has not been stored yet, so the current size is the index it will get.
          // Positions are added in rising order, which the binary search in AddLine needs.
          prefix_positions_.push_back(text_.size());
        }
        continue;
      }
      text_.push_back(byte);
    }
  }

  // Each segment is measured only as far as it fits, so a paragraph costs one pass, not one per line.
  void Split(int64_t available) {
    // DT_SINGLELINE overrides word breaking, and as Clean has then removed the line ends, the
    // whole text forms one line.
    const bool wrap = (format_ & DT_WORDBREAK) != 0 && (format_ & DT_SINGLELINE) == 0;
    const size_t end = text_.size();
    size_t at = 0;
    // The line is added before any test for the end, so even text that Clean emptied, such as a
    // lone "&", yields one empty line and one line of height.
    while (true) {
      size_t segment_end = at;
      while (segment_end < end && text_[segment_end] != '\r' && text_[segment_end] != '\n') ++segment_end;
      size_t length = segment_end - at;
      size_t next = segment_end;
      if (wrap && length > 0) {
        const uint8_t* segment = text_.data() + at;
        size_t fit = 0;
        for (int64_t width = 0; fit < length; ++fit) {
          const int64_t wider = Step(width, segment[fit]);
          // A byte that ends exactly at the available width still fits; `fit` stops at the first
          // byte that crosses it.
          if (wider > available) break;
          width = wider;
        }
        if (fit < length) {
          size_t line_length = 0;
          size_t line_next = 0;
          Break(segment, length, fit, line_length, line_next);
          length = line_length;
          next = at + line_next;
        }
      }
      AddLine(at, length);
      // Continues with the rest of the same segment. Break returns a `next` of at least 1, so the
      // loop moves on even when nothing fits. When `next` reaches the segment's end, the line
      // break is consumed below and no empty line appears.
      if (next < segment_end) {
        at = next;
        continue;
      }
      if (segment_end >= end) break;
      size_t after = segment_end + 1;
      // Two different line-end bytes in a row, CR LF or LF CR, count as one break; two equal ones
      // count as two, with an empty line between.
      if (after < end && (text_[after] == '\r' || text_[after] == '\n') && text_[after] != text_[segment_end]) ++after;
      // A break at the very end of the text opens no further line, so "a\n" is one line.
      if (after >= end) break;
      at = after;
    }
  }

  FontFace& face() const { return face_; }
  const uint8_t* bytes(const Line& line) const { return text_.data() + line.start; }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  int64_t Step(int64_t width, uint8_t byte) const {
    // A tab moves to the next multiple of the tab width, counted from the line's start. With a tab
    // width of 48, width 50 becomes 96, and so does width 48, as a tab never has zero width.
    if (byte == '\t' && tab_width_ > 0) return width + tab_width_ - width % tab_width_;
    return width + face_.Glyph(byte).measure_advance;
  }

  // Where a segment too wide for the rectangle ends its first line (`length`) and the next line starts
  // (`next`), both from the segment's start, given the `fit` leading bytes that stay within the width.
  void Break(const uint8_t* segment, size_t segment_length, size_t fit, size_t& length, size_t& next) const {
    // The fitting part ends in a space, which stays in the line, while the spaces after it are
    // skipped. "ab  cd" with fit 3 gives the line "ab " and goes on at 'c'.
    if (fit > 0 && segment[fit - 1] == ' ') {
      length = fit;
      next = fit;
      while (next < segment_length && segment[next] == ' ') ++next;
      return;
    }
    // The first byte that does not fit is a space, so the word before it fits whole and only this
    // one space is swallowed. `fit` is a valid index because Split calls here only when it is less
    // than the length.
    if (segment[fit] == ' ') {
      length = fit;
      next = fit + 1;
      return;
    }
    // Looks back for the last space before the cut word; fit - 1 was ruled out above. "ab cde"
    // with fit 5 finds the space at 2 and gives "ab", then "cde". A space at index 0 is not taken,
    // since it would give an empty line.
    for (size_t space = fit >= 2 ? fit - 2 : 0; space >= 1; --space) {
      if (segment[space] == ' ') {
        length = space;
        next = space + 1;
        return;
      }
    }
    if ((format_ & DT_EDITCONTROL) != 0) {
      // An edit control splits the word itself, with at least one byte per line so that a
      // rectangle narrower than one glyph still makes progress.
      length = std::max<size_t>(fit, 1);
      next = length;
      return;
    }
    // Otherwise a word too long for the rectangle stays whole and runs past the edge, and the line
    // ends at the first space after it.
    const uint8_t* space = static_cast<const uint8_t*>(std::memchr(segment + fit, ' ', segment_length - fit));
    if (space == nullptr) {
      length = segment_length;
      next = segment_length;
    } else {
      length = static_cast<size_t>(space - segment);
      next = length + 1;
    }
  }

  void AddLine(size_t start, size_t length) {
    Line line{start, length, 0, -1};
    // Measured afresh from the line's own start, because tab stops depend on where the line
    // begins.
    for (size_t i = start; i < start + length; ++i) line.width = Step(line.width, text_[i]);
    // The last prefix inside the line wins.
    const auto past = std::lower_bound(prefix_positions_.begin(), prefix_positions_.end(), start + length);
    // `past` is the first prefix at or beyond the line's end, so the one before it is the last
    // candidate. For start 5, length 4 and prefixes 2, 6 and 8, that is 8, stored as 3.
    if (past != prefix_positions_.begin() && *(past - 1) >= start) line.prefix = static_cast<int64_t>(*(past - 1) - start);
    lines_.push_back(line);
  }

  FontFace& face_;
  UINT format_;
  int64_t tab_width_ = 0;
  std::vector<uint8_t> text_;
  std::vector<size_t> prefix_positions_;
  std::vector<Line> lines_;
};

}  // namespace
}  // namespace mwgdi

using mwgdi::Dc;
using mwgdi::FontFace;

// Measures with the face at scale 1, so the screen scale does not alter the result. A count of 0
// succeeds with width 0 and the full face height.
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, INT count, SIZE* size) {
  Dc* dc = mwgdi::CheckDc(hdc);
  if (dc == nullptr || count < 0 || size == nullptr || (text == nullptr && count > 0)) return FALSE;
  FontFace* face = mwgdi::FaceOf(*dc->font, 1);
  if (face == nullptr) return FALSE;
  size->cx = mwgdi::ClampInt(mwgdi::MeasureBytes(*face, reinterpret_cast<const uint8_t*>(text), count));
  size->cy = face->height;
  return TRUE;
}

BOOL TextOutA(HDC hdc, INT x, INT y, const char* text, INT count) {
  Dc* dc = mwgdi::CheckDc(hdc);
  if (dc == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
  FontFace* face = mwgdi::FaceOf(*dc->font, 1);
  if (face == nullptr) return FALSE;
  mwgdi::RefreshDcBitmap(*dc);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int64_t width = mwgdi::MeasureBytes(*face, bytes, count);
  int64_t left = x;
  int64_t top = y;
  // TA_BASELINE (24) contains the bit of TA_BOTTOM (8), and TA_CENTER (6) that of TA_RIGHT (2).
  // The wider value must be compared in full and first, or baseline text would be taken for bottom
  // text and centred text for right-aligned.
  if ((dc->text_align & TA_BASELINE) == TA_BASELINE) {
    top -= face->ascent;
  } else if ((dc->text_align & TA_BOTTOM) != 0) {
    top -= face->height;
  }
  if ((dc->text_align & TA_CENTER) == TA_CENTER) {
    left -= width / 2;
  } else if ((dc->text_align & TA_RIGHT) != 0) {
    left -= width;
  }
  // The background goes down first, since the glyph painter writes only set bits and would
  // otherwise be covered.
  if (dc->background_mode == OPAQUE) {
    mwgdi::FillRectRop2(*dc, mwgdi::Near(left), mwgdi::Near(top), mwgdi::Near(left + width),
                        mwgdi::Near(top + face->height), dc->MatchColor(dc->background_color), R2_COPYPEN);
  }
  // The painter wants the baseline, not the top. Under TA_BASELINE the ascent subtracted above is
  // added back, so the baseline is the caller's y.
  mwgdi::DrawGlyphRun(*dc, *face, bytes, count, mwgdi::Near(left), mwgdi::Near(top + face->ascent),
                      dc->MatchColor(dc->text_color), nullptr, nullptr, 1);
  return TRUE;
}

// Cleans and splits the text once, then walks the lines with y as the running top. Measuring takes
// the same walk without painting, so a measured rectangle agrees with the line breaks of a later
// drawing in a box of the same width.
INT DrawTextA(HDC hdc, const char* text, INT count, RECT* rect, UINT format) {
  if (text == nullptr || rect == nullptr) return 0;
  Dc* dc = mwgdi::CheckDc(hdc);
  if (dc == nullptr) return 0;
  FontFace* face = mwgdi::FaceOf(*dc->font, 1);
  if (face == nullptr) return 0;
  const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  if (length == 0) return 0;
  const bool measure_only = (format & DT_CALCRECT) != 0;
  if (!measure_only) mwgdi::RefreshDcBitmap(*dc);

  const int64_t line_height =
      int64_t{face->height} + ((format & DT_EXTERNALLEADING) != 0 ? face->external_leading : 0);
  // A copy, because `clip` points into it and the layout keeps using the original edges.
  const RECT box = *rect;
  mwgdi::TextLayout layout(*face, format);
  layout.Clean(reinterpret_cast<const uint8_t*>(text), length);
  layout.Split(int64_t{box.right} - box.left);

  const RECT* clip = (format & (DT_NOCLIP | DT_CALCRECT)) != 0 ? nullptr : &box;
  const uint8_t text_value = dc->MatchColor(dc->text_color);
  int64_t y = box.top;
  int64_t widest = 0;
  // Shared by all lines of the call, so the scaled view is built for the first and reused for the
  // rest.
  mwgdi::TextCallView view;
  for (const mwgdi::TextLayout::Line& line : layout.lines()) {
    // An edit control shows no partly visible last line, except when it is the first. In a box
    // from 0 to 40 with line height 16, lines at 0 and 16 are drawn; the third would end at 48, so
    // the loop stops and the result is 32.
    if ((format & DT_EDITCONTROL) != 0 && !measure_only && y + line_height > box.bottom && y > box.top) break;
    int64_t x = box.left;
    if ((format & DT_CENTER) != 0) {
      x = (int64_t{box.left} + box.right - line.width) / 2;
    } else if ((format & DT_RIGHT) != 0) {
      x = box.right - line.width;
    }
    if ((format & DT_SINGLELINE) != 0) {
      if ((format & DT_VCENTER) != 0) {
        // The two halves are rounded separately: a box 24 high and a line height of 17 give 12 - 8
        // = 4, where halving the difference would give 3.
        y = box.top + (int64_t{box.bottom} - box.top) / 2 - line_height / 2;
      } else if ((format & DT_BOTTOM) != 0) {
        y = box.bottom - line_height;
      }
    }
    widest = std::max(widest, line.width);
    if (!measure_only) {
      const uint8_t* bytes = layout.bytes(line);
      if (dc->background_mode == OPAQUE) {
        int64_t left = x;
        int64_t top = y;
        int64_t right = x + line.width;
        int64_t bottom = y + face->height;
        // FillRectRop2 is given no clip rectangle, so the background is cut to the box here, while
        // DrawGlyphRun cuts the glyphs itself.
        if (clip != nullptr) {
          left = std::max<int64_t>(left, clip->left);
          top = std::max<int64_t>(top, clip->top);
          right = std::min<int64_t>(right, clip->right);
          bottom = std::min<int64_t>(bottom, clip->bottom);
        }
        mwgdi::FillRectRop2(*dc, mwgdi::Near(left), mwgdi::Near(top), mwgdi::Near(right), mwgdi::Near(bottom),
                            dc->MatchColor(dc->background_color), R2_COPYPEN);
      }
      const int64_t baseline = y + face->ascent;
      mwgdi::DrawGlyphRun(*dc, *face, bytes, static_cast<int32_t>(line.length), mwgdi::Near(x),
                          mwgdi::Near(baseline), text_value, clip, nullptr, 1, &view);
      if (line.prefix >= 0 && static_cast<size_t>(line.prefix) < line.length) {
        int64_t x0 = x + mwgdi::MeasureBytes(*face, bytes, line.prefix);
        int64_t x1 = x0 + face->Glyph(bytes[line.prefix]).measure_advance;
        bool shown = true;
        if (clip != nullptr) {
          x0 = std::max<int64_t>(x0, clip->left);
          x1 = std::min<int64_t>(x1, clip->right);
          // The underline is a single pixel row just below the baseline row, so vertically it is
          // either wholly inside the clip or left out.
          shown = baseline + 1 >= clip->top && baseline + 2 <= clip->bottom;
        }
        if (shown) {
          mwgdi::FillRectRop2(*dc, mwgdi::Near(x0), mwgdi::Near(baseline + 1), mwgdi::Near(x1),
                              mwgdi::Near(baseline + 2), text_value, R2_COPYPEN);
        }
      }
    }
    y += line_height;
  }
  // Only the right and bottom edges are written; left and top stay as the caller set them.
  if (measure_only) {
    rect->right = mwgdi::ClampInt(int64_t{box.left} + widest);
    rect->bottom = mwgdi::ClampInt(y);
  }
  return mwgdi::ClampInt(y - box.top);
}

}  // namespace qor::minwin
