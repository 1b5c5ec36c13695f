/*
 * Draws a scroll bar and keeps its thumb in step with the content it scrolls. The bar holds a
 * visible window, start to end, within a total; arrows, track presses and timers ask the
 * QorScrollable to move its content, and the thumb follows only when that answers non-zero. On
 * creation the bitmaps are loaded, then Layout places bar and arrows, then BuildBitmaps composes
 * track, thumb and whole bar, each step using sizes set by the one before. Painting merely copies
 * the composed bar. Changes of range or window length need Relayout, while a plain shift needs
 * only MoveThumb.
 */
#include "ui/toolkit/qor_scroll_bar.h"

#include <algorithm>

#include "minwin/bitmap_blit.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/little_endian.h"
#include "minwin/message_queue.h"
#include "minwin/module_cache.h"
#include "minwin/palette.h"
#include "minwin/rect_region.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "minwin/window_timer.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kBarStyle = 0x56000000;
constexpr int32_t kArrowRepeat = 50;
// Milliseconds, as SetTimer takes them: a drag is polled up to 20 times a second, while paging
// repeats more slowly.
constexpr uint32_t kDragInterval = 50;
constexpr uint32_t kPageInterval = 150;
// What the lookup of a missing resource reports.
constexpr int32_t kResourceNotFound = 1814;

// A whole picture tiled downwards into the destination: extent / tile height + 1 copies.
void TileDown(const DibBitmap& tile, DibBitmap* destination, int32_t extent) {
  const int32_t step = tile.AbsHeight();
  // A tile without height would divide by zero below.
  if (step <= 0) return;
  // The extra copy covers the remainder: an extent of 100 with a tile of 32 gives 4 copies, at 0,
  // 32, 64 and 96, the last running past the end.
  const int32_t copies = extent / step + 1;
  for (int32_t i = 0; i < copies; ++i) DibBitmap::CopyTo(&tile, destination, 0, i * step, 0, 0, 0, 0);
}

bool Composed(const std::unique_ptr<DibBitmap>& bitmap) { return bitmap != nullptr && bitmap->IsLoaded(); }

}  // namespace

// Nine little-endian 16-bit words, bytes 0 to 17. The size is checked before any word is read, so
// a refused record leaves the caller's structure untouched.
bool ReadScrollBarRecord(const uint8_t* data, size_t size, ScrollBarRecord& record) {
  if (data == nullptr || size < ScrollBarRecord::kBytes) return false;
  const auto word = [data](size_t index) { return minwin::ReadLe16(data + index * 2); };
  record.bar_width = word(0);
  record.track_id = word(1);
  record.up_normal_id = word(2);
  record.up_pressed_id = word(3);
  record.down_normal_id = word(4);
  record.down_pressed_id = word(5);
  record.thumb_top_id = word(6);
  record.thumb_middle_id = word(7);
  record.thumb_bottom_id = word(8);
  return true;
}

// --- QorScrollable ---

QorScrollable::QorScrollable() = default;

QorScrollable::~QorScrollable() {
  for (std::unique_ptr<QorScrollBar>* bar : {&vertical_, &horizontal_}) {
    // The window goes before its object, so that messages sent during destruction still find a
    // live bar. IsWindow covers a handle that has already been destroyed.
    if (*bar != nullptr && (*bar)->Handle() != 0 && minwin::IsWindow((*bar)->Handle())) (*bar)->DestroyHandle();
    bar->reset();
  }
}

int32_t QorScrollable::AttachVerticalScrollBar(HMODULE module, QorWindow* parent, uint16_t slot, uint16_t record_id,
                                               int32_t total, int32_t start, int32_t end, int32_t rectangular,
                                               DibBitmap* backdrop) {
  if (vertical_ != nullptr && vertical_->Handle() != 0 && minwin::IsWindow(vertical_->Handle())) {
    vertical_->DestroyHandle();
  }
  // The 1 by 1 geometry is only a placeholder; Layout computes the real place from the parent's
  // client area.
  vertical_ = std::make_unique<QorVerticalScrollBar>(module, 1, 1, 1, 1, parent, this, slot, record_id, total, start,
                                                     end, rectangular);
  if (!vertical_->Create(false)) return 0;
  // Must precede SetBackground, which cuts its piece by the bar's final size and position.
  const int32_t laid_out = vertical_->Relayout();
  vertical_->SetBackground(backdrop);
  // The horizontal bar is laid out again now that a vertical one exists beside it.
  if (horizontal_ != nullptr) return horizontal_->Relayout();
  return laid_out;
}

int32_t QorScrollable::ShowVerticalScrollBar() {
  if (vertical_ == nullptr) return 0;
  vertical_->Show(minwin::SW_SHOW);
  return 1;
}

int32_t QorScrollable::HideVerticalScrollBar() {
  if (vertical_ == nullptr) return 0;
  vertical_->Hide();
  return 1;
}

int32_t QorScrollable::SetVerticalRange(int32_t total) {
  return vertical_ != nullptr ? vertical_->SetRange(total) : 0;
}

int32_t QorScrollable::SetVerticalWindow(int32_t start, int32_t end) {
  if (vertical_ == nullptr || vertical_->SetWindow(start, end) != 1) return 0;
  return vertical_->Relayout();
}

// Moves the bar alone, for content that has already scrolled; the scrollable is not asked to move.
int32_t QorScrollable::ScrollVerticalBarBy(int32_t delta) {
  if (vertical_ == nullptr) return 0;
  vertical_->ShiftWindow(delta);
  return vertical_->Relayout();
}

int32_t QorScrollable::GetVerticalWindow(int32_t* start, int32_t* end) const {
  if (vertical_ == nullptr) return 0;
  *start = vertical_->WindowStart();
  if (*start == 0) return 0;
  *end = vertical_->WindowEnd();
  return *end != 0 ? 1 : 0;
}

int32_t QorScrollable::SetHorizontalRange(int32_t total) {
  return horizontal_ != nullptr ? horizontal_->SetRange(total) : 0;
}

int32_t QorScrollable::GetHorizontalWindow(int32_t* start, int32_t* end) const {
  if (horizontal_ == nullptr) return 0;
  *start = horizontal_->WindowStart();
  if (*start == 0) return 0;
  *end = horizontal_->WindowEnd();
  return *end != 0 ? 1 : 0;
}

// --- QorScrollBar ---

QorScrollBar::QorScrollBar(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                           QorScrollable* scrollable, uint16_t slot, uint16_t record_id, int32_t total, int32_t start,
                           int32_t end, int32_t rectangular)
    : QorWindow(module, "Scroll Bar", kBarStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      scrollable_(scrollable),
      total_(total),
      start_(start),
      end_(end),
      slot_(slot),
      record_id_(record_id),
      rectangular_(rectangular) {}

QorScrollBar::~QorScrollBar() = default;

DibBitmap* QorScrollBar::Loaded(const std::unique_ptr<DibBitmap>& bitmap) {
  return bitmap != nullptr && bitmap->IsLoaded() ? bitmap.get() : nullptr;
}

LRESULT QorScrollBar::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      // Here 0 from LoadBitmaps means go on, while 0 from Layout means stop.
      if (LoadBitmaps() == 0 && Layout() != 0) BuildBitmaps();
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      // The game palette is selected before the copy, and the previous one is put back before
      // EndPaint gives up the device context.
      const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
      if (Composed(composed_bar_)) {
        DibBitmap::DrawToDc(composed_bar_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
      }
      minwin::SelectPalette(dc, previous, 0);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_ERASEBKGND:
      // Non-zero tells Windows that the background is dealt with. WM_PAINT draws the composed bar,
      // so erasing first would only add flicker.
      return 1;
    case minwin::WM_COMMAND:
      OnCommand(static_cast<int32_t>(wParam));
      return 0;
    case minwin::WM_TIMER:
      // KillTimer does not remove a WM_TIMER already in the queue, so a late tick is dropped here
      // once the repeat has stopped.
      if (repeat_timer_id_ == 0) return 0;
      switch (wParam) {
        case 1000:
          OnDragTimer();
          break;
        case 1001:
          PageBackStep();
          break;
        case 1002:
          PageForwardStep();
          break;
        case 1003:
          OnTimer1003();
          break;
        case 1004:
          OnTimer1004();
          break;
        default:
          break;
      }
      return 0;
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_LBUTTONDBLCLK: {
      const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
      // The parent learns of the press with the message in the high word and the bar's id in the
      // low one: WM_LBUTTONDOWN (0x201) on id 7 arrives as 0x02010007. It is posted, so the parent
      // handles it after this press has been processed.
      minwin::PostMessageA(parent, kButtonDownMessage,
                           (static_cast<WPARAM>(message) << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF), lParam);
      // The casts to int16_t keep the sign, so 0xFFFF is read as -1 and not 65535.
      OnMouseDown(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      return 0;
    }
    case minwin::WM_LBUTTONUP:
      dragging_ = 0;
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      // A thumb drag took the capture from another window, which gets it back if it still exists.
      // The field is cleared so that a later release does not hand it over again.
      if (previous_capture_ != 0) {
        if (minwin::IsWindow(previous_capture_)) CaptureMouse(previous_capture_);
        previous_capture_ = 0;
      }
      if (repeat_timer_id_ != 0) StopRepeat();
      // Sent on each button release the bar receives, whether or not a drag was under way.
      if (scrollable_ != nullptr) scrollable_->OnScrollEnd();
      return 0;
    default:
      return QorWindow::WindowProc(message, wParam, lParam);
  }
}

void QorScrollBar::ShowIfScrollable() {
  // Nothing can scroll when the window runs from 0 to the total, so the bar is then hidden.
  if (start_ != 0 || end_ != total_) {
    Show(minwin::SW_SHOW);
  } else {
    Hide();
  }
}

// Keeps the window's length where it fits and slides it back inside: window 40..60 with a new
// total of 50 becomes 30..50. A window as long as the total or longer is cut to 0..total, and a
// later, larger total does not restore the old length; SetWindow must set it again. A total of 0
// or less changes nothing.
int32_t QorScrollBar::SetRange(int32_t total) {
  if (total <= 0) return 0;
  total_ = total;
  const int32_t length = end_ - start_;
  if (length <= 0) {
    ShowIfScrollable();
    return 1;
  }
  if (length >= total) {
    start_ = 0;
    end_ = total;
    Hide();
  } else {
    if (start_ < 0) {
      start_ = 0;
      end_ = length;
    } else if (end_ > total) {
      start_ = total - length;
      end_ = total;
    }
    ShowIfScrollable();
  }
  Relayout();
  return 1;
}

int32_t QorScrollBar::SetWindow(int32_t start, int32_t end) {
  const int32_t length = end - start;
  if (length <= 0) {
    ShowIfScrollable();
    return 0;
  }
  if (length >= total_) {
    start_ = 0;
    end_ = total_;
    Hide();
    return 1;
  }
  start_ = std::max(start, 0);
  end_ = start_ + length;
  if (end_ > total_) {
    start_ = total_ - length;
    end_ = total_;
  }
  ShowIfScrollable();
  return 1;
}

// Both ends move together and stop at the limits, so the length survives: 10..30 shifted by 30 in
// a total of 50 ends at 30..50. This counts on the length not exceeding the total.
int32_t QorScrollBar::ShiftWindow(int32_t delta) {
  const int32_t length = end_ - start_;
  start_ += delta;
  end_ += delta;
  if (start_ < 0) {
    start_ = 0;
    end_ = length;
  } else if (end_ > total_) {
    end_ = total_;
    start_ = total_ - length;
  }
  return 1;
}

// The window shifts even when a bitmap is missing and 0 is returned. The thumb bitmap is reused as
// it is, which works because a shift changes neither length nor total. A delta of 0 just composes
// the bar again.
int32_t QorScrollBar::MoveThumb(int32_t delta) {
  ShiftWindow(delta);
  if (!Composed(composed_bar_) || !Composed(composed_track_) || !Composed(composed_thumb_)) return 0;
  // Painted from back to front: backdrop, track, thumb. The track copy also wipes out the thumb's
  // old position.
  if (Composed(backdrop_)) DibBitmap::CopyTo(backdrop_.get(), composed_bar_.get(), 0, 0, 0, 0, 0, 0);
  const RECT track = GetTrackRect();
  DibBitmap::CopyTo(composed_track_.get(), composed_bar_.get(), track.left, track.top, 0, 0, 0, 0);
  const RECT thumb = GetThumbRect();
  DibBitmap::CopyTo(composed_thumb_.get(), composed_bar_.get(), thumb.left, thumb.top, 0, 0, 0, 0);
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return 1;
}

int32_t QorScrollBar::Relayout() {
  if (Layout() == 0) return 0;
  return BuildBitmaps();
}

void QorScrollBar::SetBackground(DibBitmap* bitmap) {
  if (bitmap == nullptr || !bitmap->IsLoaded() || FindResourceModule(slot_) == nullptr) return;
  if (Parent() == nullptr) return;
  // Keeps a private copy of the part of the parent's picture that lies under the bar, so the given
  // bitmap is not referenced afterwards.
  backdrop_ = DibBitmap::ConstructBlankLike(bar_width_, bar_height_, bitmap);
  minwin::POINT corner{0, 0};
  // The bar's own corner expressed in the parent's client coordinates is the source offset in the
  // parent's picture.
  minwin::MapWindowPoints(Handle(), Parent()->Handle(), &corner, 1);
  DibBitmap::CopyTo(bitmap, backdrop_.get(), 0, 0, corner.x, corner.y, bar_width_, bar_height_);
  Relayout();
}

// One timer id is remembered at a time, and that is the one StopRepeat kills. An id that is
// neither the drag timer nor within 1001 to 1004 serves as its own interval.
void QorScrollBar::StartRepeat(int32_t id) {
  repeat_timer_id_ = id;
  uint32_t interval = static_cast<uint32_t>(id);
  if (id == kScrollDragTimer) {
    interval = kDragInterval;
  } else if (id >= 1001 && id <= 1004) {
    interval = kPageInterval;
  }
  minwin::SetTimer(Handle(), static_cast<minwin::UINT_PTR>(id), interval, nullptr);
}

void QorScrollBar::StopRepeat() {
  minwin::KillTimer(Handle(), static_cast<minwin::UINT_PTR>(repeat_timer_id_));
  repeat_timer_id_ = 0;
}

int32_t QorScrollBar::LoadBitmaps() {
  const HMODULE library = FindResourceModule(slot_);
  // A missing library also answers 0, so WM_CREATE still goes on to Layout, which refuses unless
  // both arrows exist.
  if (library == nullptr) return 0;
  const minwin::HRSRC found =
      minwin::FindResourceA(library, os::MakeIntResource(record_id_), os::MakeIntResource(os::RT_RCDATA));
  if (found == nullptr) return kResourceNotFound;
  const minwin::HGLOBAL data = minwin::LoadResource(library, found);
  const auto* bytes = data != nullptr ? static_cast<const uint8_t*>(minwin::LockResource(data)) : nullptr;
  ScrollBarRecord record;
  if (!ReadScrollBarRecord(bytes, minwin::SizeofResource(library, found), record)) return kResourceNotFound;
  // Layout and the composed bitmaps take their width from here, not from the width given to the
  // constructor.
  bar_width_ = record.bar_width;
  track_tile_ = DibBitmap::ConstructFromResourceId(library, record.track_id, kBitmapFromResource);
  thumb_top_ = DibBitmap::ConstructFromResourceId(library, record.thumb_top_id, kBitmapFromResource);
  thumb_middle_ = DibBitmap::ConstructFromResourceId(library, record.thumb_middle_id, kBitmapFromResource);
  thumb_bottom_ = DibBitmap::ConstructFromResourceId(library, record.thumb_bottom_id, kBitmapFromResource);
  // The arrows come after the track tile because CreateArrowButton hands them that tile as their
  // background.
  up_button_ = CreateArrowButton(library, record.up_normal_id, record.up_pressed_id, kScrollUpArrowId);
  down_button_ = CreateArrowButton(library, record.down_normal_id, record.down_pressed_id, kScrollDownArrowId);
  return 0;
}

QorStrobeButton* QorScrollBar::CreateArrowButton(HMODULE module, uint16_t normal_id, uint16_t pressed_id,
                                                 int32_t command_id) {
  // Loaded only to measure the button, which receives the picture ids themselves. A face that
  // fails to load gives a button of size 0 by 0.
  const auto face = DibBitmap::ConstructFromResourceId(module, normal_id, kBitmapFromResource);
  const int32_t width = face->IsLoaded() ? face->Width() : 0;
  const int32_t height = face->IsLoaded() ? face->AbsHeight() : 0;
  auto* button = new QorStrobeButton(module, 0, 0, width, height, this, command_id, normal_id, pressed_id,
                                     Loaded(track_tile_), kArrowRepeat, rectangular_ != 0);
  if (!button->Create(false) || !Children().Insert(button)) {
    // Until Insert succeeds nothing else holds the button, so window and object are both freed
    // here. The null answer then keeps Layout from running.
    button->DestroyHandle();
    delete button;
    return nullptr;
  }
  // Buttons are made hidden; the arrows show with the bar.
  button->Show(minwin::SW_SHOW);
  return button;
}

// --- QorVerticalScrollBar ---

void QorVerticalScrollBar::OnCommand(int32_t command) {
  if (scrollable_ == nullptr) return;
  int32_t moved = 0;
  // Only the low word names the command. Line steps answer the distance moved, which the thumb
  // copies; the page steps move the thumb themselves and so return early.
  switch (command & 0xFFFF) {
    case 0:
    case kScrollUpArrowId:
      moved = scrollable_->LineUp();
      break;
    case 1:
    case kScrollDownArrowId:
      moved = scrollable_->LineDown();
      break;
    case 2:
      PageBackStep();
      return;
    case 3:
      PageForwardStep();
      return;
    default:
      return;
  }
  if (moved != 0) MoveThumb(moved);
}

int32_t QorVerticalScrollBar::Layout() {
  if (Parent() == nullptr || up_button_ == nullptr || down_button_ == nullptr) return 0;
  int32_t height = Parent()->ClientHeight();
  // With a horizontal bar present the bar ends one arrow height early, leaving the corner free.
  if (scrollable_ != nullptr && scrollable_->HorizontalBar() != nullptr) height -= down_button_->ClientHeight();
  // Against the parent's right edge: a client width of 300 and a bar width of 16 put it at x =
  // 284.
  minwin::MoveWindow(Handle(), Parent()->ClientWidth() - bar_width_, 0, bar_width_, height, 1);
  bar_height_ = height;
  // Arrows are centred across the bar: 16 wide with an arrow of 12 gives 8 - 6 = 2.
  const int32_t half = bar_width_ / 2;
  minwin::MoveWindow(up_button_->Handle(), half - up_button_->ClientWidth() / 2, 0, up_button_->ClientWidth(),
                     up_button_->ClientHeight(), 1);
  return minwin::MoveWindow(down_button_->Handle(), half - down_button_->ClientWidth() / 2,
                            height - down_button_->ClientHeight(), down_button_->ClientWidth(),
                            down_button_->ClientHeight(), 1);
}

RECT QorVerticalScrollBar::GetTrackRect() const {
  const DibBitmap* tile = Loaded(track_tile_);
  // An empty rectangle contains no point, so OnMouseDown ignores presses until the parts are
  // there.
  if (tile == nullptr || up_button_ == nullptr || down_button_ == nullptr) return RECT{};
  RECT track{};
  track.left = bar_width_ / 2 - tile->Width() / 2;
  track.right = track.left + tile->Width();
  track.top = up_button_->ClientHeight();
  track.bottom = bar_height_ - down_button_->ClientHeight();
  return track;
}

// The thumb's length is the visible share of the track, and its offset the scrolled share of the
// free space. With track 16..216, total 100 and window 25..50, the length is 25 * 200 / 100 = 50
// and the top 16 + 150 * 25 / 75 = 66, if the minimum length is no larger than 50. If nothing can
// scroll, the thumb fills the track. The products are 64-bit so that large totals do not overflow.
RECT QorVerticalScrollBar::GetThumbRect() const {
  const RECT track = GetTrackRect();
  const int64_t top_limit = track.top;
  const int64_t bottom_limit = track.bottom;
  const int64_t total = total_;
  const int64_t length = end_ - start_;
  int64_t top = top_limit;
  int64_t bottom = bottom_limit;
  if (total - length >= 1) {
    int64_t thumb = length * (bottom_limit - top_limit) / std::max<int64_t>(total, 1);
    thumb = std::max<int64_t>(thumb, kMinimumThumbLength);
    top = top_limit + (bottom_limit - top_limit - thumb) * start_ / (total - length);
    bottom = top + thumb;
  }
  // These two corrections matter when the minimum length exceeds the track: the thumb is first
  // pushed down to the top limit, then cut at the bottom one, and so ends up exactly as long as
  // the track.
  if (top < top_limit) {
    bottom += top_limit - top;
    top = top_limit;
  }
  if (bottom > bottom_limit) {
    top = std::max(top - (bottom - bottom_limit), top_limit);
    bottom = bottom_limit;
  }
  RECT thumb{};
  const DibBitmap* middle = Loaded(thumb_middle_);
  const int32_t middle_width = middle != nullptr ? middle->Width() : 0;
  thumb.left = bar_width_ / 2 - middle_width / 2;
  thumb.right = thumb.left + middle_width;
  thumb.top = static_cast<int32_t>(top);
  thumb.bottom = static_cast<int32_t>(bottom);
  return thumb;
}

int32_t QorVerticalScrollBar::BuildBitmaps() {
  // Dropped first, so that without a track tile WM_PAINT finds no composed bar and draws nothing
  // stale.
  composed_bar_.reset();
  composed_track_.reset();
  const DibBitmap* tile = Loaded(track_tile_);
  if (tile == nullptr) return 0;
  const RECT track = GetTrackRect();
  composed_bar_ = DibBitmap::ConstructBlankLike(bar_width_, bar_height_, tile);
  composed_track_ = DibBitmap::ConstructBlankLike(track.right - track.left, track.bottom - track.top, tile);
  TileDown(*tile, composed_track_.get(), track.bottom - track.top);
  return BuildThumbBitmap();
}

// Its length depends on total, window and track, so it is built again on each Relayout. The middle
// piece is tiled over the full length and the end pieces are laid over it; the other order would
// bury them. For a height of 50 a bottom piece of 8 starts at 42. MoveThumb(0) then composes the
// bar and invalidates it.
int32_t QorVerticalScrollBar::BuildThumbBitmap() {
  composed_thumb_.reset();
  const DibBitmap* top = Loaded(thumb_top_);
  const DibBitmap* middle = Loaded(thumb_middle_);
  const DibBitmap* bottom = Loaded(thumb_bottom_);
  if (top == nullptr || middle == nullptr || bottom == nullptr) return 0;
  const RECT thumb = GetThumbRect();
  const int32_t height = thumb.bottom - thumb.top;
  composed_thumb_ = DibBitmap::ConstructBlankLike(thumb.right - thumb.left, height, middle);
  TileDown(*middle, composed_thumb_.get(), height);
  DibBitmap::CopyTo(top, composed_thumb_.get(), 0, 0, 0, 0, 0, 0);
  DibBitmap::CopyTo(bottom, composed_thumb_.get(), 0, height - bottom->AbsHeight(), 0, 0, 0, 0);
  return MoveThumb(0);
}

void QorVerticalScrollBar::OnMouseDown(int32_t x, int32_t y) {
  const minwin::POINT point{x, y};
  const RECT track = GetTrackRect();
  if (minwin::PtInRect(&track, point) == 0) return;
  const RECT thumb = GetThumbRect();
  if (minwin::PtInRect(&thumb, point) != 0) {
    dragging_ = 1;
    previous_capture_ = minwin::SetCapture(Handle());
    // If the bar already had the capture there is no one to give it back to on release.
    if (previous_capture_ == Handle()) previous_capture_ = 0;
    press_x_ = x;
    press_y_ = y;
    // Distance from the thumb's top to the pointer, so the thumb does not jump when grabbed: a
    // press at 80 on a thumb starting at 66 keeps 14.
    grab_offset_ = y - thumb.top;
    StartRepeat(kScrollDragTimer);
    return;
  }
  if (scrollable_ == nullptr) return;
  if (y < thumb.top) {
    PageBackStep();
    // The first step happens at once. It repeats only if the thumb, measured again after the move,
    // has not yet reached the pressed point.
    if (y < GetThumbRect().top) StartRepeat(kScrollPageBackTimer);
  } else if (y >= thumb.bottom) {
    PageForwardStep();
    if (y > GetThumbRect().bottom) StartRepeat(kScrollPageForwardTimer);
  }
}

minwin::POINT QorVerticalScrollBar::PointerInBar() const {
  // Timer messages carry no mouse position, so the cursor is read afresh and converted from screen
  // to client coordinates.
  minwin::POINT pointer{0, 0};
  minwin::GetCursorPos(&pointer);
  minwin::ScreenToClient(Handle(), &pointer);
  return pointer;
}

void QorVerticalScrollBar::PageBackStep() {
  // One page is one window length, negative here: 10..30 gives -20, and ShiftWindow stops the
  // result at 0..20.
  if (scrollable_ != nullptr && scrollable_->PageUp() != 0) MoveThumb(start_ - end_);
  // Paging ends once the thumb's top has come up to the pointer, so a held button does not carry
  // it further past.
  if (GetThumbRect().top <= PointerInBar().y && repeat_timer_id_ != 0) StopRepeat();
}

void QorVerticalScrollBar::PageForwardStep() {
  if (scrollable_ != nullptr && scrollable_->PageDown() != 0) MoveThumb(end_ - start_);
  if (GetThumbRect().bottom >= PointerInBar().y && repeat_timer_id_ != 0) StopRepeat();
}

// Turns the pointer's position back into a window start, the reverse of GetThumbRect. With track
// 16..216, total 100, window length 25 and a thumb of 50, a thumb top of 66 gives (66 - 16) * 75 /
// 150 = 25.
void QorVerticalScrollBar::OnDragTimer() {
  if (dragging_ == 0) return;
  const minwin::POINT pointer = PointerInBar();
  if (pointer.y == press_y_) return;
  const RECT track = GetTrackRect();
  const int64_t total = total_;
  if (total <= 0) return;
  const int64_t length = end_ - start_;
  const int64_t span = track.bottom - track.top;
  int64_t thumb = length * span / total;
  // The minimum applies only where the track is longer than it, which leaves some free space to
  // divide by.
  if (thumb < kMinimumThumbLength && span >= kMinimumThumbLength + 1) thumb = kMinimumThumbLength;
  const int64_t free_length = span - thumb;
  const RECT client{0, 0, ClientWidth(), ClientHeight()};
  int64_t y = 0;
  if (minwin::PtInRect(&client, pointer) != 0) {
    y = std::max<int64_t>(std::min<int64_t>(pointer.y - grab_offset_, track.bottom - thumb), track.top);
  } else {
    // Off the bar, sideways included, the target is the thumb's top at the time of the press, so
    // the content goes back to about where the drag began.
    y = press_y_ - grab_offset_;
  }
  // A thumb that fills the track has nowhere to go, and the division below needs a positive
  // divisor.
  if (free_length <= 0 || scrollable_ == nullptr) return;
  const int64_t new_start = (y - track.top) * (total - length) / free_length;
  if (new_start == start_) return;
  const auto delta = static_cast<int32_t>(new_start - start_);
  // The thumb follows by the requested delta, not the returned value, and stays put if the content
  // refused to move.
  if (scrollable_->ScrollVertical(delta) != 0) MoveThumb(delta);
}

}  // namespace qor::ui
