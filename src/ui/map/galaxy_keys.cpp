// How the player commands the strategic screen: the keys, the accelerator commands 3001-3031 of the
// common accelerator table, the popup menus' commands and the right click on the speed picture or a
// stage's figure. Commands for the game go to the local human.
#include <cstdint>
#include <set>

#include "app/app_globals.h"
#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "app/side_controller_menu.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/session_facade.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/resource_slots.h"

namespace qor::map {

namespace {

// Bit 30 of a WM_KEYDOWN lParam is set when the key was already down, so it marks the repeats of a
// held key.
constexpr int32_t kRepeatBit = 1 << 30;
constexpr minwin::WPARAM kKeyD = 'D';
constexpr minwin::WPARAM kF1 = 0x70;
// F1 to F7 have the consecutive codes 0x70 to 0x76, which the range test and the kF1 + n cases in
// OnKeyDown rely on.
constexpr minwin::WPARAM kF7 = 0x76;
constexpr int32_t kOptionsRequest = 307;
constexpr int32_t kPauseCommand = 32;
constexpr int32_t kMessageIndexId = 13;
constexpr int32_t kEncyclopediaId = 25;
constexpr int32_t kAllMessagesCategory = 121;
constexpr int32_t kSingleObjectOrder = 259;
constexpr int32_t kCharacterOrder = 576;
// Indexed by side - 1: red for side 1, green for side 2.
constexpr uint32_t kMenuColours[2] = {minwin::PALETTERGB(255, 0, 0), minwin::PALETTERGB(0, 255, 0)};
constexpr uint32_t kNormalColour = minwin::PALETTERGB(255, 255, 255);
constexpr uint32_t kDisabledColour = minwin::PALETTERGB(128, 128, 128);
// The speed picture's area by side, before the centring offset.
constexpr ui::RECT kSpeedArea[2] = {{103, 21, 185, 33}, {499, 19, 580, 31}};
// The side 2 speed menu has entries of its own, which the human takes like 32-36.
constexpr int32_t kSpeedEntries[2] = {32, 37};

// Accelerators 3009-3031 that give an advisor menu entry (0: none).
int32_t AdvisorEntry(int32_t id) {
  // The entry numbers don't run in step with the accelerators: 3013 gives 277, while 276 belongs
  // to 3031. Since 0 means "not an advisor accelerator", OnMenuBarCommand goes on to its other
  // cases for it.
  switch (id) {
    case 3009: return 272;
    case 3010: return 273;
    case 3011: return 274;
    case 3012: return 275;
    case 3013: return 277;
    case 3014: return 278;
    case 3016: return 283;
    case 3017: return 286;
    case 3031: return 276;
    default: return 0;
  }
}

// Indexed by id - 3018, so the order and the nine entries must match the range 3018-3026 tested in
// OnMenuBarCommand.
constexpr int32_t kAcceleratorViews[9] = {17, 18, 33, 34, 67, 68, 101, 102, 103};

// GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the value
// negative; the toggle state in the low bit doesn't affect the test.
bool KeyDown(int32_t key) { return minwin::GetKeyState(key) < 0; }

// For commands that concern no object: the selection is empty and the target is the null key.
void IssueCommand(int32_t command) { HumanCommand(command, ObjectKeyValueSet(), ObjectKey::Null(), nullptr); }

app::LanSession* Lan() { return app::AppLanSession(); }

bool LanCampaignRunning() {
  app::LanSession* lan = Lan();
  return lan != nullptr && lan->IsCampaignRunning();
}

}  // namespace

// The order of the tests matters. Number keys are offered first, even under a modal dialog; then D
// and F1-F7 are refused while a modal child is open; then Ctrl and Tab end the handling. A key
// that passes all this without a use here goes to the base window procedure.
void GalaxyWindow::OnKeyDown(ui::WPARAM key, ui::LPARAM lParam) {
  if (HandleNumberKey(key, lParam)) return;
  if (key == kKeyD || (key >= kF1 && key <= kF7)) {
    bool modal = false;
    Children().ForEach([&](ui::QorWindow& child) {
      const auto* window = dynamic_cast<const ui::QorGameWindow*>(&child);
      if (window != nullptr && (window->DialogFlags() & ui::kDialogModal) != 0) modal = true;
    });
    if (modal) return;
  }
  // With Ctrl held the key is dropped altogether: it triggers none of the actions below and
  // doesn't reach the base class.
  if (KeyDown(minwin::VK_CONTROL)) return;
  if (key == static_cast<ui::WPARAM>(minwin::VK_TAB)) return;
  if (key == kKeyD) {
    // The flags sit in the low 32 bits of lParam, which the cast keeps whatever the width of
    // LPARAM. Without the repeat test, holding D down would ask for the menu again and again; the
    // text field test leaves D free for typing.
    const bool repeats = (static_cast<uint32_t>(lParam) & kRepeatBit) != 0;
    if (repeats || CurrentGameTick() < 2 || app::IsTextFieldFocused() || mouse_mode_ != 1 || modal_wait_ != 0 ||
        KeyDown(minwin::VK_SHIFT)) {
      return;
    }
    OpenControllerMenu();
    return;
  }
  // F1 is posted as a command, so it is handled after this key message has returned; F2 to F7 (kF1
  // + 1 to kF1 + 6) open their windows directly.
  switch (key) {
    case kF1: PostMessage(minwin::WM_COMMAND, kOptionsRequest, 0); return;
    case kF1 + 1: OpenSystemFinder(); return;
    case kF1 + 2: OpenFleetFinder(); return;
    case kF1 + 3: OpenTroopFinder(); return;
    case kF1 + 4: OpenPersonnelFinder(); return;
    case kF1 + 5: OpenMessageIndex(1, kAllMessagesCategory); return;
    case kF1 + 6: OpenEncyclopedia(ObjectKey::Null(), TypeKey()); return;
    default: break;
  }
  GameWindowObject::WindowProc(minwin::WM_KEYDOWN, key, lParam);
}

void GalaxyWindow::OpenControllerMenu() {
  // The menu needs game mode 1 and no active LAN session; a session that is absent or inactive
  // doesn't prevent it.
  if (app::AppGetGameMode() != 1 || (Lan() != nullptr && Lan()->IsActive())) return;
  app::OpenSideControllerMenu(this, 230, 100, ui::kStrategyScreenSlot, true);
}

void GalaxyWindow::OnMenuCommand(int32_t command, int32_t first, int32_t second) {
  (void)first;
  (void)second;
  // The controller menu gets the first look at the command, and a nonzero answer means that it
  // took it. The side switch comes next, and what remains is passed to the local human as a game
  // command.
  if (app::SideControllerMenuCommand(command) != 0) return;
  if (command == app::kSwitchSidesCommand) {
    // Without a running application the request is dropped; it still must not fall through to
    // IssueCommand.
    if (app::QorvessanApplication* application = app::CurrentApplication()) application->RequestSideSwitch();
    return;
  }
  IssueCommand(command);
}

// Whatever the id, the advisor states are fetched and an open popup is closed first. Each group of
// accelerators then applies its own conditions: advisor entries test busy, some others test only
// modal, and view, speed and pause commands test neither.
void GalaxyWindow::OnMenuBarCommand(int32_t id) {
  MenuItemStates advisor;
  HumanUpdateAdvisorMenu(&advisor, 0);
  // Sent rather than posted, so the popup has handled the message before the accelerator takes
  // effect.
  minwin::SendMessageA(Handle(), ui::kClosePopupMessage, 0, 0);
  const bool modal = ui::TopModalWindowHandle() != 0;
  const bool busy = modal || mouse_mode_ != 1;
  // An advisor accelerator ends here even when it is refused. For example 3013 gives entry 277,
  // which is issued only if no modal window is open, the mouse mode is 1 and the entry is enabled.
  if (const int32_t entry = AdvisorEntry(id); entry != 0) {
    if (!busy && advisor[entry].enabled != 0) IssueCommand(entry);
    return;
  }
  // 3018 picks index 0 (view 17) and 3026 picks index 8 (view 103). The last argument 0 marks a
  // player's choice, not a layout rebuild.
  if (id >= 3018 && id <= 3026) {
    SelectView(kAcceleratorViews[id - 3018], nullptr, 0);
    return;
  }
  switch (id) {
    case 3001:
      if (modal) return;
      // The loop walks a copy of the ids, so a Close that changes open_dialog_ids_ can't
      // invalidate it. Each window is looked up anew, and those with an icon slot stay open.
      for (const int32_t dialog : std::set<int32_t>(open_dialog_ids_)) {
        auto* window = dynamic_cast<ui::QorGameWindow*>(Children().Find(dialog));
        if (window != nullptr && IconSlotOfWindow(dialog) == 0) window->Close();
      }
      return;
    case 3002:
      // Sends the command one step above 32 + level: level 2 gives 35. At level 0 and at level 4
      // nothing is sent.
      if (speed_level_ >= 1 && speed_level_ <= 3) IssueCommand(33 + speed_level_);
      return;
    case 3003:
      // The step down: level 2 gives 33. Level 1 is excluded because 31 + 1 would be 32, the pause
      // command, which has its own accelerator 3004.
      if (speed_level_ >= 2 && speed_level_ <= 4) IssueCommand(31 + speed_level_);
      return;
    case 3004:
      // At speed level 0 the command goes out only while a LAN campaign is running.
      if (speed_level_ != 0 || LanCampaignRunning()) IssueCommand(kPauseCommand);
      return;
    case 3005:
      if (!modal && app::AppGetGameMode() != 1) OpenMessageIndex(104, kAllMessagesCategory);
      return;
    case 3007:
    case 3008:
      if (!modal) IssueActiveDialogOrder(id == 3007 ? kSingleObjectOrder : kCharacterOrder);
      return;
    case 3006: {
      // The message index takes precedence over the encyclopedia; if neither is open the
      // accelerator does nothing.
      ui::QorWindow* target = Children().Find(kMessageIndexId);
      if (target == nullptr) target = Children().Find(kEncyclopediaId);
      if (target != nullptr) minwin::PostMessageA(target->Handle(), app::kAcceleratorCommandMessage, 3006, 0);
      return;
    }
    case 3027:
    case 3028: {
      // Cycling starts from the active dialog, so that dialog must exist, be visible and still be
      // listed as open. 3028 passes 1 and 3027 passes 0 for the direction.
      ui::QorWindow* active = Children().Find(active_dialog_);
      if (modal || active == nullptr || minwin::IsWindowVisible(active->Handle()) == 0 ||
          !open_dialog_ids_.contains(active_dialog_)) {
        return;
      }
      CycleDialogs(active_dialog_, id == 3028 ? 1 : 0);
      return;
    }
    case 3029:
      app::AppQuitQorvessan(kPhaseQuit);
      return;
    default:
      return;
  }
}

// The accelerators' one-object orders: 259 for a dialog holding exactly one object selected, 576 for a
// character selected first; given only when the side may give it now.
void GalaxyWindow::IssueActiveDialogOrder(int32_t order) {
  // The cast gives null both when no active dialog exists and when the active window is of another
  // type, so the order is dropped in either case.
  auto* dialog = dynamic_cast<CustomDialogBox*>(Children().Find(active_dialog_));
  if (dialog == nullptr) return;
  ObjectKeyValueSet selection;
  dialog->CollectSelection(selection, nullptr);
  // A true condition refuses the order. The Empty test must come before begin() is dereferenced.
  if (order == kSingleObjectOrder ? selection.Size() != 1
                                  : selection.Empty() || !type_range::kPersons.Contains(selection.GetItems().begin()->first)) {
    return;
  }
  ObjectOrderTable orders;
  // The table is built for this very selection and side; an order that is missing from it or has
  // valid 0 is not sent.
  CollectObjectOrders(side_, selection, &orders);
  const auto line = orders.find(order);
  if (line == orders.end() || line->second.valid == 0) return;
  HumanCommand(order, selection, ObjectKey::Null(), nullptr);
}

void GalaxyWindow::OnRightButtonUp(ui::WPARAM wParam, ui::LPARAM lParam) {
  (void)wParam;
  // Until the game tick reaches 2 the right click opens no menu.
  if (CurrentGameTick() <= 1) return;
  // Each coordinate is a signed 16-bit half of lParam. The cast keeps points left of or above the
  // client area negative: 0xFFFE becomes -2, not 65534.
  const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  // The advisor stage is tested first, and the first figure hit ends the search. An absent stage
  // counts as a miss.
  for (SpriteStage* stage : {advisor_stage_.get(), second_stage_.get()}) {
    const int32_t animator = stage != nullptr ? stage->HitTest(x, y) : 0;
    if (animator != 0) {
      OpenStageMenu(x, y, animator);
      return;
    }
  }
  // side_ must be 1 or 2 here. The offset moves the area only horizontally, and right and bottom
  // are exclusive: with offset 0, side 1 accepts x 103-184 and y 21-32.
  const ui::RECT& area = kSpeedArea[side_ - 1];
  const int32_t offset = CentringOffset();
  if (x >= area.left + offset && x < area.right + offset && y >= area.top && y < area.bottom) OpenSpeedMenu(x, y);
}

void GalaxyWindow::OpenSpeedMenu(int32_t x, int32_t y) {
  // The pending items are shared by the menus, so they are reset before this menu's five entries
  // are added: 32-36 for side 1, 37-41 for side 2.
  ui::PendingMenuItems().Reset();
  const int32_t first = kSpeedEntries[side_ - 1];
  for (int32_t entry = first; entry < first + 5; ++entry) {
    ui::AddMenuItemFromResource(static_cast<uint16_t>(entry), ui::kStrategyScreenSlot, 0, x, y, this,
                                kMenuColours[side_ - 1], kNormalColour, kDisabledColour);
  }
  ui::OpenPopupMenu(x, y, ui::StrategyScreenLibrary(), this, this);
}

// The human supplies the entries with their states, and this method turns them into menu items. An
// unknown animator returns before the pending items are touched.
void GalaxyWindow::OpenStageMenu(int32_t x, int32_t y, int32_t animator) {
  MenuItemStates entries;
  if (animator == player::kAdvisorAnimator) {
    HumanUpdateAdvisorMenu(&entries, 1);
  } else if (animator == player::kSecondAnimator) {
    HumanUpdateOptionsMenu(&entries);
  } else {
    return;
  }
  ui::PendingMenuItems().Reset();
  // Anything but side 2 counts as side 1, which keeps the colour index within 0-1.
  const int32_t side = app::AppGetPlayerSide() == 2 ? 2 : 1;
  for (const auto& [id, state] : entries) {
    // The two states are independent: an entry that is checked but not enabled gets both flags.
    const int32_t flags = (state.checked != 0 ? ui::kMenuItemChecked : 0) | (state.enabled != 0 ? 0 : ui::kMenuItemDisabled);
    ui::AddMenuItemFromResource(static_cast<uint16_t>(id), ui::kStrategyScreenSlot, flags, x, y, this,
                                kMenuColours[side - 1], kNormalColour, kDisabledColour);
  }
  ui::OpenPopupMenu(x, y, ui::StrategyScreenLibrary(), this, this);
}

}  // namespace qor::map
