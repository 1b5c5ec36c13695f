// The drawing calls that are not blits: FillRect, Rectangle, MoveToEx, LineTo and Polyline, with the binary
// raster operations and dashed pens. They draw through the DC's clip list and origin on 8-bit pixels.
// Failures are Win32 results only. UI thread only.
#pragma once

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

}  // namespace mwgdi

// Win32 entry points. `brush` may also be a system colour number plus one (1 to 31).
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom);
BOOL MoveToEx(HDC hdc, INT x, INT y, POINT* previous);
BOOL LineTo(HDC hdc, INT x, INT y);
BOOL Polyline(HDC hdc, const POINT* points, INT count);

}  // namespace qor::minwin
