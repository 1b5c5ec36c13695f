/*
 * Runs a drop-down choice: a closed box that paints the selected item over a piece of its parent's
 * backdrop, and a pop-up holding a drag list that works directly on the box's items. The arrow
 * button and the up and down keys end in a posted toggle command, which waits for the mouse to be
 * released and then opens the pop-up. The pop-up takes the mouse capture, so it passes mouse
 * messages on to its child windows itself and has the box close it after a press outside. A choice
 * in the list goes back to the box, which records it, posts a command to its parent and closes the
 * pop-up. Because the list shares the box's items, the pop-up has to be gone before those items
 * are cleared or destroyed.
 */
#include "ui/toolkit/qor_selection_box.h"

#include <algorithm>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/hit_test.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kBoxStyle = 0x52000000;
constexpr uint32_t kDropDownStyle = 0x92000000;
constexpr uint32_t kTopMost = 0x8;
constexpr uint32_t kCaptureChanged = 0x215;
constexpr uint32_t kListStates = kDragSingleSelection | kDragDisabled | kDragHoverHighlight;
// The notification code sits in the high word and the list's control id in the low word, so one
// comparison of the whole wParam checks both the event and its sender.
constexpr WPARAM kListSelectionChanged = (static_cast<WPARAM>(kNotifySelectionChanged) << 16) | kSelectionListId;

}  // namespace

// Runs a nested message loop until the left button is up and no window of this thread holds the
// capture. Messages must be pumped here because GetKeyState changes as input messages are taken
// from the queue. The dispatched messages can run other handlers, so a caller must expect changed
// state on return.
void WaitForMouseRelease() {
  minwin::MSG message{};
  while ((minwin::GetKeyState(minwin::VK_LBUTTON) & 0x8000) != 0 || minwin::GetCapture() != 0) {
    // Looks without removing, so GetMessageA never blocks on an empty queue: the loop goes round
    // again and tests the button and the capture afresh.
    if (minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_NOREMOVE) == 0) continue;
    if (minwin::GetMessageA(&message, 0, 0, 0) <= 0) {
      // The quit request belongs to the main loop: hand it back and stop waiting.
      if (message.message == minwin::WM_QUIT) minwin::PostQuitMessage(static_cast<int32_t>(message.wParam));
      return;
    }
    minwin::TranslateMessage(&message);
    minwin::DispatchMessageA(&message);
  }
}

// ---------------------------------------------------------------------------------------------------------
// QorSelectionBox

QorSelectionBox::QorSelectionBox(HMODULE module, QorWindow* parent, int32_t x, int32_t y, int32_t width,
                                 int32_t height, int32_t visible_rows, const QorListItemList* items,
                                 const DibBitmap* background_source, uint16_t arrow_normal_id,
                                 uint16_t arrow_pressed_id, uint16_t scroll_bar_slot, uint16_t scroll_bar_record_id,
                                 uint32_t sort_flags)
    : QorWindow(module, "QorSelectionBoxClass", kBoxStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      item_height(height),
      visible_rows(visible_rows),
      outline_pen(static_cast<minwin::HPEN>(minwin::GetStockObject(minwin::WHITE_PEN))),
      screen_rect{0, 0, minwin::GetSystemMetrics(minwin::SM_CXFULLSCREEN),
                  minwin::GetSystemMetrics(minwin::SM_CYFULLSCREEN)},
      arrow_normal_id_(arrow_normal_id),
      arrow_pressed_id_(arrow_pressed_id),
      scroll_bar_slot_(scroll_bar_slot),
      scroll_bar_record_id_(scroll_bar_record_id),
      items_(sort_flags),
      sort_flags_(sort_flags),
      background_source_(background_source) {
  // Without a loaded backdrop there is no face picture, and Paint then draws nothing. The box
  // keeps just the pointer to the backdrop and copies from it at each paint, so the backdrop must
  // outlive the box.
  if (IsLoaded(background_source_)) {
    const HWND parent_handle = parent != nullptr ? parent->Handle() : 0;
    const HDC dc = minwin::GetDC(parent_handle);
    face_ = DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), background_source_, dc);
    minwin::ReleaseDC(parent_handle, dc);
  }
  if (items != nullptr) CopyItemsFrom(*items);
}

QorSelectionBox::~QorSelectionBox() {
  // The open list uses this object's items, so it has to go before the members are destroyed.
  CloseDropDown();
  selected_ = nullptr;
}

// Keeps the top byte and sets the other three to 0xC0: 0x02123456 becomes 0x02C0C0C0.
uint32_t QorSelectionBox::GreyColour(uint32_t colour) { return (colour & 0xFF000000u) | 0xC0C0C0u; }

// Fills the box with copies, so the caller's list stays its own, and moves the selection to the
// first visible item. The parent is not told of this selection.
void QorSelectionBox::CopyItemsFrom(const QorListItemList& list) {
  for (const QorListItem* item : list.AllItems()) {
    auto* copy = new QorListItem(item->item_id);
    copy->ConstructCopy(*item);
    // A result of 0 means the list did not take the copy, which then still belongs to this
    // function and is deleted here.
    if (items_.Insert(copy) == 0) delete copy;
  }
  selected_ = items_.FirstVisibleItem();
}

// Changes the selection for a nonzero id that differs from the current one, provided something is
// selected already. In the other cases the selection stays as it is, but the drop-down still
// closes and the box still takes the focus.
QorListItem* QorSelectionBox::SelectItemById(int32_t id) {
  if (selected_ != nullptr && id != 0 && id != selected_->item_id) {
    selected_ = items_.FindById(id);
    minwin::InvalidateRect(Handle(), nullptr, 0);
    // This command is posted, not sent, so the parent handles it after the drop-down below has
    // been closed.
    ToParent(minwin::WM_COMMAND, kSelectionChanged, 0);
  }
  CloseDropDown();
  minwin::SetFocus(Handle());
  return selected_;
}

// The order matters: the open list works on these items and the selection points at one of them,
// so both are let go before Clear.
void QorSelectionBox::SetItems(const QorListItemList& list) {
  CloseDropDown();
  selected_ = nullptr;
  items_.Clear();
  CopyItemsFrom(list);
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Enters the same path as a click on the arrow. The toggle happens later, when the posted messages
// are handled, not before this call returns.
void QorSelectionBox::RequestToggle() {
  minwin::PostMessageA(Handle(), minwin::WM_COMMAND, kSelectionArrowClicked, 0);
}

void QorSelectionBox::CloseDropDown() {
  ToolkitState& toolkit = Toolkit();
  // The flag is shared through the toolkit state. Destroying the pop-up releases the capture,
  // which sends a close request back to the box; the flag makes that nested call return at once.
  if (drop_down_ == nullptr || toolkit.drop_down_closing) return;
  toolkit.drop_down_closing = true;
  // Out of the member first, so messages sent while the window goes see no open list.
  std::unique_ptr<QorSelectionDropDown> closing = std::move(drop_down_);
  // The window is destroyed while its object still exists, because WM_DESTROY is handled by that
  // object.
  closing->DestroyHandle();
  closing.reset();
  toolkit.drop_down_closing = false;
  minwin::SetFocus(Handle());
}

// Places the list below the box, or above it when it would pass the bottom of the screen. With 5
// rows of 20 pixels the height is 104. A box at y 700 with a client height of 20 gives a top of
// 720, and 824 is past a bottom of 768, so the list goes to 596.
void QorSelectionBox::OpenDropDown() {
  if (drop_down_ != nullptr) return;
  minwin::POINT corner{0, 0};
  minwin::ClientToScreen(Handle(), &corner);
  const int32_t list_height = visible_rows * item_height;
  // The extra 4 pixels are the 2-pixel margin on each side that the drop-down leaves around its
  // list.
  int32_t height = list_height + 4;
  int32_t top = corner.y + ClientHeight();
  if (top + list_height + 4 > screen_rect.bottom) {
    top = std::max(screen_rect.top, corner.y - height);
    // When there is too little room above, the list is cut to fit between the screen's top and the
    // box: with the box at y 60 and a height of 104, the top becomes 0 and the height 60.
    if (corner.y - height < screen_rect.top) height = corner.y - screen_rect.top;
  }
  auto drop_down = std::make_unique<QorSelectionDropDown>(Module(), corner.x, top, ClientWidth(), height, this);
  drop_down->SetExtendedStyle(kTopMost);
  // The window procedure reaches the box's open list during creation (SetParent, focus), so the object is
  // recorded first.
  drop_down_ = std::move(drop_down);
  // Creation fails when the drop-down's WM_CREATE answers -1. The recorded object is then dropped,
  // so a later toggle can try again.
  if (!drop_down_->Create(true)) {
    drop_down_->DestroyHandle();
    drop_down_.reset();
    return;
  }
  minwin::InvalidateRect(drop_down_->Handle(), nullptr, 0);
}

// Commands are posted and answer 0 at once, so the parent reacts after the current handler. Other
// messages call the parent's window procedure directly and return its answer.
LRESULT QorSelectionBox::ToParent(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == minwin::WM_COMMAND) {
    minwin::PostMessageA(Parent() != nullptr ? Parent()->Handle() : 0, message, wParam, lParam);
    return 0;
  }
  return Parent() != nullptr ? Parent()->WindowProc(message, wParam, lParam) : 0;
}

// Selects for the keyboard. Unlike SelectItemById it leaves the drop-down open and moves the
// list's selection along with the box's.
void QorSelectionBox::SelectInDropDown(QorListItem* item) {
  // The parent hears of every change, even one the open list then confirms.
  if (item != selected_) {
    selected_ = item;
    minwin::InvalidateRect(Handle(), nullptr, 0);
    ToParent(minwin::WM_COMMAND, kSelectionChanged, 0);
  }
  if (drop_down_ == nullptr || drop_down_->List() == nullptr || selected_ == nullptr) return;
  drop_down_->List()->SelectById(selected_->item_id, true);
  drop_down_->List()->ScrollIntoView(selected_->item_id);
}

// Answers 1 when the key was used and 0 when WindowProc should pass it to the parent. Return and
// Escape both just close an open list: the arrow keys have already changed the selection, and
// Escape does not bring the earlier one back.
int32_t QorSelectionBox::HandleKey(WPARAM key) {
  const QorListItemList::Items& all = items_.AllItems();
  switch (key) {
    case minwin::VK_RETURN:
    case minwin::VK_ESCAPE:
      if (drop_down_ == nullptr) return 0;
      CloseDropDown();
      return 1;
    case minwin::VK_UP: {
      // With the list closed, the first press opens it and leaves the selection alone.
      if (drop_down_ == nullptr) {
        minwin::PostMessageA(Handle(), minwin::WM_COMMAND, kSelectionToggleDropDown, 0);
        return 1;
      }
      QorListItem* next = items_.FirstVisibleItem();
      if (selected_ != nullptr) {
        const QorListItemList::Node node = items_.FindNode(selected_);
        // The test against Begin keeps std::prev inside the list. On the first item, or with a
        // selection that is not found, the target stays the first visible item.
        if (node != items_.End() && node != items_.Begin()) next = *std::prev(node);
      }
      SelectInDropDown(next);
      return 1;
    }
    case minwin::VK_DOWN: {
      if (drop_down_ == nullptr) {
        minwin::PostMessageA(Handle(), minwin::WM_COMMAND, kSelectionToggleDropDown, 0);
        return 1;
      }
      QorListItem* next = selected_;
      if (selected_ != nullptr) {
        QorListItemList::Node node = items_.FindNode(selected_);
        // The step comes before the test against the end, so on the last item the target stays the
        // current selection and the parent gets no command.
        if (node != items_.End() && ++node != all.end()) next = *node;
      }
      SelectInDropDown(next);
      return 1;
    }
    default:
      return 0;
  }
}

// Draws into the face picture and copies it to the window in one blit. Without a loaded face,
// BeginPaint and EndPaint still validate the window, so WM_PAINT does not keep coming back.
void QorSelectionBox::Paint() {
  minwin::PAINTSTRUCT paint{};
  const HDC dc = minwin::BeginPaint(Handle(), &paint);
  if (IsLoaded(face_.get())) {
    const HPALETTE palette = Toolkit().game_palette;
    const HDC memory = minwin::CreateCompatibleDC(dc);
    const minwin::HGDIOBJ previous_bitmap = minwin::SelectObject(memory, face_->DibSectionHandle());
    const HPALETTE previous_memory_palette = minwin::SelectPalette(memory, palette, 0);
    const HPALETTE previous_palette = minwin::SelectPalette(dc, palette, 0);
    const minwin::POINT at = PositionInParent(*this);
    // Copies the part of the backdrop that lies behind the box, which also wipes the previous
    // item's caption and picture out of the reused face.
    DibBitmap::CopyTo(background_source_, face_.get(), 0, 0, at.x, at.y, ClientWidth(), ClientHeight());
    if (selected_ != nullptr) {
      DibBitmap::CopyTransparent(selected_->CurrentBitmap(), face_.get(), 0, 0);
      SelectOwnFont(memory);
      minwin::SetBkMode(memory, minwin::TRANSPARENT);
      minwin::SetTextColor(memory, text_colour);
      RECT rect{};
      // Once the open list has laid the items out, their caption rectangles are cells in its column,
      // so the caption's top is taken within its cell: the caption stays in the box whichever item it is.
      const int32_t top = selected_->caption_rect.top;
      rect.left = selected_->caption_rect.left + text_offset_x;
      // With cells 20 pixels high, the third item's caption may have a top of 44; 44 % 20 gives 4,
      // its place within the cell. A height of 0 skips the division.
      rect.top = (item_height > 0 ? top % item_height : top) + text_offset_y;
      rect.right = rect.left + ClientWidth();
      rect.bottom = rect.top + ClientHeight();
      minwin::DrawTextA(memory, selected_->name.c_str(), -1, &rect, text_format);
      RestoreFont(memory);
    }
    minwin::BitBlt(dc, 0, 0, ClientWidth(), ClientHeight(), memory, 0, 0, minwin::SRCCOPY);
    minwin::SelectPalette(dc, previous_palette, 0);
    minwin::SelectPalette(memory, previous_memory_palette, 0);
    // The face has to leave the memory context before that context is deleted, and it must be free
    // to be selected again at the next paint.
    minwin::SelectObject(memory, previous_bitmap);
    minwin::DeleteDC(memory);
  }
  minwin::EndPaint(Handle(), &paint);
}

LRESULT QorSelectionBox::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Presses and characters go straight to the parent. The box itself acts on the key's release
    // below.
    case minwin::WM_KEYDOWN:
    case minwin::WM_CHAR:
    case minwin::WM_SYSKEYDOWN:
      return Parent() != nullptr ? Parent()->WindowProc(message, wParam, lParam) : 0;
    case minwin::WM_KEYUP:
    case minwin::WM_SYSKEYUP:
      if (HandleKey(wParam) != 0) return 0;
      return Parent() != nullptr ? Parent()->WindowProc(message, wParam, lParam) : 0;
    case minwin::WM_COMMAND:
      switch (static_cast<int32_t>(wParam & 0xFFFF)) {
        case kSelectionToggleDropDown:
          if (drop_down_ != nullptr) {
            CloseDropDown();
          } else {
            // The click that asked for the list must be over first, because the new drop-down
            // takes the capture for itself. Messages run during the wait could already have opened
            // the list; OpenDropDown checks for that again.
            WaitForMouseRelease();
            CaptureMouse(Handle());
            OpenDropDown();
          }
          break;
        case kSelectionCloseDropDown:
          CloseDropDown();
          break;
        case kSelectionArrowClicked:
          // Posted rather than handled here, so the toggle and its waiting loop run from the queue
          // and not inside the handling of the click.
          minwin::PostMessageA(Handle(), minwin::WM_COMMAND, kSelectionToggleDropDown, 0);
          break;
        default:
          break;
      }
      return 0;
    case minwin::WM_CREATE: {
      // An arrow id of 0 makes a box without a button, which can still be opened by key or by
      // RequestToggle.
      if (arrow_normal_id_ == 0) return 0;
      // This picture is loaded for its size alone. The button goes to the right edge, centred
      // vertically: an arrow 16 high in a box 24 high is placed at y 4.
      const std::unique_ptr<DibBitmap> arrow =
          DibBitmap::ConstructFromResourceId(Module(), arrow_normal_id_, kBitmapFromResource);
      const int32_t width = arrow->Width();
      const int32_t height = arrow->AbsHeight();
      auto* button = new QorStrobeButton(Module(), ClientWidth() - width, (ClientHeight() - height) / 2, width,
                                         height, this, kSelectionArrowClicked, arrow_normal_id_, arrow_pressed_id_,
                                         face_.get(), 0, false);
      button->Create(false);
      // A refused button stays with this function, so its window and then its object are removed
      // here.
      if (!Children().Insert(button)) {
        button->DestroyHandle();
        delete button;
      }
      return 0;
    }
    case minwin::WM_DESTROY:
      // The drop-down may have been moved under the application's window, so it would not go with
      // the box by itself. The same holds when the box is hidden.
      CloseDropDown();
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
    case minwin::WM_PAINT:
      Paint();
      return 0;
    case minwin::WM_SHOWWINDOW:
      if (wParam == 0) CloseDropDown();
      return 0;
    case minwin::WM_MOUSEACTIVATE:
      return 1;
    case kCloseChildMessage:
      // lParam is the window that took the capture. A child of the box, such as the arrow button,
      // leaves the list open: its click toggles the list closed, whereas closing here first would
      // make that toggle open it again.
      if ((wParam & 0xFFFF) == static_cast<WPARAM>(kSelectionDropDownId) &&
          minwin::IsChild(Handle(), static_cast<HWND>(lParam)) == 0) {
        CloseDropDown();
      }
      return 0;
    default:
      return QorWindow::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------------------
// QorSelectionDropDown

QorSelectionDropDown::QorSelectionDropDown(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                           QorSelectionBox* box)
    : GameWindowObject(module, x, y, width, height, nullptr, nullptr, kDropDownStyle),
      box_(box),
      colour_function_(box->colour_function),
      outline_pen_(box->outline_pen),
      sort_flags_(box->SortFlags()) {
  // The box compares this id when the drop-down reports that it lost the capture.
  SetId(kSelectionDropDownId);
}

QorSelectionDropDown::~QorSelectionDropDown() {
  if (list_ != nullptr) list_->DestroyHandle();
  list_.reset();
}

// Builds the picture behind the list: a copy taken through the window's own device context, then
// recoloured or tiled, then outlined. A colour function takes precedence over a tile. On failure
// no background is set, and WM_CREATE gives up.
void QorSelectionDropDown::CaptureBackground() {
  const HDC dc = minwin::GetDC(Handle());
  if (dc == 0) return;
  const int32_t width = ClientWidth();
  const int32_t height = ClientHeight();
  captured_ = DibBitmap::ConstructDibSectionLike(width, height, box_->Face(), dc);
  if (!IsLoaded(captured_.get())) {
    captured_.reset();
    minwin::ReleaseDC(Handle(), dc);
    return;
  }
  const HPALETTE palette = Toolkit().game_palette;
  const HDC memory = minwin::CreateCompatibleDC(dc);
  const minwin::HGDIOBJ previous_bitmap = minwin::SelectObject(memory, captured_->DibSectionHandle());
  const HPALETTE previous_memory_palette = minwin::SelectPalette(memory, palette, 0);
  const HPALETTE previous_palette = minwin::SelectPalette(dc, palette, 0);
  minwin::BitBlt(memory, 0, 0, width, height, dc, 0, 0, minwin::SRCCOPY);
  const DibBitmap* tile = box_->Tile();
  if (colour_function_) {
    std::unique_ptr<uint8_t[]> table = DibBitmap::BuildColourRemap(captured_.get(), colour_function_);
    DibBitmap::ApplyColourRemap(captured_.get(), 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    // The table must last until the remap has been applied. Once it is freed, the picture's
    // pointer to it is cleared so that nothing refers to released memory.
    table.reset();
    captured_->SetRemapTable(nullptr);
  } else if (IsLoaded(tile)) {
    // A tile that did not load has no size and would never advance, so only a loaded one is drawn; rows
    // step by its absolute height, whichever way its rows are stored.
    if (tile->AbsHeight() == height && tile->Width() > 0) {
      // A tile exactly as high as the window is repeated across it.
      for (int32_t x = 0; x < width; x += tile->Width()) {
        DibBitmap::CopyTo(tile, captured_.get(), x, 0, 0, 0, tile->Width(), tile->AbsHeight());
      }
    } else if (tile->AbsHeight() > 0) {
      // A tile of another height is stacked downwards in a single column at the left: 16 high in a
      // window of 104, it is drawn at 0, 16 and so on, the last at 96.
      for (int32_t y = 0; y < height; y += tile->AbsHeight()) {
        DibBitmap::CopyTo(tile, captured_.get(), 0, y, 0, 0, tile->Width(), tile->AbsHeight());
      }
    }
  }
  const minwin::HGDIOBJ previous_pen = minwin::SelectObject(memory, outline_pen_);
  // The null brush keeps Rectangle from filling the inside, which would cover the picture just
  // made.
  const minwin::HGDIOBJ previous_brush = minwin::SelectObject(memory, minwin::GetStockObject(minwin::NULL_BRUSH));
  minwin::Rectangle(memory, 0, 0, width - 1, height - 1);
  minwin::SelectObject(memory, previous_brush);
  minwin::SelectObject(memory, previous_pen);
  minwin::SelectPalette(dc, previous_palette, 0);
  minwin::SelectPalette(memory, previous_memory_palette, 0);
  minwin::SelectObject(memory, previous_bitmap);
  minwin::DeleteDC(memory);
  minwin::ReleaseDC(Handle(), dc);
  // Hands the picture over once no device context uses it any more. WM_CREATE then finds it
  // through Background.
  ComposeBackground(std::move(captured_), 0, 0);
}

// While the drop-down holds the capture, mouse messages arrive here with its coordinates, so they
// are re-aimed at the child under the pointer. With its client area at screen (100, 200), a point
// (10, 30) becomes (110, 230), and then (8, 28) in the list at (2, 2). Points over the drop-down
// itself or over foreign windows are dropped.
void QorSelectionDropDown::ForwardMouse(uint32_t message, WPARAM wParam, LPARAM lParam) {
  minwin::POINT point = UnpackPoint(lParam);
  minwin::ClientToScreen(Handle(), &point);
  const HWND target = minwin::WindowFromPoint(point);
  if (target == 0 || target == Handle() || minwin::IsChild(Handle(), target) == 0) return;
  minwin::ScreenToClient(target, &point);
  minwin::SendMessageA(target, message, wParam, PackPoint(point.x, point.y));
}

LRESULT QorSelectionDropDown::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE: {
      // With the capture, presses outside the drop-down arrive here too, which is how it learns
      // that it should close.
      minwin::SetCapture(Handle());
      CaptureBackground();
      if (Background() == nullptr) return -1;
      const int32_t width = ClientWidth();
      const int32_t height = ClientHeight();
      list_ = std::make_unique<QorDragList>(Module(), 2, 2, width - 4, height - 4, this, Background(),
                                            kSelectionListId, width - 4, box_->item_height, 0, 1, nullptr);
      list_->SetSortOrder(sort_flags_);
      if (!list_->Create(false)) {
        list_.reset();
        return -1;
      }
      // The bar starts with a window equal to its total, for instance 0 to 104 of 104, which
      // leaves nothing to scroll.
      list_->AttachVerticalScrollBar(Module(), list_.get(), box_->ScrollBarSlot(), box_->ScrollBarRecordId(),
                                     height, 0, height, 1, list_->Backdrop());
      list_->SetCaptionOffset(box_->text_offset_x, box_->text_offset_y);
      list_->SetCaptionFormat(box_->text_format);
      list_->SetSelectedTextColour(box_->text_colour);
      list_->SetItemTextColour(box_->text_colour);
      list_->flags = kListStates;
      list_->SetHighlightedTextColour(0xFFFFFF);
      list_->SetFillIndex(box_->fill_index);
      // The list gets the box's own items, not copies, so the selected flags it sets can be read
      // back when it reports a change. Refresh follows once the items and the settings are in
      // place.
      list_->UseExternalList(&box_->Items());
      list_->Refresh();
      if (box_->SelectedItem() != nullptr) list_->ScrollIntoView(box_->SelectedItem()->item_id);
      const QorApp* application = Toolkit().application;
      if (application != nullptr) minwin::SetParent(Handle(), application->Handle());
      return 0;
    }
    case minwin::WM_DESTROY:
      // Releases the capture just when it is this window's own, so a capture taken by another
      // window is left alone.
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      PaintBackground(dc);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN: {
      const minwin::POINT point = UnpackPoint(lParam);
      // Captured coordinates are relative to this client area and can be negative or beyond its
      // size. Such a press closes the list and is not passed to the window under it.
      if (point.x < 0 || point.y < 0 || point.x > ClientWidth() || point.y > ClientHeight()) {
        // Closes this drop-down: nothing of it may be touched afterwards.
        minwin::SendMessageA(box_->Handle(), minwin::WM_COMMAND, kSelectionCloseDropDown, 0);
        return 0;
      }
      ForwardMouse(message, wParam, lParam);
      return 0;
    }
    case minwin::WM_MOUSEMOVE:
    case minwin::WM_LBUTTONUP:
    case minwin::WM_LBUTTONDBLCLK:
    case minwin::WM_RBUTTONUP:
      ForwardMouse(message, wParam, lParam);
      return 0;
    case kCaptureChanged: {
      const HWND taker = static_cast<HWND>(lParam);
      // The list and its scroll bar may take the capture, for instance for a drag, without closing
      // the drop-down. A foreign window, or no window at all, makes the box close it.
      if (taker != Handle() && minwin::IsChild(Handle(), taker) == 0) {
        minwin::SendMessageA(box_->Handle(), kCloseChildMessage, static_cast<WPARAM>(Id()), lParam);
      }
      return 0;
    }
    case minwin::WM_COMMAND:
      // The notification does not say which item was chosen, so the first item carrying the
      // selected flag is taken. If none carries it, the message falls through to the default
      // handling.
      if (wParam == kListSelectionChanged && list_ != nullptr && list_->Items() != nullptr) {
        for (QorListItem* item : list_->Items()->AllItems()) {
          if ((item->flags & kItemSelected) != 0) {
            // Closes this drop-down: nothing of it may be touched afterwards.
            box_->SelectItemById(item->item_id);
            return 0;
          }
        }
      }
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
    default:
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
  }
}

}  // namespace qor::ui
