// Fills, rectangles and lines with their raster operations and dashes.
#include "minwin/draw_primitives.h"

#include <algorithm>
#include <array>

#include "minwin/device_context.h"
#include "minwin/high_res_pixels.h"
#include "minwin/palette.h"

namespace qor::minwin {
namespace mwgdi {
namespace {

// Rop2 for one fixed pen value as two masks, so spans are combined with no branch on the code.
struct Rop2Masks {
  Rop2Masks(int32_t code, uint8_t pen) {
    const int32_t bits = std::clamp(code, 1, 16) - 1;
    const auto not_pen = static_cast<uint8_t>(~pen);
    over_clear = static_cast<uint8_t>(((bits & 1) != 0 ? not_pen : 0) | ((bits & 4) != 0 ? pen : 0));
    over_set = static_cast<uint8_t>(((bits & 2) != 0 ? not_pen : 0) | ((bits & 8) != 0 ? pen : 0));
  }
  uint8_t operator()(uint8_t d) const {
    return static_cast<uint8_t>((static_cast<uint8_t>(~d) & over_clear) | (d & over_set));
  }
  uint8_t over_clear = 0;  // the result where the destination bit is 0
  uint8_t over_set = 0;    // and where it is 1
};

// What one LineTo, Polyline or Rectangle outline carries from pixel to pixel.
struct LineState {
  explicit LineState(Dc& line_dc)
      : dc(line_dc),
        pen_value(line_dc.MatchColor(line_dc.pen->color)),
        gap_value(line_dc.MatchColor(line_dc.background_color)),
        on(DashesOf(line_dc.pen->style).on),
        off(DashesOf(line_dc.pen->style).off) {}
  bool dashed() const { return on > 0; }
  // The point drawn as the dash counter stands at `counter`.
  void Plot(int32_t x, int32_t y, int64_t at) {
    if (!dashed()) {
      SetPixelRop2(dc, x, y, pen_value, dc.raster_op);
      return;
    }
    if (at % (on + off) < on) {
      SetPixelRop2(dc, x, y, pen_value, dc.raster_op);
    } else if (dc.background_mode == OPAQUE) {
      SetPixelRop2(dc, x, y, gap_value, dc.raster_op);
    }
  }
  void Plot(int32_t x, int32_t y) { Plot(x, y, counter++); }

  Dc& dc;
  uint8_t pen_value;
  uint8_t gap_value;
  int64_t on;
  int64_t off;
  int64_t counter = 0;
};

// A segment in DC coordinates, walked over the part whose major coordinate is on the surface.
void Rasterize(LineState& line, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const Dc& dc = line.dc;
  const int64_t base = line.counter;
  line.counter += RasterizeSegment(
      x0, y0, x1, y1, -int64_t{dc.origin_x}, int64_t{dc.width} - 1 - dc.origin_x, -int64_t{dc.origin_y},
      int64_t{dc.height} - 1 - dc.origin_y,
      [&](int64_t x, int64_t y, int64_t i) { line.Plot(static_cast<int32_t>(x), static_cast<int32_t>(y), base + i); });
}

}  // namespace

uint8_t Rop2(int32_t code, uint8_t pen, uint8_t destination) { return Rop2Masks(code, pen)(destination); }

void FillRectRop2(Dc& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t value, int32_t code) {
  const RECT rect{left, top, right, bottom};
  if (code == R2_COPYPEN) {
    FillPixels(dc, rect, value);
  } else {
    const Rop2Masks apply(code, value);
    ForEachClipPiece(dc, rect, [&](const RECT& piece) {
      for (int32_t row = piece.top; row < piece.bottom; ++row) {
        uint8_t* out = SurfaceRow(dc, row);
        for (int32_t column = piece.left; column < piece.right; ++column) out[column] = apply(out[column]);
      }
    });
  }
  MirrorToHighRes(dc, rect);
}

namespace {

// Lines and outlines are drawn once more at high resolution instead of replicating every pixel: the
// logical pass runs with replication held off, and the bitmap of a memory DC is given its layer first.
class HighResLinePass {
 public:
  explicit HighResLinePass(Dc& dc) : dc_(dc), scale_(GetScreenScale()) {
    RefreshDcBitmap(dc);
    if (scale_ > 1 && dc.memory != 0 && dc.bitmap != nullptr) SyncHighRes(*dc.bitmap);
    saved_ = dc.mirror_suppressed;
    if (scale_ > 1) dc.mirror_suppressed = 1;
  }
  ~HighResLinePass() { dc_.mirror_suppressed = saved_; }
  HighResLinePass(const HighResLinePass&) = delete;
  HighResLinePass& operator=(const HighResLinePass&) = delete;

  // Ends the logical pass, draws the chain at high resolution, and records each segment's box as drawn.
  void Finish(std::span<const POINT> chain) {
    dc_.mirror_suppressed = saved_;
    if (scale_ <= 1) return;
    HighResLine(dc_, chain);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      const POINT a = chain[i];
      const POINT b = chain[i + 1];
      const auto grow = [](LONG v) { return v == INT32_MAX ? v : v + 1; };
      NoteLogicalChange(dc_, {std::min(a.x, b.x), std::min(a.y, b.y), grow(std::max(a.x, b.x)),
                              grow(std::max(a.y, b.y))});
    }
  }

 private:
  Dc& dc_;
  int32_t scale_;
  uint8_t saved_ = 0;
};

}  // namespace

void SetPixelRop2(Dc& dc, int32_t x, int32_t y, uint8_t value, int32_t code) {
  if (x == INT32_MAX || y == INT32_MAX) return;
  FillRectRop2(dc, x, y, x + 1, y + 1, value, code);
}

}  // namespace mwgdi

using mwgdi::CheckDc;
using mwgdi::Dc;

namespace {

// The colours of the system colour numbers 1 to 8 (handle values 2 to 9); the rest are light grey.
COLORREF SystemColorOfHandle(HBRUSH value) {
  constexpr std::array<COLORREF, 8> kColors = {0x808000, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
                                               0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000};
  return value >= 2 && value <= 9 ? kColors[value - 2] : 0xC0C0C0;
}

// Columns or rows from a and b: a to b - 1 in order, else b + 1 to a; as a half-open range.
std::pair<int32_t, int32_t> NormalisedSpan(LONG a, LONG b) {
  if (b >= a) return {a, b};
  return {b + 1, a == INT32_MAX ? INT32_MAX : a + 1};
}

}  // namespace

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr || rect == nullptr) return 0;
  mwgdi::RefreshDcBitmap(*dc);
  COLORREF color = 0;
  if (brush >= 1 && brush <= 31) {
    color = SystemColorOfHandle(brush);
  } else {
    const mwgdi::Brush* live = mwgdi::LookupObject<mwgdi::Brush>(brush);
    if (live == nullptr) return 0;
    if (live->style == BS_HOLLOW) return 1;
    color = live->color;
  }
  const auto [left, right] = NormalisedSpan(rect->left, rect->right);
  const auto [top, bottom] = NormalisedSpan(rect->top, rect->bottom);
  mwgdi::FillRectRop2(*dc, left, top, right, bottom, dc->MatchColor(color), R2_COPYPEN);
  return 1;
}

BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr) return FALSE;
  mwgdi::RefreshDcBitmap(*dc);
  if (mwgdi::GetScreenScale() > 1 && dc->memory != 0 && dc->bitmap != nullptr) mwgdi::SyncHighRes(*dc->bitmap);
  if (left == right || top == bottom || dc->pixels == nullptr) return TRUE;
  const int32_t l = std::min(left, right);
  const int32_t r = std::max(left, right);
  const int32_t t = std::min(top, bottom);
  const int32_t b = std::max(top, bottom);
  const bool null_pen = dc->pen->style == PS_NULL;
  if (dc->brush->style != BS_HOLLOW) {
    const uint8_t value = dc->MatchColor(dc->brush->color);
    if (null_pen) {
      mwgdi::FillRectRop2(*dc, l, t, r - 1, b - 1, value, dc->raster_op);
      return TRUE;
    }
    mwgdi::FillRectRop2(*dc, l + 1, t + 1, r - 1, b - 1, value, dc->raster_op);
  }
  if (null_pen) return TRUE;
  // One path round the edge, so a dash runs on round the corners; a rectangle one pixel thick draws its
  // pixels twice, which under XOR leaves the inner ones as they were.
  mwgdi::HighResLinePass pass(*dc);
  mwgdi::LineState line(*dc);
  const int64_t width = int64_t{r} - l;
  const int64_t height = int64_t{b} - t;
  // Each edge is a segment to the next corner, which it leaves to the edge after it.
  if (width > 1) mwgdi::Rasterize(line, l, t, r - 1, t);
  if (height > 1) mwgdi::Rasterize(line, r - 1, t, r - 1, b - 1);
  if (width > 1) mwgdi::Rasterize(line, r - 1, b - 1, l, b - 1);
  if (height > 1) mwgdi::Rasterize(line, l, b - 1, l, t);
  if (width == 1 && height == 1) line.Plot(l, t);
  const POINT outline[] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
  pass.Finish(outline);
  // The outline as a whole, also for a rectangle whose edges have no length at high resolution.
  mwgdi::NoteLogicalChange(*dc, {l, t, r, b});
  return TRUE;
}

BOOL MoveToEx(HDC hdc, INT x, INT y, POINT* previous) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = {dc->current_x, dc->current_y};
  dc->current_x = x;
  dc->current_y = y;
  return TRUE;
}

BOOL LineTo(HDC hdc, INT x, INT y) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr) return FALSE;
  if (dc->pen->style != PS_NULL && dc->pixels != nullptr) {
    mwgdi::HighResLinePass pass(*dc);
    mwgdi::LineState line(*dc);
    mwgdi::Rasterize(line, dc->current_x, dc->current_y, x, y);
    const POINT segment[] = {{dc->current_x, dc->current_y}, {x, y}};
    pass.Finish(segment);
  }
  dc->current_x = x;
  dc->current_y = y;
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, INT count) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  if (dc->pen->style == PS_NULL || dc->pixels == nullptr) return TRUE;
  mwgdi::HighResLinePass pass(*dc);
  mwgdi::LineState line(*dc);
  for (INT i = 0; i + 1 < count; ++i) {
    mwgdi::Rasterize(line, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
  }
  pass.Finish({points, static_cast<size_t>(count)});
  return TRUE;
}

}  // namespace qor::minwin
