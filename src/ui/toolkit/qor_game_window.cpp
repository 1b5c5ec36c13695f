/*
 * Runs a dialog window whose picture background can be tiled, swapped, drawn into and handed to
 * child buttons, and draws text labels that size themselves. Creation tiles the background first
 * and then runs the control, text and button steps, so each step can use the picture made before
 * it. The current background is a plain pointer into either the tiled bitmap or the registered
 * map, which own the bitmaps, so it must be cleared before its owner frees one. Mouse messages
 * feed a drag that holds the capture until EndDrag. A label collapses its rectangle when text or
 * font changes, and the next draw measures it again.
 */
#include "ui/toolkit/qor_game_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kVisibleStyle = 0x10000000;
constexpr int32_t kDefaultOffscreenFont = 4;

}  // namespace

QorGameWindow::QorGameWindow(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                             int32_t text_slot, int32_t bitmap_slot, int32_t background_id, int32_t id,
                             uint32_t style, uint32_t dialog_flags, int32_t first_value, int32_t second_value)
    : QorWindow(module, "QorGameWindow", style, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::NULL_BRUSH)), nullptr, nullptr, 0, 0),
      text_slot_(text_slot),
      bitmap_slot_(bitmap_slot),
      background_id_(background_id),
      initial_id_(id),
      first_value_(first_value),
      second_value_(second_value),
      dialog_flags_(dialog_flags) {
  if (background_id != 0) {
    background_ = DibBitmap::ConstructFromResourceId(BitmapModule(), static_cast<uint16_t>(background_id),
                                                     kBitmapFromResource);
    // A bitmap that failed to load is dropped, so a non-null background_ means a loaded one.
    // TileBackground depends on that when it divides by the picture's width and height.
    if (!background_->IsLoaded()) background_.reset();
  }
  SetId(id);
  // The drag target starts as the parent, and SetDragArea replaces it when given a window. EndDrag
  // converts the window's corner into this target's client coordinates.
  drag_target_ = parent != nullptr ? parent->Handle() : 0;
  shown_ = (style & kVisibleStyle) != 0 ? 1 : 0;
}

// The current background owns nothing and may point into the tiled bitmap or the map, so it is
// cleared before either is freed. Focus goes back to the window that TakeFocus displaced, but
// after an IsWindow check, since that window may have been destroyed in the meantime.
QorGameWindow::~QorGameWindow() {
  current_background_ = nullptr;
  background_.reset();
  tiled_background_.reset();
  frame_.reset();
  if (saved_focus_ != 0 && minwin::IsWindow(saved_focus_)) minwin::SetFocus(saved_focus_);
  background_map_.Clear();
}

HMODULE QorGameWindow::BitmapModule() const { return QorApp::ResourceModuleIfRunning(bitmap_slot_); }

void QorGameWindow::Hide() {
  shown_ = 0;
  Show(0);
}

// Nothing is written and nothing is read. LoadState still reports success and leaves the stream
// position where it was, so the two stay in step.
void QorGameWindow::SaveState(io::ostream& out) { (void)out; }
bool QorGameWindow::LoadState(io::istream& in) {
  (void)in;
  return true;
}

// Just SW_SHOW and 0 change the shown flag. Other show commands reach the window but leave the
// flag as it was.
void QorGameWindow::ShowDialog(int32_t command) {
  if (command == minwin::SW_SHOW || command == 0) shown_ = command == minwin::SW_SHOW ? 1 : 0;
  Show(command);
}

// The close is a posted request: the parent receives this window's id in wParam and its pointer in
// lParam. The call returns before the parent handles it, so a method of this window can call Close
// and still finish. The pointer must stay valid until that message has been handled.
void QorGameWindow::Close() {
  const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
  minwin::PostMessageA(parent, kCloseChildMessage, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(this));
}

// The order matters. The background is tiled before the three creation steps because
// AddStrobeButton passes ChildBackground() to every button it builds, and static text comes before
// the buttons so that what it draws into the background is already there. The text module lives in
// the shared toolkit state, so each dialog created replaces the one set by the dialog before it.
void QorGameWindow::OnCreate() {
  if ((dialog_flags_ & kDialogModal) != 0) QorWindow::PushModal(this);
  Toolkit().dialog_text_module = QorApp::ResourceModuleIfRunning(text_slot_);
  TileBackground();
  CreateControls();
  DrawStaticText();
  CreateButtons();
}

void QorGameWindow::CreateControls() {}
void QorGameWindow::DrawStaticText() {}
void QorGameWindow::CreateButtons() {}
void QorGameWindow::Paint(HDC dc) { (void)dc; }
void QorGameWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
}

// The key goes straight into the parent's WindowProc as a direct call, not through the message
// queue. A parent that is also a QorGameWindow and keeps this handler passes it on again, so keys
// climb until some window treats them otherwise.
void QorGameWindow::OnKeyDown(WPARAM wParam, LPARAM lParam) {
  if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

int32_t QorGameWindow::ReadyToOpen() { return 1; }
void QorGameWindow::FocusDefaultControl() {}

// Returns how many palette entries changed, with GDI_ERROR counted as 0. The window is repainted
// when at least one entry changed, because its pixels were drawn through the old mapping. The
// previous palette is selected back before the DC is released.
LRESULT QorGameWindow::RealizeOwnPalette() {
  const HDC dc = minwin::GetDC(Handle());
  const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  const uint32_t realized = minwin::RealizePalette(dc);
  const auto count = static_cast<int32_t>(realized == minwin::GDI_ERROR ? 0 : realized);
  minwin::SelectPalette(dc, previous, 0);
  if (count > 0) minwin::InvalidateRect(Handle(), nullptr, 1);
  minwin::ReleaseDC(Handle(), dc);
  return count;
}

LRESULT QorGameWindow::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      OnCreate();
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
      // The background goes down first and Paint draws over it. Both run with the game palette
      // selected, so Paint need not select it itself.
      if (current_background_ != nullptr) {
        DibBitmap::DrawToDc(current_background_, dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
      }
      Paint(dc);
      minwin::SelectPalette(dc, previous, 0);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_SHOWWINDOW:
      // The insert-after window is 0, which means the top, and SWP_NOZORDER is left out on purpose
      // of the call's effect: a modal dialog rises above its siblings without moving or changing
      // size.
      if ((dialog_flags_ & kDialogModal) != 0) {
        minwin::SetWindowPos(Handle(), 0, 0, 0, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOMOVE);
      }
      return QorWindow::WindowProc(message, wParam, lParam);
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    case minwin::WM_COMMAND:
      OnCommand(wParam, lParam);
      return 0;
    case minwin::WM_LBUTTONDOWN:
      // The press is kept in client coordinates as the grab point that DragMove holds under the
      // pointer. A press is ignored during a running drag, without the movable flag, or while
      // another window has the capture.
      if (dragging_ == 0 && (dialog_flags_ & kDialogMovable) != 0 && !CaptureHeldElsewhere()) {
        grab_x_ = minwin::LowSigned(lParam);
        grab_y_ = minwin::HighSigned(lParam);
        dragging_ = 1;
        CaptureMouse(Handle());
      }
      return 0;
    case minwin::WM_MOUSEMOVE:
      // Bit 0 of wParam is the left button, so a move that arrives with the button up does not
      // drag the window.
      if ((wParam & 1) != 0 && dragging_ != 0) DragMove(minwin::LowSigned(lParam), minwin::HighSigned(lParam));
      return 0;
    case minwin::WM_LBUTTONUP:
      if (dragging_ != 0) EndDrag();
      return 0;
    case minwin::WM_CAPTURECHANGED:
      // lParam names the window gaining the capture. Losing it to another window, or to none, ends
      // the drag, since the button-up message may then never arrive here.
      if (dragging_ != 0 && static_cast<HWND>(lParam) != Handle()) EndDrag();
      return 0;
    case minwin::WM_PALETTECHANGED:
      minwin::InvalidateRect(Handle(), nullptr, 1);
      // A palette change caused by this window must not be answered by realizing again, or the two
      // messages could keep triggering each other.
      if (static_cast<HWND>(wParam) == Handle()) return 0;
      return RealizeOwnPalette();
    case minwin::WM_QUERYNEWPALETTE:
      return RealizeOwnPalette();
    default:
      return QorWindow::WindowProc(message, wParam, lParam);
  }
}

// Builds one bitmap large enough for the window by repeating the loaded picture. With a window 800
// wide and a tile 256 wide, across is 3 and columns is 4, giving 1024 pixels that cover the
// remainder. A tile wider than the window gives across 0 and one column. A tile 500 wide in a
// window 640 wide gives exactly 1 and stays one column.
bool QorGameWindow::TileBackground() {
  bool tiled = false;
  if (background_ != nullptr) {
    const int32_t tile_width = background_->Width();
    const int32_t tile_height = background_->AbsHeight();
    const int32_t across = Width() / tile_width;
    const int32_t down = Height() / tile_height;
    // Exactly one tile across (or down) stays one: a background a little smaller than its window is
    // not repeated for the remainder.
    const int32_t columns = across == 1 ? 1 : across + 1;
    const int32_t rows = down == 1 ? 1 : down + 1;
    // The pointer is dropped before the old tiling is freed, so a failed build below leaves no
    // background instead of a dangling one. A registered background stays current until the new
    // tiling is ready.
    if (current_background_ == tiled_background_.get()) current_background_ = nullptr;
    tiled_background_.reset();
    const HDC dc = minwin::GetDC(Handle());
    auto tiled_bitmap =
        DibBitmap::ConstructDibSectionLike(columns * tile_width, rows * tile_height, background_.get(), dc);
    if (tiled_bitmap->IsLoaded()) {
      for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
          DibBitmap::CopyTo(background_.get(), tiled_bitmap.get(), column * tile_width, row * tile_height, 0, 0, 0,
                            0);
        }
      }
      tiled_background_ = std::move(tiled_bitmap);
      current_background_ = tiled_background_.get();
      tiled = true;
    }
    minwin::ReleaseDC(Handle(), dc);
  }
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
  return tiled;
}

bool QorGameWindow::BuildBorderFrame(HMODULE module, uint16_t top_id, uint16_t bottom_id, uint16_t left_id,
                                     uint16_t right_id, uint16_t top_left_id, uint16_t top_right_id,
                                     uint16_t bottom_left_id, uint16_t bottom_right_id) {
  frame_.reset();
  auto frame = DibBitmap::ConstructBlankLike(ClientWidth(), ClientHeight(), current_background_);
  if (!frame->IsLoaded()) return false;
  const uint8_t key = frame->KeyIndex();
  // The whole frame starts in the key index, so whatever the border pieces do not cover keeps that
  // index. The same index is set as the frame's key at the end.
  DibBitmap::FillRect(frame.get(), 0, 0, frame->Width(), frame->AbsHeight(), key);
  const auto piece = [module](uint16_t id) { return DibBitmap::ConstructFromResourceId(module, id, 10); };
  const auto top = piece(top_id);
  const auto bottom = piece(bottom_id);
  const auto left = piece(left_id);
  const auto right = piece(right_id);
  const auto top_left = piece(top_left_id);
  const auto top_right = piece(top_right_id);
  const auto bottom_left = piece(bottom_left_id);
  const auto bottom_right = piece(bottom_right_id);
  const int32_t width = frame->Width();
  const int32_t height = frame->AbsHeight();
  DibBitmap* out = frame.get();
  DibBitmap::CopyTo(top_left.get(), out, 0, 0, 0, 0, 0, 0);
  DibBitmap::CopyTo(top_right.get(), out, width - top_right->Width(), 0, 0, 0, 0, 0);
  // A piece that failed to load has no extent; a step of nothing would never end the run.
  const int32_t across_step = top->Width();
  for (int32_t x = top_right->Width(); across_step > 0 && x < width - top_right->Width(); x += across_step) {
    DibBitmap::CopyTo(top.get(), out, x, 0, 0, 0, 0, 0);
    DibBitmap::CopyTo(bottom.get(), out, x, height - top->AbsHeight(), 0, 0, 0, 0);
  }
  DibBitmap::CopyTo(bottom_left.get(), out, 0, Height() - bottom_left->AbsHeight(), 0, 0, 0, 0);
  DibBitmap::CopyTo(bottom_right.get(), out, width - bottom_right->Width(), height - bottom_right->AbsHeight(), 0, 0, 0,
                    0);
  const int32_t down_step = bottom_right->AbsHeight();
  for (int32_t y = bottom_right->AbsHeight(); down_step > 0 && y < height - bottom_right->AbsHeight();
       y += down_step) {
    DibBitmap::CopyTo(left.get(), out, 0, y, 0, 0, 0, 0);
    DibBitmap::CopyTo(right.get(), out, width - bottom_right->Width(), y, 0, 0, 0, 0);
  }
  frame->SetKeyIndex(key);
  frame_ = std::move(frame);
  return true;
}

// Takes ownership of the bitmap and returns the id it was filed under, or 0 when it is null, not
// loaded, refused by the map, or its nonzero id is already taken. On a refusal the bitmap is
// destroyed with its holder. An id of 0 skips the duplicate check and leaves the result to the
// map.
int32_t QorGameWindow::RegisterBackground(std::unique_ptr<DibBitmap> bitmap, int32_t id) {
  if (bitmap == nullptr || !bitmap->IsLoaded()) return 0;
  if (id != 0 && background_map_.Find(static_cast<uint32_t>(id)) != nullptr) return 0;
  auto overlay = std::make_unique<BitmapOverlay>();
  overlay->SetId(id);
  overlay->SetBitmap(std::move(bitmap));
  const uint32_t filed = background_map_.Insert(overlay.get());
  if (filed == 0) return 0;
  overlay.release();  // the map owns it now
  return static_cast<int32_t>(filed);
}

int32_t QorGameWindow::ShowBackgroundBitmap(std::unique_ptr<DibBitmap> bitmap, int32_t id) {
  const int32_t filed = RegisterBackground(std::move(bitmap), id);
  if (filed == 0) return 0;
  // The lookup uses the returned id, not the argument, so it also works when the caller passed 0.
  // The unique_ptr has been moved away by now, which is why the bitmap is fetched from the map.
  current_background_ = FindBackgroundBitmap(filed);
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
  return filed;
}

int32_t QorGameWindow::AddBackgroundBitmap(std::unique_ptr<DibBitmap> bitmap, int32_t id) {
  return RegisterBackground(std::move(bitmap), id);
}

DibBitmap* QorGameWindow::FindBackgroundBitmap(int32_t id) const {
  const auto* overlay = background_map_.FindAs<BitmapOverlay>(static_cast<uint32_t>(id));
  return overlay != nullptr ? overlay->Bitmap() : nullptr;
}

// An unknown id leaves the current background as it was and returns null. The returned pointer
// still belongs to the map.
DibBitmap* QorGameWindow::SelectBackground(int32_t id) {
  DibBitmap* bitmap = FindBackgroundBitmap(id);
  if (bitmap == nullptr) return nullptr;
  current_background_ = bitmap;
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
  return bitmap;
}

// The flag withholds just the tiled background. A registered picture is handed to the children
// even when the flag is set.
DibBitmap* QorGameWindow::ChildBackground() const {
  if (current_background_ != nullptr && current_background_ == tiled_background_.get() &&
      (dialog_flags_ & kDialogNoChildBackground) != 0) {
    return nullptr;
  }
  return current_background_;
}

// Unlike the WM_PAINT path, no palette is selected here, so the DC has to arrive with the one the
// caller wants. False means nothing was drawn.
bool QorGameWindow::PaintBackgroundTo(HDC dc) {
  if (current_background_ == nullptr) return false;
  DibBitmap::DrawToDc(current_background_, dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
  return true;
}

// The picture becomes part of the current background's own pixels, so a registered bitmap keeps it
// when selected again later. No repaint is requested here; the change shows at the next paint.
bool QorGameWindow::DrawBitmapIntoBackground(int32_t x, int32_t y, uint16_t bitmap_id) {
  const auto bitmap = DibBitmap::ConstructFromResourceId(BitmapModule(), bitmap_id, kBitmapFromResource);
  if (!bitmap->IsLoaded() || current_background_ == nullptr) return false;
  DibBitmap::CopyTransparent(bitmap.get(), current_background_, x, y);
  return true;
}

// Opens a drawing session on the given bitmap, or on the current background when it is null. One
// session can be open at a time, and a second call is refused until EndOffscreenDraw. The
// displaced bitmap, palette and font are kept so that they can be put back, and the target must
// outlive the session.
bool QorGameWindow::BeginOffscreenDraw(DibBitmap* bitmap) {
  DibBitmap* target = bitmap != nullptr ? bitmap : current_background_;
  if (target == nullptr || offscreen_dc_ != 0) return false;
  const HDC window_dc = minwin::GetDC(Handle());
  offscreen_dc_ = minwin::CreateCompatibleDC(window_dc);
  minwin::ReleaseDC(Handle(), window_dc);
  if (offscreen_dc_ == 0) return false;
  offscreen_target_ = target;
  displaced_bitmap_ = minwin::SelectObject(offscreen_dc_, target->DibSectionHandle());
  displaced_palette_ = minwin::SelectPalette(offscreen_dc_, Toolkit().game_palette, 0);
  displaced_font_ = minwin::SelectObject(offscreen_dc_, QorApp::GetFont(kDefaultOffscreenFont));
  minwin::SetTextColor(offscreen_dc_, kPaletteWhite);
  minwin::SetBkMode(offscreen_dc_, minwin::TRANSPARENT);
  return true;
}

// Works between BeginOffscreenDraw and EndOffscreenDraw and returns false outside them. Colour and
// font stay selected for later drawing in the session. The font displaced here is ignored because
// the DC's original one was already saved at the start.
bool QorGameWindow::DrawStringResource(uint32_t string_id, RECT rect, int32_t font_slot, uint32_t colour,
                                       uint32_t format) {
  if (offscreen_dc_ == 0) return false;
  minwin::SetTextColor(offscreen_dc_, colour);
  minwin::SelectObject(offscreen_dc_, QorApp::GetFont(font_slot));
  char text[255] = {};
  LoadDialogString(string_id, text, sizeof text);
  minwin::DrawTextA(offscreen_dc_, text, -1, &rect, format);
  return true;
}

DibBitmap* QorGameWindow::EndOffscreenDraw() {
  if (offscreen_dc_ != 0) {
    // The original objects go back before the DC is deleted, so the target's DIB section is no
    // longer selected anywhere and can be used by another DC.
    minwin::SelectPalette(offscreen_dc_, displaced_palette_, 0);
    minwin::SelectObject(offscreen_dc_, displaced_bitmap_);
    minwin::SelectObject(offscreen_dc_, displaced_font_);
    minwin::DeleteDC(offscreen_dc_);
  }
  offscreen_dc_ = 0;
  displaced_bitmap_ = 0;
  displaced_palette_ = 0;
  displaced_font_ = 0;
  DibBitmap* target = offscreen_target_;
  offscreen_target_ = nullptr;
  // This is the same test as in ChildBackground, and it looks at the current background, not at
  // the target: the result can be null although drawing took place.
  if (current_background_ != nullptr && current_background_ == tiled_background_.get() &&
      (dialog_flags_ & kDialogNoChildBackground) != 0) {
    return nullptr;
  }
  return target;
}

bool QorGameWindow::AddStrobeButton(int32_t x, int32_t y, uint16_t normal_id, uint16_t pressed_id,
                                    int32_t command_id, uint32_t tooltip_id, uint32_t caption_id, int32_t font_slot,
                                    uint32_t caption_normal, uint32_t caption_pressed, int32_t repeat_period,
                                    bool rectangular) {
  const HMODULE module = BitmapModule();
  // This copy of the normal picture is loaded for its size alone; the button receives the resource
  // ids.
  const auto size = DibBitmap::ConstructFromResourceId(module, normal_id, kBitmapFromResource);
  auto button = std::make_unique<QorStrobeButton>(module, x, y, size->Width(), size->AbsHeight(), this, command_id,
                                                  normal_id, pressed_id, ChildBackground(), repeat_period,
                                                  rectangular);
  button->Create(false);
  if (tooltip_id != 0) AddTooltipFromResource(button.get(), tooltip_id);
  if ((caption_id & 0xFFFF) != 0) button->SetCaptionFromResource(caption_id);
  button->SetFont(font_slot);
  button->SetCaptionColour(0, caption_normal);
  button->SetCaptionColour(1, caption_pressed);
  button->SetCaptionColour(4, caption_pressed);
  // The child list takes over the button when it accepts it, and release() then prevents a second
  // delete. A refused button is destroyed on return.
  if (Children().Insert(button.get())) button.release();
  return true;
}

// Places the button in the top right corner, 3 pixels from both edges: in a window 400 wide, a
// picture 24 wide goes to x = 373, y = 3. The caption id of 0 means no caption is set.
bool QorGameWindow::AddCornerButton(uint16_t normal_id, uint16_t pressed_id, int32_t command_id, uint32_t tooltip_id) {
  const auto size = DibBitmap::ConstructFromResourceId(BitmapModule(), normal_id, kBitmapFromResource);
  return AddStrobeButton(Width() - size->Width() - 3, 3, normal_id, pressed_id, command_id, tooltip_id, 0, 0, 0, 0, 0,
                         true);
}

QorWindow* QorGameWindow::FindControl(int32_t id) const {
  return const_cast<QorGameWindow*>(this)->Children().Find(id);
}

// Half of the spare room goes on each side: a client width of 300 between 0 and 800 lands at x =
// 250. A window larger than the area sticks out on both sides, so 1000 in the same area gives
// -100.
void QorGameWindow::CenterIn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  minwin::SetWindowPos(Handle(), 0, left + (right - left - ClientWidth()) / 2, top + (bottom - top - ClientHeight()) / 2,
                       0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
}

void QorGameWindow::TakeFocus() { saved_focus_ = minwin::SetFocus(Handle()); }

// The rectangle is in the client coordinates of the drag target. It is emptied first, so a window
// that is not movable keeps an empty one, which EndDrag takes as no limit. A target of 0 keeps the
// earlier target.
void QorGameWindow::SetDragArea(const RECT& rect, HWND target) {
  drag_rect_ = RECT{};
  if ((dialog_flags_ & kDialogMovable) == 0) return;
  drag_rect_ = rect;
  if (target != 0) drag_target_ = target;
}

void QorGameWindow::SetDragStyle(int32_t style) {
  // The outline mode (bit 1) is never built: the window always follows the mouse.
  const int32_t mode = (style & 2) != 0 ? 1 : (style & 3);
  // Styles 1, 2 and 3 all end as 1, and 0 stays 0. The higher bits already in drag_style_ are
  // kept, and those of the argument are ignored.
  drag_style_ = (drag_style_ & ~3) | mode;
}

// A window that took the capture on its own press (a system window does, before its base sees the press)
// may still be moved: only another window's capture refuses the drag.
bool QorGameWindow::CaptureHeldElsewhere() const {
  const HWND holder = minwin::GetCapture();
  return holder != 0 && holder != Handle();
}

// Starts the same drag as a left press does, for a press that was received elsewhere. The point
// must be in this window's client coordinates, because DragMove subtracts it as the grab point.
bool QorGameWindow::BeginDrag(int32_t x, int32_t y) {
  if ((dialog_flags_ & kDialogMovable) == 0 || CaptureHeldElsewhere()) return false;
  grab_x_ = x;
  grab_y_ = y;
  dragging_ = 1;
  CaptureMouse(Handle());
  return true;
}

// The pointer is mapped to the parent's coordinates and the grab point subtracted, which gives the
// new corner. For a borderless window at (100, 100) grabbed at (10, 5), a pointer at client (30,
// 25) maps to (130, 125) and moves the corner to (120, 120). The pointer is then over the grab
// point again.
void QorGameWindow::DragMove(int32_t x, int32_t y) {
  minwin::POINT point{x, y};
  const HWND parent = minwin::GetParent(Handle());
  minwin::MapWindowPoints(Handle(), parent, &point, 1);
  minwin::SetWindowPos(Handle(), 0, point.x - grab_x_, point.y - grab_y_, 0, 0,
                       minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
}

void QorGameWindow::EndDrag() {
  // The flag is cleared before the capture is released, because ReleaseCapture sends
  // WM_CAPTURECHANGED at once and its handler would otherwise enter EndDrag again.
  dragging_ = 0;
  if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
  if (drag_rect_.right <= drag_rect_.left || drag_rect_.bottom <= drag_rect_.top) return;
  RECT window_rect{};
  minwin::GetWindowRect(Handle(), &window_rect);
  minwin::POINT corner{window_rect.left, window_rect.top};
  minwin::ScreenToClient(drag_target_, &corner);
  // The limit is applied after the drag, so the window may leave the area while it moves and is
  // pulled back on release. With an area from 0 to 800 and a client width of 300, x is held in
  // 0..500, so 650 becomes 500. The max keeps the upper bound from falling below the lower one,
  // which std::clamp does not allow; a window wider than the area sits at its left edge.
  const int32_t x = std::clamp<int32_t>(corner.x, drag_rect_.left,
                                        std::max<int32_t>(drag_rect_.left, drag_rect_.right - ClientWidth()));
  const int32_t y = std::clamp<int32_t>(corner.y, drag_rect_.top,
                                        std::max<int32_t>(drag_rect_.top, drag_rect_.bottom - ClientHeight()));
  if (x != corner.x || y != corner.y) {
    minwin::SetWindowPos(Handle(), 0, x, y, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  }
}

// ---- TextLabel ----

TextLabel::TextLabel(const char* text, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                     uint32_t flags)
    : width_(width), height_(height), format_(format), flags_(flags) {
  // Null text and empty text are told apart by has_text_, though neither is measured or drawn.
  if (text != nullptr) {
    text_ = text;
    has_text_ = true;
  }
  rect_ = RECT{x, y, x + width, y + height};
  font_slot_ = QorApp::DefaultFontSlot();
  font_ = QorApp::GetFont(font_slot_);
  ResetExtents();
}

std::unique_ptr<TextLabel> TextLabel::ConstructFromStringId(uint32_t string_id, int32_t x, int32_t y, int32_t width,
                                                            int32_t height, uint32_t colour, int32_t font_slot,
                                                            uint32_t format, uint32_t flags) {
  char text[256] = {};
  const bool has_text = (string_id & 0xFFFF) != 0;
  if (has_text) LoadDialogString(string_id, text, sizeof text);
  auto label = std::make_unique<TextLabel>(has_text ? text : nullptr, x, y, width, height, format, flags);
  label->SetFont(font_slot);
  // A colour of 0 keeps the label's default, so a label that needs the value 0 must get it through
  // SetColour afterwards.
  if (colour != 0) label->colour_ = colour;
  return label;
}

std::unique_ptr<TextLabel> TextLabel::ConstructFromTextRef(TextRef ref, int32_t x, int32_t y, int32_t width,
                                                           int32_t height, uint32_t format, uint32_t flags) {
  const std::string text = LoadTextRef(ref);
  return std::make_unique<TextLabel>(text.c_str(), x, y, width, height, format, flags);
}

// Collapses each side that is not fixed, which makes Draw measure the text again. A label at (10,
// 20) sized 100 by 30 with neither flag becomes an empty rectangle at (10, 20); with a fixed width
// it keeps right = 110 and loses just its height.
void TextLabel::ResetExtents() {
  if ((flags_ & kLabelFixedWidth) == 0) rect_.right = rect_.left;
  if ((flags_ & kLabelFixedHeight) == 0) rect_.bottom = rect_.top;
}

void TextLabel::SetColour(uint32_t colour, HWND window) {
  if (colour == colour_) return;
  colour_ = colour;
  if (window != 0) minwin::InvalidateRect(window, &rect_, 0);
}

void TextLabel::SetFont(int32_t slot) {
  font_slot_ = slot;
  font_ = QorApp::GetFont(slot);
  ResetExtents();
}

void TextLabel::SetText(const char* text) {
  has_text_ = text != nullptr;
  text_ = text != nullptr ? text : "";
  ResetExtents();
}

void TextLabel::SetTextRef(TextRef ref) { SetText(LoadTextRef(ref).c_str()); }

// Fixed sides use the size given at construction and the others keep their present extent, so a
// measured label moves without measuring again and a collapsed one stays collapsed.
void TextLabel::MoveTo(int32_t x, int32_t y) {
  const int32_t width = (flags_ & kLabelFixedWidth) != 0 ? width_ : rect_.right - rect_.left;
  const int32_t height = (flags_ & kLabelFixedHeight) != 0 ? height_ : rect_.bottom - rect_.top;
  rect_ = RECT{x, y, x + width, y + height};
}

void TextLabel::Measure(HDC dc) {
  if (!has_text_ || text_.empty()) return;
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc, font_);
  const int32_t right_before = rect_.right;
  minwin::DrawTextA(dc, text_.c_str(), -1, &rect_, (format_ & ~0x480u) | minwin::DT_CALCRECT);
  // This runs once per label, as the centre flag is removed here. If the text measures from 100 to
  // 160 and the old right edge was not beyond 160, the rectangle becomes 99 to 161. If the old
  // edge was further right, it is kept.
  if ((format_ & minwin::DT_CENTER) != 0 && (flags_ & kLabelFixedWidth) == 0) {
    // Once measured, the rectangle itself keeps the text centred where it was placed.
    format_ &= ~minwin::DT_CENTER;
    if (rect_.right < right_before) {
      rect_.right = right_before;
    } else {
      rect_.left -= 1;
      rect_.right += 1;
    }
  } else if ((flags_ & kLabelFixedWidth) != 0) {
    // DT_CALCRECT has overwritten the right edge with the text's own extent, so the fixed width is
    // put back. The height below is treated the same way.
    rect_.right = rect_.left + width_;
  }
  if ((flags_ & kLabelFixedHeight) != 0) rect_.bottom = rect_.top + height_;
  minwin::SelectObject(dc, previous);
}

void TextLabel::Draw(HDC dc) {
  if (hidden_ != 0 || !has_text_ || text_.empty()) return;
  // An empty or inverted rectangle means the label has not been measured since its text or font
  // changed. A right or bottom edge of 0 also leads to measuring.
  if (rect_.left == rect_.right || rect_.top == rect_.bottom || rect_.bottom < rect_.top || rect_.right < rect_.left ||
      rect_.right == 0 || rect_.bottom == 0) {
    Measure(dc);
  }
  const minwin::HGDIOBJ previous_font = minwin::SelectObject(dc, font_);
  minwin::SetBkMode(dc, minwin::TRANSPARENT);
  const uint32_t previous_colour = minwin::SetTextColor(dc, colour_);
  RECT rect = rect_;
  // A copy of the rectangle is passed, so drawing cannot alter the stored one. Without the clip
  // flag, text larger than the rectangle is drawn in full. Font and colour are restored
  // afterwards, but the DC's background mode stays transparent.
  minwin::DrawTextA(dc, text_.c_str(), -1, &rect, (flags_ & kLabelClip) != 0 ? format_ : format_ | minwin::DT_NOCLIP);
  minwin::SetTextColor(dc, previous_colour);
  minwin::SelectObject(dc, previous_font);
}

void TextLabel::Invalidate(HWND window, bool erase) const { minwin::InvalidateRect(window, &rect_, erase ? 1 : 0); }

void TextLabel::SetTextAndRefresh(HWND window, HDC dc, const char* text) {
  SetText(text);
  Invalidate(window, true);
  Measure(dc);
  // SetText had collapsed the sides that are not fixed, and Measure has just given them the new
  // text's extent. This second call is what gets the newly measured area repainted.
  Invalidate(window, true);
}

}  // namespace qor::ui
