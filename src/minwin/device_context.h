// Device contexts: memory DCs on a selected bitmap, window DCs on the screen surface, surfaceless DCs for
// capability queries; their drawing state, their coordinates and clip lists, and GetDeviceCaps. Every
// drawing operation clips through ForEachClipPiece. UI thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "minwin/gdi_object.h"
#include "minwin/screen_surface.h"

namespace qor::minwin {

// Background modes and the plain raster operation.
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;
inline constexpr int32_t R2_COPYPEN = 13;

namespace mwgdi {

struct Dc : Object {
  static constexpr ObjectKind kKind = ObjectKind::kDc;
  Dc() : Object(kKind) {}

  uint8_t memory = 0;       // made by CreateCompatibleDC
  uint8_t surfaceless = 0;  // made by CreateDCA
  HWND window = 0;          // of a window DC
  Bitmap* bitmap = nullptr;  // of a memory DC
  // The surface, reloaded when a bitmap is selected.
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t bottom_up = 0;
  const uint32_t* color_table = nullptr;  // null: the system palette
  int32_t color_count = 256;
  // The surface position of DC point (0, 0).
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  // Surface coordinates, each inside the surface; nothing is drawn outside them.
  std::vector<RECT> clip;
  // Always set: a DC starts with the stock defaults and selection swaps them.
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Palette* palette = nullptr;
  COLORREF text_color = 0x000000;
  COLORREF background_color = 0xFFFFFF;
  int32_t background_mode = OPAQUE;
  int32_t raster_op = R2_COPYPEN;
  UINT text_align = 0;
  int32_t stretch_mode = 1;  // stored only
  int32_t current_x = 0;
  int32_t current_y = 0;
  uint8_t scaled_view = 0;
  uint8_t mirror_suppressed = 0;

  // --- Colour matching (palette.cpp) ---
  // The DC's colour table, or the system palette's colours when it has none.
  const uint32_t* ColorTable() const;
  // The pixel value that draws the colour on this DC's surface.
  uint8_t MatchColor(COLORREF color) const;
};

// What GetDC and its relatives hand over: the window, its origin on the screen surface and the rectangles
// (screen coordinates) it may draw in.
struct WindowDcParams {
  HWND window = 0;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  const RECT* rects = nullptr;
  int32_t rect_count = 0;
};

// A new DC on the logical screen whose clip list is the given rectangles in their order, each cut to the
// screen, so a window partly off the screen never draws outside it. Null without an installed GDI.
HDC CreateWindowDc(const WindowDcParams& params);
// Releases a window DC (ReleaseDC, EndPaint); nothing for a handle that is not a live DC.
void DestroyWindowDc(HDC hdc);
// The surface the DC draws on: the screen for a window DC, the selected bitmap for a memory DC.
Surface ResolveDcSurface(const Dc& dc);
// Loads the DC's surface fields from ResolveDcSurface.
void ReloadDcSurface(Dc& dc);
// Swaps the DC's palette, keeping both palettes' select counts, and answers the previous one.
Palette* SelectDcPalette(Dc& dc, Palette& palette);
// 1 for a live DC, else 0; the points stay as they are, there being no mapping modes.
BOOL MapDcPoints(HDC hdc, POINT* points, INT count);

// The address of surface row `row` (0 at the top) of the DC's surface.
inline uint8_t* SurfaceRow(const Dc& dc, int32_t row) {
  const int32_t memory_row = dc.bottom_up != 0 ? dc.height - 1 - row : row;
  return dc.pixels + static_cast<ptrdiff_t>(memory_row) * dc.pitch;
}

// Calls visit(piece) for each non-empty intersection of the DC rectangle (moved by the origin) with the
// clip rectangles in their order, each also bounded by the surface; nothing when the DC has no pixels.
template <typename Visit>
void ForEachClipPiece(const Dc& dc, const RECT& dc_rect, Visit&& visit) {
  if (dc.pixels == nullptr) return;
  const int64_t left = int64_t{dc_rect.left} + dc.origin_x;
  const int64_t top = int64_t{dc_rect.top} + dc.origin_y;
  const int64_t right = int64_t{dc_rect.right} + dc.origin_x;
  const int64_t bottom = int64_t{dc_rect.bottom} + dc.origin_y;
  for (const RECT& clip : dc.clip) {
    RECT piece{static_cast<LONG>(std::max<int64_t>({left, clip.left, 0})),
               static_cast<LONG>(std::max<int64_t>({top, clip.top, 0})),
               static_cast<LONG>(std::min<int64_t>({right, clip.right, dc.width})),
               static_cast<LONG>(std::min<int64_t>({bottom, clip.bottom, dc.height}))};
    if (piece.right > piece.left && piece.bottom > piece.top) visit(piece);
  }
}

// Sets every pixel of the DC rectangle that the clip list lets through to one pixel value: the plain fill
// under the colour-matched primitives.
void FillPixels(const Dc& dc, const RECT& dc_rect, uint8_t value);

}  // namespace mwgdi

// Device capability indexes.
inline constexpr INT DRIVERVERSION = 0;
inline constexpr INT TECHNOLOGY = 2;
inline constexpr INT HORZSIZE = 4;
inline constexpr INT VERTSIZE = 6;
inline constexpr INT HORZRES = 8;
inline constexpr INT VERTRES = 10;
inline constexpr INT BITSPIXEL = 12;
inline constexpr INT PLANES = 14;
inline constexpr INT NUMBRUSHES = 16;
inline constexpr INT NUMPENS = 18;
inline constexpr INT NUMCOLORS = 24;
inline constexpr INT CURVECAPS = 28;
inline constexpr INT LINECAPS = 30;
inline constexpr INT POLYGONALCAPS = 32;
inline constexpr INT TEXTCAPS = 34;
inline constexpr INT RASTERCAPS = 38;
inline constexpr INT ASPECTX = 40;
inline constexpr INT ASPECTY = 42;
inline constexpr INT ASPECTXY = 44;
inline constexpr INT LOGPIXELSX = 88;
inline constexpr INT LOGPIXELSY = 90;
inline constexpr INT SIZEPALETTE = 104;
inline constexpr INT NUMRESERVED = 106;
inline constexpr INT COLORRES = 108;

// Win32 entry points. A bad DC gives the failure value named with each.
HDC CreateCompatibleDC(HDC hdc);
HDC CreateDCA(const char* driver, const char* device, const char* output, const void* mode);
BOOL DeleteDC(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);  // CLR_INVALID
COLORREF SetBkColor(HDC hdc, COLORREF color);    // CLR_INVALID
INT SetBkMode(HDC hdc, INT mode);                // 0, also for a mode other than 1 or 2
INT SetROP2(HDC hdc, INT code);                  // 0, also for a code outside 1 to 16
INT SetStretchBltMode(HDC hdc, INT mode);        // 0
UINT SetTextAlign(HDC hdc, UINT flags);          // GDI_ERROR
INT GetDeviceCaps(HDC hdc, INT index);           // 0, also for an unknown index

}  // namespace qor::minwin
