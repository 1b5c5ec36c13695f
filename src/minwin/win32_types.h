// The Win32 types the game's interface code is written against, as this platform defines them: 64-bit
// handles, 32-bit LONG and DWORD, and the structures in their usual layouts, whose sizes callers rely on.
// Every part of the platform takes its types from here; COM interfaces are structs of function pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/win32_registry.h"
#include "os/win32_resources.h"

namespace qor::minwin {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using WCHAR = char16_t;
using LONG_PTR = int64_t;
using ULONG_PTR = uint64_t;
using INT_PTR = int64_t;
using UINT_PTR = uint64_t;
using DWORD_PTR = uint64_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using HRESULT = int32_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Window handles are plain 64-bit values that the handle table checks; they never point anywhere.
using HWND = uint64_t;
// Module, resource and registry handles are those of the kernel-service dispatch below, which the platform's
// module cache and emulated registry serve.
using os::HGLOBAL;
using os::HKEY;
using os::HMODULE;
using os::HRSRC;
using HINSTANCE = HMODULE;
using HMENU = uint64_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// The geometry structures compare member by member (the platform's tests and region code compare them).
struct POINT {
  LONG x;
  LONG y;
  friend bool operator==(const POINT&, const POINT&) = default;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
  friend bool operator==(const RECT&, const RECT&) = default;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
};

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
static_assert(sizeof(MSG) == 48 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36);

// ---- Module resources: accelerator tables, cursors and icons (module_cache.h, cursor_image.h) ----
// An accelerator as TranslateAcceleratorA reads it: virtual-key and modifier flags, key, command id.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
static_assert(sizeof(ACCEL) == 6);
struct AcceleratorTable;
struct CursorImage;
// The records the module cache hands out behind these handles stay valid for the cache's life.
using HACCEL = AcceleratorTable*;
using HCURSOR = CursorImage*;
using HICON = CursorImage*;

// Class and window creation, and window positions.
using HBRUSH = uint64_t;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const CHAR* lpszMenuName;
  const CHAR* lpszClassName;
};

struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  const CHAR* lpszName;
  const CHAR* lpszClass;
  DWORD dwExStyle;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  INT x;
  INT y;
  INT cx;
  INT cy;
  UINT flags;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

static_assert(sizeof(WNDCLASSA) == 72 && offsetof(WNDCLASSA, lpszClassName) == 64);
static_assert(sizeof(CREATESTRUCTA) == 80 && offsetof(CREATESTRUCTA, style) == 48 &&
              offsetof(CREATESTRUCTA, dwExStyle) == 72);
static_assert(sizeof(WINDOWPOS) == 40 && offsetof(WINDOWPOS, flags) == 32);
static_assert(sizeof(NCCALCSIZE_PARAMS) == 56);

constexpr WORD LOWORD(uint64_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(uint64_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }
// A point as the mouse and position messages carry it: x in the low word, y in the high one, each cut to
// 16 bits.
constexpr LPARAM PackPoint(int32_t x, int32_t y) {
  return MAKELPARAM(static_cast<WORD>(x & 0xFFFF), static_cast<WORD>(y & 0xFFFF));
}
constexpr LPARAM PackPoint(POINT point) { return PackPoint(point.x, point.y); }

// --- Emulated registry ---
// The answer of a registry write whose value could not be saved (Win32's code for a key that cannot be
// written); the kernel-service dispatch has the other result codes.
inline constexpr int32_t ERROR_CANTWRITE = 1013;

// --- GDI ---
// GDI handles are the addresses of the platform's GDI object records, checked against the live set before
// anything behind them is read; a null handle never names an object.
using HGDIOBJ = uint64_t;
using HDC = uint64_t;
using HPEN = uint64_t;
using HFONT = uint64_t;
using HBITMAP = uint64_t;
using HPALETTE = uint64_t;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

inline constexpr int32_t LF_FACESIZE = 32;
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

static_assert(sizeof(LOGBRUSH) == 16 && sizeof(LOGFONTA) == 60 && sizeof(BITMAP) == 32 &&
              offsetof(BITMAP, bmBits) == 24 && sizeof(PALETTEENTRY) == 4);

// --- GDI: palettes, DIBs and colour references ---
inline constexpr BYTE PC_RESERVED = 1;
inline constexpr BYTE PC_EXPLICIT = 2;
inline constexpr BYTE PC_NOCOLLAPSE = 4;

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries entries follow
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // the colour table starts at biSize
};

static_assert(sizeof(LOGPALETTE) == 8 && sizeof(RGBQUAD) == 4 && sizeof(BITMAPINFOHEADER) == 40 &&
              sizeof(BITMAPINFO) == 44);

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }
constexpr COLORREF PALETTERGB(BYTE red, BYTE green, BYTE blue) { return 0x02000000u | RGB(red, green, blue); }

// --- COM and media (DirectSound, DirectDraw) ---
using HANDLE = void*;
using LPVOID = void*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using REFIID = const IID&;
static_assert(sizeof(GUID) == 16);

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown;
struct IUnknownVtbl {
  HRESULT (*QueryInterface)(IUnknown* self, REFIID iid, void** out);
  ULONG (*AddRef)(IUnknown* self);
  ULONG (*Release)(IUnknown* self);
};
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

// Packed as the wave format is everywhere: 18 bytes, cbSize last.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
inline constexpr WORD WAVE_FORMAT_PCM = 1;

}  // namespace qor::minwin
