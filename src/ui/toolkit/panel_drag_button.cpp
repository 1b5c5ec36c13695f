/*
 * Lets a picture button be dragged around its parent, or report a double click, as the mode bits
 * choose. A move with the left button held starts the drag and captures the mouse; further moves
 * shift an outline in the parent's window DC while the button itself stays put. The release erases
 * the outline, pulls the position into the bounds and moves the window. Messages that neither mode
 * takes over go on to the strobe button.
 */
#include "ui/toolkit/panel_drag_button.h"

#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/message_queue.h"
#include "minwin/rect_region.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"

namespace qor::ui {

namespace {

// XOR drawing undoes itself: the same rectangle drawn a second time restores the pixels below, so
// the frame is erased without saving any background.
constexpr int32_t kXorPen = 7;
constexpr WPARAM kLeftButtonHeld = 0x1;

}  // namespace

PanelDragButton::PanelDragButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                 QorWindow* parent, int32_t id, uint16_t up_id, uint16_t down_id,
                                 DibBitmap* background, int32_t bounds_left, int32_t bounds_top,
                                 int32_t bounds_right, int32_t bounds_bottom, int32_t mode)
    : QorStrobeButton(module, x, y, width, height, parent, id, up_id, down_id, background, 0, false),
      mode_(mode),
      bounds_{bounds_left, bounds_top, bounds_right, bounds_bottom},
      background_bitmap_(background) {}

PanelDragButton::~PanelDragButton() = default;

// Hands back the DC's previous pen, brush and raster mode for RestoreDragDc, which must follow
// each call. The null brush leaves the inside of the frame untouched. Without a parent the DC is
// that of the whole screen.
HDC PanelDragButton::BeginFrameDraw(minwin::HGDIOBJ& pen, minwin::HGDIOBJ& brush, int32_t& rop) const {
  const HDC dc = minwin::GetWindowDC(Parent() != nullptr ? Parent()->Handle() : 0);
  brush = minwin::SelectObject(dc, minwin::GetStockObject(minwin::NULL_BRUSH));
  pen = minwin::SelectObject(dc, minwin::GetStockObject(minwin::WHITE_PEN));
  rop = minwin::SetROP2(dc, kXorPen);
  return dc;
}

void PanelDragButton::RestoreDragDc(HDC dc, minwin::HGDIOBJ pen, minwin::HGDIOBJ brush, int32_t rop) const {
  // SetROP2 returns 0 on failure, so there is no earlier mode to put back then.
  if (rop != 0) minwin::SetROP2(dc, rop);
  minwin::SelectObject(dc, pen);
  minwin::SelectObject(dc, brush);
  minwin::ReleaseDC(Parent() != nullptr ? Parent()->Handle() : 0, dc);
}

void PanelDragButton::DrawFrame(HDC dc, const RECT& frame) const {
  minwin::Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
}

void PanelDragButton::OnMouseMove(WPARAM wParam, int32_t x, int32_t y) {
  if (dragging_ == 0 && (mode_ & kPanelDraggable) != 0 && (wParam & kLeftButtonHeld) != 0) {
    // Only the button's picture is a handle: its transparent corners are not.
    if (DibBitmap::IsOpaqueAt(NormalFace(), x, y) != 0) {
      dragging_ = 1;
      CaptureMouse(Handle());
    }
    // Recorded even when the pixel is transparent. While no drag runs, each held move tries again,
    // so a drag can also begin once the pointer slides onto the picture.
    press_x_ = x;
    press_y_ = y;
    const minwin::POINT here = PositionInParent(*this);
    frame_ = RECT{here.x, here.y, here.x + Width(), here.y + Height()};
  }
  if (dragging_ == 0) return;
  minwin::HGDIOBJ pen = 0;
  minwin::HGDIOBJ brush = 0;
  int32_t rop = 0;
  const HDC dc = BeginFrameDraw(pen, brush, rop);
  // Erases the frame of the previous move. On the first move the old and new frames are equal and
  // cancel out; the second move then draws the starting frame again, and it stays as an outline of
  // the old place until Drop invalidates that area.
  DrawFrame(dc, frame_);
  const minwin::POINT here = PositionInParent(*this);
  // The button does not move during the drag, so its position plus the pointer's offset from the
  // press point gives the frame. With the button at (100, 50), a press at (10, 5) and the pointer
  // at (35, -3), the frame starts at (125, 42).
  const int32_t left = here.x + x - press_x_;
  const int32_t top = here.y + y - press_y_;
  frame_ = RECT{left, top, left + Width(), top + Height()};
  DrawFrame(dc, frame_);
  RestoreDragDc(dc, pen, brush, rop);
}

void PanelDragButton::Drop() {
  dragging_ = 0;
  minwin::ReleaseCapture();
  minwin::HGDIOBJ pen = 0;
  minwin::HGDIOBJ brush = 0;
  int32_t rop = 0;
  const HDC dc = BeginFrameDraw(pen, brush, rop);
  // One more XOR pass over the last frame removes it before anything moves.
  DrawFrame(dc, frame_);
  RestoreDragDc(dc, pen, brush, rop);
  const minwin::POINT here = PositionInParent(*this);
  // Taken before MoveWindow, while the button's position is still the old one.
  const RECT old_place{here.x, here.y, here.x + Width(), here.y + Height()};
  if (Parent() != nullptr) minwin::InvalidateRect(Parent()->Handle(), &old_place, 1);
  int32_t x = frame_.left;
  int32_t y = frame_.top;
  ClampToBounds(x, y);
  minwin::MoveWindow(Handle(), x, y, Width(), Height(), 1);
  minwin::InvalidateRect(Handle(), nullptr, 1);
}

// Expects x and y to hold the frame's corner and changes only what lies outside. A bounds left or
// top of 0 turns the limit off. With bounds (10, 10, 200, 150) and a 40 by 20 button, a frame at
// (190, 140) ends at (160, 130), and one at (-5, 30) ends at (10, 30).
void PanelDragButton::ClampToBounds(int32_t& x, int32_t& y) const {
  if (bounds_.left == 0 || bounds_.top == 0) return;
  // PtInRect excludes the right and bottom edges, so a frame that exactly touches them goes on to
  // the checks below, which leave its position unchanged.
  const bool top_left_inside = minwin::PtInRect(&bounds_, minwin::POINT{frame_.left, frame_.top}) != 0;
  const bool bottom_right_inside = minwin::PtInRect(&bounds_, minwin::POINT{frame_.right, frame_.bottom}) != 0;
  if (top_left_inside && bottom_right_inside) return;
  if (bounds_.right < frame_.left || bounds_.right < frame_.right) {
    x = bounds_.right - Width();
  } else if (frame_.left < bounds_.left || frame_.right < bounds_.left) {
    x = bounds_.left;
  }
  if (frame_.top < bounds_.top || frame_.bottom < bounds_.top) {
    y = bounds_.top;
  } else if (frame_.bottom <= bounds_.bottom) {
    y = frame_.top;
  } else {
    y = bounds_.bottom - Height();
  }
}

LRESULT PanelDragButton::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  const int32_t x = static_cast<int32_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
  switch (message) {
    case minwin::WM_CREATE: {
      const LRESULT result = QorStrobeButton::WindowProc(message, wParam, lParam);
      // The button shows from the start, unlike the toolkit's other buttons.
      minwin::ShowWindow(Handle(), minwin::SW_SHOW);
      return result;
    }
    case minwin::WM_MOUSEMOVE:
      // Signed: while captured, a drag left of or above the button's own corner gives negative points.
      OnMouseMove(wParam, static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      return 0;
    case minwin::WM_LBUTTONDOWN:
      // Kept from the strobe button in both modes, since a press may turn out to be the start of a
      // drag or of a double click.
      if ((mode_ & (kPanelDraggable | kPanelDoubleClick)) != 0) return 0;
      return QorStrobeButton::WindowProc(message, wParam, lParam);
    case minwin::WM_LBUTTONUP:
      // Tested before the mode bits, so a drag ends in Drop even when double clicks are enabled
      // too. A draggable button released without a drag, and without the double-click bit, still
      // reaches the strobe button.
      if (dragging_ != 0) {
        Drop();
        return 0;
      }
      if ((mode_ & kPanelDoubleClick) != 0) return 0;
      return QorStrobeButton::WindowProc(message, wParam, lParam);
    case minwin::WM_LBUTTONDBLCLK: {
      if ((mode_ & kPanelDoubleClick) == 0) return 0;
      const bool opaque = DibBitmap::IsOpaqueAt(NormalFace(), x, y) != 0;
      set_pressed(opaque ? 1 : 0);
      if (opaque) {
        minwin::PostMessageA(Parent() != nullptr ? Parent()->Handle() : 0, minwin::WM_COMMAND,
                             static_cast<WPARAM>(static_cast<uint32_t>(Id())), 0);
      }
      return 0;
    }
    default:
      return QorStrobeButton::WindowProc(message, wParam, lParam);
  }
}

}  // namespace qor::ui
