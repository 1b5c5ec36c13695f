/*
 * Edits a single line of text in a child window. Keys, characters and the mouse change text_,
 * caret_ and the two selection ends, all counted in characters; a caret_ of -1 stands for the end
 * of the text. MeasureText then makes the off-screen drawing wide enough and UpdateCaretAndScroll
 * turns the counts into pixel positions, in that order, because an open selection end is placed by
 * the drawing's width. Paint draws the whole line into the drawing and copies out the part that
 * starts at scroll_offset_. Edits by the user are posted to the parent; SetText and Clear post
 * nothing.
 */
#include "ui/toolkit/qor_string_field.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kStringFieldStyle = 0x56000000;
// This is the drawing format 0x824 with 0x400 added. The other bits have to stay the same in both,
// or the measured caret and selection places drift away from the drawn text.
constexpr uint32_t kSingleLineMeasure = 0xC24;
constexpr uint32_t kDrawFormat = 0x824;

// Letters for word selection: neither white space nor punctuation.
bool IsLetter(char c) {
  // The character functions are undefined for negative values, which a plain char above 127 can
  // have, hence the cast.
  const auto code = static_cast<unsigned char>(c);
  return std::isspace(code) == 0 && std::ispunct(code) == 0;
}

// Without a loaded model there is no drawing, and Paint then returns without putting anything on
// the screen.
std::unique_ptr<DibBitmap> DrawingLike(const DibBitmap* model, int32_t width, int32_t height, HDC dc) {
  if (model == nullptr || !model->IsLoaded()) return nullptr;
  return DibBitmap::ConstructDibSectionLike(width, height, model, dc);
}

}  // namespace

QorStringField::QorStringField(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                               const DibBitmap* background_source, uint32_t extra_style)
    : QorWindow(module, "QorStringField", extra_style | kStringFieldStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::NULL_BRUSH)), nullptr, nullptr, 0, 0),
      background_source_(background_source),
      position_x_(x),
      position_y_(y) {
  const HWND parent_handle = parent != nullptr ? parent->Handle() : 0;
  const HDC dc = minwin::GetDC(parent_handle);
  // Made at twice the needed size, so that text can grow for a while before MeasureText has to
  // replace the drawing.
  drawing_ = DrawingLike(background_source, 2 * (width + margin), 2 * (height + margin), dc);
  minwin::ReleaseDC(parent_handle, dc);
  selection_right_x_ = drawing_ != nullptr ? drawing_->Width() : 0;
}

QorStringField::~QorStringField() = default;

// The high bit tells whether the key is down at this moment.
bool QorStringField::ShiftDown() const { return (minwin::GetAsyncKeyState(minwin::VK_SHIFT) & 0x8000) != 0; }

void QorStringField::PostToParent(uint32_t message, LPARAM lParam) {
  const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
  minwin::PostMessageA(parent, message, static_cast<WPARAM>(static_cast<uint32_t>(Id())), lParam);
}

// Pixel width of the first `count` characters in the field's own font. Zero and negative counts
// give 0, so a caller holding the open value -1 must replace it first; counts past the end are cut
// to the length. The parent's window lends its DC while the field has no handle.
int32_t QorStringField::WidthOf(int32_t count) {
  if (count <= 0) return 0;
  const HWND window = Handle() != 0 ? Handle() : (Parent() != nullptr ? Parent()->Handle() : 0);
  const HDC dc = minwin::GetDC(window);
  SelectOwnFont(dc);
  RECT rect{0, 0, 0, 0};
  minwin::DrawTextA(dc, text_.c_str(), std::min(count, Length()), &rect, kSingleLineMeasure);
  RestoreFont(dc);
  minwin::ReleaseDC(window, dc);
  return rect.right - rect.left;
}

void QorStringField::SetFont(int32_t slot) {
  QorWindow::SetFont(slot);
  // A new font changes the character widths, so the drawing's size and the stored pixel positions
  // have to be worked out again.
  MeasureText();
  UpdateCaretAndScroll();
}

// Keeps the drawing at least as wide as the client area and the text. It grows but never shrinks,
// and if the wider one can't be made the old one stays in use. It also brings measured_length_ up
// to date, which End, SelectWord and DeleteSelection rely on.
void QorStringField::MeasureText() {
  const int32_t needed = std::max(ClientWidth(), WidthOf(Length()));
  if (drawing_ == nullptr || drawing_->Width() < needed) {
    const HDC dc = minwin::GetDC(Handle());
    auto wider = DrawingLike(background_source_, 2 * (needed + margin), 2 * (ClientHeight() + margin), dc);
    minwin::ReleaseDC(Handle(), dc);
    if (wider != nullptr && wider->IsLoaded()) drawing_ = std::move(wider);
  }
  measured_length_ = Length();
}

// Scrolls just far enough to keep the caret visible. With 100 visible pixels and no scroll, a
// caret at 130 sets the scroll to 30 and shows at 100; if it then moves to 20, the offset is -10,
// so the scroll becomes 20 and the caret shows at 0.
void QorStringField::UpdateCaretAndScroll() {
  caret_ = std::min(caret_, Length());
  caret_x_ = WidthOf(caret_ < 0 ? Length() : caret_);
  const int32_t drawing_end = (drawing_ != nullptr ? drawing_->Width() : 0) - margin;
  if (selection_end_ != selection_start_) {
    int32_t right = selection_end_ == -1 ? drawing_end : WidthOf(selection_end_);
    int32_t left = selection_start_ == 0 ? 0 : selection_start_ == -1 ? drawing_end : WidthOf(selection_start_);
    // A drag to the left leaves the end before the start; Paint needs the pixel edges in
    // left-to-right order.
    if (right < left) std::swap(left, right);
    selection_left_x_ = left;
    selection_right_x_ = right;
  }
  const int32_t visible = ClientWidth() - margin;
  const int32_t offset = caret_x_ - scroll_offset_;
  const int32_t old_scroll = scroll_offset_;
  int32_t shown_at = offset;
  if (offset > visible) {
    scroll_offset_ = caret_x_ - visible;
    shown_at = visible;
  } else if (offset < 0) {
    scroll_offset_ = caret_x_;
    shown_at = 0;
  }
  // The system caret is shared by the windows of a thread, so it is moved only while this field
  // has the focus and its own caret exists.
  if ((flags & kFieldFocused) != 0) minwin::SetCaretPos(shown_at, 0);
  if (scroll_offset_ != old_scroll) minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Puts the caret at the end. Null empties the field and resets the scroll. Without a window the
// text is just stored, and the measuring is left for later.
void QorStringField::SetText(const char* text) {
  if (text == nullptr) {
    text_.clear();
    caret_ = -1;
    measured_length_ = 0;
    scroll_offset_ = 0;
    if (Handle() != 0) {
      UpdateCaretAndScroll();
      minwin::InvalidateRect(Handle(), nullptr, 0);
    }
    return;
  }
  std::string replacement(text);
  // One place less than the maximum is kept: a maximum of 10 cuts a longer text to 9 characters. A
  // maximum of 0 means no limit.
  if (max_length_ > 0 && static_cast<int32_t>(replacement.size()) >= max_length_) replacement.resize(max_length_ - 1);
  text_ = std::move(replacement);
  caret_ = -1;
  measured_length_ = Length();
  if (Handle() != 0) {
    MeasureText();
    UpdateCaretAndScroll();
    minwin::InvalidateRect(Handle(), nullptr, 0);
  }
}

void QorStringField::Clear() {
  text_.clear();
  caret_ = -1;
  measured_length_ = 0;
  scroll_offset_ = 0;
  UpdateCaretAndScroll();
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void QorStringField::SetMaxLength(int32_t length) {
  // Only the low 16 bits count before the cap is applied, so -1 becomes 65535 and then the limit.
  // If the present text is longer than the new maximum, it goes through SetText again to be cut.
  max_length_ = std::min<int32_t>(static_cast<uint16_t>(length), kFieldLengthLimit);
  if (max_length_ < measured_length_) {
    const std::string current = text_;
    SetText(current.c_str());
  }
}

void QorStringField::SetSelection(int32_t start, int32_t end) {
  // Compared before the new ends are stored, so that setting the same selection again causes no
  // repaint here.
  if (start != selection_start_ || end != selection_end_) minwin::InvalidateRect(Handle(), nullptr, 0);
  selection_start_ = start;
  selection_end_ = end;
  MeasureText();
  UpdateCaretAndScroll();
}

// Finds the character under x by measuring longer and longer prefixes and returns the index in
// front of it. With characters 10 pixels wide and no scroll, x = 25 first fits in the prefix of 3
// (30 pixels) and gives 2. Places past the text give its length.
int32_t QorStringField::CharIndexAtX(int32_t x) {
  const int32_t target = x + scroll_offset_;
  if (target <= 0) return 0;
  for (int32_t count = 1; count <= Length(); ++count) {
    if (WidthOf(count) >= target) return count - 1;
  }
  return Length();
}

void QorStringField::ClearSelection() {
  if (HasSelection()) minwin::InvalidateRect(Handle(), nullptr, 0);
  selection_start_ = -1;
  selection_end_ = -1;
}

// Pins an open selection end to the present length. The key and character handlers do this first,
// before an edit can change that length.
void QorStringField::FixOpenEnd() {
  if (selection_start_ >= 0 && selection_end_ == -1) selection_end_ = Length();
}

// Works for ends in either order: start 5 and end 2 on "abcdefg" leave "abfg" with the caret at 2.
// Nothing is measured or repainted here, so the caller has to follow with MeasureText and
// UpdateCaretAndScroll, as both handlers do.
void QorStringField::DeleteSelection() {
  int32_t start = selection_start_ == -1 ? measured_length_ : selection_start_;
  int32_t end = selection_end_ == -1 ? measured_length_ : selection_end_;
  const int32_t low = std::clamp(std::min(start, end), 0, Length());
  const int32_t high = std::clamp(std::max(start, end), 0, Length());
  text_.erase(static_cast<size_t>(low), static_cast<size_t>(high - low));
  caret_ = low;
  selection_start_ = -1;
  selection_end_ = -1;
}

// Keys that edit or move share the repaint and caret update at the bottom; Return, Insert and keys
// passed on to the parent leave early. The local caret has -1 already replaced by the length, so
// the cases can do arithmetic with it.
void QorStringField::OnKeyDown(WPARAM key, LPARAM lParam) {
  FixOpenEnd();
  const bool shift = ShiftDown();
  const int32_t length = Length();
  const int32_t caret = caret_ < 0 ? length : caret_;
  bool deleted = false;
  switch (static_cast<int32_t>(key)) {
    case minwin::VK_BACK:
      if (HasSelection()) {
        DeleteSelection();
        deleted = true;
      } else if (caret >= 1) {
        text_.erase(static_cast<size_t>(caret - 1), 1);
        caret_ = caret - 1;
        deleted = true;
      } else {
        minwin::InvalidateRect(Handle(), nullptr, 0);
      }
      break;
    case minwin::VK_RETURN: PostToParent(kEditEnterMessage, reinterpret_cast<LPARAM>(this)); return;
    case minwin::VK_END:
      if (!shift) {
        ClearSelection();
      } else if (caret < measured_length_) {
        selection_start_ = caret;
        selection_end_ = measured_length_;
      }
      caret_ = measured_length_;
      break;
    case minwin::VK_HOME:
      if (!shift) {
        ClearSelection();
      } else if (caret > 0) {
        selection_start_ = 0;
        selection_end_ = caret;
      }
      caret_ = 0;
      break;
    case minwin::VK_LEFT: {
      const int32_t moved = std::max(caret - 1, 0);
      caret_ = moved;
      if (!shift) {
        ClearSelection();
      } else if (moved != caret) {
        // The selection end at the caret moves with it. From selection 3..5, Shift+Left with the
        // caret at 3 gives 2..5, and with the caret at 5 gives 3..4; one more step from there
        // brings the ends together and clears the selection.
        if (!HasSelection()) {
          selection_start_ = moved;
          selection_end_ = moved + 1;
        } else if (selection_start_ == caret) {
          selection_start_ = moved;
        } else if (selection_end_ == caret) {
          selection_end_ = moved;
          if (selection_end_ == selection_start_) ClearSelection();
        }
      }
      break;
    }
    case minwin::VK_RIGHT: {
      // At the end there is nowhere to go, but without Shift the selection is still dropped.
      if (caret_ < 0 || caret >= length) {
        if (!shift) ClearSelection();
        break;
      }
      const int32_t moved = caret + 1;
      caret_ = moved;
      if (!shift) {
        ClearSelection();
      } else if (!HasSelection()) {
        selection_start_ = moved - 1;
        selection_end_ = moved;
      } else if (selection_end_ == caret) {
        selection_end_ = moved;
      } else if (selection_start_ == caret) {
        selection_start_ = moved;
        if (selection_end_ == selection_start_) ClearSelection();
      }
      break;
    }
    case minwin::VK_INSERT: flags ^= kFieldOverwrite; return;
    case minwin::VK_DELETE:
      if (HasSelection()) {
        DeleteSelection();
        deleted = true;
      } else if (caret < length) {
        text_.erase(static_cast<size_t>(caret), 1);
        // The caret's index stays the same, since the following text moves up to it.
        deleted = true;
      }
      break;
    default:
      if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, key, lParam);
      return;
  }
  minwin::InvalidateRect(Handle(), nullptr, 0);
  if (deleted) {
    // The message is posted, so the parent reads the field after the measuring below is done.
    PostToParent(kStringFieldChangedMessage, 0);
    MeasureText();
  }
  UpdateCaretAndScroll();
}

void QorStringField::OnChar(WPARAM code) {
  FixOpenEnd();
  // The range test comes first because isprint is undefined above 255. Control characters such as
  // backspace are refused here; their keys are handled in OnKeyDown.
  if (code > 255 || std::isprint(static_cast<int>(code)) == 0 || (flags & kFieldFocused) == 0) return;
  flags &= ~kFieldUntouched;
  // Kept for the comparison at the end: typing "a" over a selected "a" leaves the text equal and
  // posts nothing.
  const std::string before = text_;
  if (HasSelection()) {
    DeleteSelection();
  } else if ((flags & kFieldOverwrite) != 0 && caret_ > 0 && caret_ < Length()) {
    text_.erase(static_cast<size_t>(caret_), 1);
  }
  // The open value must become a real index before it is used as an offset for the insertion.
  if (caret_ < 0) caret_ = Length();
  if (max_length_ == 0 || caret_ < max_length_) {
    text_.insert(text_.begin() + caret_, static_cast<char>(code));
    ++caret_;
  }
  MeasureText();
  UpdateCaretAndScroll();
  minwin::InvalidateRect(Handle(), nullptr, 0);
  // An ignored character changes nothing to report.
  if (text_ != before) PostToParent(kStringFieldChangedMessage, 0);
}

// Looks back from the caret for the start of the nearest word and forward for the first separator.
// In "one two six" with the caret at 5, start is 4 and the separator is at 7, so 4..8 is selected.
// A caret on the separator at 3 takes the word before it, 0..4.
void QorStringField::SelectWord() {
  const int32_t caret = caret_ < 0 ? Length() : caret_;
  int32_t start = 0;
  bool in_word = false;
  for (int32_t i = 0; i <= caret && i < Length(); ++i) {
    const bool letter = IsLetter(text_[static_cast<size_t>(i)]);
    if (letter && !in_word) start = i;
    in_word = letter;
  }
  int32_t end = measured_length_;
  for (int32_t i = caret; i < Length(); ++i) {
    if (!IsLetter(text_[static_cast<size_t>(i)])) {
      end = i;
      break;
    }
  }
  // The separator after the word is selected too.
  if (end < measured_length_) ++end;
  selection_start_ = start;
  selection_end_ = end;
  caret_ = end;
  UpdateCaretAndScroll();
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Uses the pixel edges left by UpdateCaretAndScroll, so that has to run after a change of text,
// font or selection and before the paint.
void QorStringField::Paint(HDC dc) {
  if (drawing_ == nullptr) return;
  const int32_t length = Length();
  int32_t low = selection_start_ == -1 ? 0 : selection_start_;
  int32_t high = selection_end_ == -1 ? length : selection_end_;
  if (low > high) std::swap(low, high);
  // The text may have become shorter since the selection was set; the clamp keeps the pointers
  // below inside the string.
  low = std::clamp(low, 0, length);
  high = std::clamp(high, 0, length);
  const HDC memory = minwin::CreateCompatibleDC(dc);
  const minwin::HGDIOBJ previous_bitmap = minwin::SelectObject(memory, drawing_->DibSectionHandle());
  const HPALETTE previous_palette = minwin::SelectPalette(memory, Toolkit().game_palette, 0);
  SelectOwnFont(memory);
  if ((flags & kFieldParentBackground) != 0 && background_source_ != nullptr) {
    // The background goes to scroll_offset_ in the drawing, the spot the final copy starts from,
    // so it stands still on the screen while the text scrolls over it.
    DibBitmap::CopyTo(background_source_, drawing_.get(), scroll_offset_, 0, position_x_, position_y_, ClientWidth(),
                      ClientHeight());
    minwin::SetBkMode(memory, minwin::TRANSPARENT);
  } else if ((flags & kFieldOwnBackground) != 0 && own_background_ != nullptr) {
    DibBitmap::CopyTo(own_background_.get(), drawing_.get(), scroll_offset_, 0, 0, 0, ClientWidth(), ClientHeight());
    minwin::SetBkMode(memory, minwin::TRANSPARENT);
  }
  const int32_t right = drawing_->Width() - margin;
  const int32_t bottom = ClientHeight() - margin;
  // Up to three pieces are drawn: the text before the selection, the selection with text and
  // shadow colours exchanged on a solid ground, and the text after it. Without the focus the line
  // is drawn in one plain piece, though the selection is kept.
  if ((flags & kFieldFocused) != 0 && low < high) {
    if (low > 0) {
      DrawShadowedText(memory, text_.c_str(), RECT{0, 0, selection_left_x_, bottom}, text_colour, shadow_colour,
                       kDrawFormat, margin, low);
    }
    minwin::SetBkMode(memory, minwin::OPAQUE);
    minwin::SetBkColor(memory, text_colour);
    minwin::SetTextColor(memory, shadow_colour);
    RECT selected{selection_left_x_, 0, selection_right_x_, bottom};
    minwin::DrawTextA(memory, text_.c_str() + low, high - low, &selected, kDrawFormat);
    // Back to transparent, or the piece after the selection would be drawn on a solid ground too.
    minwin::SetBkMode(memory, minwin::TRANSPARENT);
    if (high < length) {
      DrawShadowedText(memory, text_.c_str() + high, RECT{selection_right_x_, 0, right, bottom}, text_colour,
                       shadow_colour, kDrawFormat, margin, length - high);
    }
  } else {
    DrawShadowedText(memory, text_.c_str(), RECT{0, 0, right, bottom}, text_colour, shadow_colour, kDrawFormat, margin,
                     length);
  }
  const HPALETTE previous_target = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  minwin::BitBlt(dc, 0, 0, ClientWidth(), ClientHeight(), memory, scroll_offset_, 0, minwin::SRCCOPY);
  minwin::SelectPalette(dc, previous_target, 0);
  // Font, palette and bitmap are put back before the memory DC is deleted, because the drawing and
  // the font live on for the next paint.
  RestoreFont(memory);
  minwin::SelectPalette(memory, previous_palette, 0);
  minwin::SelectObject(memory, previous_bitmap);
  minwin::DeleteDC(memory);
}

LRESULT QorStringField::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Signed, because a captured drag past the left edge gives negative x.
  const auto x = static_cast<int16_t>(lParam & 0xFFFF);
  switch (message) {
    case minwin::WM_CREATE:
      MeasureText();
      UpdateCaretAndScroll();
      return 0;
    case minwin::WM_ACTIVATE:
      if ((wParam & 0xFFFF) == 1 || (wParam & 0xFFFF) == 2) {
        minwin::SetFocus(Handle());
      } else if ((flags & kFieldFocused) != 0) {
        // Clearing the flag along with the caret keeps a later WM_KILLFOCUS from destroying the
        // caret a second time.
        minwin::DestroyCaret();
        flags &= ~kFieldFocused;
      }
      return 0;
    case minwin::WM_SETFOCUS:
      if (minwin::GetFocus() != Handle()) return 0;
      // Set before UpdateCaretAndScroll, which places the caret only when this flag is on.
      flags |= kFieldFocused;
      minwin::CreateCaret(Handle(), 0, 2, ClientHeight());
      minwin::ShowCaret(Handle());
      UpdateCaretAndScroll();
      if (selection_start_ >= 0) minwin::InvalidateRect(Handle(), nullptr, 0);
      return 0;
    case minwin::WM_KILLFOCUS:
      if ((flags & kFieldFocused) == 0) return 0;
      flags &= ~(kFieldFocused | kFieldUntouched);
      minwin::DestroyCaret();
      // The selection's highlight depends on the focus, so losing it needs a repaint.
      minwin::InvalidateRect(Handle(), nullptr, 0);
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      Paint(dc);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    case minwin::WM_CHAR:
      OnChar(wParam);
      return 0;
    case minwin::WM_LBUTTONDOWN:
      if (HasSelection()) {
        ClearSelection();
        minwin::UpdateWindow(Handle());
      }
      caret_ = CharIndexAtX(x);
      // Both ends start at the pressed character: the start stays as the anchor, and the end
      // follows the pointer while the button is held.
      selection_start_ = caret_;
      selection_end_ = caret_;
      mouse_selecting_ = true;
      minwin::SetCapture(Handle());
      // Taking the focus creates the caret, so it comes before the update that moves the caret to
      // the pressed character.
      minwin::SetFocus(Handle());
      UpdateCaretAndScroll();
      return 0;
    case minwin::WM_MOUSEMOVE:
      if (!mouse_selecting_) return 0;
      if ((wParam & minwin::MK_LBUTTON) != 0) {
        caret_ = CharIndexAtX(x);
        selection_end_ = caret_;
      } else {
        // A move without the button means the release never arrived; the drag ends and its
        // selection is dropped.
        mouse_selecting_ = false;
        selection_start_ = -1;
        selection_end_ = -1;
      }
      UpdateCaretAndScroll();
      minwin::InvalidateRect(Handle(), nullptr, 0);
      return 0;
    case minwin::WM_LBUTTONUP:
      // Ends the drag first, so later moves leave the finished selection alone.
      mouse_selecting_ = false;
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      return 0;
    case minwin::WM_LBUTTONDBLCLK:
      // Works from caret_, which the first press of the double click has already placed.
      SelectWord();
      return 0;
    default:
      // Unhandled messages go straight to the system's default procedure, not through
      // QorWindow::WindowProc.
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
  }
}

}  // namespace qor::ui
