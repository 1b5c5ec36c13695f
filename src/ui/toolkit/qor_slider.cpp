/*
 * Turns mouse drags over a track picture into a number. The track is loaded before the window is
 * made, because the window takes its size from it, and PlaceKnob then turns the starting value
 * into a pixel position. From there on the position leads: Draw works value_ out again from the
 * knob's centre on every call, so a change to value_ alone is lost at the next paint. A drag runs
 * from WindowProc through MoveKnobToCursor to Draw and then to Notify, and that order makes value_
 * current before it is posted.
 */
#include "ui/toolkit/qor_slider.h"

#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kSliderStyle = 0x54000000;
constexpr WPARAM kLeftButtonAlone = 0x1;

std::unique_ptr<DibBitmap> LoadPicture(HMODULE module, uint16_t id) {
  if (id == 0) return nullptr;
  return DibBitmap::ConstructFromResourceId(module, id, kBitmapFromResource);
}

// A missing or unloaded track gives size 0, which makes a window without area instead of a failed
// construction.
int32_t TrackWidth(const std::unique_ptr<DibBitmap>& track) {
  return track != nullptr && track->IsLoaded() ? track->Width() : 0;
}

int32_t TrackHeight(const std::unique_ptr<DibBitmap>& track) {
  return track != nullptr && track->IsLoaded() ? track->AbsHeight() : 0;
}

// A zero maximum or span would divide by zero: such a slider reads 0.
int32_t Scale(int32_t amount, int32_t maximum, int32_t span) {
  return span != 0 ? amount * maximum / span : 0;
}

}  // namespace

// Hands the loaded track to the private constructor, since the base class needs the picture's
// width and height before track_ exists as a member.
QorSlider::QorSlider(HMODULE module, int32_t x, int32_t y, QorWindow* parent, int32_t id, int32_t orientation,
                     const DibBitmap* background, uint16_t track_id, uint16_t knob_id, int32_t value,
                     int32_t maximum)
    : QorSlider(LoadPicture(module, track_id), module, x, y, parent, id, orientation, background, knob_id, value,
                maximum) {}

QorSlider::QorSlider(std::unique_ptr<DibBitmap> track, HMODULE module, int32_t x, int32_t y, QorWindow* parent,
                     int32_t id, int32_t orientation, const DibBitmap* background, uint16_t knob_id, int32_t value,
                     int32_t maximum)
    : QorWindow(module, "slider", kSliderStyle, x, y, TrackWidth(track), TrackHeight(track), parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      position_x_(x),
      position_y_(y),
      orientation_(orientation),
      track_(std::move(track)),
      knob_(LoadPicture(module, knob_id)),
      background_(background),
      value_(value),
      maximum_(maximum) {
  SetId(id);
  // Pictures that did not load are dropped here, so a null test is enough in the rest of the
  // class.
  if (track_ != nullptr && !track_->IsLoaded()) track_.reset();
  if (knob_ != nullptr && !knob_->IsLoaded()) knob_.reset();
  if (knob_ != nullptr) {
    knob_width_ = knob_->Width();
    knob_height_ = knob_->AbsHeight();
  }
  if (track_ == nullptr) return;
  const int32_t w = track_->Width();
  const int32_t h = track_->AbsHeight();
  composition_ = DibBitmap::ConstructBlankLike(w, h, background_);
  track_rect_ = RECT{0, 0, w, h};
  // The middle of the track is only a starting point; PlaceKnob overwrites the coordinate along
  // the slider's axis.
  knob_x_ = w / 2;
  knob_y_ = h / 2;
  PlaceKnob();
}

QorSlider::~QorSlider() = default;

// Needs track_rect_ and the knob's size set beforehand. The result is the knob's centre along the
// axis and, in knob_cross_, its fixed left or top edge across it. A vertical track 200 high with
// maximum 100 and value 25 gives 200 - 50 = 150.
void QorSlider::PlaceKnob() {
  const int32_t w = track_rect_.right;
  const int32_t h = track_rect_.bottom;
  if (orientation_ == kSliderHorizontal) {
    origin_x_ = 0;
    // Integer steps in this order, so a value can read back one lower after the first paint.
    knob_x_ = maximum_ != 0 ? origin_x_ + w * 100 / maximum_ * value_ / 100 : origin_x_;
    knob_cross_ = h / 2 - knob_height_ / 2;
  } else if (orientation_ == kSliderVertical) {
    // Both the knob's place and the value read back count from the bottom.
    origin_y_ = h;
    knob_y_ = maximum_ != 0 ? origin_y_ - h * 100 / maximum_ * value_ / 100 : origin_y_;
    knob_cross_ = w / 2 - knob_width_ / 2;
  }
}

// Value first, pictures second: value_ is updated even when a missing knob or composition ends the
// call early.
void QorSlider::Draw(HDC dc) {
  if (track_ != nullptr && background_ != nullptr) {
    // The source offset is the slider's place in its parent, so the copied piece matches what
    // surrounds the window. The fresh copy also wipes the knob from its previous place.
    DibBitmap::CopyTo(background_, composition_.get(), 0, 0, position_x_, position_y_, 0, 0);
    DibBitmap::CopyTransparent(track_.get(), composition_.get(), 0, 0);
  }
  int32_t left = 0;
  int32_t top = 0;
  if (orientation_ == kSliderHorizontal) {
    // Horizontal sliders have origin 0, so the span is the client width: centre 157 on a 200-pixel
    // track with maximum 127 reads 157 * 127 / 200 = 99.
    value_ = Scale(knob_x_ - origin_x_, maximum_, origin_x_ != 0 ? origin_x_ : ClientWidth());
    left = knob_x_ - knob_width_ / 2;
    top = knob_cross_;
  } else if (orientation_ == kSliderVertical) {
    value_ = Scale(origin_y_ - knob_y_, maximum_, origin_y_ != 0 ? origin_y_ : ClientHeight());
    left = knob_cross_;
    top = knob_y_ - knob_height_ / 2;
  }
  if (knob_ == nullptr || composition_ == nullptr) return;
  DibBitmap::CopyTransparent(knob_.get(), composition_.get(), left, top);
  DibBitmap::DrawToDc(composition_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
}

// The edges themselves are outside: on a track 200 wide, x runs from 1 to 199.
bool QorSlider::InsideTrack(int32_t x, int32_t y) const {
  return x > track_rect_.left && x < track_rect_.right && y > track_rect_.top && y < track_rect_.bottom;
}

// Asks for the pointer's present place instead of using the message's coordinates, so a late move
// message still draws the knob where the pointer is now. Half a knob is kept free at both ends: a
// knob 20 wide on a track 200 wide accepts x from 11 to 189. Outside that range the knob and value
// stay as they are.
void QorSlider::MoveKnobToCursor() {
  minwin::POINT pointer{0, 0};
  minwin::GetCursorPos(&pointer);
  minwin::ScreenToClient(Handle(), &pointer);
  bool counts = false;
  if (orientation_ == kSliderHorizontal) {
    counts = pointer.x > track_rect_.left + knob_width_ / 2 && pointer.x < track_rect_.right - knob_width_ / 2 &&
             pointer.y > track_rect_.top && pointer.y < track_rect_.bottom;
  } else if (orientation_ == kSliderVertical) {
    counts = pointer.x > track_rect_.left && pointer.x < track_rect_.right &&
             pointer.y > track_rect_.top + knob_height_ / 2 && pointer.y < track_rect_.bottom - knob_height_ / 2;
  }
  if (!counts) return;
  knob_x_ = pointer.x;
  knob_y_ = pointer.y;
  const HDC dc = minwin::GetDC(Handle());
  const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  Draw(dc);
  // The DC gets its old palette back before it is released, as in the paint handler.
  minwin::SelectPalette(dc, previous, 0);
  minwin::ReleaseDC(Handle(), dc);
}

void QorSlider::Notify() const {
  const HWND owner = Parent() != nullptr ? Parent()->Handle() : 0;
  // Posted, not sent, so the parent handles it after the current mouse message; the value travels
  // in lParam, the slider's id in wParam.
  minwin::PostMessageA(owner, minwin::WM_COMMAND, static_cast<WPARAM>(static_cast<uint32_t>(Id())),
                       static_cast<LPARAM>(value_));
}

LRESULT QorSlider::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // The sign must be kept: while the mouse is captured, a pointer left of or above the window
  // gives negative coordinates.
  const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  switch (message) {
    case minwin::WM_CREATE:
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
      Draw(dc);
      minwin::SelectPalette(dc, previous, 0);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_LBUTTONDOWN:
      // Capture is taken even when the press misses the track's inside, so the matching release
      // arrives here and is reported.
      CaptureMouse(Handle());
      if (InsideTrack(x, y)) MoveKnobToCursor();
      return 0;
    case minwin::WM_MOUSEMOVE:
      // Equality, not a bit test: a move with Shift, Ctrl or a second button held is ignored.
      if (InsideTrack(x, y) && wParam == kLeftButtonAlone && minwin::GetCapture() == Handle()) {
        MoveKnobToCursor();
        Notify();
      }
      return 0;
    case minwin::WM_LBUTTONUP:
      // A button released here after being pressed elsewhere finds no capture and reports nothing.
      if (minwin::GetCapture() == Handle()) {
        minwin::ReleaseCapture();
        Notify();
      }
      return 0;
    default:
      return QorWindow::WindowProc(message, wParam, lParam);
  }
}

}  // namespace qor::ui
