// Context menus of the strategic screens: entries collected into the pending list from menu resources
// (13 little-endian words of RCDATA) or made by the caller, then opened as a popup menu window with a
// cascade popup for each entry that has sub-entries. At most one popup is open; a button press on any other
// window closes it, and the chosen entry's command goes to a handler window. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/base/id_map.h"
#include "minwin/message_hook.h"
#include "ui/toolkit/menu_window_base.h"

namespace qor::ui {

class GameWindowObject;
class PopupMenuWindow;

// Messages between a popup and its owner window.
inline constexpr uint32_t kClosePopupMessage = 0x409;
inline constexpr uint32_t kPopupDismissedMessage = 0x467;

// The highlight colours of the two sides' popups.
inline constexpr uint32_t kPopupHighlightSide1 = 0x020000FF;
inline constexpr uint32_t kPopupHighlightSide2 = 0x0200FF00;

// A menu resource's words: 0 and 4 unread, then the fields by byte offset / 2.
inline constexpr size_t kMenuResourceWords = 13;
using MenuResourceWords = std::array<uint16_t, kMenuResourceWords>;

// How deep resources may hang under parents; a deeper or circular chain adds nothing.
inline constexpr int32_t kMaxMenuParentDepth = 16;

// What the program keeps for its one popup menu (held by the toolkit state).
struct PopupMenuState {
  IdMap pending;
  PopupMenuWindow* open = nullptr;
  minwin::HHOOK hook = 0;
  HWND focus_at_open = 0;
  HWND command_focus = 0;
  // The local player's side, which picks the cascade arrows; side 1 without an answer.
  std::function<int32_t()> player_side;
};

// The installed toolkit state's popup-menu state (made on first use).
PopupMenuState& PopupMenus();
// The entries the next popup takes.
IdMap& PendingMenuItems();

class PopupMenuWindow : public MenuWindowBase {
 public:
  PopupMenuWindow(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* owner,
                  int32_t window_id, DibBitmap* template_bitmap, PopupMenuWindow* parent_popup, QorWindow* handler);
  ~PopupMenuWindow() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  void ShowDialog(int32_t command) override;
  void Close() override;
  int32_t OnHookedMouse(MenuItemBase* entry, int32_t x, int32_t y, uint32_t message) override;

  PopupMenuWindow* ParentPopup() const { return parent_popup_; }
  QorWindow* Handler() const { return handler_; }

 private:
  PopupMenuWindow* parent_popup_ = nullptr;
  QorWindow* handler_ = nullptr;
};

// Adds the resource's entry (and its parents) to the pending list; answers the sub-item map of the entry
// added or found, the pending list when the resource does not exist, null when a parent was not added.
IdMap* AddMenuItemFromResource(uint16_t resource_id, int32_t slot, int32_t flags, int32_t x, int32_t y,
                               QorWindow* owner, uint32_t highlight, uint32_t normal, uint32_t disabled);
// Copies the resource's words; 1 when it is not found, else 0 (nothing copied without the slot's library).
int32_t ReadMenuResource(uint16_t resource_id, int32_t slot, MenuResourceWords& words);
// A parent whose entries are all disabled becomes disabled; answers whether any entry is enabled.
bool UpdateSubmenuEnabled(IdMap& entries);
// Places the entries in rows and answers the popup's size.
void LayoutMenuItems(int32_t x, int32_t y, IdMap& entries, int32_t& width, int32_t& height);
PopupMenuWindow* BuildPopupMenu(int32_t x, int32_t y, IdMap* entries, HMODULE module, PopupMenuWindow* parent_popup,
                                QorWindow* owner, QorWindow* handler, DibBitmap* template_bitmap);
// Opens the pending entries at a point of the owner's client area; null when nothing opened.
PopupMenuWindow* OpenPopupMenu(int32_t x, int32_t y, HMODULE module, GameWindowObject* owner, QorWindow* handler);
int32_t ClosePopupMenu();
minwin::LRESULT PopupMenuMouseHook(int32_t code, WPARAM wParam, LPARAM lParam);

}  // namespace qor::ui
