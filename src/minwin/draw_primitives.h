// The drawing calls that are not blits: FillRect, Rectangle, MoveToEx, LineTo and Polyline, with the binary
// raster operations and dashed pens. They draw through the DC's clip list and origin on 8-bit pixels.
// Failures are Win32 results only. UI thread only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "minwin/gdi_object.h"

namespace qor::minwin {

inline constexpr INT R2_BLACK = 1;
inline constexpr INT R2_NOT = 6;
inline constexpr INT R2_XORPEN = 7;
inline constexpr INT R2_NOP = 11;
inline constexpr INT R2_WHITE = 16;

namespace mwgdi {

// Bit by bit over pen p and destination d, bit (2p + d) of code - 1 (codes 1 to 16).
uint8_t Rop2(int32_t code, uint8_t pen, uint8_t destination);
// Combines every pixel of the DC rectangle (right and bottom exclusive) that the clip list lets through with
// the value under the code; code 13 is a plain fill.
void FillRectRop2(Dc& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t value, int32_t code);
void SetPixelRop2(Dc& dc, int32_t x, int32_t y, uint8_t value, int32_t code);

// The on and off lengths of a pen style's dashes; 0 and 0 for a solid line.
struct DashLengths {
  int64_t on = 0;
  int64_t off = 0;
};
constexpr DashLengths DashesOf(int32_t style) {
  if (style == PS_DASH) return {18, 6};
  if (style == PS_DOT) return {3, 3};
  return {};
}

// The points of the segment from (x0, y0) to (x1, y1), end point excluded, the minor coordinate rounded to
// the nearest (a half to the smaller), as plot(x, y, step). Only the steps whose major coordinate lies in
// [low, high] are walked, so a line reaching far off the surface costs only its visible part. Answers the
// step count, visible or not, by which a dash counter moves on.
template <typename Plot>
int64_t RasterizeSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t low_x, int64_t high_x,
                         int64_t low_y, int64_t high_y, Plot&& plot) {
  const int64_t dx = x1 >= x0 ? x1 - x0 : x0 - x1;
  const int64_t dy = y1 >= y0 ? y1 - y0 : y0 - y1;
  const int64_t sx = x1 >= x0 ? 1 : -1;
  const int64_t sy = y1 >= y0 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int64_t steps = x_major ? dx : dy;
  if (steps == 0) return 0;
  const int64_t minor = x_major ? dy : dx;
  const int64_t bias = x_major ? (y1 >= y0 ? 1 : 0) : (x1 >= x0 ? 1 : 0);
  const int64_t start = x_major ? x0 : y0;
  const int64_t sign = x_major ? sx : sy;
  const int64_t low = x_major ? low_x : low_y;
  const int64_t high = x_major ? high_x : high_y;
  int64_t first = 0;
  int64_t last = steps - 1;
  if (sign > 0) {
    first = std::max(first, low - start);
    last = std::min(last, high - start);
  } else {
    first = std::max(first, start - high);
    last = std::min(last, start - low);
  }
  for (int64_t i = first; i <= last; ++i) {
    // Both terms are non-negative, so the division rounds down.
    const int64_t offset = (steps - bias + 2 * minor * i) / (2 * steps);
    plot(x_major ? x0 + sx * i : x0 + sx * offset, x_major ? y0 + sy * offset : y0 + sy * i, i);
  }
  return steps;
}

}  // namespace mwgdi

// Win32 entry points. `brush` may also be a system colour number plus one (1 to 31).
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom);
BOOL MoveToEx(HDC hdc, INT x, INT y, POINT* previous);
BOOL LineTo(HDC hdc, INT x, INT y);
BOOL Polyline(HDC hdc, const POINT* points, INT count);

}  // namespace qor::minwin
