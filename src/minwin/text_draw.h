// Text on 8-bit surfaces: GetTextExtentPoint32A, TextOutA and DrawTextA over the glyph painter. Text is
// Windows-1252 bytes, one glyph each, in the DC's font; layout and measuring step by the glyphs' measure
// advances, painting by their draw advances. At a screen scale of 2 to 4 each run is painted again on the
// DC's scaled view with a face made at that scale. UI thread only.
#pragma once

#include <cstdint>

#include "minwin/device_context.h"
#include "minwin/font_face.h"

namespace qor::minwin {

// Text alignment.
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// DrawTextA formats; the other bits are ignored.
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_EXTERNALLEADING = 0x200;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_EDITCONTROL = 0x2000;

namespace mwgdi {

// Paints the bytes' glyphs from the pen position on the baseline in one pixel value, cut to `clip` (DC
// coordinates) when given. With a base face the pen steps by `scale` times the base face's draw advances,
// which keeps a scaled run on its logical layout. A run on a DC that is neither surfaceless nor a scaled view
// is painted again on its scaled view while the screen scale is 2 to 4; a call that paints several runs
// hands the same `call_view` to each, so the view is built once per call.
struct TextCallView {
  Dc view;
  bool built = false;
};
void DrawGlyphRun(Dc& dc, FontFace& face, const uint8_t* bytes, int32_t count, int32_t pen_x, int32_t baseline,
                  uint8_t value, const RECT* clip, FontFace* base_face, int32_t scale,
                  TextCallView* call_view = nullptr);

}  // namespace mwgdi

// Win32 entry points; 0 for a bad DC, a null pointer, a negative count (DrawTextA: up to the first NUL) or a
// face that cannot be opened.
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, INT count, SIZE* size);
BOOL TextOutA(HDC hdc, INT x, INT y, const char* text, INT count);
// The height of the text drawn (or measured under DT_CALCRECT, which sets the rectangle's right and bottom);
// 0 also for empty text.
INT DrawTextA(HDC hdc, const char* text, INT count, RECT* rect, UINT format);

}  // namespace qor::minwin
