/*
 * Implements a scrolling list window whose cells can be selected and dragged, together with the
 * floating picture shown during a drag. Layout gives visible items positions in content
 * coordinates, and the scroll offset turns these into client rectangles. Pictures are composed
 * into an off-screen content bitmap only for the stretch in view, and painting then joins
 * background, content and captions. Window messages drive selection, dragging and keyboard
 * movement, and the outcome is posted to the parent as WM_COMMAND. After a change of items or cell
 * size, layout has to run before redrawing, because composing relies on the positions and bitmap
 * size that layout sets.
 */
#include "ui/toolkit/qor_drag_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "minwin/bitmap_blit.h"
#include "minwin/cursor_image.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/rect_region.h"
#include "minwin/text_draw.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "os/win32_resources.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kListStyle = 0x56010000;
constexpr uint16_t kGameCursorId = 1001;
// Distances are compared squared, which saves a square root: a move of (3, 4) gives 9 + 16 = 25
// and counts as a drag, while (3, 3) gives 18 and does not.
constexpr int32_t kDragThresholdSquared = 25;

// Returns null when there is no loaded source, so the caller has to cope with a missing piece. The
// piece takes its format from the source picture.
std::unique_ptr<DibBitmap> PieceOfLoaded(const DibBitmap* picture, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
  if (picture == nullptr || !picture->IsLoaded()) return nullptr;
  auto piece = DibBitmap::ConstructBlankLike(width, height, picture);
  DibBitmap::CopyTo(picture, piece.get(), 0, 0, x, y, width, height);
  return piece;
}

// Leading characters that agree, the terminating zero counted when both texts end together.
int32_t MatchScore(const std::string& name, const std::string& text, bool case_sensitive) {
  // The extra position lets the terminator take part, so an exact name beats a longer one: for the
  // text "ab", the name "ab" scores 3 and "abc" scores 2.
  const size_t limit = std::min(name.size(), text.size()) + 1;
  int32_t score = 0;
  for (size_t i = 0; i < limit; ++i) {
    const char a = i < name.size() ? name[i] : '\0';
    const char b = i < text.size() ? text[i] : '\0';
    const bool same = case_sensitive ? a == b : CompareNoCase(std::string_view(&a, 1), std::string_view(&b, 1)) == 0;
    if (!same) break;
    ++score;
  }
  return score;
}

}  // namespace

// Each coordinate is cut to 16 bits, x in the low half and y in the high half. For example (-1, 2)
// becomes 0x0002FFFF. Values outside -32768 to 32767 do not survive the round trip.
LPARAM PackPoint(int32_t x, int32_t y) {
  return static_cast<LPARAM>(static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

minwin::POINT UnpackPoint(LPARAM packed) {
  // The casts to a signed 16-bit type bring negative coordinates back, so 0xFFFF reads as -1.
  // Mouse positions go negative when the pointer is captured and leaves the window to the left or
  // above.
  return minwin::POINT{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>((packed >> 16) & 0xFFFF)};
}

// --- DragImage ---

DragImage::DragImage(HWND host) : host_(host) {}

DragImage::~DragImage() { Hide(); }

void DragImage::ClearImage() { image_.reset(); }

// Refused while the image is shown, because the work bitmap was sized for the current picture. A
// null or unloaded bitmap is accepted and leaves no image, after which Show returns 0.
bool DragImage::SetImage(const DibBitmap* bitmap) {
  if (shown_) return false;
  image_.reset();
  if (bitmap == nullptr || !bitmap->IsLoaded()) return true;
  image_ = DibBitmap::ConstructBlankLike(bitmap->Width(), bitmap->AbsHeight(), bitmap);
  DibBitmap::CopyTo(bitmap, image_.get(), 0, 0, 0, 0, 0, 0);
  // The key index is set on the copy as well, since DrawAt lays this copy over the background with
  // that colour left out.
  image_->SetKeyIndex(bitmap->KeyIndex());
  return true;
}

// The hotspot is the point inside the picture that stays under the pointer. It is fixed while
// shown, so that positions worked out by Show and MoveTo agree.
bool DragImage::SetHotspot(int32_t x, int32_t y) {
  if (shown_) return false;
  hotspot_x_ = x;
  hotspot_y_ = y;
  return true;
}

// Builds the finished cell off screen, saved background first and picture on top, and sends it to
// the window in one copy, so the bare background never appears at the new place. Needs the image,
// saved and work bitmaps, which exist together only after Show has succeeded.
void DragImage::DrawAt(HDC dc, int32_t x, int32_t y) {
  const int32_t width = image_->Width();
  const int32_t height = image_->AbsHeight();
  DibBitmap::CopyTo(saved_.get(), work_.get(), 0, 0, x, y, width, height);
  DibBitmap::CopyTransparent(image_.get(), work_.get(), 0, 0);
  DibBitmap::DrawToDc(work_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, x, y, 0, 0, width, height);
}

// The saved bitmap covers the host's client area from its origin, so source and target coordinates
// are the same. It has to run before last_x_ and last_y_ change, as they tell which area to put
// back.
void DragImage::RestoreUnder(HDC dc) {
  DibBitmap::DrawToDc(saved_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, last_x_, last_y_, last_x_, last_y_,
                      image_->Width(), image_->AbsHeight());
}

// Returns 1 only when the image has become visible. It takes one snapshot of the host's client
// area, which MoveTo and Hide then use to put back what the picture covered.
int32_t DragImage::Show(minwin::POINT point) {
  if (shown_ || image_ == nullptr || host_ == 0 || minwin::IsWindow(host_) == 0) return 0;
  saved_style_ = static_cast<uint32_t>(minwin::GetWindowLongA(host_, minwin::GWL_STYLE));
  // Without WS_CLIPCHILDREN, drawing through the host's device context also reaches the area of
  // its child windows. The old style is kept and restored by Hide, or below if the bitmaps cannot
  // be made.
  minwin::SetWindowLongA(host_, minwin::GWL_STYLE,
                         static_cast<minwin::LONG>(saved_style_ & ~minwin::WS_CLIPCHILDREN));
  RECT client{};
  minwin::GetClientRect(host_, &client);
  const HDC dc = minwin::GetDC(host_);
  saved_ = DibBitmap::ConstructDibSectionLike(client.right, client.bottom, image_.get(), dc);
  work_ = DibBitmap::ConstructBlankLike(image_->Width(), image_->AbsHeight(), image_.get());
  if (!IsLoaded(saved_.get()) || !IsLoaded(work_.get())) {
    saved_.reset();
    work_.reset();
    minwin::ReleaseDC(host_, dc);
    minwin::SetWindowLongA(host_, minwin::GWL_STYLE, static_cast<minwin::LONG>(saved_style_));
    return 0;
  }
  const HDC memory = minwin::CreateCompatibleDC(dc);
  const minwin::HGDIOBJ previous = minwin::SelectObject(memory, saved_->DibSectionHandle());
  // The snapshot has to be taken before the first DrawAt, or the picture itself would become part
  // of the saved background.
  minwin::BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, minwin::SRCCOPY);
  // The previous object is selected back first, so the bitmap is no longer held by the memory
  // context when that is deleted.
  minwin::SelectObject(memory, previous);
  minwin::DeleteDC(memory);
  // Turns the pointer position into the picture's top left corner: a pointer at (100, 50) with a
  // hotspot of (12, 8) gives (88, 42).
  last_x_ = point.x - hotspot_x_;
  last_y_ = point.y - hotspot_y_;
  shown_ = true;
  const HPALETTE palette = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  DrawAt(dc, last_x_, last_y_);
  minwin::SelectPalette(dc, palette, 0);
  minwin::ReleaseDC(host_, dc);
  return 1;
}

// Puts back the pixels at the old corner, then draws at the new one; the reverse order would wipe
// out part of the new picture where the two overlap. The snapshot made by Show is reused, not
// renewed.
void DragImage::MoveTo(minwin::POINT point) {
  if (!shown_) return;
  const HDC dc = minwin::GetDC(host_);
  const HPALETTE palette = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  RestoreUnder(dc);
  last_x_ = point.x - hotspot_x_;
  last_y_ = point.y - hotspot_y_;
  DrawAt(dc, last_x_, last_y_);
  minwin::SelectPalette(dc, palette, 0);
  minwin::ReleaseDC(host_, dc);
}

// Safe to call when nothing is shown: it then returns 0, which the destructor relies on. If the
// host window is already gone, the drawing and style steps are skipped and only the bitmaps and
// the state are dropped.
int32_t DragImage::Hide() {
  if (!shown_) return 0;
  if (minwin::IsWindow(host_) != 0) {
    const HDC dc = minwin::GetDC(host_);
    const HPALETTE palette = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
    RestoreUnder(dc);
    minwin::SelectPalette(dc, palette, 0);
    minwin::ReleaseDC(host_, dc);
    minwin::SetWindowLongA(host_, minwin::GWL_STYLE, static_cast<minwin::LONG>(saved_style_));
  }
  saved_.reset();
  work_.reset();
  shown_ = false;
  return 1;
}

// --- QorDragList ---

QorDragList::QorDragList(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                         const DibBitmap* parent_background, int32_t id, int32_t cell_width, int32_t cell_height,
                         int32_t line_step, int32_t direction, HCURSOR cursor)
    : QorWindow(module, "QorDragList", kListStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      items_(new QorListItemList(kSortById)),
      caller_cursor_(cursor),
      line_step_(line_step != 0 ? line_step : 10),
      cell_width_(cell_width),
      cell_height_(cell_height),
      direction_(direction),
      drag_host_(parent != nullptr ? parent->Handle() : 0) {
  SetId(id);
  background_ = PieceOfLoaded(parent_background, x, y, ClientWidth(), ClientHeight());
  // Both bitmaps take their format from the parent's background. Without a loaded one they stay
  // null, and layout, composing and painting test for that and skip the picture work.
  if (parent_background != nullptr && parent_background->IsLoaded()) {
    content_ = DibBitmap::ConstructBlankLike(ClientWidth(), ClientHeight(), parent_background);
    composite_ = DibBitmap::ConstructBlankLike(ClientWidth(), ClientHeight(), parent_background);
  }
  // The drag cursor is chosen in order: the caller's, the application's resource, then the system
  // arrow. The caller's own cursor is also kept apart, because OnMouseMove treats it differently
  // during a drag.
  drag_cursor_ = caller_cursor_;
  if (drag_cursor_ == nullptr && QorApp::Current() != nullptr) {
    drag_cursor_ = minwin::LoadCursorA(QorApp::Current()->Module(), os::MakeIntResource(kGameCursorId));
  }
  if (drag_cursor_ == nullptr) drag_cursor_ = minwin::LoadCursorA(nullptr, minwin::IDC_ARROW);
}

QorDragList::~QorDragList() {
  // Only a list this window owns is deleted; one handed in through UseExternalList stays with its
  // owner.
  if ((flags & kDragExternalList) == 0) delete items_;
  drag_image_.reset();
}

// Tests whether a remembered pointer is still in the list. OnMouseMove asks this before it touches
// the previous hover item.
bool QorDragList::Holds(const QorListItem* item) const {
  return item != nullptr && items_ != nullptr && items_->FindNode(item) != items_->End();
}

// The flag has to be tested for the old list before it is set for the new one. The hover pointer
// is cleared because it belongs to the old list. Nothing is laid out or drawn here, so a call to
// Refresh should follow.
void QorDragList::UseExternalList(QorListItemList* list) {
  if ((flags & kDragExternalList) == 0) delete items_;
  flags |= kDragExternalList;
  items_ = list;
  hover_ = nullptr;
}

// Item positions and caption rectangles keep the old size until the next layout, while hit testing
// uses the new size at once. Call Refresh afterwards to bring them together.
void QorDragList::SetItemSize(int32_t width, int32_t height) {
  cell_width_ = width;
  cell_height_ = height;
}

void QorDragList::CopyBackground(const DibBitmap* bitmap, int32_t x, int32_t y) {
  if (bitmap == nullptr || !bitmap->IsLoaded()) return;
  // A background is created only if the constructor had none to cut out; otherwise the existing
  // bitmap is overwritten in place.
  if (background_ == nullptr) {
    const HDC dc = minwin::GetDC(Handle());
    background_ = DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), bitmap, dc);
    minwin::ReleaseDC(Handle(), dc);
  }
  DibBitmap::CopyTo(bitmap, background_.get(), 0, 0, x, y, ClientWidth(), ClientHeight());
}

// A handle that is not a visible window leaves the current host as it is. The drag image is
// rebuilt only when the handle belongs to a toolkit window, and it prefers the application's main
// window as its surface. Otherwise there is no image, and dragging goes on without a picture.
void QorDragList::SetDragHostWindow(HWND handle) {
  if (minwin::IsWindow(handle) == 0 || minwin::IsWindowVisible(handle) == 0) return;
  drag_host_ = handle;
  drag_image_.reset();
  if (QorWindow::FromHandle(handle) != nullptr) {
    drag_image_ = std::make_unique<DragImage>(QorApp::Current() != nullptr ? QorApp::Current()->Handle() : handle);
  }
}

// Moves the items one by one into a new list with the given order. An external list is emptied by
// this but not deleted, and the window owns the new list from then on, hence the cleared flag.
void QorDragList::SetSortOrder(uint32_t sort_flags) {
  auto* sorted = new QorListItemList(sort_flags);
  if (items_ != nullptr) {
    while (items_->Count() != 0) {
      QorListItem* item = *items_->Begin();
      items_->Remove(item);
      sorted->Insert(item);
    }
    if ((flags & kDragExternalList) == 0) delete items_;
  }
  items_ = sorted;
  flags &= ~kDragExternalList;
  LayoutItems();
  RedrawItems();
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void QorDragList::Refresh() {
  LayoutItems();
  RedrawItems();
}

// Walks the visible items in list order and gives each the current corner, then moves that corner
// on by one cell. Afterwards it derives the content size, the scroll limit and the client
// rectangles from where the corner ended. Hidden items take no space and keep their old positions.
void QorDragList::LayoutItems() {
  const int32_t client_width = ClientWidth();
  const int32_t client_height = ClientHeight();
  const QorScrollBar* vertical = VerticalBar();
  const QorScrollBar* horizontal = HorizontalBar();
  const bool grid = (flags & kDragGrid) != 0;
  const int32_t usable_height = client_height - (horizontal != nullptr ? horizontal->ClientHeight() : 0);
  // A grid with only a horizontal bar fills columns from top to bottom; any other grid fills rows
  // from left to right.
  const bool column_fill = grid && horizontal != nullptr && vertical == nullptr && usable_height != 0;
  const int32_t usable_width =
      client_width - (vertical != nullptr && horizontal == nullptr ? static_cast<int32_t>(vertical->BarWidth()) : 0);
  int32_t x = 0;
  int32_t y = 0;
  if (items_ != nullptr) {
    for (QorListItem* item : items_->AllItems()) {
      if (!item->IsVisible()) continue;
      item->layout_x = x;
      item->layout_y = y;
      if (!grid) {
        if (Vertical()) {
          y += cell_height_;
        } else {
          x += cell_width_;
        }
      } else if (column_fill) {
        // The corner still belongs to the cell just placed, so the next one needs room up to y
        // plus two cells. With a usable height of 100 and cells of 30, y = 30 gives 90 and goes on
        // to 60, then y = 60 gives 120 and starts a new column: three cells per column.
        if (y + 2 * cell_height_ > usable_height) {
          x += cell_width_;
          y = 0;
        } else {
          y += cell_height_;
        }
      } else if (usable_width > 0) {
        if (x + 2 * cell_width_ > usable_width) {
          y += cell_height_;
          x = 0;
        } else {
          x += cell_width_;
        }
      }
    }
  }
  // A column or row begun but not filled has not yet been counted in the content size. If the last
  // cell filled it exactly, the wrap above has already moved on and nothing is added.
  if (grid && column_fill && y != 0) x += cell_width_;
  if (grid && !column_fill && x != 0) y += cell_height_;
  content_width_ = std::max(client_width, x);
  // Content that reaches the client height gets 5 extra pixels below the last cell. With a client
  // height of 100, y = 99 gives 100 and nothing to scroll in a vertical list, while y = 100 gives
  // 105 and a scroll range of 5.
  content_height_ = y < client_height ? client_height : y + 5;
  // The bitmap grows but is never shrunk here, so it may be larger than the content size.
  if (IsLoaded(content_.get()) && (content_->Width() < content_width_ || content_->AbsHeight() < content_height_)) {
    content_ = DibBitmap::ConstructBlankLike(content_width_, content_height_, content_.get());
    // Blank until the next redraw.
    content_live_ = false;
  }
  max_scroll_ = Vertical() ? content_height_ - client_height : content_width_ - client_width;
  if (max_scroll_ < 1) max_scroll_ = 0;
  // A list that has become shorter must not leave the view beyond its end. This comes before
  // PlaceCells, which uses the offset.
  scroll_ = std::min(scroll_, max_scroll_);
  SetVerticalRange(max_scroll_ + client_height);
  SetHorizontalRange(max_scroll_ + client_width);
  PlaceCells();
}

// Derives client rectangles from content positions: layout_y = 120 with a scroll of 50 gives a top
// of 70. It has to run after every change to the layout or the scroll offset, since captions,
// hover invalidation and ScrollIntoView read these rectangles. The moving axis is held in 16 bits.
void QorDragList::PlaceCells() {
  if (items_ == nullptr) return;
  for (QorListItem* item : items_->AllItems()) {
    if (!item->IsVisible()) continue;
    const int32_t left = Vertical() ? item->layout_x : static_cast<int16_t>(item->layout_x - scroll_);
    const int32_t top = Vertical() ? static_cast<int16_t>(item->layout_y - scroll_) : item->layout_y;
    item->caption_rect = RECT{left, top, left + cell_width_, top + cell_height_};
  }
}

void QorDragList::RedrawItems() {
  // The first visible picture with a non-zero key supplies the fill colour. Empty parts of the
  // content are filled with it, and Paint leaves that colour out so the background shows through.
  // If no picture qualifies, the previous value stays.
  if (items_ != nullptr) {
    for (const QorListItem* item : items_->AllItems()) {
      const DibBitmap* picture = item->IsVisible() ? item->CurrentBitmap() : nullptr;
      if (picture != nullptr && picture->IsLoaded() && picture->KeyIndex() != 0) {
        fill_index_ = picture->KeyIndex();
        break;
      }
    }
  }
  // Marks the content as usable before composing, since ComposeContent does nothing otherwise. The
  // empty range discards what was drawn before and forces the visible stretch to be rebuilt.
  content_live_ = true;
  composed_from_ = 0;
  composed_to_ = 0;
  ComposeContent(ViewStart(), ViewStart() + ViewExtent());
  // The drag picture is a client-sized bitmap holding just the selected cells, so it is rebuilt
  // with each redraw to follow the selection.
  if (IsLoaded(drag_bitmap_.get())) {
    DibBitmap::FillRect(drag_bitmap_.get(), 0, 0, drag_bitmap_->Width(), drag_bitmap_->AbsHeight(), fill_index_);
    if (items_ != nullptr) {
      for (const QorListItem* item : items_->AllItems()) {
        if (item->IsVisible() && (item->flags & kItemSelected) != 0) DrawDragCell(*item);
      }
    }
  }
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Draws at the cell's place in the client area, with the scroll offset taken off, so the drag
// picture lines up with the window. That is why the press point can serve as its hotspot.
void QorDragList::DrawDragCell(const QorListItem& item) {
  const DibBitmap* picture = item.CurrentBitmap();
  if (picture == nullptr || !picture->IsLoaded()) return;
  const uint8_t key = drag_bitmap_->KeyIndex();
  DibBitmap::CopyTransparent(picture, drag_bitmap_.get(), item.layout_x - (Vertical() ? 0 : scroll_),
                             item.layout_y - (Vertical() ? scroll_ : 0));
  // The key is put back so that the drag bitmap keeps its own after the copy.
  drag_bitmap_->SetKeyIndex(key);
}

int32_t QorDragList::ViewStart() const { return std::max(scroll_, 0); }

int32_t QorDragList::ViewExtent() const { return Vertical() ? ClientHeight() : ClientWidth(); }

// Composes the whole length first, because normally just the stretches that have been in view are
// filled in. May return null, and after a layout that enlarged the bitmap it is blank until
// RedrawItems has run.
DibBitmap* QorDragList::Content() const {
  if (IsLoaded(content_.get())) ComposeContent(0, Vertical() ? content_->AbsHeight() : content_->Width());
  return content_.get();
}

// Keeps one unbroken stretch, from composed_from_ up to but not including composed_to_, that is
// known to be drawn, and adds only what is lacking. With 0 to 300 done, a request for 200 to 500
// draws 300 to 500.
void QorDragList::ComposeContent(int32_t from, int32_t to) const {
  if (!content_live_ || !IsLoaded(content_.get())) return;
  from = std::max(from, 0);
  to = std::min(to, Vertical() ? content_->AbsHeight() : content_->Width());
  if (from >= to) return;
  // Stretches that merely touch count as joined, so scrolling on from the exact end still extends
  // the old one. A request for 600 to 900 after 0 to 300 replaces it, and 0 to 300 is drawn again
  // when next needed.
  if (composed_from_ >= composed_to_ || to < composed_from_ || from > composed_to_) {
    // Apart from what is already composed: the old stretch is given up rather than filling the gap.
    ComposeStretch(from, to);
    composed_from_ = from;
    composed_to_ = to;
    return;
  }
  if (from < composed_from_) ComposeStretch(from, composed_from_);
  if (to > composed_to_) ComposeStretch(composed_to_, to);
  composed_from_ = std::min(from, composed_from_);
  composed_to_ = std::max(to, composed_to_);
}

// Clears the stretch to the fill colour, then draws the part of each visible picture that falls
// inside it. Positions run along the scroll axis, and the end is not included.
void QorDragList::ComposeStretch(int32_t from, int32_t to) const {
  DibBitmap* content = content_.get();
  const bool vertical = Vertical();
  if (vertical) {
    DibBitmap::FillRect(content, 0, from, content->Width(), to - from, fill_index_);
  } else {
    DibBitmap::FillRect(content, from, 0, to - from, content->AbsHeight(), fill_index_);
  }
  if (items_ == nullptr) return;
  for (const QorListItem* item : items_->AllItems()) {
    if (!item->IsVisible()) continue;
    const DibBitmap* picture = item->CurrentBitmap();
    if (picture == nullptr || !picture->IsLoaded()) continue;
    const int32_t start = vertical ? item->layout_y : item->layout_x;
    const int32_t length = vertical ? picture->AbsHeight() : picture->Width();
    const int32_t first = std::max(start, from);
    const int32_t last = std::min(start + length, to);
    if (first >= last) continue;
    if (picture->BitCount() != 8) {
      // A true-colour picture keys on its own colour, which only the whole-picture copy knows.
      DibBitmap::CopyTransparent(picture, content, item->layout_x, item->layout_y);
    } else if (vertical) {
      DibBitmap::CopyTransparentRect(picture, content, item->layout_x, first, picture->KeyIndex(), 0, first - start,
                                     picture->Width(), last - first);
    } else {
      DibBitmap::CopyTransparentRect(picture, content, first, item->layout_y, picture->KeyIndex(), first - start, 0,
                                     last - first, picture->AbsHeight());
    }
  }
}

// Fills the given list with copies, so its contents do not depend on this window's items. A copy
// is released to the list only after Insert accepts it; one that is refused is freed at once.
void QorDragList::CopySelectedItems(QorListItemList& out) const {
  out.Clear();
  if (items_ == nullptr) return;
  for (const QorListItem* item : items_->AllItems()) {
    if (!item->IsVisible() || (item->flags & kItemSelected) == 0) continue;
    auto copy = std::make_unique<QorListItem>(item->item_id);
    copy->ConstructCopy(*item);
    if (out.Insert(copy.get()) != 0) copy.release();
  }
}

// Hidden items lose their mark as well. The redraw is skipped if nothing was selected, and no
// notification is sent.
void QorDragList::ClearSelection() {
  if (items_ == nullptr) return;
  bool any = false;
  for (QorListItem* item : items_->AllItems()) {
    any = any || (item->flags & kItemSelected) != 0;
    item->flags &= ~kItemSelected;
  }
  if (any) RedrawItems();
}

// Packs the code into the high word and the control id into the low word, as WM_COMMAND expects.
// The message is posted, so the parent handles it after the current message; lParam must not point
// to anything short-lived.
void QorDragList::Notify(uint32_t code, LPARAM lParam) {
  const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
  minwin::PostMessageA(parent, minwin::WM_COMMAND, (static_cast<WPARAM>(code) << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF),
                       lParam);
}

// Adds the first visible item with this id to the selection, or replaces the selection in single
// selection mode. The notification depends on the argument alone and goes out even if no item
// matched.
void QorDragList::SelectById(int32_t id, bool notify) {
  if ((flags & kDragSingleSelection) != 0) ClearSelection();
  if (items_ != nullptr) {
    for (QorListItem* item : items_->AllItems()) {
      if (item->IsVisible() && item->item_id == id) {
        item->flags |= kItemSelected;
        RedrawItems();
        break;
      }
    }
  }
  if (notify) Notify(kNotifySelectionChanged, 0);
}

// The corners are in content coordinates and may come in either order. Borders count as touching,
// so a cell that only meets the edge is included. Existing marks stay, which makes this an
// addition to the selection.
void QorDragList::SelectInRect(LPARAM a, LPARAM b) {
  if (items_ == nullptr) return;
  const minwin::POINT first = UnpackPoint(a);
  const minwin::POINT second = UnpackPoint(b);
  const int32_t left = std::min(first.x, second.x);
  const int32_t right = std::max(first.x, second.x);
  const int32_t top = std::min(first.y, second.y);
  const int32_t bottom = std::max(first.y, second.y);
  bool any = false;
  for (QorListItem* item : items_->AllItems()) {
    if (!item->IsVisible()) continue;
    if (item->layout_x <= right && item->layout_x + cell_width_ >= left && item->layout_y <= bottom &&
        item->layout_y + cell_height_ >= top) {
      item->flags |= kItemSelected;
      any = true;
    }
  }
  if (any) RedrawItems();
}

// Selects the visible item whose name shares the longest beginning with the text; one common
// character is enough. For "Axl" the name "Axe" scores 2 and "Axle" scores 3, so the latter wins,
// and on a tie the earlier item stays. Returns the winner's id, or 0 if there is none.
int32_t QorDragList::SelectByPrefix(const char* text, bool notify, bool case_sensitive) {
  if (text == nullptr || text[0] == '\0' || items_ == nullptr) return 0;
  const std::string wanted(text);
  QorListItem* winner = nullptr;
  int32_t best = 0;
  for (QorListItem* item : items_->AllItems()) {
    if (!item->IsVisible() || item->name.empty()) continue;
    const int32_t score = MatchScore(item->name, wanted, case_sensitive);
    // A name whose first character differs is passed over.
    if (score == 0) continue;
    // The names are in order: once a match gets worse, no better one follows.
    if (score < best) break;
    if (score > best) {
      best = score;
      winner = item;
    }
  }
  if (winner == nullptr) return 0;
  // A winner that is already selected is neither announced nor scrolled to again, though its id is
  // still returned.
  if ((winner->flags & kItemSelected) == 0) {
    SelectById(winner->item_id, notify);
    ScrollIntoView(winner->item_id);
  }
  return winner->item_id;
}

// Scrolls by the smallest distance that shows the cell. With a view of 300, a cell from 290 to 330
// gives a delta of 30, and one starting at -20 gives -20. It reads the rectangles PlaceCells left,
// so they must match the current offset.
void QorDragList::ScrollIntoView(int32_t id) {
  QorListItem* item = items_ != nullptr ? items_->FindById(id) : nullptr;
  if (item == nullptr || !item->IsVisible()) return;
  const RECT& cell = item->caption_rect;
  const int32_t start = Vertical() ? cell.top : cell.left;
  const int32_t end = Vertical() ? cell.bottom : cell.right;
  const int32_t extent = Vertical() ? ClientHeight() : ClientWidth();
  int32_t delta = 0;
  if (end > extent) {
    delta = end - extent;
  } else if (start < 0) {
    delta = start;
  }
  if (delta == 0) return;
  scroll_ += delta;
  // The offset is changed here directly, so the vertical bar has to be moved by the same amount to
  // stay in step.
  if (Vertical()) ScrollVerticalBarBy(delta);
  PlaceCells();
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

QorListItem* QorDragList::FindItem(int32_t id) const { return items_ != nullptr ? items_->FindById(id) : nullptr; }

QorListItem* QorDragList::FirstVisibleItem() const { return items_ != nullptr ? items_->FirstVisibleItem() : nullptr; }

// Takes content coordinates, so client positions must go through ToContentPoint first. Both
// borders belong to the cell, so a point on a shared border goes to the item that comes first in
// the list.
QorListItem* QorDragList::ItemAtPoint(LPARAM content_point) const {
  if (items_ == nullptr) return nullptr;
  const minwin::POINT point = UnpackPoint(content_point);
  for (QorListItem* item : items_->AllItems()) {
    if (!item->IsVisible()) continue;
    if (point.x >= item->layout_x && point.x <= item->layout_x + cell_width_ && point.y >= item->layout_y &&
        point.y <= item->layout_y + cell_height_) {
      return item;
    }
  }
  return nullptr;
}

// Adds the offset on the scrolling axis: client y = 10 with a scroll of 50 becomes 60 in a
// vertical list.
LPARAM QorDragList::ToContentPoint(LPARAM client_point) const {
  const minwin::POINT point = UnpackPoint(client_point);
  return Vertical() ? PackPoint(point.x, point.y + scroll_) : PackPoint(point.x + scroll_, point.y);
}

// Works out where the caption lies in client coordinates. An item without a name yields its whole
// cell, moved by the caption offset.
RECT QorDragList::ItemTextRect(const QorListItem& item) {
  RECT rect = item.caption_rect;
  if (!item.name.empty()) {
    const RECT cell = item.caption_rect;
    const HDC dc = minwin::GetDC(Handle());
    SelectOwnFont(dc);
    RECT measured = cell;
    // Measuring is done without the alignment flags, and the measured size is then placed by hand.
    // In a cell from 0 to 100, a text 40 wide ends up at 30 to 70 when centred.
    const uint32_t format =
        (caption_format_ & ~(minwin::DT_CENTER | minwin::DT_RIGHT | minwin::DT_BOTTOM)) | minwin::DT_CALCRECT;
    minwin::DrawTextA(dc, item.name.c_str(), -1, &measured, format);
    RestoreFont(dc);
    minwin::ReleaseDC(Handle(), dc);
    const int32_t width = measured.right - measured.left;
    const int32_t height = measured.bottom - measured.top;
    rect = measured;
    if ((caption_format_ & minwin::DT_BOTTOM) != 0) {
      rect.bottom = cell.bottom;
      rect.top = cell.bottom - height;
    }
    if ((caption_format_ & minwin::DT_RIGHT) != 0) {
      rect.right = cell.right;
      rect.left = cell.right - width;
    } else if ((caption_format_ & minwin::DT_CENTER) != 0) {
      rect.left = cell.left + (cell.right - cell.left) / 2 - width / 2;
      rect.right = rect.left + width;
    }
  }
  rect.left += caption_x_;
  rect.right += caption_x_;
  rect.top += caption_y_;
  rect.bottom += caption_y_;
  return rect;
}

// Builds the picture off screen in order, background first and then content with the fill colour
// left out, and copies it to the window in one step. Captions are drawn straight onto the window
// afterwards, since the copy would cover them.
void QorDragList::Paint(HDC dc) {
  const HPALETTE palette = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  if (IsLoaded(composite_.get())) {
    if (IsLoaded(background_.get())) {
      DibBitmap::CopyTo(background_.get(), composite_.get(), 0, 0, 0, 0, 0, 0);
    } else {
      DibBitmap::FillRect(composite_.get(), 0, 0, composite_->Width(), composite_->AbsHeight(), 0);
    }
    if (IsLoaded(content_.get())) {
      ComposeContent(ViewStart(), ViewStart() + ViewExtent());
      DibBitmap::CopyTransparentRect(content_.get(), composite_.get(), 0, 0, fill_index_, Vertical() ? 0 : scroll_,
                                     Vertical() ? scroll_ : 0, ClientWidth(), ClientHeight());
    }
    DibBitmap::DrawToDc(composite_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
  }
  minwin::SelectPalette(dc, palette, 0);
  // Starts with the item under the client's top left corner, so items scrolled out before it need
  // no work. If no item lies there, which includes an empty or missing list, no captions are drawn
  // and the loop below never meets a null list.
  QorListItem* first = ItemAtPoint(ToContentPoint(0));
  if (first == nullptr) return;
  minwin::SetBkMode(dc, minwin::TRANSPARENT);
  const int32_t view_left = Vertical() ? 0 : scroll_;
  const int32_t view_top = Vertical() ? scroll_ : 0;
  bool started = false;
  for (QorListItem* item : items_->AllItems()) {
    started = started || item == first;
    if (!started || !item->IsVisible()) continue;
    if (item->layout_x >= view_left + ClientWidth() || item->layout_y >= view_top + ClientHeight()) break;
    if (item->name.empty()) continue;
    const bool selected = (item->flags & kItemSelected) != 0;
    const bool highlighted = (item->flags & kItemHighlighted) != 0;
    uint32_t colour = 0;
    // Selected takes precedence over highlighted, and highlighted over normal, both for the item's
    // own colours and for the window's.
    if (item->own_colours != 0) {
      colour = selected ? item->selected_colour : highlighted ? item->highlighted_colour : item->normal_colour;
    } else {
      colour = selected ? selected_colour_ : highlighted ? highlighted_colour_ : normal_colour_;
    }
    minwin::SetTextColor(dc, colour);
    if (item->font_slot != 0) SetFont(item->font_slot);
    uint32_t format = item->caption_format != 0 ? static_cast<uint32_t>(item->caption_format) : caption_format_;
    RECT rect = item->caption_rect;
    const int32_t dx = caption_x_ + item->caption_offset_x;
    const int32_t dy = caption_y_ + item->caption_offset_y;
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    // The low two bits hold the horizontal alignment. The margin goes on the side away from the
    // aligned edge, or on both sides for centred text, which keeps long captions from touching the
    // neighbouring cell.
    switch (format & 3) {
      case 2:
        rect.left += 3;
        break;
      case 1:
        rect.left += 2;
        rect.right -= 2;
        break;
      case 0:
        rect.right -= 3;
        break;
      default:
        break;
    }
    if ((format & minwin::DT_WORDBREAK) != 0) format |= minwin::DT_NOCLIP;
    SelectOwnFont(dc);
    // DrawText honours DT_BOTTOM only for single lines, so for wrapped text the height is measured
    // and the top is moved down. In a rectangle from 0 to 60, text 26 high starts at 34; text 80
    // high keeps the top at 0.
    if ((format & minwin::DT_BOTTOM) != 0 && (format & minwin::DT_SINGLELINE) == 0) {
      RECT measured = rect;
      minwin::DrawTextA(dc, item->name.c_str(), -1, &measured,
                        (format & ~(minwin::DT_BOTTOM | minwin::DT_SINGLELINE)) | minwin::DT_CALCRECT);
      rect.top = std::max(rect.top, rect.bottom - (measured.bottom - measured.top));
    }
    minwin::DrawTextA(dc, item->name.c_str(), -1, &rect, format);
    RestoreFont(dc);
  }
}

// Calls the parent's procedure directly and returns its result, unlike Notify, which posts. Mouse
// coordinates are passed unchanged and so remain relative to this window.
LRESULT QorDragList::ToParent(uint32_t message, WPARAM wParam, LPARAM lParam) {
  return Parent() != nullptr ? Parent()->WindowProc(message, wParam, lParam) : 0;
}

// Control toggles one cell, Shift adds the area from the anchor to the click, and a plain click
// replaces the selection. Control on empty space does nothing, while a plain click there clears
// the selection and still notifies. In single selection mode callers pass no keys, so only the
// plain case applies.
void QorDragList::ClickSelect(uint32_t message, WPARAM keys, LPARAM content_point) {
  (void)message;
  QorListItem* item = ItemAtPoint(content_point);
  if ((keys & minwin::MK_CONTROL) != 0) {
    if (item == nullptr) return;
    item->flags ^= kItemSelected;
    Notify(kNotifySelectionChanged, 0);
    RedrawItems();
    return;
  }
  if ((keys & minwin::MK_SHIFT) != 0) {
    // Without an earlier press there is no anchor, and the area shrinks to the clicked point.
    SelectInRect((flags & kDragHasAnchor) != 0 ? anchor_ : content_point, content_point);
    Notify(kNotifySelectionChanged, 0);
    return;
  }
  if (items_ != nullptr) {
    for (QorListItem* other : items_->AllItems()) other->flags &= ~kItemSelected;
  }
  if (item != nullptr) item->flags |= kItemSelected;
  RedrawItems();
  Notify(kNotifySelectionChanged, 0);
}

// Converts through screen coordinates, because the drag image may live in a different window from
// this list. Without a drag image the result stays in screen coordinates.
minwin::POINT QorDragList::ToImageHost(minwin::POINT client_point) const {
  minwin::POINT point = client_point;
  minwin::ClientToScreen(Handle(), &point);
  if (drag_image_ != nullptr) minwin::ScreenToClient(drag_image_->Host(), &point);
  return point;
}

// Handles three states in turn: a running drag moves the picture, a held button may start a drag,
// and otherwise the hover highlight follows the pointer.
void QorDragList::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  const minwin::POINT point = UnpackPoint(lParam);
  if ((flags & kDragRunning) != 0) {
    if (drag_image_ != nullptr) drag_image_->MoveTo(ToImageHost(point));
    minwin::SetCursor(caller_cursor_ != nullptr && max_scroll_ > 0 ? caller_cursor_ : drag_cursor_);
    return;
  }
  // Holding the capture shows that the press belongs to this window; a button pressed elsewhere
  // and dragged in must not start a drag.
  if ((wParam & minwin::MK_LBUTTON) != 0 && minwin::GetCapture() == Handle() && (flags & kDragDisabled) == 0) {
    // If no press position is on record, the current one becomes the start, so the distance is
    // zero and the drag begins only after further movement.
    if (press_x_ == kNoPress) {
      press_x_ = point.x;
      press_y_ = point.y;
    }
    const int32_t dx = point.x - press_x_;
    const int32_t dy = point.y - press_y_;
    if (dx * dx + dy * dy < kDragThresholdSquared) return;
    flags |= kDragRunning;
    // Pending painting is finished first, because Show takes its snapshot from the pixels then on
    // screen.
    minwin::UpdateWindow(drag_host_);
    if (drag_image_ != nullptr) {
      // Image and hotspot have to be set before Show, which needs an image and afterwards blocks
      // changes to both. With the press point as hotspot and as first position, the picture starts
      // exactly over the cells; the next move brings it to the pointer.
      drag_image_->SetImage(drag_bitmap_.get());
      drag_image_->SetHotspot(press_x_, press_y_);
      minwin::POINT at{press_x_, press_y_};
      const RECT client{0, 0, ClientWidth(), ClientHeight()};
      // A press position outside the client area cannot place the picture, so the corner of the
      // first selected visible item is used instead.
      if (minwin::PtInRect(&client, at) == 0) {
        at = minwin::POINT{0, 0};
        for (const QorListItem* item : items_->AllItems()) {
          if (item->IsVisible() && (item->flags & kItemSelected) != 0) {
            at = minwin::POINT{item->layout_x, item->layout_y};
            break;
          }
        }
      }
      drag_image_->Show(ToImageHost(at));
    }
    return;
  }
  minwin::SetCursor(drag_cursor_);
  if ((flags & kDragHoverHighlight) == 0) return;
  QorListItem* under = ItemAtPoint(ToContentPoint(lParam));
  if (under == hover_) return;
  // The owner may have deleted the previous hover cell since.
  if (Holds(hover_)) {
    hover_->flags &= ~kItemHighlighted;
    minwin::InvalidateRect(Handle(), &hover_->caption_rect, 0);
  }
  hover_ = under;
  if (hover_ != nullptr) {
    hover_->flags |= kItemHighlighted;
    minwin::InvalidateRect(Handle(), &hover_->caption_rect, 0);
  }
}

// Ends a press either as a drop or as a click. A drag that returns to within the threshold posts
// no drop, and a click still pending is then carried out as if no drag had taken place.
void QorDragList::OnButtonUp(WPARAM wParam, LPARAM lParam) {
  const minwin::POINT point = UnpackPoint(lParam);
  if ((flags & kDragRunning) != 0) {
    const bool outside = point.x < 0 || point.y < 0 || point.x > ClientWidth() || point.y > ClientHeight();
    const int32_t dx = point.x - press_x_;
    const int32_t dy = point.y - press_y_;
    if (dx * dx + dy * dy > kDragThresholdSquared - 1 && (outside || (flags & kDragNoInnerDrop) == 0)) {
      // The drop carries the pointer position in screen coordinates, since the target may be
      // another window.
      Notify(kNotifyDrop, static_cast<LPARAM>(minwin::GetMessagePos()));
      // After a drop the delayed click must not run, or it would reduce the selection that was
      // just dragged.
      flags &= ~kDragPendingClick;
    }
  }
  if ((flags & kDragPendingClick) != 0) {
    ClickSelect(minwin::WM_LBUTTONUP, (flags & kDragSingleSelection) != 0 ? 0 : wParam, ToContentPoint(lParam));
  }
  // Releasing the capture sends WM_CAPTURECHANGED, and EndDrag then hides the picture and clears
  // the running flag. The drop test above therefore has to come first.
  if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
  flags &= ~kDragPendingClick;
}

// The common end of a drag, reached when the capture is lost or the mode is cancelled. The running
// flag is cleared before the capture is released, because that release enters this method again,
// and the second pass must find no drag left.
void QorDragList::EndDrag() {
  if ((flags & kDragRunning) != 0) {
    if (drag_image_ != nullptr) drag_image_->Hide();
    flags &= ~kDragRunning;
    RedrawItems();
    minwin::InvalidateRect(drag_host_, nullptr, 0);
  }
  press_x_ = kNoPress;
  press_y_ = kNoPress;
  if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
}

// Movement works on a list of visible items only, so hidden ones are stepped over. The first
// selected cell is the starting point, or the first cell if none is selected.
void QorDragList::OnKeyDown(WPARAM key, LPARAM lParam) {
  std::vector<QorListItem*> cells;
  if (items_ != nullptr) {
    for (QorListItem* item : items_->AllItems()) {
      if (item->IsVisible()) cells.push_back(item);
    }
  }
  // The check for no cells also protects the subtraction and the indexing below.
  if ((flags & kDragPassInput) != 0 || cells.empty()) {
    ToParent(minwin::WM_KEYDOWN, key, lParam);
    return;
  }
  size_t current = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if ((cells[i]->flags & kItemSelected) != 0) {
      current = i;
      break;
    }
  }
  const size_t last = cells.size() - 1;
  // Whole cells per page: a height of 300 with cells of 40 gives 7. A cell height of zero gives a
  // page of 0 instead of a division by zero.
  const size_t page = cell_height_ > 0 ? static_cast<size_t>(std::max(ClientHeight() / cell_height_, 0)) : 0;
  size_t next = current;
  switch (static_cast<int32_t>(key)) {
    case minwin::VK_RETURN:
      if ((cells[current]->flags & kItemSelected) == 0) {
        cells[current]->flags |= kItemSelected;
        RedrawItems();
      }
      Notify(kNotifyActivate, lParam);
      return;
    case minwin::VK_SHIFT:
    case minwin::VK_CONTROL:
    case minwin::VK_MENU: QorWindow::WindowProc(minwin::WM_KEYDOWN, key, lParam); return;
    case minwin::VK_UP:
      if (current == 0) return;
      next = current - 1;
      break;
    case minwin::VK_DOWN:
      if (current == last) return;
      next = current + 1;
      break;
    // The indices are unsigned, so the comparison has to come before the subtraction, which would
    // otherwise wrap round near the start.
    case minwin::VK_PRIOR: next = current > page ? current - page : 0; break;
    case minwin::VK_NEXT: next = std::min(current + page, last); break;
    case minwin::VK_HOME: next = 0; break;
    case minwin::VK_END: next = last; break;
    default:
      ToParent(minwin::WM_KEYDOWN, key, lParam);
      return;
  }
  // Takes the mark off the starting cell, so the selection moves on instead of growing. Any
  // further selected cells are cleared by SelectById only in single selection mode.
  cells[current]->flags &= ~kItemSelected;
  SelectById(cells[next]->item_id, true);
  ScrollIntoView(cells[next]->item_id);
}

LRESULT QorDragList::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      if (drag_image_ == nullptr) {
        drag_image_ =
            std::make_unique<DragImage>(QorApp::Current() != nullptr ? QorApp::Current()->Handle() : drag_host_);
      }
      // The drag bitmap takes its format from the content bitmap. Without one it stays null, and
      // RedrawItems then skips the drag picture.
      if (IsLoaded(content_.get())) {
        drag_bitmap_ = DibBitmap::ConstructBlankLike(ClientWidth(), ClientHeight(), content_.get());
      }
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      Paint(dc);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_ERASEBKGND:
      // Reports the background as erased, since Paint covers the client area from the composite
      // bitmap; erasing first would flicker.
      return 1;
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN: {
      if ((flags & kDragPassInput) != 0) return ToParent(message, wParam, lParam);
      if (message == minwin::WM_RBUTTONDOWN && (flags & kDragRunning) != 0) return 0;
      const HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
      minwin::PostMessageA(parent, kButtonDownMessage, wParam, lParam);
      if (message == minwin::WM_LBUTTONDOWN) {
        // With the capture, moves and the button release reach this window even when the pointer
        // has left it, which dragging to another window depends on.
        CaptureMouse(Handle());
        const minwin::POINT point = UnpackPoint(lParam);
        press_x_ = point.x;
        press_y_ = point.y;
      }
      minwin::SetFocus(Handle());
      const WPARAM keys = (flags & kDragSingleSelection) != 0 ? 0 : wParam;
      const LPARAM content_point = ToContentPoint(lParam);
      const QorListItem* under = ItemAtPoint(content_point);
      // A press on a cell already selected leaves the selection alone until the button is
      // released. Otherwise pressing one of several selected cells would drop the others before
      // they could be dragged together.
      if (under != nullptr && (under->flags & kItemSelected) != 0) {
        flags |= kDragPendingClick | kDragHasAnchor;
      } else {
        ClickSelect(message, keys, content_point);
        flags |= kDragHasAnchor;
      }
      // The anchor is replaced only after ClickSelect, which needs the previous one for a Shift
      // selection.
      anchor_ = content_point;
      return 0;
    }
    case minwin::WM_MOUSEMOVE:
      OnMouseMove(wParam, lParam);
      return 0;
    case minwin::WM_LBUTTONUP:
      if ((flags & kDragPassInput) != 0) return ToParent(message, wParam, lParam);
      OnButtonUp(wParam, lParam);
      return 0;
    case minwin::WM_CAPTURECHANGED:
    case kCancelModeMessage:
      EndDrag();
      return 0;
    case minwin::WM_LBUTTONDBLCLK:
      if ((flags & kDragPassInput) != 0) return ToParent(message, wParam, lParam);
      Notify(kNotifyActivate, lParam);
      return 0;
    case minwin::WM_RBUTTONUP:
      if ((flags & kDragPassInput) != 0) return ToParent(message, wParam, lParam);
      break;
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    default:
      break;
  }
  return QorWindow::WindowProc(message, wParam, lParam);
}

int32_t QorDragList::OnRightClick(int32_t x, int32_t y, QorWindow* window) {
  (void)window;
  // Not passed on while a window of this thread holds the capture, as during a drag. The parent is
  // given this list as the source, not the window received.
  if (Parent() != nullptr && minwin::GetCapture() == 0) Parent()->OnRightClick(x, y, this);
  return 0;
}

// Returns 1 if the offset changed and 0 at either end. With an offset of 95, a limit of 100 and a
// distance of 10, the result is 100. The clamp needs a limit of at least zero, which LayoutItems
// ensures.
int32_t QorDragList::ScrollBy(int32_t distance) {
  if (distance == 0 || (distance < 0 && scroll_ <= 0) || (distance > 0 && scroll_ >= max_scroll_)) return 0;
  scroll_ = std::clamp(scroll_ + distance, 0, max_scroll_);
  PlaceCells();
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return 1;
}

int32_t QorDragList::PageUp() { return ScrollBy(-ClientHeight()); }
int32_t QorDragList::PageDown() { return ScrollBy(ClientHeight()); }
int32_t QorDragList::PageLeft() { return ScrollBy(-ClientWidth()); }
int32_t QorDragList::PageRight() { return ScrollBy(ClientWidth()); }
// The result is the signed line step if the view moved and 0 if it was already at the end. Near an
// end the view may move less than the step returned.
int32_t QorDragList::LineUp() { return ScrollBy(-line_step_) != 0 ? -line_step_ : 0; }
int32_t QorDragList::LineDown() { return ScrollBy(line_step_) != 0 ? line_step_ : 0; }
int32_t QorDragList::LineLeft() { return LineUp(); }
int32_t QorDragList::LineRight() { return LineDown(); }
int32_t QorDragList::ScrollVertical(int32_t distance) { return ScrollBy(distance); }
int32_t QorDragList::ScrollHorizontal(int32_t distance) { return ScrollBy(distance); }

}  // namespace qor::ui
