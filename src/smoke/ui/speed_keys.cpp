/*
 * Feeds made-up key-downs to the galaxy window's procedure and to the application's
 * pre-translation, then reads the player's speed, next message id and queue to see what each key
 * did. An order is found by noting the next id before the key and taking the message filed under
 * that id afterwards. The stages build on each other: the speed one stage leaves is what the next
 * compares with, and the notice-loop word set for the modal stage stays on until the text-field
 * stage clears it. Reordering them changes what the checks prove.
 */
#include "smoke/ui/speed_keys.h"

#include <cstdint>
#include <memory>

#include "app/app_dialog.h"
#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"
#include "sim/message_lockstep.h"
#include "sim/player_controller.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/human_player.h"
#include "ui/player/speech_hooks.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/text_scroll_field.h"

namespace qor::smoke {

namespace {

// Bit 30 of a WM_KEYDOWN lParam: the key was already down before this message, as in auto-repeat.
constexpr ui::LPARAM kHeldKey = 0x40000000;
constexpr ui::WPARAM kKeyD = 'D';
constexpr int32_t kModalPanelId = 0xFFF0;
constexpr int32_t kNestedControlId = 0xFFF1;
// A hidden child: the keys reach it only as a message record handed to the pre-translation.
constexpr uint32_t kPanelStyle = 0x44000000;
constexpr int32_t kPanelTextSlot = 2;
constexpr int32_t kPanelArtSlot = 7;

bool PopupOpen() { return ui::PopupMenus().open != nullptr; }

// Digit keys have their character as key code, so level 3 gives '3' (0x33). Meant for levels 0 to
// 9.
ui::WPARAM SpeedKey(int32_t level) { return static_cast<ui::WPARAM>('0' + level); }

// Calls the window procedure directly, so neither the message queue nor the pre-translation has a
// part in it.
void PressKey(map::GalaxyWindow& galaxy, ui::WPARAM key, ui::LPARAM lParam = 0) {
  galaxy.WindowProc(minwin::WM_KEYDOWN, key, lParam);
}

// What the application's pre-translation answers for a key-down addressed to the window: 0 when a
// shortcut took it.
int32_t PreTranslateKey(app::QorvessanApplication& application, ui::HWND window, ui::WPARAM key) {
  minwin::MSG message{};
  message.hwnd = window;
  message.message = minwin::WM_KEYDOWN;
  message.wParam = key;
  return application.PreTranslateMessage(&message);
}

// The speed order filed under the id, taken out of the player's queue; null when there is none or it is
// of another type.
std::unique_ptr<NetMsg280> TakeSpeedOrder(player::HumanPlayer& human, uint32_t id) {
  std::unique_ptr<SidedMessage> message = human.TakeQueuedMessage(id);
  // A message of another type has already left the queue by now and is destroyed on return.
  if (message == nullptr || message->TypeId() != NetMsg280::kTypeId) return nullptr;
  // The type id was checked above, which is what makes the static cast valid; release hands the
  // message over so that it keeps a single owner.
  return std::unique_ptr<NetMsg280>(static_cast<NetMsg280*>(message.release()));
}

// The group's windows: their handles destroyed children first, then their objects, also while a failure
// leaves the group.
struct GroupWindows {
  std::unique_ptr<ui::QorGameWindow> panel;
  std::unique_ptr<ui::QorGameWindow> nested;
  std::unique_ptr<ui::DibBitmap> blank;
  std::unique_ptr<ui::TextScrollField> message_text;
  std::unique_ptr<ui::QorStringField> name_field;

  ~GroupWindows() { Destroy(); }
  void Destroy() {
    // Both fields and the nested control are children of the panel, so the panel comes last. After
    // a first call the pointers are null, so the destructor's second call does nothing.
    for (ui::QorWindow* window : {static_cast<ui::QorWindow*>(name_field.get()),
                                  static_cast<ui::QorWindow*>(message_text.get()),
                                  static_cast<ui::QorWindow*>(nested.get()), static_cast<ui::QorWindow*>(panel.get())}) {
      if (window != nullptr && window->Handle() != 0) minwin::DestroyWindow(window->Handle());
    }
    name_field.reset();
    message_text.reset();
    // Both text fields were built with this bitmap, so it goes only after them.
    blank.reset();
    nested.reset();
    panel.reset();
  }
};

void ExpectPanelSpeedKey(player::HumanPlayer& human, app::QorvessanApplication& application, ui::HWND window,
                         int32_t level) {
  // Read before the key is sent, because the order is filed under the id that is next at that
  // moment.
  const uint32_t id = human.GetNextId();
  RequireSmokeCheck(PreTranslateKey(application, window, SpeedKey(level)) == 0,
                    "panel speed key handled before child dispatch");
  RequireSmokeCheck(human.GetSpeedLevel() == level, "panel shortcut sets speed");
  RequireSmokeCheck(TakeSpeedOrder(human, id) != nullptr, "panel shortcut submits speed order");
}

}  // namespace

void RunSpeedKeys(UiSmokeRun& run) {
  GameSession* session = CurrentGameSession();
  // Without a session, or with a local human of another class, the pointer is null and the check
  // below ends the run before it is used.
  auto* human = session != nullptr ? dynamic_cast<player::HumanPlayer*>(session->GetLocalHuman()) : nullptr;
  RequireSmokeCheck(human != nullptr && run.Galaxy() != nullptr, "human speed controller available");
  map::GalaxyWindow& galaxy = *run.Galaxy();
  app::QorvessanApplication& application = run.Application();
  const uint32_t saved_next_id = human->GetNextId();
  const uint32_t saved_id_base = human->GetIdBase();
  const int32_t saved_speed = human->GetSpeedLevel();
  // The galaxy screen ignores its keys in a game's first ticks, so the first speed check would
  // fail without this.
  RunPastFirstTicks(run);

  for (int32_t level = 1; level <= 4; ++level) {
    const uint32_t id = human->GetNextId();
    PressKey(galaxy, SpeedKey(level));
    RequireSmokeCheck(human->GetSpeedLevel() == level, "number key selects speed");
    RequireSmokeCheck(!PopupOpen(), "number key does not open developer menu");
    const std::unique_ptr<NetMsg280> order = TakeSpeedOrder(*human, id);
    RequireSmokeCheck(order != nullptr, "speed shortcut submits speed order");
    // Levels count from 1 and the table from 0: key 1 must send kDayLengths[0], key 4
    // kDayLengths[3].
    RequireSmokeCheck(order->GetSide() == session->LocalHumanSide() &&
                          order->GetDayLength() == NetMsg280::kDayLengths[level - 1],
                      "speed shortcut sends correct interval and side");
    const uint32_t after = human->GetNextId();
    PressKey(galaxy, SpeedKey(level), kHeldKey);
    // Each submitted order uses up an id, so an unchanged next id shows that none was filed.
    RequireSmokeCheck(human->GetNextId() == after, "held speed key does not resubmit");
  }

  const int32_t level_before = human->GetSpeedLevel();
  const uint32_t id_before = human->GetNextId();
  app::OverrideEnhancements(false);
  // The key must ask for a speed other than the current one, or being ignored would look the same
  // as being obeyed. The loop ends at level 4, so this sends key 1.
  PressKey(galaxy, SpeedKey(level_before == 1 ? 2 : 1));
  // Switched back on before the check, so a failure there does not leave the enhancements off.
  app::OverrideEnhancements(true);
  RequireSmokeCheck(human->GetSpeedLevel() == level_before && human->GetNextId() == id_before,
                    "enhancements off ignores speed keys");

  GameStepDriver* driver = CurrentStepDriver();
  RequireSmokeCheck(driver != nullptr, "step driver available");
  const uint32_t saved_hold = driver->GetHoldStep();
  // The pause also holds both controllers; they are let go with the driver.
  PlayerController* controllers[2] = {session->GetController(1), session->GetController(2)};
  int32_t controller_holds[2] = {};
  // Noted before the pause key, which changes them; a missing controller counts as 0 and is
  // skipped again when they are restored.
  for (int32_t n = 0; n < 2; ++n) controller_holds[n] = controllers[n] != nullptr ? controllers[n]->GetHoldValue() : 0;
  PressKey(galaxy, '0');
  // Compared as signed numbers: a hold step of 0xFFFFFFFF counts as -1, so a pause at step 0 or
  // later is still greater.
  RequireSmokeCheck(static_cast<int32_t>(driver->GetHoldStep()) > static_cast<int32_t>(saved_hold),
                    "pause key requests a pause");
  RequireSmokeCheck(human->GetSpeedLevel() == level_before && human->GetNextId() == id_before,
                    "pause key leaves speed and orders alone");
  // From here the effects of the pause are undone, so the following stages start with the driver
  // and both controllers as they were before key 0.
  app::CloseAppDialog();
  player::AdvisorSetNoticePending(0);
  driver->SetHoldStep(saved_hold);
  for (int32_t n = 0; n < 2; ++n) {
    if (controllers[n] != nullptr) controllers[n]->SetHoldValue(controller_holds[n]);
  }

  // Puts the galaxy window in the state of a running notice loop without running one. The word
  // stays 1 while the panel and its fields are tested.
  galaxy.SetNoticeLoopWord(1);
  const uint32_t modal_id = human->GetNextId();
  PressKey(galaxy, SpeedKey(1));
  RequireSmokeCheck(human->GetSpeedLevel() == 1, "modal window allows speed shortcut");
  const std::unique_ptr<NetMsg280> modal_order = TakeSpeedOrder(*human, modal_id);
  RequireSmokeCheck(modal_order != nullptr, "modal shortcut submits speed order");

  const ui::HMODULE module = application.Module();
  GroupWindows windows;
  windows.panel = std::make_unique<ui::QorGameWindow>(module, 0, 0, 100, 60, &galaxy, kPanelTextSlot, kPanelArtSlot, 0,
                                                      kModalPanelId, kPanelStyle, ui::kDialogModal, 0, 0);
  RequireSmokeCheck(windows.panel->Create(false), "modal panel created");
  // A child of the modal panel, so the shortcut is also tried from a window two levels below the
  // galaxy screen.
  windows.nested = std::make_unique<ui::QorGameWindow>(module, 0, 0, 80, 40, windows.panel.get(), kPanelTextSlot,
                                                       kPanelArtSlot, 0, kNestedControlId, kPanelStyle, 0, 0, 0);
  RequireSmokeCheck(windows.nested->Create(false), "nested panel control created");
  // The levels run 1, 3, 4, 2 from the modal check on, each unlike the one before, so every check
  // sees a real change.
  ExpectPanelSpeedKey(*human, application, windows.panel->Handle(), 3);
  ExpectPanelSpeedKey(*human, application, windows.nested->Handle(), 4);

  windows.blank = ui::DibBitmap::ConstructBlankLike(100, 60, galaxy.Background());
  windows.message_text = std::make_unique<ui::TextScrollField>(module, 0, 0, 80, 40, windows.panel.get(),
                                                               windows.blank.get(), false);
  RequireSmokeCheck(windows.message_text->Create(false), "message text control created");
  // The caret is still off here, so the field counts as plain text and the shortcut goes through.
  ExpectPanelSpeedKey(*human, application, windows.message_text->Handle(), 2);

  windows.message_text->EnableCaret(true);
  // A result other than 0 means no shortcut took the key. Speed 2 is left from the check above, so
  // a key 3 that slipped through would show.
  RequireSmokeCheck(PreTranslateKey(application, windows.message_text->Handle(), SpeedKey(3)) != 0 &&
                        human->GetSpeedLevel() == 2,
                    "editable message keeps number typing");
  windows.name_field = std::make_unique<ui::QorStringField>(module, 0, 0, 80, 20, windows.panel.get(),
                                                            windows.blank.get(), 0);
  RequireSmokeCheck(windows.name_field->Create(false), "name field created");
  RequireSmokeCheck(PreTranslateKey(application, windows.name_field->Handle(), SpeedKey(3)) != 0 &&
                        human->GetSpeedLevel() == 2,
                    "name field keeps number typing");

  // The menu key is judged by the focus, not by the window a message is addressed to, so the field
  // must really have it.
  minwin::SetFocus(windows.name_field->Handle());
  RequireSmokeCheck(app::IsTextFieldFocused(), "focused name field is recognized as text input");
  const uint32_t panel_flags = windows.panel->DialogFlags();
  const int32_t notice_loop = galaxy.InNoticeLoop() ? 1 : 0;
  // The modal flag and the notice loop are lifted for the two D checks, so that neither can be
  // what keeps the menu closed.
  windows.panel->SetDialogFlags(panel_flags & ~ui::kDialogModal);
  galaxy.SetNoticeLoopWord(0);
  PressKey(galaxy, kKeyD);
  RequireSmokeCheck(!PopupOpen(), "D does not open developer menu while a text field is active");
  minwin::SetFocus(windows.message_text->Handle());
  RequireSmokeCheck(app::IsTextFieldFocused(), "editable text scroll field is recognized as text input");
  PressKey(galaxy, kKeyD);
  RequireSmokeCheck(!PopupOpen(), "D does not open developer menu while editable narrative text is active");
  windows.panel->SetDialogFlags(panel_flags);
  galaxy.SetNoticeLoopWord(notice_loop);
  // The focused field has to be gone before the next D, which is expected to open the menu.
  windows.Destroy();

  galaxy.SetNoticeLoopWord(0);
  PressKey(galaxy, kKeyD);
  RequireSmokeCheck(PopupOpen(), "D opens developer menu");
  PressKey(galaxy, SpeedKey(1));
  // The speed is still 2 from the message text check, so an obeyed key 1 would be noticed.
  RequireSmokeCheck(human->GetSpeedLevel() == 2, "popup blocks speed shortcut");

  ui::ClosePopupMenu();
  human->SetSpeedLevel(saved_speed);
  // The orders were taken out of the queue, so the numbering can go back to where it stood before
  // the group.
  human->RestoreMessageIds(saved_next_id, saved_id_base);
}

}  // namespace qor::smoke
