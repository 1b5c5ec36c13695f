/*
 * Opens a main-menu window of its own, drives its popup menu with a key message and clicks, and
 * reads the results back from the live settings, the settings file and a new session. One
 * CockpitRecord, shared with the callback given to KeepUntilEnd, owns the window, the session and
 * the config stores. It is registered before the game mode changes, so a check that fails later
 * still ends in TearDown. The AI choices come before the session, whose controllers are checked
 * against them.
 */
#include "smoke/ui/cockpit_ai_menu_smoke.h"

#include <memory>

#include "ai/quarn_ai_player.h"
#include "app/main_menu_window.h"
#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "minwin/config_store.h"
#include "minwin/win32_messages.h"
#include "minwin/window_lifetime.h"
#include "sim/game_session.h"
#include "sim/player_controller.h"
#include "smoke/ui/ai_menu_smoke.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"

namespace qor::smoke {

namespace {

// The cockpit opens the common art here and leaves it open when it goes.
constexpr int32_t kCockpitArtSlot = 8;
constexpr int32_t kClassicAiKind = 3;
constexpr int32_t kQuarnAiKind = 4;
constexpr minwin::WPARAM kAiMenuKey = 0x44;  // D

// What the group keeps until the end of the run, and what it puts back there.
struct CockpitRecord {
  // Not owned. TearDown uses it without a test, so it is set before the callback is registered.
  app::QorvessanApplication* application = nullptr;
  int32_t game_mode = 0;
  // Cleared by the cockpit as it is made; a game of two players names its saves by it.
  int32_t multiplayer_save_names = 0;
  // When the slot was already open before the cockpit, TearDown leaves it open.
  bool art_slot_was_open = false;
  std::unique_ptr<app::MainMenuWindow> cockpit;
  std::unique_ptr<GameSession> session;
  // One store for each toggle, each loaded from the file once, so the second check cannot read
  // values left over from the first.
  minwin::ConfigStore turned_off;
  minwin::ConfigStore turned_on;

  // The order matters: the popup closes first, then the native window is destroyed while its C++
  // object still exists to receive messages, and the art is unloaded only after that object is
  // gone. A handle of 0 covers a window that was never created.
  void TearDown() {
    // A failed lookup leaves the popup open over the cockpit.
    ui::ClosePopupMenu();
    if (cockpit != nullptr && cockpit->Handle() != 0) minwin::DestroyWindow(cockpit->Handle());
    session.reset();
    turned_off = minwin::ConfigStore();
    turned_on = minwin::ConfigStore();
    cockpit.reset();
    if (!art_slot_was_open) ui::QorApp::UnloadResourceModuleIfRunning(kCockpitArtSlot);
    application->SetGameMode(game_mode);
    application->SetMultiplayerSaveNames(multiplayer_save_names);
  }
};

// Calls the window procedure directly, so the key is handled before the call returns and no
// message loop is needed. The result is null when no popup is open afterwards.
ui::PopupMenuWindow* OpenCockpitMenu(app::MainMenuWindow& cockpit) {
  cockpit.WindowProc(minwin::WM_KEYDOWN, kAiMenuKey, 0);
  return ui::PopupMenus().open;
}

// Opens the menu anew for each choice; pointers to an earlier popup should not be kept across a
// call.
void Choose(app::MainMenuWindow& cockpit, std::string_view choice) {
  OpenCockpitMenu(cockpit);
  ClickMenuChoice(&FindAiMenuChoice(choice));
}

bool FrameHasVisiblePixel(const ui::DibBitmap& frame) {
  for (int32_t y = 0; y < frame.AbsHeight(); ++y) {
    // StorageRow maps a picture row to its stored row, and the stride may be wider than the
    // picture: stored row 3 at a stride of 160 starts at byte 480. The inner loop stops at the
    // width, so padding is not taken for a visible pixel.
    const uint8_t* row = frame.Pixels() + static_cast<size_t>(frame.StorageRow(y)) * frame.RowStride();
    for (int32_t x = 0; x < frame.Width(); ++x) {
      if (row[x] != frame.KeyIndex()) return true;
    }
  }
  return false;
}

// Needs a store not loaded before. A failed load gives false without reading the key.
bool SavedEnhancements(minwin::ConfigStore& fresh, const char* expected) {
  return fresh.Load(minwin::ResolveConfigPath()) && fresh.Get("enhancements", "") == expected;
}

// The cast of a null controller is null, so Kind is not called on it.
bool IsQuarnController(const PlayerController* controller) {
  return dynamic_cast<const QuarnAiPlayer*>(controller) != nullptr && controller->Kind() == kQuarnAiKind;
}

}  // namespace

// Both sides must start from the Classic kind, or the later checks for the Quarn kind would prove
// no change.
void RunCockpitAiMenu(UiSmokeRun& run) {
  // The settings in force are the run's copy, so none of this reaches the user's file.
  RequireSmokeCheck(app::SetConfiguredAiKind(1, kClassicAiKind) && app::SetConfiguredAiKind(2, kClassicAiKind),
                    "Classic defaults saved");

  app::QorvessanApplication& application = run.Application();
  // Shared, because the callback outlives this function.
  auto record = std::make_shared<CockpitRecord>();
  record->application = &application;
  record->game_mode = application.GameMode();
  record->multiplayer_save_names = application.MultiplayerSaveNames();
  record->art_slot_was_open = ui::QorApp::ResourceModuleIfRunning(kCockpitArtSlot) != nullptr;
  run.KeepUntilEnd([record] { record->TearDown(); });
  // With no game mode an AI choice changes no running controller and only saves the preference.
  application.SetGameMode(0);

  record->cockpit = std::make_unique<app::MainMenuWindow>(application.Module(), 0, 0, 640, 480, &application);
  app::MainMenuWindow& cockpit = *record->cockpit;
  RequireSmokeCheck(cockpit.Create(false) && cockpit.Handle() != 0, "cockpit created");

  const ui::PopupMenuWindow* menu = OpenCockpitMenu(cockpit);
  // A missing menu gives a null frame, so the next check covers both and the menu can be
  // dereferenced after it.
  const ui::DibBitmap* frame = menu != nullptr ? menu->FrameBitmap() : nullptr;
  RequireSmokeCheck(frame != nullptr && frame->IsLoaded(), "cockpit key D renders framed menu");
  // With a client width of 640, a menu at 400 that is 240 wide just fits; at 401 it fails.
  RequireSmokeCheck(menu->X() >= 0 && menu->X() + menu->Width() <= cockpit.ClientWidth(),
                    "cockpit menu fits window width");
  // The cast is unchecked, so each entry of this menu must be a MenuItemBase. Labels are measured
  // against the menu's client width, not its full width.
  for (const auto& [id, node] : menu->Entries().GetItems()) {
    const auto* choice = static_cast<const ui::MenuItemBase*>(node.get());
    RequireSmokeCheck(choice->Label().Rect().right <= menu->ClientWidth(), "cockpit choice text fits menu");
  }
  RequireSmokeCheck(FrameHasVisiblePixel(*frame), "menu frame has visible pixels");

  // The menu opened above is still up, so this choice is clicked without opening it again; the
  // menu and frame pointers are not used afterwards.
  ClickMenuChoice(&FindAiMenuChoice("Alliance AI: Quarn Strategist"));
  // Side 2 must still hold kind 3 here, which shows that the first choice touched side 1 alone.
  RequireSmokeCheck(app::GetConfiguredAiKind(1) == kQuarnAiKind && app::GetConfiguredAiKind(2) == kClassicAiKind,
                    "Alliance selection persists independently");
  Choose(cockpit, "Empire AI: Quarn Strategist");
  RequireSmokeCheck(app::GetConfiguredAiKind(1) == kQuarnAiKind && app::GetConfiguredAiKind(2) == kQuarnAiKind,
                    "Empire selection persists independently");

  // The label of the toggle names the state in force, so the lookup of the \"on\" text below
  // depends on this.
  RequireSmokeCheck(app::EnhancementsEnabled(), "smoke runs with the enhancements on");
  Choose(cockpit, "* Enhancements: on");
  RequireSmokeCheck(!app::EnhancementsEnabled() && SavedEnhancements(record->turned_off, "0"),
                    "enhancements toggle turns them off and persists");
  Choose(cockpit, "  Enhancements: off");
  RequireSmokeCheck(app::EnhancementsEnabled() && SavedEnhancements(record->turned_on, "1"),
                    "enhancements toggle turns them back on");

  // Built last, with both sides at kind 4. The record owns it, so it lives on after this function.
  record->session = std::make_unique<GameSession>(application, kLocalGameKind, 0);
  RequireSmokeCheck(IsQuarnController(record->session->GetController(1)) &&
                        IsQuarnController(record->session->GetController(2)),
                    "new game constructs preferred controllers for both sides");
}

}  // namespace qor::smoke
