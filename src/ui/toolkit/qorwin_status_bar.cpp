/*
 * Draws a bar whose filled share follows a value out of a maximum, with optional tick lines. The
 * setters store the numbers and invalidate the window, and all drawing waits for WM_PAINT. The
 * plain bar paints straight to the window, from left to right. The derived bar composes in a
 * memory context, can run on either axis from either end, lays a transparent overlay bitmap on top
 * and blits the result in one go. Its overlay is taken over while the window is being created, so
 * the source bitmap must live until then.
 */
#include "ui/toolkit/qorwin_status_bar.h"

#include "minwin/bitmap_blit.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {


// Evaluated for the base class initialiser, so a bar without a parent gets a null module rather
// than a null dereference.
HMODULE ModuleOf(const QorWindow* parent) { return parent != nullptr ? parent->Module() : nullptr; }

}  // namespace

// --- QorwinStatusBar ---

QorwinStatusBar::QorwinStatusBar(int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                                 minwin::COLORREF fill, minwin::COLORREF back, uint32_t style)
    : QorWindow(ModuleOf(parent), "QorwinStatusBar", style, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      fill_colour_(fill),
      back_colour_(back),
      fill_brush_(minwin::CreateSolidBrush(fill)),
      back_brush_(minwin::CreateSolidBrush(back)) {}

// The bar owns both brushes and the tick pen. The drawing methods put the previous objects back
// before they return, so none of these is still selected in a context here.
QorwinStatusBar::~QorwinStatusBar() {
  minwin::DeleteObject(fill_brush_);
  minwin::DeleteObject(back_brush_);
  if (tick_pen_ != 0) minwin::DeleteObject(tick_pen_);
}

// Without the handle test, a call before creation would pass a null window, which InvalidateRect
// takes as a request to repaint every window. No erase is asked for because painting covers the
// whole background itself.
void QorwinStatusBar::Invalidate() {
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
}

// The stored value is not clamped to the new maximum. A step of zero turns the ticks off.
void QorwinStatusBar::SetRange(uint32_t maximum, uint32_t tick_step) {
  maximum_ = maximum;
  tick_step_ = tick_step;
  Invalidate();
}

void QorwinStatusBar::SetValue(uint32_t value) {
  value_ = value;
  Invalidate();
}

void QorwinStatusBar::SetTickColour(minwin::COLORREF colour) {
  // The test for a missing pen lets the first call create one even when the colour equals the
  // stored default.
  if (tick_pen_ == 0 || colour != tick_colour_) {
    if (tick_pen_ != 0) minwin::DeleteObject(tick_pen_);
    tick_colour_ = colour;
    tick_pen_ = minwin::CreatePen(minwin::PS_SOLID, 1, colour);
  }
  Invalidate();
}

void QorwinStatusBar::PaintRectangle(HDC dc, minwin::HBRUSH brush, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom) {
  // With the null pen, Rectangle leaves out the last column and row as well as the outline.
  // Callers therefore pass right and bottom one larger than usual: 0 to 51 paints columns 0 to 49.
  const minwin::HGDIOBJ pen = minwin::SelectObject(dc, minwin::GetStockObject(minwin::NULL_PEN));
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc, brush);
  minwin::Rectangle(dc, left, top, right, bottom);
  minwin::SelectObject(dc, previous);
  minwin::SelectObject(dc, pen);
}

void QorwinStatusBar::FillRectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
  PaintRectangle(dc, fill_brush_, left, top, right, bottom);
}

void QorwinStatusBar::DrawBack(HDC dc, int32_t width, int32_t height) const {
  PaintRectangle(dc, back_brush_, 0, 0, width + 1, height + 1);
}

void QorwinStatusBar::DrawTicks(HDC dc, int32_t width, int32_t height, bool across) const {
  // A zero step would never advance the loop, and a zero maximum would divide by zero.
  if (tick_step_ == 0 || maximum_ == 0) return;
  // Black is used until SetTickColour has made a pen.
  const minwin::HGDIOBJ pen =
      minwin::SelectObject(dc, tick_pen_ != 0 ? tick_pen_ : minwin::GetStockObject(minwin::BLACK_PEN));
  const auto extent = static_cast<uint32_t>(across ? width : height);
  // 64-bit steps so a step near the top of the range cannot wrap round and never end.
  for (uint64_t t = 0; t < maximum_; t += tick_step_) {
    // With maximum 100, step 25 and extent 200, the lines fall at 0, 50, 100 and 150. None is
    // drawn at the maximum itself, since the loop stops below it.
    const auto at = static_cast<int32_t>(static_cast<uint32_t>(t) * extent / maximum_);
    minwin::MoveToEx(dc, across ? at : 0, across ? 0 : at, nullptr);
    minwin::LineTo(dc, across ? at : width, across ? height : at);
  }
  minwin::SelectObject(dc, pen);
}

void QorwinStatusBar::DrawHorizontal(HDC dc, int32_t width, int32_t height) const {
  DrawBack(dc, width, height);
  if (value_ != 0 && maximum_ != 0) {
    // Integer division rounds down: value 30 of 120 on a width of 200 gives 50 filled columns.
    const uint32_t fill = value_ * static_cast<uint32_t>(width) / maximum_;
    FillRectangle(dc, 0, 0, static_cast<int32_t>(fill + 1), height + 1);
  }
  DrawTicks(dc, width, height, true);
}

LRESULT QorwinStatusBar::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Other messages go straight to the system's default procedure, not to QorWindow's.
  if (message != minwin::WM_PAINT) return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
  minwin::PAINTSTRUCT paint{};
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  const HDC dc = minwin::BeginPaint(Handle(), &paint);
  DrawHorizontal(dc, ClientWidth(), ClientHeight());
  minwin::EndPaint(Handle(), &paint);
  return 0;
}

// --- BitmapStatusBar ---

BitmapStatusBar::BitmapStatusBar(int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                                 minwin::COLORREF fill, minwin::COLORREF back, const DibBitmap* overlay,
                                 int32_t orientation, int32_t direction)
    : QorwinStatusBar(x, y, width, height, parent, fill, back, kBitmapStatusBarStyle),
      overlay_source_(overlay != nullptr && overlay->IsLoaded() ? overlay : nullptr),
      orientation_(orientation),
      direction_(direction) {}

BitmapStatusBar::~BitmapStatusBar() = default;

// Runs its work once: the source pointer is cleared at the end, so later calls return at the first
// test. Two bitmaps result: a private copy of the overlay with its key index, and a DIB section of
// the same size that serves as the surface to compose on.
void BitmapStatusBar::AdoptOverlay() {
  if (overlay_source_ == nullptr || overlay_ != nullptr) return;
  const int32_t width = overlay_source_->Width();
  const int32_t height = overlay_source_->AbsHeight();
  overlay_ = DibBitmap::ConstructBlankLike(width, height, overlay_source_);
  DibBitmap::CopyTo(overlay_source_, overlay_.get(), 0, 0, 0, 0, width, height);
  overlay_->SetKeyIndex(overlay_source_->KeyIndex());
  const HDC dc = minwin::GetDC(Handle());
  overlay_section_ = DibBitmap::ConstructDibSectionLike(width, height, overlay_source_, dc);
  minwin::ReleaseDC(Handle(), dc);
  overlay_source_ = nullptr;
  minwin::MoveWindow(Handle(), X(), Y(), width, height - 1, 0);
}

// Draws back, fill and ticks in that order, so the ticks stay visible over the fill. Any
// orientation other than vertical is treated as horizontal.
void BitmapStatusBar::Compose(HDC dc, int32_t width, int32_t height) const {
  DrawBack(dc, width, height);
  if (Value() != 0) {
    if (orientation_ == kVertical) {
      // A zero maximum fills nothing, as across.
      const uint32_t fill = Maximum() != 0 ? Value() * static_cast<uint32_t>(height) / Maximum() : 0;
      if (direction_ == kFromStart) {
        FillRectangle(dc, 0, 0, width + 1, static_cast<int32_t>(fill + 1));
      } else {
        // Filling from the far end: value 25 of 100 on height 80 gives 20, so rows 60 to 79 are
        // painted.
        FillRectangle(dc, 0, height - static_cast<int32_t>(fill), width + 1, height + 1);
      }
    } else {
      const uint32_t fill = Maximum() != 0 ? Value() * static_cast<uint32_t>(width) / Maximum() : 0;
      if (direction_ == kFromStart) {
        FillRectangle(dc, 0, 0, static_cast<int32_t>(fill + 1), height + 1);
      } else {
        FillRectangle(dc, width - static_cast<int32_t>(fill), 0, width + 1, height + 1);
      }
    }
  }
  DrawTicks(dc, width, height, orientation_ != kVertical);
}

void BitmapStatusBar::Paint() {
  minwin::PAINTSTRUCT paint{};
  const HDC dc = minwin::BeginPaint(Handle(), &paint);
  const HPALETTE palette = Toolkit().game_palette;
  const HPALETTE previous = minwin::SelectPalette(dc, palette, 0);
  const int32_t width = ClientWidth();
  const int32_t height = ClientHeight();
  const HDC memory = minwin::CreateCompatibleDC(dc);
  const HPALETTE previous_memory = minwin::SelectPalette(memory, palette, 0);
  minwin::HBITMAP scratch = 0;
  // The section exists only after an overlay was adopted; otherwise a temporary bitmap is made for
  // this one paint.
  const bool overlaid = overlay_section_ != nullptr && overlay_section_->DibSectionHandle() != 0;
  // Made from the window's context, because a new memory context holds a monochrome bitmap and
  // would yield another monochrome one.
  if (!overlaid) scratch = minwin::CreateCompatibleBitmap(dc, width, height);
  const minwin::HGDIOBJ previous_bitmap =
      minwin::SelectObject(memory, overlaid ? overlay_section_->DibSectionHandle() : scratch);
  if (overlaid) {
    // Composed at the overlay's size, not the client's, so that bar and overlay line up. The whole
    // section is redrawn each time, which wipes the overlay left by the last paint.
    Compose(memory, overlay_section_->Width(), overlay_section_->AbsHeight());
    DibBitmap::CopyTransparent(overlay_.get(), overlay_section_.get(), 0, 0);
  } else {
    Compose(memory, width, height);
  }
  minwin::BitBlt(dc, 0, 0, width, height, memory, 0, 0, minwin::SRCCOPY);
  // The bitmap must leave the context before the scratch is deleted, and before the section can be
  // selected again at the next paint.
  minwin::SelectObject(memory, previous_bitmap);
  minwin::SelectPalette(memory, previous_memory, 0);
  minwin::DeleteDC(memory);
  if (scratch != 0) minwin::DeleteObject(scratch);
  minwin::SelectPalette(dc, previous, 0);
  minwin::EndPaint(Handle(), &paint);
}

// Maps the game palette into the system palette, then requests a repaint so the pixels are drawn
// with the new mapping. The count of changed entries becomes the message's result.
int32_t BitmapStatusBar::RealiseInWindow() {
  const HDC dc = minwin::GetDC(Handle());
  const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  const auto count = static_cast<int32_t>(minwin::RealizePalette(dc));
  minwin::SelectPalette(dc, previous, 0);
  minwin::ReleaseDC(Handle(), dc);
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return count;
}

LRESULT BitmapStatusBar::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      AdoptOverlay();
      return QorwinStatusBar::WindowProc(message, wParam, lParam);
    case minwin::WM_PAINT:
      Paint();
      return 0;
    case minwin::WM_ERASEBKGND:
      // Claims the erase as done: Paint covers the client area in one blit, and a separate erase
      // would flicker.
      return 1;
    case minwin::WM_CTLCOLORBTN:
      return static_cast<LRESULT>(minwin::GetStockObject(minwin::NULL_BRUSH));
    case minwin::WM_PALETTECHANGED:
      // The window that caused the change receives this message too; realising again in answer to
      // itself could loop forever.
      if (static_cast<minwin::HWND>(wParam) == Handle()) return 0;
      return RealiseInWindow();
    case minwin::WM_QUERYNEWPALETTE:
      return RealiseInWindow();
    default:
      return QorwinStatusBar::WindowProc(message, wParam, lParam);
  }
}

}  // namespace qor::ui
