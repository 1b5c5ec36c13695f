// The emulated GDI's objects: the record every kind shares, pens, brushes, fonts, bitmaps and palettes as
// objects, the live set every handle is checked against, the stock objects, selection into device
// contexts, deletion and GetObjectA. Failures are Win32 results only (null, 0); nothing prints or throws.
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

// Pen and brush styles.
inline constexpr int32_t PS_SOLID = 0;
inline constexpr int32_t PS_DASH = 1;
inline constexpr int32_t PS_DOT = 2;
inline constexpr int32_t PS_NULL = 5;
inline constexpr int32_t BS_SOLID = 0;
inline constexpr int32_t BS_HOLLOW = 1;

// Stock object indexes.
inline constexpr int32_t WHITE_BRUSH = 0;
inline constexpr int32_t LTGRAY_BRUSH = 1;
inline constexpr int32_t GRAY_BRUSH = 2;
inline constexpr int32_t DKGRAY_BRUSH = 3;
inline constexpr int32_t BLACK_BRUSH = 4;
inline constexpr int32_t NULL_BRUSH = 5;
inline constexpr int32_t WHITE_PEN = 6;
inline constexpr int32_t BLACK_PEN = 7;
inline constexpr int32_t NULL_PEN = 8;
inline constexpr int32_t OEM_FIXED_FONT = 10;
inline constexpr int32_t ANSI_FIXED_FONT = 11;
inline constexpr int32_t ANSI_VAR_FONT = 12;
inline constexpr int32_t SYSTEM_FONT = 13;
inline constexpr int32_t DEVICE_DEFAULT_FONT = 14;
inline constexpr int32_t DEFAULT_PALETTE = 15;

namespace mwgdi {

// The big-endian reading of "PEN" and the kind's digit.
enum class ObjectKind : uint32_t {
  kPen = 0x50454E31,
  kBrush = 0x50454E32,
  kFont = 0x50454E33,
  kBitmap = 0x50454E34,
  kPalette = 0x50454E35,
  kDc = 0x50454E36,
};

struct Dc;
struct FontFace;

struct Object {
  explicit Object(ObjectKind object_kind) : kind(object_kind) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectKind kind;
  uint8_t stock = 0;         // stock objects are never destroyed
  int32_t select_count = 0;  // the DCs that have this pen, brush, font or palette selected
};

struct Pen : Object {
  static constexpr ObjectKind kKind = ObjectKind::kPen;
  Pen(int32_t pen_style, int32_t pen_width, COLORREF pen_color)
      : Object(kKind), style(pen_style), width(pen_width), color(pen_color) {}
  int32_t style;
  int32_t width;  // stored only: lines are one pixel wide
  COLORREF color;
};

struct Brush : Object {
  static constexpr ObjectKind kKind = ObjectKind::kBrush;
  Brush(int32_t brush_style, COLORREF brush_color) : Object(kKind), style(brush_style), color(brush_color) {}
  int32_t style;  // BS_SOLID or BS_HOLLOW
  COLORREF color;
};

// Only the height and the weight choose how a font looks (font_face.h); the rest is reported back.
struct Font : Object {
  static constexpr ObjectKind kKind = ObjectKind::kFont;
  explicit Font(const LOGFONTA& font_logfont);
  ~Font() override;
  LOGFONTA logfont;
  // The faces at screen scales 1 to 4 (index scale - 1), each opened on first use.
  std::array<std::unique_ptr<FontFace>, 4> faces;
};

// Bitmaps are 8 bits a pixel, rows padded to 4 bytes.
inline constexpr int64_t kMaxBitmapPixels = 0x4000000;

struct Bitmap : Object {
  static constexpr ObjectKind kKind = ObjectKind::kBitmap;
  Bitmap() : Object(kKind) {}
  int32_t width = 0;
  int32_t height = 0;
  uint8_t has_color_table = 0;
  uint8_t bottom_up = 0;  // row r at memory row height - 1 - r
  int32_t pitch = 0;
  std::unique_ptr<uint8_t[]> pixels;  // pitch x height bytes
  std::array<uint32_t, 256> color_table{};  // 0x00RRGGBB, meaningful with has_color_table
  int32_t color_count = 256;
  // The memory DC holding this bitmap: it can then be neither deleted nor selected elsewhere.
  Dc* owning_dc = nullptr;
  // High-resolution pixels (high_res_pixels.h): scale x width by scale x height, top row first; the
  // snapshot is the logical pixels, top row first, as they were at the last update, so a write straight
  // into DIB memory is noticed.
  std::vector<uint8_t> high_res;
  std::vector<uint8_t> snapshot;
  int32_t high_res_scale = 1;
  uint64_t synced_generation = 0;
  uint64_t high_res_version = 0;  // only grows
};

struct Palette : Object {
  static constexpr ObjectKind kKind = ObjectKind::kPalette;
  Palette() : Object(kKind) {}
  std::vector<PALETTEENTRY> entries;
  std::vector<uint8_t> mapping;  // a system palette index per entry
  uint8_t realized = 0;
};

inline HGDIOBJ HandleOf(const Object* object) { return reinterpret_cast<HGDIOBJ>(object); }

// True when the handle is non-null, in the live set, and names an object of that kind. Nothing behind the
// handle is read before the live set has vouched for it.
bool IsLiveObject(HGDIOBJ handle, ObjectKind kind);
// The object behind a live handle of the type's kind, else null.
template <typename T>
T* LookupObject(HGDIOBJ handle) {
  return IsLiveObject(handle, T::kKind) ? reinterpret_cast<T*>(handle) : nullptr;
}
Dc* CheckDc(HDC handle);

// Enter into and take out of the live set. Every new object is registered before its handle is handed out.
void RegisterObject(Object* object);
void UnregisterObject(Object* object);

// Registers a new object with the installed GDI and answers it; without one the object is freed and the
// answer is null.
Object* AdoptObject(std::unique_ptr<Object> object);
template <typename T>
T* Adopt(std::unique_ptr<T> object) {
  return static_cast<T*>(AdoptObject(std::move(object)));
}

// Makes `next` the selection held in `slot`, counting the DC on it and off the previous one (null at first),
// which it answers.
template <typename T>
T* SwapSelection(T*& slot, T* next) {
  ++next->select_count;
  T* previous = slot;
  if (previous != nullptr) --previous->select_count;
  slot = next;
  return previous;
}

// The stock object of an index (GetStockObject's table), made on first request; null for an index with none
// or without an installed GDI.
Object* StockObject(int32_t index);

// A top-down bitmap without a colour table and with zeroed pixels, of a size already checked against
// kMaxBitmapPixels; null when the pixels cannot be had.
std::unique_ptr<Bitmap> NewBitmap(int32_t width, int32_t height);

// The stock 1x1 bitmap that new memory DCs start with; null without an installed GDI.
Bitmap* GetDefaultBitmap();
// The default palette (stock object 15): the 20 static colours, mapped to their fixed system indexes.
Palette* GetDefaultPalette();

}  // namespace mwgdi

// Win32 entry points.
HGDIOBJ GetStockObject(INT index);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPEN CreatePen(INT style, INT width, COLORREF color);
// Null when the DC or the object is bad, or a bitmap cannot go into this DC.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL force_background);
// 0 for a DC, a selected object or a bad handle; 1 for a stock object (which stays).
BOOL DeleteObject(HGDIOBJ object);
INT GetObjectA(HGDIOBJ object, INT size, void* buffer);
// Null for a bad DC, a size of 0 or below, or more than kMaxBitmapPixels pixels.
HBITMAP CreateCompatibleBitmap(HDC hdc, INT width, INT height);

}  // namespace qor::minwin
