// Pens, brushes and fonts, the stock objects, selection, deletion and GetObjectA, and the bitmap and palette
// records as objects.
#include "minwin/gdi_object.h"

#include <cstring>
#include <new>

#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "minwin/palette.h"

namespace qor::minwin {
namespace mwgdi {
namespace {

// The live object behind a handle, of any kind; null when the live set does not hold it.
Object* LookupAnyObject(HGDIOBJ handle) {
  const GdiState* gdi = CurrentGdi();
  // The live set is asked about the bare handle value, so a stale or invented handle is turned
  // away before the cast and nothing behind it is read.
  if (handle == 0 || gdi == nullptr || !gdi->live.contains(handle)) return nullptr;
  return reinterpret_cast<Object*>(handle);
}

// Null passes through because Adopt answers null without an installed GDI; the caller's slot then
// stays null and the next request tries again.
template <typename T>
T* MarkStock(T* object) {
  if (object != nullptr) object->stock = 1;
  return object;
}

// StockObject passes only indexes 0 to 8 here, so the default case is NULL_PEN alone.
Object* MakeStockBrushOrPen(int32_t index) {
  switch (index) {
    case WHITE_BRUSH: return Adopt(std::make_unique<Brush>(BS_SOLID, 0xFFFFFF));
    case LTGRAY_BRUSH: return Adopt(std::make_unique<Brush>(BS_SOLID, 0xC0C0C0));
    case GRAY_BRUSH: return Adopt(std::make_unique<Brush>(BS_SOLID, 0x808080));
    case DKGRAY_BRUSH: return Adopt(std::make_unique<Brush>(BS_SOLID, 0x404040));
    case BLACK_BRUSH: return Adopt(std::make_unique<Brush>(BS_SOLID, 0x000000));
    case NULL_BRUSH: return Adopt(std::make_unique<Brush>(BS_HOLLOW, 0));
    case WHITE_PEN: return Adopt(std::make_unique<Pen>(PS_SOLID, 1, 0xFFFFFF));
    case BLACK_PEN: return Adopt(std::make_unique<Pen>(PS_SOLID, 1, 0x000000));
    default: return Adopt(std::make_unique<Pen>(PS_NULL, 1, 0));
  }
}

// Indexes without a case of their own, such as ANSI_VAR_FONT, DEVICE_DEFAULT_FONT and 16 to 31,
// keep the first spec, MS Sans Serif at 13 and weight 400.
Object* MakeStockFont(int32_t index) {
  struct FontSpec {
    const char* face;
    LONG height;
    LONG weight;
  };
  FontSpec spec{"MS Sans Serif", 13, 400};
  if (index == OEM_FIXED_FONT) spec = {"Courier New", 12, 700};
  if (index == ANSI_FIXED_FONT) spec = {"Courier New", 12, 400};
  if (index == SYSTEM_FONT) spec = {"System", 13, 700};
  LOGFONTA logfont{};
  logfont.lfHeight = spec.height;
  logfont.lfWeight = spec.weight;
  // Copying at most LF_FACESIZE - 1 characters into the zeroed record leaves the last byte as the
  // terminator.
  std::strncpy(logfont.lfFaceName, spec.face, LF_FACESIZE - 1);
  return Adopt(std::make_unique<Font>(logfont));
}

}  // namespace

// Brushes, pens and fonts are made on first request and kept in the GDI's slots, so repeated calls
// give the same handle. Index 9 and anything outside 0 to 31 give null.
Object* StockObject(int32_t index) {
  GdiState* gdi = CurrentGdi();
  if (gdi == nullptr) return nullptr;
  if (index >= WHITE_BRUSH && index <= NULL_PEN) {
    Object*& slot = gdi->stock_brushes_and_pens[static_cast<size_t>(index)];
    if (slot == nullptr) slot = MarkStock(MakeStockBrushOrPen(index));
    return slot;
  }
  // Must come before the font range, which also spans 15; otherwise the default palette's index
  // would yield a font.
  if (index == DEFAULT_PALETTE) return GetDefaultPalette();
  if (index >= OEM_FIXED_FONT && index <= 31) {
    Object*& slot = gdi->stock_fonts[static_cast<size_t>(index - OEM_FIXED_FONT)];
    if (slot == nullptr) slot = MarkStock(MakeStockFont(index));
    return slot;
  }
  return nullptr;
}

// It is marked stock, so DeleteObject leaves it alone, and SelectObject never gives it an owner,
// so many memory DCs can hold it at once.
Bitmap* GetDefaultBitmap() {
  GdiState* gdi = CurrentGdi();
  if (gdi == nullptr) return nullptr;
  if (gdi->default_bitmap == nullptr) {
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = 1;
    bitmap->height = 1;
    bitmap->pitch = 4;
    bitmap->pixels = std::make_unique<uint8_t[]>(4);
    gdi->default_bitmap = MarkStock(Adopt(std::move(bitmap)));
  }
  return gdi->default_bitmap;
}

std::unique_ptr<Bitmap> NewBitmap(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  // Rounds the row up to a multiple of 4: width 5 gives 8 & ~3 = 8, width 4 gives 7 & ~3 = 4. For
  // narrow bitmaps the padding dominates: a width of 1 at the full pixel limit takes four times
  // that many bytes.
  const int64_t pitch = (int64_t{width} + 3) & ~int64_t{3};
  bitmap->pitch = static_cast<int32_t>(pitch);
  // The trailing () zeroes the pixels, and nothrow turns a failed allocation into the null tested
  // below instead of an exception.
  bitmap->pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(pitch * height)]());
  if (bitmap->pixels == nullptr) return nullptr;
  return bitmap;
}

Palette* GetDefaultPalette() {
  GdiState* gdi = CurrentGdi();
  if (gdi == nullptr) return nullptr;
  if (gdi->default_palette == nullptr) {
    auto palette = std::make_unique<Palette>();
    for (size_t i = 0; i < kStaticColors.size(); ++i) {
      const uint32_t color = kStaticColors[i];
      // The colour is 0x00RRGGBB, so the shifts by 16, 8 and 0 give red, green and blue in
      // PALETTEENTRY order. Entries and mapping grow together, one index per entry.
      palette->entries.push_back({static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 8),
                                  static_cast<BYTE>(color), 0});
      palette->mapping.push_back(static_cast<uint8_t>(StaticColorIndex(i)));
    }
    palette->realized = 1;
    gdi->default_palette = MarkStock(Adopt(std::move(palette)));
  }
  return gdi->default_palette;
}

}  // namespace mwgdi

using mwgdi::Bitmap;
using mwgdi::Brush;
using mwgdi::Dc;
using mwgdi::Font;
using mwgdi::HandleOf;
using mwgdi::LookupObject;
using mwgdi::ObjectKind;
using mwgdi::Palette;
using mwgdi::Pen;

HGDIOBJ GetStockObject(INT index) { return HandleOf(mwgdi::StockObject(index)); }

HBRUSH CreateSolidBrush(COLORREF color) { return HandleOf(mwgdi::Adopt(std::make_unique<Brush>(BS_SOLID, color))); }

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return 0;
  // Any style but hollow becomes solid, so a hatched brush paints in its plain lbColor; the hatch
  // is not kept, and GetObjectA reports it as 0.
  const int32_t style = brush->lbStyle == static_cast<UINT>(BS_HOLLOW) ? BS_HOLLOW : BS_SOLID;
  return HandleOf(mwgdi::Adopt(std::make_unique<Brush>(style, brush->lbColor)));
}

HPEN CreatePen(INT style, INT width, COLORREF color) {
  return HandleOf(mwgdi::Adopt(std::make_unique<Pen>(style, width, color)));
}

// A live object has one kind, so at most one lookup matches. Pens, brushes and fonts are tracked
// by select_count, bitmaps by owning_dc instead.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Dc* dc = mwgdi::CheckDc(hdc);
  if (dc == nullptr || object == 0) return 0;
  if (Pen* pen = LookupObject<Pen>(object)) return HandleOf(mwgdi::SwapSelection(dc->pen, pen));
  if (Brush* brush = LookupObject<Brush>(object)) return HandleOf(mwgdi::SwapSelection(dc->brush, brush));
  if (Font* font = LookupObject<Font>(object)) return HandleOf(mwgdi::SwapSelection(dc->font, font));
  if (Palette* palette = LookupObject<Palette>(object)) return HandleOf(mwgdi::SelectDcPalette(*dc, *palette));
  Bitmap* bitmap = LookupObject<Bitmap>(object);
  // A bitmap goes only into a memory DC, and into one at a time.
  if (bitmap == nullptr || dc->memory == 0 || (bitmap->owning_dc != nullptr && bitmap->owning_dc != dc)) return 0;
  Bitmap* previous = dc->bitmap;
  // The old bitmap is released before the new one is claimed: when the same bitmap is selected
  // again, the reverse order would leave it without an owner.
  if (previous != nullptr && previous->owning_dc == dc) previous->owning_dc = nullptr;
  dc->bitmap = bitmap;
  // The stock bitmap is every memory DC's to go back to: selecting it again must not make it one DC's.
  if (bitmap != mwgdi::GetDefaultBitmap()) bitmap->owning_dc = dc;
  // Has to follow the change of dc->bitmap and precede the clip, which is built from the DC's
  // pixels, width and height.
  mwgdi::ReloadDcSurface(*dc);
  // Any earlier clip is dropped for one rectangle over the whole surface; without pixels the list
  // stays empty.
  dc->clip.clear();
  if (dc->pixels != nullptr) dc->clip.push_back({0, 0, dc->width, dc->height});
  return HandleOf(previous);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL force_background) {
  (void)force_background;
  Dc* dc = mwgdi::CheckDc(hdc);
  Palette* selected = LookupObject<Palette>(palette);
  if (dc == nullptr || selected == nullptr) return 0;
  return HandleOf(mwgdi::SelectDcPalette(*dc, *selected));
}

BOOL DeleteObject(HGDIOBJ object) {
  mwgdi::Object* target = mwgdi::LookupAnyObject(object);
  // DCs die only through DeleteDC or the release of a window DC.
  if (target == nullptr || target->kind == ObjectKind::kDc) return FALSE;
  // Reports success without freeing, and comes before the selection checks, so a stock object
  // answers TRUE even while selected.
  if (target->stock != 0) return TRUE;
  // Bitmaps need this test of their own because selecting one does not raise select_count.
  if (target->kind == ObjectKind::kBitmap && static_cast<Bitmap*>(target)->owning_dc != nullptr) return FALSE;
  if (target->select_count > 0) return FALSE;
  // The handle leaves the live set while the object still exists, so later lookups of it fail. The
  // virtual destructor then frees what the actual kind owns.
  mwgdi::UnregisterObject(target);
  delete target;
  return TRUE;
}

// Only a bitmap answers a null buffer with the size needed; the other kinds give 0. A buffer that
// is too small gets nothing written, and DCs and dead handles fall through to 0.
INT GetObjectA(HGDIOBJ object, INT size, void* buffer) {
  if (const Bitmap* bitmap = LookupObject<Bitmap>(object)) {
    if (buffer == nullptr) return static_cast<INT>(sizeof(BITMAP));
    if (size < static_cast<INT>(sizeof(BITMAP))) return 0;
    BITMAP out{};
    out.bmWidth = bitmap->width;
    out.bmHeight = bitmap->height;
    out.bmWidthBytes = bitmap->pitch;
    out.bmPlanes = 1;
    out.bmBitsPixel = 8;
    // Pixel memory is exposed only for bitmaps with a colour table; others report null.
    out.bmBits = bitmap->has_color_table != 0 ? bitmap->pixels.get() : nullptr;
    std::memcpy(buffer, &out, sizeof out);
    return static_cast<INT>(sizeof out);
  }
  if (const Palette* palette = LookupObject<Palette>(object)) {
    // A palette reports just its entry count, as a 2-byte WORD, not the entries.
    if (buffer == nullptr || size < static_cast<INT>(sizeof(WORD))) return 0;
    const WORD count = static_cast<WORD>(palette->entries.size());
    std::memcpy(buffer, &count, sizeof count);
    return static_cast<INT>(sizeof count);
  }
  if (const Brush* brush = LookupObject<Brush>(object)) {
    if (buffer == nullptr || size < static_cast<INT>(sizeof(LOGBRUSH))) return 0;
    const LOGBRUSH out{static_cast<UINT>(brush->style), brush->color, 0};
    std::memcpy(buffer, &out, sizeof out);
    return static_cast<INT>(sizeof out);
  }
  if (const Font* font = LookupObject<Font>(object)) {
    if (buffer == nullptr || size < static_cast<INT>(sizeof(LOGFONTA))) return 0;
    std::memcpy(buffer, &font->logfont, sizeof font->logfont);
    return static_cast<INT>(sizeof font->logfont);
  }
  return 0;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, INT width, INT height) {
  const Dc* dc = mwgdi::CheckDc(hdc);
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass. 8192 x 8192 is
  // exactly the limit and is accepted.
  if (dc == nullptr || width <= 0 || height <= 0 || int64_t{width} * height > mwgdi::kMaxBitmapPixels) return 0;
  std::unique_ptr<Bitmap> bitmap = mwgdi::NewBitmap(width, height);
  if (bitmap == nullptr) return 0;
  // A bitmap made for a DC that draws with a colour table shares that table and its row order.
  if (dc->memory != 0 && dc->bitmap != nullptr && dc->bitmap->has_color_table != 0) {
    bitmap->has_color_table = 1;
    bitmap->bottom_up = 1;
    // The array is copied by value, so later changes to either bitmap's table do not reach the
    // other.
    bitmap->color_table = dc->bitmap->color_table;
    bitmap->color_count = dc->bitmap->color_count;
  }
  return HandleOf(mwgdi::Adopt(std::move(bitmap)));
}

}  // namespace qor::minwin
