/*
 * Draws a picture button in its various states and turns mouse presses into messages posted to the
 * parent, with one variant that steps through frames and another that moves between three
 * positions. State changes set flags, faces or colours and invalidate the window; WM_PAINT then
 * calls DrawState, which picks a face and a caption colour for DrawComposed and DrawCaption. A
 * press sets pressed_ and kButtonDown, takes the mouse capture and may start a repeat timer, and a
 * release that still hits the face posts WM_COMMAND. The normal face is a plain pointer that can
 * refer to a bitmap held elsewhere, so it has to be repointed before that bitmap is freed. In
 * QorCycleButton, painting the pressed state is itself what advances the position.
 */
#include "ui/toolkit/qor_strobe_button.h"

#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kButtonStyle = 0x46000000;

// Id 0 means the button has no picture for that state and gives null. A non-null result can still
// be a bitmap that failed to load, which is why SizeDiffers asks IsLoaded.
std::unique_ptr<DibBitmap> LoadFace(HMODULE module, uint16_t id, uint8_t kind) {
  if (id == 0) return nullptr;
  return DibBitmap::ConstructFromResourceId(module, id, kind);
}

// A missing or unloaded face counts as fitting. The height is compared as an absolute value
// because a DIB may carry a negative height for top-down rows.
bool SizeDiffers(const DibBitmap* face, int32_t width, int32_t height) {
  return face != nullptr && face->IsLoaded() && (face->Width() != width || face->AbsHeight() != height);
}

}  // namespace

// The background is borrowed and must outlive its use here. The button's own x and y double as the
// offset into it, so the piece copied behind the face lines up with the parent's picture.
QorStrobeButton::QorStrobeButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                 QorWindow* parent, int32_t id, uint16_t normal_id, uint16_t pressed_id,
                                 DibBitmap* background, int32_t repeat_period, bool rectangular)
    : QorWindow(module, "QorStrobeButton", kButtonStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      background_(background),
      normal_id_(normal_id),
      pressed_id_(pressed_id),
      repeat_period_(repeat_period),
      background_x_(x),
      background_y_(y) {
  SetId(id);
  owned_normal_ = LoadFace(module, normal_id, 10);
  normal_ = owned_normal_.get();
  pressed_face_ = LoadFace(module, pressed_id, 10);
  if (!rectangular) style_flags_ |= kButtonShaped;
  // One face of another size is enough to set the flag, which makes DrawComposed go through the
  // composition bitmap even for opaque faces.
  if (SizeDiffers(normal_, width, height) || SizeDiffers(pressed_face_.get(), width, height)) {
    style_flags_ |= kButtonFaceSizeDiffers;
  }
  composition_ = DibBitmap::ConstructBlankLike(width, height, background);
  // The number of ticks to let pass before repeating, so that the initial delay stays near 250
  // whatever the period: a period of 50 gives 5, and one above 250 gives 0. The test for a
  // positive period also avoids dividing by zero.
  repeat_threshold_ = repeat_period > 0 ? 250 / repeat_period : 0;
}

// The timer was given a pointer to this button, so it goes first, while the other members still
// exist.
QorStrobeButton::~QorStrobeButton() { repeat_timer_.reset(); }

void QorStrobeButton::Show(int32_t command) {
  // Hiding takes the button off the parent's list that WM_CREATE put it on. Showing it again does
  // not put it back here.
  if (command == 0 && Parent() != nullptr) Parent()->RemoveShowWithChild(this);
  QorWindow::Show(command);
}

void QorStrobeButton::Enable() {
  style_flags_ &= ~kButtonDisabled;
  Repaint();
  QorWindow::Enable();
}

void QorStrobeButton::Disable() {
  style_flags_ |= kButtonDisabled;
  Repaint();
  QorWindow::Disable();
}

void QorStrobeButton::SetFont(int32_t slot) {
  // The caption rectangle was measured with the old font, so it is computed again once the base
  // has taken the new one.
  QorWindow::SetFont(slot);
  LayoutLabel();
}

void QorStrobeButton::Repaint() {
  // The handle test matters: InvalidateRect with a null window would invalidate every window on
  // the desktop. Painting happens later, from WM_PAINT, so callers may set more state after this
  // call and several requests merge into one paint.
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
}

void QorStrobeButton::SetStyleFlags(uint32_t bits) {
  style_flags_ |= bits;
  Repaint();
}

void QorStrobeButton::ClearStyleFlags(uint32_t bits) {
  style_flags_ &= ~bits;
  Repaint();
}

void QorStrobeButton::SetStateImage(int32_t kind, uint16_t id) {
  // The bitmap is loaded before the kind is checked; for an unknown kind it is simply dropped and
  // the button stays as it was.
  std::unique_ptr<DibBitmap> face = DibBitmap::ConstructFromResourceId(Module(), id, kBitmapFromResource);
  switch (kind) {
    case kFaceNormal:
      owned_normal_ = std::move(face);
      // normal_ must follow the owned bitmap, because the assignment above has just freed the one
      // it may have pointed to.
      normal_ = owned_normal_.get();
      normal_id_ = id;
      break;
    case kFacePressed:
      pressed_face_ = std::move(face);
      pressed_id_ = id;
      break;
    case kFaceDisabled:
    case kFaceDisabledToo:
      disabled_face_ = std::move(face);
      disabled_id_ = id;
      break;
    case kFaceLatched:
      latched_face_ = std::move(face);
      latched_id_ = id;
      break;
    default:
      return;
  }
  Repaint();
}

void QorStrobeButton::SetStateBitmap(int32_t kind, std::unique_ptr<DibBitmap> bitmap) {
  // Null is ignored, so this cannot be used to remove a face.
  if (bitmap == nullptr) return;
  switch (kind) {
    case kFaceNormal:
      owned_normal_ = std::move(bitmap);
      normal_ = owned_normal_.get();
      // The stored id drops to 0 because the picture no longer comes from a resource; StateImageId
      // then reports 0 for this state.
      normal_id_ = 0;
      break;
    case kFacePressed:
      pressed_face_ = std::move(bitmap);
      pressed_id_ = 0;
      break;
    case kFaceDisabled:
    case kFaceDisabledToo:
      disabled_face_ = std::move(bitmap);
      disabled_id_ = 0;
      break;
    case kFaceLatched:
      latched_face_ = std::move(bitmap);
      latched_id_ = 0;
      break;
    default:
      return;
  }
  Repaint();
}

uint16_t QorStrobeButton::StateImageId(int32_t kind) const {
  switch (kind) {
    case kFaceNormal:
      return normal_id_;
    case kFacePressed:
      return pressed_id_;
    case kFaceDisabled:
    case kFaceDisabledToo:
      return disabled_id_;
    case kFaceLatched:
      return latched_id_;
    default:
      return 0;
  }
}

// The pointer is borrowed and goes stale when that face is replaced. A state without its own
// bitmap gives null here; the fallback to the normal face is made in DrawState, not in this
// getter.
DibBitmap* QorStrobeButton::StateBitmap(int32_t kind) const {
  switch (kind) {
    case kFaceNormal:
      return normal_;
    case kFacePressed:
      return pressed_face_.get();
    case kFaceDisabled:
    case kFaceDisabledToo:
      return disabled_face_.get();
    case kFaceLatched:
      return latched_face_.get();
    default:
      return nullptr;
  }
}

// No repaint is requested, so a new colour shows at the next paint.
void QorStrobeButton::SetCaptionColour(int32_t kind, uint32_t colour) {
  switch (kind) {
    case kFaceNormal:
      colour_normal_ = colour;
      break;
    case kFacePressed:
      colour_pressed_ = colour;
      break;
    case kFaceDisabled:
    case kFaceDisabledToo:
      colour_disabled_ = colour;
      break;
    case kFaceLatched:
      colour_latched_ = colour;
      break;
    default:
      break;
  }
}

uint32_t QorStrobeButton::CaptionColour(int32_t kind) const {
  switch (kind) {
    case kFaceNormal:
      return colour_normal_;
    case kFacePressed:
      return colour_pressed_;
    case kFaceDisabled:
    case kFaceDisabledToo:
      return colour_disabled_;
    case kFaceLatched:
      return colour_latched_;
    default:
      return 0;
  }
}

// Null and an empty string are remembered differently through has_caption_, but both draw nothing.
// The text is copied, and no repaint is requested.
void QorStrobeButton::SetCaption(const char* text) {
  has_caption_ = text != nullptr;
  caption_ = text != nullptr ? text : "";
  LayoutLabel();
}

void QorStrobeButton::SetCaptionFromResource(uint32_t string_id) {
  // The zeroed buffer leaves an empty caption, not stray bytes, if nothing is written to it. It
  // holds up to 255 characters and the terminator.
  char text[256] = {};
  LoadDialogString(string_id, text, sizeof text);
  SetCaption(text);
}

// The temporary string lives until the end of the statement, which is long enough because
// SetCaption copies the text.
void QorStrobeButton::SetCaptionFromTextRef(TextRef ref) { SetCaption(LoadTextRef(ref).c_str()); }

// Measures the caption in a memory DC and stores a rectangle of that size centred in the client
// area. In a 100 by 30 client, text of 40 by 16 gives dx 30 and dy 7, hence the rectangle 30, 7,
// 70, 23. Text wider than the client gives a negative dx and sticks out equally on both sides.
// With no caption the old rectangle stays, which is harmless as DrawCaption then draws nothing.
void QorStrobeButton::LayoutLabel() {
  if (!has_caption_ || caption_.empty()) return;
  const HDC dc = minwin::CreateCompatibleDC(0);
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc, Font());
  RECT measured{0, 0, ClientWidth(), 0};
  minwin::DrawTextA(dc, caption_.c_str(), -1, &measured, minwin::DT_CENTER | minwin::DT_CALCRECT);
  // The font has to be deselected before the DC is deleted, as it is owned elsewhere and must not
  // stay tied to this DC.
  minwin::SelectObject(dc, previous);
  minwin::DeleteDC(dc);
  const int32_t dx = (ClientWidth() - (measured.right - measured.left)) / 2;
  const int32_t dy = (ClientHeight() - (measured.bottom - measured.top)) / 2;
  caption_rect_ = RECT{measured.left + dx, measured.top + dy, measured.right + dx, measured.bottom + dy};
}

// The shift lasts until LayoutLabel runs again, so a later SetFont or SetCaption with a non-empty
// caption centres the label afresh and drops it.
void QorStrobeButton::OffsetLabel(int32_t dx, int32_t dy) {
  caption_rect_.left += dx;
  caption_rect_.right += dx;
  caption_rect_.top += dy;
  caption_rect_.bottom += dy;
}

void QorStrobeButton::SetBackground(DibBitmap* background, int32_t x, int32_t y) {
  background_ = background;
  background_x_ = x;
  background_y_ = y;
  // The composition bitmap takes its format from the background, so it is rebuilt whenever that
  // changes. The offsets given here hold until the next WM_MOVE overwrites them.
  composition_ = DibBitmap::ConstructBlankLike(Width(), Height(), background);
  Repaint();
}

void QorStrobeButton::SetClickSound(uint16_t sound_id) {
  click_sound_id_ = sound_id;
  click_sound_.set_resource_id(sound_id);
  // Only the kind bits are replaced; the other flags of the sound request are kept.
  click_sound_.set_flags((click_sound_.flags() & ~media::SoundRequest::kKindMask) | 1);
  click_sound_.set_module_index(FindResourceSlot(Module()));
}

void QorStrobeButton::PlayClick() {
  if (click_sound_id_ != 0) click_sound_.Play();
}

// Presses the button from code, with no capture and no repeat timer. Both pressed_ and kButtonDown
// are needed, since DrawState shows the pressed face only when both are set. The button stays down
// until Deactivate is called or a WM_COMMAND with its own id reaches it.
void QorStrobeButton::Activate() {
  pressed_ = 1;
  PlayClick();
  style_flags_ |= kButtonDown;
  Repaint();
  const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
  minwin::PostMessageA(parent, minwin::WM_COMMAND, static_cast<WPARAM>(Id()), 0);
}

void QorStrobeButton::Deactivate() {
  if (pressed_ == 0) return;
  style_flags_ &= ~kButtonDown;
  Repaint();
  pressed_ = 0;
  repeat_count_ = 0;
}

// Gives the resting face whose opaque pixels count for hit testing, even while the button is held
// down. A state without a picture of its own falls back to the normal face.
DibBitmap* QorStrobeButton::HitFace() const {
  if ((style_flags_ & (kButtonDisabled | kButtonGreyed)) != 0) {
    return disabled_face_ != nullptr ? disabled_face_.get() : normal_;
  }
  if ((style_flags_ & kButtonLatched) != 0) return latched_face_ != nullptr ? latched_face_.get() : normal_;
  return normal_;
}

// A disabled button is never hit, while a merely greyed one still can be. Shaped buttons test the
// pixel under the mouse, so clicks on transparent parts miss.
bool QorStrobeButton::Hits(DibBitmap* face, int32_t x, int32_t y) const {
  if ((style_flags_ & kButtonDisabled) != 0 || face == nullptr) return false;
  if ((style_flags_ & kButtonShaped) != 0) return DibBitmap::IsOpaqueAt(face, x, y) != 0;
  // The client's own right and bottom edges still count as the button.
  return x <= ClientWidth() && y <= ClientHeight();
}

void QorStrobeButton::ReleaseCaptureBack() {
  minwin::ReleaseCapture();
  // Whoever held the capture before the press gets it back, unless that window has been destroyed
  // in the meantime.
  if (previous_capture_ != 0 && minwin::IsWindow(previous_capture_)) minwin::SetCapture(previous_capture_);
  previous_capture_ = 0;
}

void QorStrobeButton::EndPress() {
  Repaint();
  repeat_timer_.reset();
  repeat_count_ = 0;
}

LRESULT QorStrobeButton::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are read as unsigned words. While the mouse is captured it can be left of the
  // window, and x = -1 then arrives as 65535, so the rectangular test in Hits needs only the upper
  // bounds.
  const int32_t x = static_cast<int32_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
  const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
  switch (message) {
    case minwin::WM_CREATE: {
      const LRESULT result = QorWindow::WindowProc(message, wParam, lParam);
      const HDC dc = minwin::GetDC(Handle());
      // The game palette is realised once at creation and the DC's earlier palette is put back
      // before the DC is released.
      const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
      minwin::RealizePalette(dc);
      minwin::SelectPalette(dc, previous, 0);
      minwin::ReleaseDC(Handle(), dc);
      if (Parent() != nullptr) Parent()->AddShowWithChild(this);
      return result;
    }
    case minwin::WM_MOVE:
      // The words are signed here because a child window can lie at negative coordinates in its
      // parent. Keeping them current keeps the copied background aligned after a move.
      background_x_ = static_cast<int16_t>(lParam & 0xFFFF);
      background_y_ = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      DrawState(dc, (style_flags_ & kButtonDown) != 0 ? kFacePressed : kFaceNormal);
      minwin::EndPaint(Handle(), &paint);
      // Cleared here too because QorCycleButton's DrawState does not clear it, and presses are
      // ignored while it is set.
      style_flags_ &= ~kButtonNotPainted;
      return 0;
    }
    case minwin::WM_ERASEBKGND:
      // Claims the erase as done, so the background brush does not flash before the face is drawn.
      return 1;
    case minwin::WM_PALETTECHANGED:
      Repaint();
      return 0;
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_LBUTTONDBLCLK: {
      const bool hit = Hits(HitFace(), x, y);
      if ((style_flags_ & kButtonNotPainted) != 0) {
        pressed_ = 0;
        return 0;
      }
      pressed_ = hit ? 1 : 0;
      if (!hit) return 0;
      style_flags_ |= kButtonDown;
      Repaint();
      // With the capture, the button-up arrives here even if the mouse has left the window.
      previous_capture_ = minwin::SetCapture(Handle());
      // If the button already held the capture there is nobody else to return it to, and handing
      // it back to itself would keep the mouse captured after the release.
      if (previous_capture_ == Handle()) previous_capture_ = 0;
      // The high word carries the mouse message and the low word the id: WM_LBUTTONDOWN (0x201) on
      // button 5 gives 0x02010005. The parent can thus tell a double click from a single one.
      minwin::PostMessageA(parent, kButtonDownMessage, (static_cast<WPARAM>(message) << 16) | static_cast<uint32_t>(Id()),
                           lParam);
      PlayClick();
      if (repeat_period_ != 0) {
        repeat_count_ = 0;
        repeat_timer_ = std::make_unique<ButtonRepeatTimer>(repeat_period_, this);
      }
      return 0;
    }
    case minwin::WM_LBUTTONUP: {
      if (pressed_ == 0 || minwin::GetCapture() != Handle()) return 0;
      style_flags_ &= ~kButtonDown;
      Repaint();
      ReleaseCaptureBack();
      // The release is tested again, so letting go outside the face cancels the click and no
      // command is posted.
      pressed_ = Hits(HitFace(), x, y) ? 1 : 0;
      if (pressed_ != 0) {
        // The latch flips before the command is posted, so the parent finds the new state when it
        // handles the message.
        if ((style_flags_ & kButtonToggle) != 0) style_flags_ ^= kButtonLatched;
        minwin::PostMessageA(parent, minwin::WM_COMMAND, static_cast<WPARAM>(Id()), 0);
      }
      EndPress();
      return 0;
    }
    case minwin::WM_COMMAND:
      // A command carrying the button's own id ends the press; OnRepeatTick posts one when it
      // finds the mouse button up. Other ids are ignored.
      if (wParam != static_cast<WPARAM>(static_cast<uint32_t>(Id()))) return 0;
      style_flags_ &= ~kButtonDown;
      Repaint();
      if (minwin::GetCapture() == Handle()) ReleaseCaptureBack();
      EndPress();
      return 0;
    // Stops a press in progress but does not pass the message on, so WM_CLOSE does not destroy the
    // window here.
    case minwin::WM_CLOSE:
      repeat_timer_.reset();
      if ((style_flags_ & kButtonDown) != 0) ReleaseCaptureBack();
      return 0;
    default:
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
  }
}

// Lets the first ticks pass, then posts a command to the parent at each tick while the left button
// is held. With a threshold of 5, the counts 0 to 5 are silent and the seventh tick is the first
// to post.
void QorStrobeButton::OnRepeatTick() {
  const int32_t before = repeat_count_++;
  if (before <= repeat_threshold_) return;
  if ((minwin::GetKeyState(minwin::VK_LBUTTON) & 0x8000) != 0) {
    const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
    minwin::PostMessageA(parent, minwin::WM_COMMAND, static_cast<WPARAM>(Id()), 0);
  } else {
    // The mouse button is up, so the button tells itself to end the press. Going through a message
    // leaves it to WindowProc, not this call, to destroy the timer.
    minwin::PostMessageA(Handle(), minwin::WM_COMMAND, static_cast<WPARAM>(Id()), 0);
  }
}

// An opaque face of the right size covers the whole button and is drawn directly. Otherwise the
// background piece and the face are put together off screen and drawn in one go, which avoids
// flicker and lets the background show through or around the face. A null image leaves the screen
// untouched.
void QorStrobeButton::DrawComposed(HDC dc, DibBitmap* image, bool opaque) {
  if (image == nullptr) return;
  if (opaque && (style_flags_ & kButtonFaceSizeDiffers) == 0) {
    DibBitmap::DrawToDc(image, dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
    return;
  }
  DibBitmap::CopyTo(background_, composition_.get(), 0, 0, background_x_, background_y_, 0, 0);
  if (opaque) {
    DibBitmap::CopyTo(image, composition_.get(), 0, 0, 0, 0, 0, 0);
  } else {
    DibBitmap::CopyTransparent(image, composition_.get(), 0, 0);
  }
  DibBitmap::DrawToDc(composition_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
}

void QorStrobeButton::DrawCaption(HDC dc, uint32_t colour) {
  if ((style_flags_ & kButtonCaption) == 0 || !has_caption_ || caption_.empty()) return;
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc, Font());
  minwin::SetBkMode(dc, minwin::TRANSPARENT);
  minwin::SetTextColor(dc, colour);
  // The rectangle has exactly the measured size and DrawTextA clips to it, so it must have been
  // laid out with the font now selected.
  RECT rect = caption_rect_;
  minwin::DrawTextA(dc, caption_.c_str(), -1, &rect, minwin::DT_CENTER);
  minwin::SelectObject(dc, previous);
}

void QorStrobeButton::DrawState(HDC dc, int32_t kind) {
  minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  DibBitmap* face = nullptr;
  uint32_t colour = colour_normal_;
  const auto or_normal = [this](const std::unique_ptr<DibBitmap>& bitmap) {
    return bitmap != nullptr ? bitmap.get() : normal_;
  };
  // Disabled overrides whatever kind was asked for.
  if ((style_flags_ & kButtonDisabled) != 0) {
    pressed_ = 0;
    face = or_normal(disabled_face_);
    colour = colour_disabled_;
  } else {
    switch (kind) {
      case kFacePressed:
        if (pressed_ != 0) {
          // Unlike the other states this has no fallback: without a pressed picture DrawComposed
          // draws nothing and the earlier pixels stay.
          face = pressed_face_.get();
          colour = colour_pressed_;
        } else {
          face = normal_;
        }
        break;
      case kFaceDisabled:
      case kFaceDisabledToo:
        face = or_normal(disabled_face_);
        colour = colour_disabled_;
        break;
      case kFaceLatched:
        // Drawing this kind also latches the button, so later normal paints show the latched face
        // until the flag is cleared.
        style_flags_ |= kButtonLatched;
        [[fallthrough]];
      case kFaceNormal:
        // Latched is tested before greyed, so a button with both flags is painted latched.
        if ((style_flags_ & kButtonLatched) != 0) {
          face = or_normal(latched_face_);
          colour = colour_latched_;
        } else if ((style_flags_ & kButtonGreyed) != 0) {
          face = or_normal(disabled_face_);
          colour = colour_disabled_;
        } else {
          face = normal_;
        }
        break;
      default:
        return;
    }
  }
  DrawComposed(dc, face, (style_flags_ & kButtonOpaqueFace) != 0);
  DrawCaption(dc, colour);
  style_flags_ &= ~kButtonNotPainted;
}

// ---- QorFrameButton ----

QorFrameButton::QorFrameButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                               int32_t id, uint16_t first_frame_id, uint16_t pressed_id, int32_t frame_count,
                               DibBitmap* background, int32_t repeat_period, bool rectangular)
    : QorStrobeButton(module, x, y, width, height, parent, id, 0, pressed_id, background, repeat_period,
                      rectangular) {
  // The base was given 0 as its normal id and loaded no normal face; the frames supply it instead.
  LoadFrames(first_frame_id, frame_count);
}

// The frames are freed before the base destructor runs, so the base must not be left pointing at
// one of them.
QorFrameButton::~QorFrameButton() { SetNormalFace(nullptr); }

void QorFrameButton::LoadFrames(uint16_t first_id, int32_t count) {
  // The normal face is one of the frames about to be freed, so it is detached first.
  SetNormalFace(nullptr);
  frames_.clear();
  current_ = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto frame =
        DibBitmap::ConstructFromResourceId(Module(), static_cast<uint16_t>(first_id + i), kBitmapFromResource);
    // Frames that fail to load are left out and the rest close up: ids 100 to 103 with 102 missing
    // give three frames at indices 0 to 2.
    if (frame->IsLoaded()) frames_.push_back(std::move(frame));
  }
  SetNormalFace(CurrentFrame());
}

void QorFrameButton::NextFrame() {
  // A greyed button keeps its present frame.
  if (HasStyleFlag(kButtonGreyed)) return;
  if (frames_.empty()) {
    SetNormalFace(nullptr);
    return;
  }
  current_ = FrameAfter(current_);
  SetNormalFace(CurrentFrame());
  Repaint();
}

// ---- QorCycleButton ----

QorCycleButton::QorCycleButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                               int32_t id, uint16_t position2_id, uint16_t transition21_id, uint16_t middle_id,
                               uint16_t transition10_id, uint16_t position0_id, DibBitmap* background,
                               int32_t repeat_period)
    : QorStrobeButton(module, x, y, width, height, parent, id, middle_id, position0_id, background, repeat_period,
                      false) {
  // The order must match the image constants (kPosition2, kTransition21, kMiddle, kTransition10,
  // kPosition0), which are used as indices into images_.
  image_ids_ = {position2_id, transition21_id, middle_id, transition10_id, position0_id};
  for (size_t i = 0; i < images_.size(); ++i) images_[i] = LoadFace(module, image_ids_[i], 10);
}

QorCycleButton::~QorCycleButton() = default;

// Only the low two bits count: 1 is the middle, 2 is position 2, and both 0 and 3 give position 0.
DibBitmap* QorCycleButton::RestingImage(int32_t at) const {
  switch (at & 3) {
    case 1:
      return images_[kMiddle].get();
    case 2:
      return images_[kPosition2].get();
    default:
      return images_[kPosition0].get();
  }
}

LRESULT QorCycleButton::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  DibBitmap* stand_in = nullptr;
  if (message == minwin::WM_LBUTTONDOWN) {
    if ((position & 3) != 3) stand_in = RestingImage(position);
  } else if (message == minwin::WM_LBUTTONUP) {
    // Painting the press has already moved the position, so the face the press began on is worked
    // out backwards. The middle was reached from position 2 when direction is 1 and from position
    // 0 otherwise; either end was reached from the middle.
    if (position == 1) {
      stand_in = direction == 1 ? images_[kPosition2].get() : images_[kPosition0].get();
    } else {
      stand_in = images_[kMiddle].get();
    }
  } else {
    return QorStrobeButton::WindowProc(message, wParam, lParam);
  }
  DibBitmap* normal = NormalFace();
  if (stand_in != nullptr) SetNormalFace(stand_in);
  const LRESULT result = QorStrobeButton::WindowProc(message, wParam, lParam);
  SetNormalFace(normal);
  return result;
}

// Moves one position and returns the transition picture for that move, turning round at the ends.
// From position 0 with direction 0, successive calls give 1, 2, 1, 0, 1. At position 2 the
// increment gives 3, which matches no case, so the position becomes 1 and direction 1; at position
// 0 the decrement to -1 turns it back the same way.
DibBitmap* QorCycleButton::Step() {
  if (direction == 1) {
    --position;
    if (position == 1) return images_[kTransition21].get();
    if (position == 0) return images_[kTransition10].get();
    position = 1;
    direction = 0;
    return images_[kTransition10].get();
  }
  ++position;
  if (position == 2) return images_[kTransition21].get();
  if (position == 1) return images_[kTransition10].get();
  position = 1;
  direction = 1;
  return images_[kTransition21].get();
}

void QorCycleButton::DrawState(HDC dc, int32_t kind) {
  minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  DibBitmap* image = nullptr;
  uint32_t colour = CaptionColour(kFaceNormal);
  if (HasStyleFlag(kButtonDisabled)) {
    set_pressed(0);
    image = StateBitmap(kFaceDisabled);
    colour = CaptionColour(kFaceDisabled);
  } else if (kind == kFacePressed) {
    if (pressed() != 0) {
      colour = CaptionColour(kFacePressed);
      // The transition picture stays up while the button is held; the paint after the release
      // shows the resting picture of the new position.
      image = Step();
      PlayClick();
      // Flags change quietly here: a repaint asked for while painting would move the lever again.
      if (HasStyleFlag(kButtonToggle)) SetStyleFlagsQuietly(StyleFlags() ^ kButtonLatched);
    }
  } else if (kind == kFaceDisabled) {
    image = StateBitmap(kFaceDisabled);
    colour = CaptionColour(kFaceDisabled);
  } else if (kind == kFaceNormal || kind == kFaceLatched) {
    if (kind == kFaceLatched) SetStyleFlagsQuietly(StyleFlags() | kButtonLatched);
    image = RestingImage(position);
    if (HasStyleFlag(kButtonLatched)) {
      colour = CaptionColour(kFaceLatched);
      // A latched picture, if there is one, hides which position the button is in; without one the
      // resting picture stays.
      if (StateBitmap(kFaceLatched) != nullptr) image = StateBitmap(kFaceLatched);
    }
  } else {
    return;
  }
  // These pictures are always blended over the background, whatever kButtonOpaqueFace says.
  DrawComposed(dc, image, false);
  DrawCaption(dc, colour);
}

}  // namespace qor::ui
