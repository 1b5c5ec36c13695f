// The drop-down choice control (QorSelectionBox): a child window showing the current item over what lies
// behind it in its parent's background, with an optional arrow button; opening it makes a top-most popup
// (QorSelectionDropDown) below or above the box holding a single-selection picture list of the same items
// on a captured, tinted or tiled backdrop. A choice closes the list and is posted to the box's parent.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// Commands the box handles (low word of WM_COMMAND's wParam).
inline constexpr int32_t kSelectionArrowClicked = 1000;
inline constexpr int32_t kSelectionCloseDropDown = 1001;
inline constexpr int32_t kSelectionToggleDropDown = 1002;
// The drop-down's window id and its list's.
inline constexpr int32_t kSelectionDropDownId = 1001;
inline constexpr int32_t kSelectionListId = 3002;
// Posted to the box's parent as WM_COMMAND's wParam (lParam 0) when the selected item changes.
inline constexpr WPARAM kSelectionChanged = 667;

class QorSelectionBox;

class QorSelectionDropDown : public GameWindowObject {
 public:
  QorSelectionDropDown(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorSelectionBox* box);
  ~QorSelectionDropDown() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  QorDragList* List() const { return list_.get(); }
  QorSelectionBox* Box() const { return box_; }

 private:
  // The screen under the drop-down, tinted or tiled, framed, as the background.
  void CaptureBackground();
  // Hands a mouse message to the child window under the point.
  void ForwardMouse(uint32_t message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<QorDragList> list_;
  QorSelectionBox* box_ = nullptr;
  std::unique_ptr<DibBitmap> captured_;
  ColourFunction colour_function_;
  minwin::HPEN outline_pen_ = 0;
  uint32_t sort_flags_ = 0;
};

class QorSelectionBox : public QorWindow {
 public:
  // `items` are copied (may be null); `background_source` is the parent's background (not owned, may be
  // null). An arrow normal id of 0 makes no arrow button.
  QorSelectionBox(HMODULE module, QorWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t visible_rows, const QorListItemList* items, const DibBitmap* background_source,
                  uint16_t arrow_normal_id, uint16_t arrow_pressed_id, uint16_t scroll_bar_slot,
                  uint16_t scroll_bar_record_id, uint32_t sort_flags);
  ~QorSelectionBox() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  // Keeps the reserved byte and makes the colour a light grey, so a tinted backdrop becomes one flat colour.
  static uint32_t GreyColour(uint32_t colour);

  QorListItem* SelectedItem() const { return selected_; }
  // An id of 0, or that of the selected item, changes nothing; either way an open list closes.
  QorListItem* SelectItemById(int32_t id);
  void SetItems(const QorListItemList& list);
  void RequestToggle();
  void CloseDropDown();
  void OpenDropDown();

  QorListItemList& Items() { return items_; }
  QorSelectionDropDown* DropDown() const { return drop_down_.get(); }
  DibBitmap* Face() const { return face_.get(); }
  DibBitmap* Tile() const { return tile_.get(); }
  void SetTile(std::unique_ptr<DibBitmap> tile) { tile_ = std::move(tile); }
  uint16_t ScrollBarSlot() const { return scroll_bar_slot_; }
  uint16_t ScrollBarRecordId() const { return scroll_bar_record_id_; }
  uint32_t SortFlags() const { return sort_flags_; }

  // Set by the creator after construction.
  uint32_t text_colour = 0xFFFFFF;
  uint32_t text_format = 36;
  int32_t text_offset_x = 0;
  int32_t text_offset_y = 0;
  int32_t item_height = 0;
  int32_t visible_rows = 0;
  uint8_t fill_index = 0;
  minwin::HPEN outline_pen = 0;
  ColourFunction colour_function = &QorSelectionBox::GreyColour;
  // The area the drop-down stays inside.
  RECT screen_rect{};

 private:
  // 1 when the key was taken.
  int32_t HandleKey(WPARAM key);
  // Moves the selection to the item and shows it in the open list.
  void SelectInDropDown(QorListItem* item);
  void CopyItemsFrom(const QorListItemList& list);
  void Paint();
  LRESULT ToParent(uint32_t message, WPARAM wParam, LPARAM lParam);

  uint16_t arrow_normal_id_ = 0;
  uint16_t arrow_pressed_id_ = 0;
  uint16_t scroll_bar_slot_ = 0;
  uint16_t scroll_bar_record_id_ = 0;
  QorListItemList items_;
  QorListItem* selected_ = nullptr;
  uint32_t sort_flags_ = 0;
  std::unique_ptr<QorSelectionDropDown> drop_down_;
  const DibBitmap* background_source_ = nullptr;
  std::unique_ptr<DibBitmap> face_;
  std::unique_ptr<DibBitmap> tile_;
};

// While the left button is down or a window holds the capture, delivers what is waiting.
void WaitForMouseRelease();

}  // namespace qor::ui
