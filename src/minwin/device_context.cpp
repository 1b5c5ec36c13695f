// Creating and releasing DCs, their surfaces and state setters, the clipped plain fill and GetDeviceCaps.
#include "minwin/device_context.h"

#include <cstring>
#include <memory>
#include <utility>

#include "minwin/gdi_state.h"
#include "minwin/palette.h"

namespace qor::minwin {
namespace mwgdi {
namespace {

// A new DC holding the stock pen, brush and font and the default palette, each counted; null without an
// installed GDI.
std::unique_ptr<Dc> NewDc() {
  if (CurrentGdi() == nullptr) return nullptr;
  auto dc = std::make_unique<Dc>();
  SwapSelection(dc->pen, static_cast<Pen*>(StockObject(BLACK_PEN)));
  SwapSelection(dc->brush, static_cast<Brush*>(StockObject(WHITE_BRUSH)));
  SwapSelection(dc->font, static_cast<Font*>(StockObject(SYSTEM_FONT)));
  SwapSelection(dc->palette, GetDefaultPalette());
  return dc;
}

// Gives back the DC's selections and its bitmap, then frees it.
void ReleaseDc(Dc* dc) {
  if (dc->bitmap != nullptr && dc->bitmap->owning_dc == dc) dc->bitmap->owning_dc = nullptr;
  --dc->pen->select_count;
  --dc->brush->select_count;
  --dc->font->select_count;
  --dc->palette->select_count;
  UnregisterObject(dc);
  delete dc;
}

}  // namespace

HDC CreateWindowDc(const WindowDcParams& params) {
  std::unique_ptr<Dc> dc = NewDc();
  if (dc == nullptr) return 0;
  dc->window = params.window;
  dc->origin_x = params.origin_x;
  dc->origin_y = params.origin_y;
  ReloadDcSurface(*dc);
  // Windows may reach past the screen's edges; their rectangles may not.
  const RECT screen{0, 0, dc->width, dc->height};
  for (int32_t i = 0; params.rects != nullptr && i < params.rect_count; ++i) {
    const RECT& rect = params.rects[i];
    const RECT piece{std::max(rect.left, screen.left), std::max(rect.top, screen.top),
                     std::min(rect.right, screen.right), std::min(rect.bottom, screen.bottom)};
    if (piece.right > piece.left && piece.bottom > piece.top) dc->clip.push_back(piece);
  }
  return HandleOf(Adopt(std::move(dc)));
}

void DestroyWindowDc(HDC hdc) {
  if (Dc* dc = CheckDc(hdc)) ReleaseDc(dc);
}

Surface ResolveDcSurface(const Dc& dc) {
  const bool screen = dc.window != 0 || (dc.memory == 0 && dc.surfaceless == 0);
  if (screen) {
    const GdiState* gdi = CurrentGdi();
    return gdi != nullptr ? gdi->screen.Logical() : Surface{};
  }
  if (dc.memory == 0 || dc.bitmap == nullptr) return {};
  const Bitmap& bitmap = *dc.bitmap;
  Surface surface{bitmap.pixels.get(), bitmap.width, bitmap.height, bitmap.pitch, bitmap.bottom_up};
  if (bitmap.has_color_table != 0) {
    surface.color_table = bitmap.color_table.data();
    surface.color_count = bitmap.color_count;
  }
  return surface;
}

void ReloadDcSurface(Dc& dc) {
  const Surface surface = ResolveDcSurface(dc);
  dc.pixels = surface.pixels;
  dc.width = surface.width;
  dc.height = surface.height;
  dc.pitch = surface.pitch;
  dc.bottom_up = surface.bottom_up;
  dc.color_table = surface.color_table;
  dc.color_count = surface.color_count;
}

Palette* SelectDcPalette(Dc& dc, Palette& palette) {
  // Counted like pens and brushes, so a palette a DC still holds cannot be deleted under it.
  MapToSystem(palette);
  return SwapSelection(dc.palette, &palette);
}

BOOL MapDcPoints(HDC hdc, POINT* points, INT count) {
  (void)points;
  (void)count;
  return CheckDc(hdc) != nullptr ? TRUE : FALSE;
}

void FillPixels(const Dc& dc, const RECT& dc_rect, uint8_t value) {
  ForEachClipPiece(dc, dc_rect, [&](const RECT& piece) {
    for (int32_t row = piece.top; row < piece.bottom; ++row) {
      std::memset(SurfaceRow(dc, row) + piece.left, value, static_cast<size_t>(piece.right - piece.left));
    }
  });
}

}  // namespace mwgdi

using mwgdi::CheckDc;
using mwgdi::Dc;

HDC CreateCompatibleDC(HDC hdc) {
  (void)hdc;
  std::unique_ptr<Dc> dc = mwgdi::NewDc();
  if (dc == nullptr) return 0;
  dc->memory = 1;
  // The stock bitmap is shared by every new memory DC, so none of them owns it.
  dc->bitmap = mwgdi::GetDefaultBitmap();
  mwgdi::ReloadDcSurface(*dc);
  dc->clip.push_back({0, 0, dc->width, dc->height});
  return mwgdi::HandleOf(mwgdi::Adopt(std::move(dc)));
}

HDC CreateDCA(const char* driver, const char* device, const char* output, const void* mode) {
  (void)driver;
  (void)device;
  (void)output;
  (void)mode;
  std::unique_ptr<Dc> dc = mwgdi::NewDc();
  if (dc == nullptr) return 0;
  dc->surfaceless = 1;
  return mwgdi::HandleOf(mwgdi::Adopt(std::move(dc)));
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr) return FALSE;
  mwgdi::ReleaseDc(dc);
  return TRUE;
}

namespace {

// The setters' one shape: a live DC whose new value is accepted takes it and answers the old one; anything
// else answers the failure value and changes nothing.
template <typename T>
T SetDcField(HDC hdc, T Dc::*field, T value, T failure, bool accepted = true) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr || !accepted) return failure;
  return std::exchange(dc->*field, value);
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) { return SetDcField(hdc, &Dc::text_color, color, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF color) { return SetDcField(hdc, &Dc::background_color, color, CLR_INVALID); }
INT SetBkMode(HDC hdc, INT mode) {
  return SetDcField(hdc, &Dc::background_mode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}
INT SetROP2(HDC hdc, INT code) { return SetDcField(hdc, &Dc::raster_op, code, 0, code >= 1 && code <= 16); }
INT SetStretchBltMode(HDC hdc, INT mode) { return SetDcField(hdc, &Dc::stretch_mode, mode, 0); }
UINT SetTextAlign(HDC hdc, UINT flags) { return SetDcField(hdc, &Dc::text_align, flags, GDI_ERROR); }

INT GetDeviceCaps(HDC hdc, INT index) {
  if (CheckDc(hdc) == nullptr) return 0;
  switch (index) {
    case DRIVERVERSION: return 0x300;
    case TECHNOLOGY: return 1;  // a raster display
    case HORZSIZE: return 169;
    case VERTSIZE: return 127;
    case HORZRES: return mwgdi::CurrentGdi()->screen.width();
    case VERTRES: return mwgdi::ScreenSurface::kHeight;
    case BITSPIXEL: return 8;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMCOLORS: return 20;
    case CURVECAPS: return 511;
    case LINECAPS: return 511;
    case POLYGONALCAPS: return 255;
    case TEXTCAPS: return 511;
    case RASTERCAPS: return 0x7F99;  // RC_PALETTE among them
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return 96;
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 256;
    case NUMRESERVED: return 20;
    case COLORRES: return 18;
    default: return 0;
  }
}

}  // namespace qor::minwin
