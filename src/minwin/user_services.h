// The smaller user32 services beside windows and messages: screen metrics, the message box, wsprintfA, the
// mouse cursor the host shows, the text caret drawn over the presented frame, and the notices that tell
// windows about palette changes. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

inline constexpr INT SM_CXSCREEN = 0;
inline constexpr INT SM_CYSCREEN = 1;
inline constexpr INT SM_CYCAPTION = 4;
inline constexpr INT SM_CXBORDER = 5;
inline constexpr INT SM_CYBORDER = 6;
inline constexpr INT SM_CXDLGFRAME = 7;
inline constexpr INT SM_CYDLGFRAME = 8;
inline constexpr INT SM_CXFULLSCREEN = 16;
inline constexpr INT SM_CYFULLSCREEN = 17;
inline constexpr INT SM_MOUSEPRESENT = 19;
inline constexpr UINT SPI_GETWORKAREA = 48;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr INT IDOK = 1;

struct CursorState {
  HCURSOR current = nullptr;
  int32_t show_count = 0;
};

struct CaretState {
  Window* window = nullptr;  // null: no caret
  HWND handle = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t hide_count = 0;
  uint32_t blink_start = 0;
  // Half of the blink cycle: shown this long after each restart, then hidden as long.
  static constexpr uint32_t kBlinkHalfMs = 530;
};

struct PaletteNoticeState {
  bool armed = false;
  WPARAM value = 0;
  bool first_seen = false;
};

// Win32 entry points.
INT GetSystemMetrics(INT index);
BOOL SystemParametersInfoA(UINT action, UINT parameter, void* data, UINT flags);
// Ignores hwnd; always IDOK.
INT MessageBoxA(HWND hwnd, const char* text, const char* caption, UINT type);
// At most 1023 characters and a NUL; the count stored, 0 when formatting fails.
INT wsprintfA(char* buffer, const char* format, ...);
HCURSOR SetCursor(HCURSOR cursor);
INT ShowCursor(BOOL show);
BOOL CreateCaret(HWND hwnd, uint64_t bitmap, INT width, INT height);
BOOL DestroyCaret();
BOOL HideCaret(HWND hwnd);
BOOL ShowCaret(HWND hwnd);
BOOL SetCaretPos(INT x, INT y);
BOOL GetCaretPos(POINT* point);

// Makes the host show the current cursor (or hide it while the show count is negative).
void ApplyCursor();
// Inverts the caret's visible, uncovered pixels in a frame of 32-bit words; pitch in pixels, `scale` the
// frame's factor over the logical screen.
void DrawCaret(uint32_t* pixels, int32_t pitch, int32_t scale);
// What DrawCaret would invert now, as logical screen rectangles (empty while the caret is not drawn), and
// the inversion itself; the presentation compares the area between frames.
std::vector<RECT> CaretDrawArea();
void InvertCaretArea(const std::vector<RECT>& area, uint32_t* pixels, int32_t pitch, int32_t scale);
// The same for one row of the frame: `row` is frame row y.
void InvertCaretRow(const std::vector<RECT>& area, int32_t y, uint32_t* row, int32_t scale);
// The first realization only arms a WM_PALETTEISCHANGING for the next retrieval; later ones broadcast
// WM_PALETTECHANGED at once.
void BroadcastPaletteRealized(WPARAM value);
void BroadcastPaletteChanged(WPARAM value);
void FlushPendingPaletteNotice();

}  // namespace qor::minwin
