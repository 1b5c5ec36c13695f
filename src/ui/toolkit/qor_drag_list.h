// The picture list window (QorDragList): an item list shown as a scrolling column, row or grid of cells with
// captions, a selection driven by mouse and keys, notifications to the parent (drop, selection changed,
// activation) and dragging of the selected cells under a floating picture (DragImage) drawn straight
// into the application window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_scroll_bar.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// State flags of a drag list; the owner sets the configuration bits (0x10000 up) after construction.
inline constexpr uint32_t kDragRunning = 0x1;
inline constexpr uint32_t kDragHasAnchor = 0x2;
inline constexpr uint32_t kDragExternalList = 0x8;
inline constexpr uint32_t kDragPendingClick = 0x10;
inline constexpr uint32_t kDragSingleSelection = 0x10000;
inline constexpr uint32_t kDragDisabled = 0x20000;
inline constexpr uint32_t kDragHoverHighlight = 0x40000;
inline constexpr uint32_t kDragGrid = 0x80000;
inline constexpr uint32_t kDragNoInnerDrop = 0x100000;
inline constexpr uint32_t kDragPassInput = 0x200000;

// WM_COMMAND notification codes (high word of wParam, the list id in the low word).
inline constexpr uint32_t kNotifyDrop = 0x29A;
inline constexpr uint32_t kNotifySelectionChanged = 0x29B;
inline constexpr uint32_t kNotifyActivate = 0x309;

// Points packed x | y << 16 with signed 16-bit halves.
LPARAM PackPoint(int32_t x, int32_t y);
minwin::POINT UnpackPoint(LPARAM packed);

// A picture that follows the pointer over a host window, restoring what it covered from one saved copy of
// the host's screen.
class DragImage {
 public:
  explicit DragImage(HWND host);
  // Hides the image first when it is shown.
  ~DragImage();
  DragImage(const DragImage&) = delete;
  DragImage& operator=(const DragImage&) = delete;

  void ClearImage();
  // Refused while shown.
  bool SetImage(const DibBitmap* bitmap);
  bool SetHotspot(int32_t x, int32_t y);
  // The point in the host's client coordinates; the image's corner goes to point - hotspot. 0 when
  // already shown, without an image or host, or when the saved screen cannot be made (style restored).
  int32_t Show(minwin::POINT point);
  void MoveTo(minwin::POINT point);
  // 1 when it was shown.
  int32_t Hide();

  bool Shown() const { return shown_; }
  HWND Host() const { return host_; }
  const DibBitmap* Image() const { return image_.get(); }
  int32_t LastX() const { return last_x_; }
  int32_t LastY() const { return last_y_; }
  int32_t HotspotX() const { return hotspot_x_; }
  int32_t HotspotY() const { return hotspot_y_; }

 private:
  // The image over the saved screen at the position, drawn to the host.
  void DrawAt(HDC dc, int32_t x, int32_t y);
  void RestoreUnder(HDC dc);

  std::unique_ptr<DibBitmap> image_;
  HWND host_ = 0;
  std::unique_ptr<DibBitmap> saved_;
  std::unique_ptr<DibBitmap> work_;
  int32_t hotspot_x_ = 0;
  int32_t hotspot_y_ = 0;
  int32_t last_x_ = 0;
  int32_t last_y_ = 0;
  uint32_t saved_style_ = 0;
  bool shown_ = false;
};

class QorDragList : public QorWindow, public QorScrollable {
 public:
  // `parent_background` (not owned) is copied from (x, y); direction 1 stacks cells downwards, 0 side by
  // side. A line step of 0 means 10.
  QorDragList(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
              const DibBitmap* parent_background, int32_t id, int32_t cell_width, int32_t cell_height,
              int32_t line_step, int32_t direction, HCURSOR cursor);
  ~QorDragList() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  int32_t OnRightClick(int32_t x, int32_t y, QorWindow* window) override;

  int32_t PageUp() override;
  int32_t PageDown() override;
  int32_t LineUp() override;
  int32_t LineDown() override;
  int32_t ScrollVertical(int32_t distance) override;
  int32_t PageLeft() override;
  int32_t PageRight() override;
  int32_t LineRight() override;
  int32_t LineLeft() override;
  int32_t ScrollHorizontal(int32_t distance) override;

  // The list stays the caller's: it outlives the drag list.
  void UseExternalList(QorListItemList* list);
  void SetItemSize(int32_t width, int32_t height);
  void CopyBackground(const DibBitmap* bitmap, int32_t x, int32_t y);
  void SetDragHostWindow(HWND handle);
  // Moves the items into a new owned list of that order.
  void SetSortOrder(uint32_t sort_flags);
  // Lays out and redraws: owners call it after changing the list.
  void Refresh();
  void LayoutItems();
  void RedrawItems();
  // Clears the out list and puts copies of the visible selected items into it, in list order.
  void CopySelectedItems(QorListItemList& out) const;
  void ClearSelection();
  void SelectById(int32_t id, bool notify);
  // Selects every visible cell that overlaps the rectangle of the two packed content points.
  void SelectInRect(LPARAM a, LPARAM b);
  // Type-ahead: the id of the best match, 0 for none.
  int32_t SelectByPrefix(const char* text, bool notify, bool case_sensitive);
  void ScrollIntoView(int32_t id);
  QorListItem* FindItem(int32_t id) const;
  QorListItem* FirstVisibleItem() const;
  void SetItemTextColour(uint32_t colour) { normal_colour_ = colour; }
  void SetSelectedTextColour(uint32_t colour) { selected_colour_ = colour; }
  void SetHighlightedTextColour(uint32_t colour) { highlighted_colour_ = colour; }
  void SetCaptionFormat(uint32_t format) { caption_format_ = format; }
  uint32_t CaptionFormat() const { return caption_format_; }
  void SetFillIndex(uint8_t index) { fill_index_ = index; }
  void SetCaptionOffset(int32_t x, int32_t y) {
    caption_x_ = x;
    caption_y_ = y;
  }
  QorListItem* ItemAtPoint(LPARAM content_point) const;
  LPARAM ToContentPoint(LPARAM client_point) const;
  RECT ItemTextRect(const QorListItem& item);

  QorListItemList* Items() const { return items_; }
  uint32_t flags = 0;
  int32_t ScrollPosition() const { return scroll_; }
  int32_t MaxScroll() const { return max_scroll_; }
  int32_t ContentWidth() const { return content_width_; }
  int32_t ContentHeight() const { return content_height_; }
  int32_t CellWidth() const { return cell_width_; }
  int32_t CellHeight() const { return cell_height_; }
  int32_t LineStep() const { return line_step_; }
  uint8_t FillIndex() const { return fill_index_; }
  // Every cell composed first: painting composes only the stretch in view.
  DibBitmap* Content() const;
  DibBitmap* Backdrop() const { return background_.get(); }
  DibBitmap* DragBitmap() const { return drag_bitmap_.get(); }
  DragImage* Image() const { return drag_image_.get(); }
  HWND DragHost() const { return drag_host_; }
  HCURSOR DragCursor() const { return drag_cursor_; }
  LPARAM Anchor() const { return anchor_; }
  bool HasPressPoint() const { return press_x_ != kNoPress; }

 private:
  static constexpr int32_t kNoPress = -1000;

  bool Vertical() const { return direction_ != 0; }
  void PlaceCells();
  // The selected cell's picture at its place on screen in the drag bitmap.
  void DrawDragCell(const QorListItem& item);
  // Along the list direction: where the view starts in the content, and its length.
  int32_t ViewStart() const;
  int32_t ViewExtent() const;
  // Composes [from, to) along the list direction, over what is not composed yet.
  void ComposeContent(int32_t from, int32_t to) const;
  // Fills the stretch and draws the parts of the cells' pictures that lie in it, in list order.
  void ComposeStretch(int32_t from, int32_t to) const;
  void Paint(HDC dc);
  void ClickSelect(uint32_t message, WPARAM keys, LPARAM content_point);
  void Notify(uint32_t code, LPARAM lParam);
  LRESULT ToParent(uint32_t message, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(WPARAM wParam, LPARAM lParam);
  void OnButtonUp(WPARAM wParam, LPARAM lParam);
  void EndDrag();
  void OnKeyDown(WPARAM key, LPARAM lParam);
  // The scroll position moved by the distance, held in 0..maximum; 0 when it could not move.
  int32_t ScrollBy(int32_t distance);
  // The point in the application window's client coordinates, where the drag image draws.
  minwin::POINT ToImageHost(minwin::POINT client_point) const;
  bool Holds(const QorListItem* item) const;

  QorListItemList* items_ = nullptr;
  std::unique_ptr<DibBitmap> content_;
  std::unique_ptr<DibBitmap> background_;
  std::unique_ptr<DibBitmap> composite_;
  HCURSOR drag_cursor_ = nullptr;
  HCURSOR caller_cursor_ = nullptr;
  int32_t line_step_ = 10;
  int32_t scroll_ = 0;
  int32_t max_scroll_ = 0;
  int32_t cell_width_ = 0;
  int32_t cell_height_ = 0;
  uint8_t fill_index_ = 0;
  uint32_t normal_colour_ = 0x787878;
  uint32_t selected_colour_ = 0xFFFFFF;
  uint32_t highlighted_colour_ = 0;
  uint32_t caption_format_ = 0x29;
  int32_t caption_x_ = 1;
  int32_t caption_y_ = 0;
  int32_t direction_ = 1;
  LPARAM anchor_ = 0;
  int32_t press_x_ = kNoPress;
  int32_t press_y_ = kNoPress;
  QorListItem* hover_ = nullptr;
  std::unique_ptr<DragImage> drag_image_;
  std::unique_ptr<DibBitmap> drag_bitmap_;
  HWND drag_host_ = 0;
  int32_t content_width_ = 0;
  int32_t content_height_ = 0;
  // The content holds the cells' pictures only over the stretch composed since the last redraw, so a
  // refill of a long list draws no more cells than the view holds; the rest is composed when it comes into
  // view. Not live while the content is blank (before the first redraw, after it grew).
  bool content_live_ = false;
  mutable int32_t composed_from_ = 0;
  mutable int32_t composed_to_ = 0;
};

}  // namespace qor::ui
