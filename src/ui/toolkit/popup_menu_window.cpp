/*
 * Reads menu resources into a tree of MenuItem entries, turns that tree into popup windows and
 * runs the menu until it closes. Entries gather in the pending map; OpenPopupMenu settles their
 * enabled flags, and BuildPopupMenu then moves them out of the map into a window, calling itself
 * for sub-entries. The state behind PopupMenus ties the steps together: it holds the open popup,
 * the mouse hook and the focus handles that decide where the focus goes on closing. A chosen entry
 * goes through OnHookedMouse to the handler, while a press elsewhere reaches ClosePopupMenu
 * through the hook.
 */
#include "ui/toolkit/popup_menu_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "minwin/message_queue.h"
#include "minwin/module_cache.h"
#include "minwin/rect_region.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "os/win32_resources.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

// Word indexes of a menu resource.
constexpr size_t kParentWord = 1;
constexpr size_t kPositionWord = 2;
constexpr size_t kSeparatorWord = 3;
constexpr size_t kTextWord = 5;
constexpr size_t kNormalImageWord = 7;
constexpr size_t kHighlightImageWord = 8;
constexpr size_t kDisabledImageWord = 9;
constexpr size_t kCheckImageWord = 10;
constexpr size_t kTextModuleWord = 11;
constexpr size_t kImageSlotWord = 12;

constexpr int32_t kMaxClassName = 255;
constexpr int32_t kHookNoRemove = 3;
// Used when the start-up values name no class, so popups still have a class of their own.
constexpr const char* kFallbackPopupClass = "QorPopupMenu";

// The window constructor and the mouse hook both take the name from here. If the two differed, the
// hook would take a press on the popup itself for one outside and close the menu.
const char* PopupClassName() {
  const char* name = StartupText(StartupAssetId::kGameMenuWindowClassName);
  return name[0] != '\0' ? name : kFallbackPopupClass;
}

int32_t PlayerSide() {
  const PopupMenuState& state = PopupMenus();
  return state.player_side ? state.player_side() : 1;
}

// The resource's data, or null when it is not found; `size` is 0 when the library is closed or empty.
const uint8_t* FindMenuResource(uint16_t resource_id, int32_t slot, bool& found, uint32_t& size) {
  found = false;
  size = 0;
  const HMODULE library = QorApp::ResourceModuleIfRunning(slot);
  if (library == nullptr) return nullptr;
  const minwin::HRSRC resource =
      minwin::FindResourceA(library, os::MakeIntResource(resource_id), os::MakeIntResource(os::RT_RCDATA));
  if (resource == nullptr) return nullptr;
  // Set before loading, so a resource that exists but cannot be loaded gives found with null data.
  // AddFromResource then goes on with every word 0 and still makes an entry.
  found = true;
  const minwin::HGLOBAL data = minwin::LoadResource(library, resource);
  const auto* bytes = data != nullptr ? static_cast<const uint8_t*>(minwin::LockResource(data)) : nullptr;
  if (bytes == nullptr) return nullptr;
  size = minwin::SizeofResource(library, resource);
  return bytes;
}

// False for a resource shorter than its 13 words: every word then counts as 0.
bool DecodeWords(const uint8_t* bytes, uint32_t size, MenuResourceWords& words) {
  words.fill(0);
  if (bytes == nullptr || size < kMenuResourceWords * 2) return false;
  for (size_t i = 0; i < kMenuResourceWords; ++i) {
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return true;
}

IdMap* AddFromResource(uint16_t resource_id, int32_t slot, int32_t flags, int32_t x, int32_t y, QorWindow* owner,
                       uint32_t highlight, uint32_t normal, uint32_t disabled, std::vector<uint16_t> chain) {
  IdMap& pending = PendingMenuItems();
  bool found = false;
  uint32_t size = 0;
  const uint8_t* bytes = FindMenuResource(resource_id, slot, found, size);
  // A parent that does not exist ends here too, so its child lands at the top level of the pending
  // list.
  if (!found) return &pending;
  // The parent word is outside data: a resource that is its own ancestor, or a chain too deep, adds nothing.
  if (std::find(chain.begin(), chain.end(), resource_id) != chain.end() ||
      chain.size() >= static_cast<size_t>(kMaxMenuParentDepth)) {
    // Parents are resolved before their children are made, so this null unwinds through the calls
    // below it and none of the entries hanging under this parent is created.
    return nullptr;
  }
  chain.push_back(resource_id);
  MenuResourceWords words{};
  IdMap* target = &pending;
  if (DecodeWords(bytes, size, words)) {
    // The parent comes first because its sub-item map is where this entry goes. A resource with a
    // parent has its separator word ignored.
    if (words[kParentWord] != 0) {
      target = AddFromResource(words[kParentWord], slot, kMenuItemParent, x, y, owner, highlight, normal, disabled,
                               chain);
      if (target == nullptr) return nullptr;
    } else if (words[kSeparatorWord] != 0) {
      // The answer is dropped, so a separator that cannot be added does not hold back the entry
      // itself.
      AddFromResource(words[kSeparatorWord], slot, kMenuItemSeparator, x, y, owner, highlight, normal, disabled,
                      chain);
    }
  }
  const uint32_t key = words[kPositionWord];
  // An entry already at this position is shared rather than made twice, which lets several
  // resources that name one parent gather under it. The flags and colours of this call are then
  // not applied. Position 0 skips the search.
  if (key != 0) {
    if (auto* existing = target->FindAs<MenuItem>(key); existing != nullptr) return &existing->SubItems();
  }
  // The pictures may come from another library than the menu resource, so they have a slot of
  // their own.
  const HMODULE images = QorApp::ResourceModuleIfRunning(words[kImageSlotWord]);
  // Module in the high half, text number in the low half: module 2 and text 300 make 0x0002012C.
  const TextRef text = (static_cast<TextRef>(words[kTextModuleWord]) << 16) | words[kTextWord];
  // Separators start out disabled like disabled entries, so that they alone cannot keep a parent
  // enabled in UpdateSubmenuEnabled.
  auto* entry = new MenuItem(resource_id, flags, images, &text, 0, 0, 0, 0, words[kNormalImageWord],
                             words[kHighlightImageWord], words[kDisabledImageWord], words[kCheckImageWord],
                             static_cast<int32_t>(key), owner,
                             (flags & (kMenuItemDisabled | kMenuItemSeparator)) == 0,
                             (flags & kMenuItemChecked) != 0);
  entry->SetColours(highlight, normal, disabled);
  // A refused entry still belongs to this function. Its own sub-item map goes with it, so the
  // answer falls back to the map that was to hold it.
  if (target->Add(entry) == 0) {
    delete entry;
    return target;
  }
  return &entry->SubItems();
}

// The cast is unchecked, so the map may hold nothing but MenuItem nodes. The visitor must not add
// or remove entries, since the loop is walking the map.
template <class Visit>
void ForEachEntry(IdMap& entries, Visit visit) {
  for (const auto& [id, node] : entries.GetItems()) visit(*static_cast<MenuItem*>(node.get()));
}

}  // namespace

PopupMenuState& PopupMenus() {
  ToolkitState& state = Toolkit();
  if (state.popup_menus == nullptr) state.popup_menus = std::make_unique<PopupMenuState>();
  return *state.popup_menus;
}

IdMap& PendingMenuItems() { return PopupMenus().pending; }

// ---- PopupMenuWindow ----

PopupMenuWindow::PopupMenuWindow(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                 QorWindow* owner, int32_t window_id, DibBitmap* template_bitmap,
                                 PopupMenuWindow* parent_popup, QorWindow* handler)
    : MenuWindowBase(module, x, y, width, height, owner, window_id, template_bitmap),
      parent_popup_(parent_popup),
      handler_(handler) {
  SetClassName(PopupClassName());
}

PopupMenuWindow::~PopupMenuWindow() = default;

void PopupMenuWindow::ShowDialog(int32_t command) { QorWindow::Show(command); }

void PopupMenuWindow::Close() {
  // The open popup is only asked to go: the posted message is handled after the present call has
  // unwound, so code still running in this object does not lose it. Any other popup, such as a
  // cascade, is just hidden.
  if (PopupMenus().open == this) {
    minwin::PostMessageA(Handle(), kCloseChildMessage, reinterpret_cast<WPARAM>(Handle()), 0);
  } else {
    QorWindow::Hide();
  }
}

int32_t PopupMenuWindow::OnHookedMouse(MenuItemBase* entry, int32_t x, int32_t y, uint32_t message) {
  // The point comes in client coordinates and the window rectangle in screen coordinates, so the
  // point is converted before the two are compared. Anything but a left release on an entry inside
  // the window skips the command and goes straight to the close request.
  minwin::POINT point{x, y};
  minwin::ClientToScreen(Handle(), &point);
  RECT rect{};
  minwin::GetWindowRect(Handle(), &rect);
  if (Parent() == nullptr) return 1;
  if (minwin::PtInRect(&rect, point) != 0 && message == minwin::WM_LBUTTONUP && entry != nullptr) {
    // Noted before the handler runs. ClosePopupMenu compares it with the focus at closing time: if
    // they differ because the handler opened a dialog, the focus stays there.
    PopupMenus().command_focus = minwin::GetFocus();
    const auto* item = dynamic_cast<MenuItem*>(entry);
    const int32_t command = item != nullptr ? MenuEntryCommand(*item) : 0;
    // Separators, disabled entries and cascade parents keep the popup open.
    if (command == 0) return 1;
    if (handler_ != nullptr) handler_->OnMenuCommand(command, 0, 0);
  }
  minwin::PostMessageA(Parent()->Handle(), kClosePopupMessage, 0, 0);
  return 1;
}

LRESULT PopupMenuWindow::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == kCloseChildMessage) {
    if (reinterpret_cast<HWND>(wParam) != Handle()) return 0;
    const HWND owner = Parent() != nullptr ? Parent()->Handle() : 0;
    // Posted, so the owner handles it when the popup is already gone.
    minwin::PostMessageA(owner, kPopupDismissedMessage, 0, 0);
    // Deletes this window: nothing of it may be touched afterwards.
    ClosePopupMenu();
    return 0;
  }
  return MenuWindowBase::WindowProc(message, wParam, lParam);
}

// ---- Building and opening ----

int32_t ReadMenuResource(uint16_t resource_id, int32_t slot, MenuResourceWords& words) {
  if (QorApp::ResourceModuleIfRunning(slot) == nullptr) return 0;
  bool found = false;
  uint32_t size = 0;
  const uint8_t* bytes = FindMenuResource(resource_id, slot, found, size);
  if (!found) return 1;
  MenuResourceWords read{};
  // A resource that is too short leaves the caller's words untouched, yet the answer is still 0.
  if (DecodeWords(bytes, size, read)) words = read;
  return 0;
}

IdMap* AddMenuItemFromResource(uint16_t resource_id, int32_t slot, int32_t flags, int32_t x, int32_t y,
                               QorWindow* owner, uint32_t highlight, uint32_t normal, uint32_t disabled) {
  return AddFromResource(resource_id, slot, flags, x, y, owner, highlight, normal, disabled, {});
}

// Works from the leaves up: an entry with sub-entries takes its flag from them before it is
// counted itself, while a leaf keeps its own. The flag goes both ways, so a parent that was
// disabled becomes enabled again when one of its entries is enabled.
bool UpdateSubmenuEnabled(IdMap& entries) {
  bool any_enabled = false;
  const auto& items = entries.GetItems();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* entry = static_cast<MenuItem*>(it->second.get());
    if (!entry->SubItems().Empty()) entry->SetEnabled(UpdateSubmenuEnabled(entry->SubItems()));
    if (entry->Enabled()) any_enabled = true;
  }
  return any_enabled;
}

void LayoutMenuItems(int32_t x, int32_t y, IdMap& entries, int32_t& width, int32_t& height) {
  (void)x;
  (void)y;
  // Three steps in a fixed order: the widest image sets one text indent for all, measuring then
  // finds the largest width and height, and only then can rows be placed. Heights 14, 16 and 12
  // give rows of 16 with tops at 2, 18 and 34, and a total height of 3 * 16 + 2 = 50. Separators
  // take a full row too.
  int32_t indent = 0;
  ForEachEntry(entries, [&](MenuItem& entry) { indent = std::max(indent, entry.ImageWidth()); });
  ForEachEntry(entries, [&](MenuItem& entry) { entry.SetTextIndent(indent); });
  width = 0;
  int32_t row_height = 0;
  ForEachEntry(entries, [&](MenuItem& entry) {
    entry.MeasureLabel();
    width = std::max(width, entry.Width());
    row_height = std::max(row_height, entry.Height());
  });
  int32_t row_top = 2;
  ForEachEntry(entries, [&](MenuItem& entry) {
    entry.Place(width, row_top, row_height);
    if (entry.IsSeparator()) entry.TileSeparator();
    row_top += row_height;
  });
  height = static_cast<int32_t>(entries.Size()) * row_height + 2;
}

PopupMenuWindow* BuildPopupMenu(int32_t x, int32_t y, IdMap* entries, HMODULE module, PopupMenuWindow* parent_popup,
                                QorWindow* owner, QorWindow* handler, DibBitmap* template_bitmap) {
  if (entries == nullptr || owner == nullptr || entries->Empty()) return nullptr;
  int32_t width = 0;
  int32_t height = 0;
  LayoutMenuItems(x, y, *entries, width, height);
  const int32_t parent_width = parent_popup != nullptr ? parent_popup->Width() : 0;
  // A menu that would pass the bottom edge opens upwards: in a client area 600 high, y 550 with
  // height 100 becomes 450. Sideways, a cascade also steps over its parent's width; a top popup
  // has none to add, so x 750 with width 120 in an 800 wide area becomes 630.
  if (y + height > owner->ClientHeight()) y -= height;
  if (x < 0) x += width + parent_width;
  if (x + width > owner->ClientWidth()) x -= width + parent_width;
  const int32_t window_id = static_cast<int32_t>(entries->GetItems().begin()->first);
  auto* popup = new PopupMenuWindow(owner->Module(), x, y, width, height, owner, window_id, template_bitmap,
                                    parent_popup, handler);
  // No entry has been moved yet, so on failure the map still holds them all.
  if (!popup->Create(false)) {
    delete popup;
    return nullptr;
  }
  popup->BuildBorderFrame(module, 10105, 10106, 10107, 10104, 10101, 10100, 10103, 10102);
  const bool side_one = PlayerSide() == 1;
  // Each entry leaves the map and passes to the popup. The loop takes the first one until none is
  // left, because the map shrinks under it.
  while (!entries->Empty()) {
    auto* entry = static_cast<MenuItem*>(entries->Remove(entries->GetItems().begin()->first));
    const int32_t entry_id = entry->GetId();
    const RECT rect = entry->Rect();
    if (!popup->InsertItem(entry)) continue;
    // An entry without sub-entries gets null from the recursive call and so no cascade arrow.
    // Otherwise its sub-items move into the cascade window in the same way.
    PopupMenuWindow* cascade =
        BuildPopupMenu(rect.left, rect.top, &entry->SubItems(), module, popup, owner, handler, template_bitmap);
    if (cascade != nullptr) {
      popup->AttachSubmenu(module, entry_id, cascade, side_one ? 10117 : 10128, side_one ? 10118 : 10129);
    }
  }
  return popup;
}

PopupMenuWindow* OpenPopupMenu(int32_t x, int32_t y, HMODULE module, GameWindowObject* owner, QorWindow* handler) {
  // The old menu goes first, together with its hook and saved focus, because the state has room
  // for only one.
  ClosePopupMenu();
  PopupMenuState& state = PopupMenus();
  UpdateSubmenuEnabled(state.pending);
  // Without an owner, or when the window cannot be created, the pending entries stay listed for
  // the next call.
  if (owner == nullptr) return nullptr;
  PopupMenuWindow* popup = BuildPopupMenu(x, y, &state.pending, module, nullptr, owner, handler, owner->Background());
  if (popup == nullptr) return nullptr;
  state.open = popup;
  popup->ShowDialog(minwin::SW_SHOW);
  minwin::SetWindowPos(popup->Handle(), minwin::HWND_TOP, 0, 0, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOMOVE);
  bool install = true;
  // ClosePopupMenu returns early when no popup was open and then leaves a hook in place, so one
  // may still be set. A new hook goes in only if the old one came out.
  if (state.hook != 0) {
    install = minwin::UnhookWindowsHookEx(state.hook) != 0;
    state.hook = 0;
  }
  if (install) state.hook = minwin::SetWindowsHookExA(minwin::WH_MOUSE, &PopupMenuMouseHook, popup->Module(), 0);
  // Must be read before the focus moves to the popup, or closing would try to give the focus back
  // to the destroyed window.
  state.focus_at_open = minwin::GetFocus();
  minwin::SetFocus(popup->Handle());
  return popup;
}

int32_t ClosePopupMenu() {
  PopupMenuState& state = PopupMenus();
  PopupMenuWindow* popup = state.open;
  if (popup == nullptr) return 1;
  // Cleared before anything is torn down, so a call that comes in again while the window is being
  // destroyed finds no open popup and cannot delete it twice.
  state.open = nullptr;
  // Read before DestroyWindow, which changes the focus when the popup or a window inside it has
  // it. The cast also recognises a cascade that holds the focus.
  const HWND focus = minwin::GetFocus();
  const auto* focused = dynamic_cast<const PopupMenuWindow*>(QorWindow::FromHandle(focus));
  // A dialog the chosen command opened keeps the focus it took.
  const bool restore = state.focus_at_open != 0 &&
                       (focus == popup->Handle() || focused != nullptr || focus == state.command_focus);
  if (state.hook != 0) minwin::UnhookWindowsHookEx(state.hook);
  state.hook = 0;
  // Fetched while the popup still exists; the owner is repainted at the end, where the popup
  // covered it.
  QorWindow* owner = popup->Parent();
  minwin::DestroyWindow(popup->Handle());
  delete popup;
  if (restore) minwin::SetFocus(state.focus_at_open);
  state.focus_at_open = 0;
  if (owner != nullptr) minwin::UpdateWindow(owner->Handle());
  return 1;
}

minwin::LRESULT PopupMenuMouseHook(int32_t code, WPARAM wParam, LPARAM lParam) {
  // Copied first, because ClosePopupMenu clears the stored handle and the call to the next hook
  // still needs it.
  const minwin::HHOOK hook = PopupMenus().hook;
  // Negative codes must be passed on unprocessed. A message that was only peeked at is skipped as
  // well, since it comes by again when it is really taken from the queue.
  if (code >= 0 && code != kHookNoRemove && lParam != 0) {
    const auto* mouse = reinterpret_cast<const minwin::MOUSEHOOKSTRUCT*>(lParam);
    char name[kMaxClassName + 1] = {};
    const bool readable = minwin::GetClassNameA(mouse->hwnd, name, kMaxClassName + 1) > 0;
    const auto message = static_cast<uint32_t>(wParam);
    // Comparing classes instead of handles lets a press in a cascade, which shares the class,
    // leave the menu open. A window whose class cannot be read does not close it either.
    if (readable && std::strncmp(name, PopupClassName(), kMaxClassName) != 0 &&
        (message == minwin::WM_LBUTTONDOWN || message == minwin::WM_RBUTTONDOWN)) {
      ClosePopupMenu();
    }
  }
  return minwin::CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace qor::ui
