/*
 * Plays the side switch three times through the real menu and compares the game with a baseline
 * after each. The entry function brings up the galaxy screen, runs past the first ticks and
 * records the baseline that all three switches share. Each switch files a marked order in both
 * queues, clicks the menu choice, tries the switch in a phase where it must wait and then in one
 * where it may proceed. The marked orders are taken out again at its end, which frees their id for
 * the next round. Three is odd, so the player ends on the other side.
 */
#include "smoke/ui/switch_sides_smoke.h"

#include <memory>

#include "ai/ai_kinds.h"
#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "minwin/win32_messages.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_lockstep.h"
#include "sim/player_controller.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "smoke/ui/ui_regressions.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"

namespace qor::smoke {

namespace {

constexpr int32_t kSwitches = 3;
constexpr uint32_t kAiPhase = GameStepDriver::kPlayerSteps;
constexpr minwin::WPARAM kAiMenuKey = 0x44;

void Require(bool condition, std::string_view label) { RequireCheck(condition, kSwitchSidesPrefix, label); }

// Looked up anew whenever it is needed, because a switch rebuilds the screen; null when there is
// no galaxy screen.
map::GalaxyWindow* Galaxy(const app::QorvessanApplication& application) {
  return dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
}

// What the test keeps to compare with after each switch.
struct Saved {
  // The UI phase and the display-ready word are taken before the test changes them, the other
  // fields only after the first ticks.
  int32_t ui_phase = 0;
  uint32_t cycle_state = 0;
  uint32_t hold_step = 0;
  uint32_t tick = 0;
  int32_t speed_level = 0;
  int32_t display_ready = 0;
};

struct QueueRecord {
  uint32_t synced_tick = 0;
  // Counted with the test order already in the queue.
  size_t queued = 0;
};

void FileTestMessage(PlayerController& controller, int32_t side) {
  // A message already using the id would make the later lookup ambiguous.
  Require(controller.Messages().Find(kSwitchTestMessageId) == nullptr, "test order ID available");
  auto message = std::make_unique<NetMsg280>();
  message->SetMessageId(kSwitchTestMessageId);
  message->SetSide(side);
  message->SetValue(kSwitchTestMessageValue);
  controller.Enqueue(std::move(message));
}

void ClickSwitchSides(map::GalaxyWindow& galaxy) {
  galaxy.WindowProc(minwin::WM_KEYDOWN, kAiMenuKey, 0);
  ui::PopupMenuWindow* menu = ui::PopupMenus().open;
  Require(menu != nullptr, "3 opens menu");
  // Found by its command id, then confirmed by its caption, so a renumbered command is caught as
  // well.
  auto* choice = menu->Entries().FindAs<ui::MenuItemBase>(static_cast<uint32_t>(app::kSwitchSidesCommand));
  const char* caption = choice != nullptr ? choice->Label().Text() : nullptr;
  Require(caption != nullptr && std::string_view(caption) == "Switch sides", "first menu option");
  // The click goes one pixel inside the top left corner, which needs an item with some height.
  Require(choice->Rect().bottom > choice->Rect().top, "menu item has height");
  // Hands the button release straight to the menu, so the real mouse position plays no part.
  menu->OnHookedMouse(choice, choice->Rect().left + 1, choice->Rect().top + 1, minwin::WM_LBUTTONUP);
}

void Switch(app::QorvessanApplication& application, UiRegressions& regressions, GameSession& session,
            GameStepDriver& driver, const Saved& saved, int32_t number) {
  const int32_t side = session.LocalHumanSide();
  QueueRecord records[2];
  for (int32_t queue_side = 1; queue_side <= 2; ++queue_side) {
    PlayerController* controller = session.GetController(queue_side);
    Require(controller != nullptr, "test order ID available");
    FileTestMessage(*controller, queue_side);
  }
  // A second loop, so that both queues are counted only after both test orders are filed.
  for (int32_t queue_side = 1; queue_side <= 2; ++queue_side) {
    const PlayerController& controller = *session.GetController(queue_side);
    records[queue_side - 1] = QueueRecord{controller.GetLastSyncedTick(), controller.Messages().Size()};
  }
  map::GalaxyWindow* galaxy = Galaxy(application);
  Require(galaxy != nullptr, "3 opens menu");
  ClickSwitchSides(*galaxy);

  // While the computer players work the switch waits; at the tick gate or the hold check it goes ahead.
  driver.SetCycleState(kAiPhase);
  // The choice has been clicked, yet in this phase the call must leave the side alone.
  application.PerformSideSwitch();
  Require(session.LocalHumanSide() == side, "deferred during AI phase");
  // The second switch goes ahead at the hold check, the first and third at the tick gate, so both
  // states are covered.
  driver.SetCycleState(number == 2 ? GameStepDriver::kHoldCheck : GameStepDriver::kTickGate);
  // No second click is made: the same request must now be carried out.
  application.PerformSideSwitch();
  const int32_t now = session.LocalHumanSide();
  // Sides are 1 and 2, so 3 - side is the opponent: 3 - 1 = 2 and 3 - 2 = 1.
  Require(now == 3 - side, "control changes sides");

  // The pointer from before the switch belongs to the old screen and must not be used any more.
  galaxy = Galaxy(application);
  Require(application.GetPlayerSide() == now && galaxy != nullptr && galaxy->Side() == application.GetPlayerSide(),
          "application and rebuilt view use new faction");
  PlayerController* other = session.GetController(3 - now);
  // The human must sit in the slot of the new side, and the slot left behind must hold a computer
  // player of a kind that has a name.
  Require(
      session.GetController(now) == session.GetLocalHuman() && other != nullptr && AiKindName(other->Kind()) != nullptr,
      "fixed controller slots");
  const HumanSeat* seat = session.GetLocalSeat();
  Require(seat != nullptr && seat->GetSpeedLevel() == saved.speed_level && driver.GetHoldStep() == saved.hold_step &&
              GameStepDriverCurrentTick() == saved.tick,
          "speed, pause and tick preserved");
  Require(galaxy->SpeedLevel() == saved.speed_level, "speed immediately displayed");
  regressions.Run(application);

  for (int32_t queue_side = 1; queue_side <= 2; ++queue_side) {
    PlayerController& controller = *session.GetController(queue_side);
    const QueueRecord& record = records[queue_side - 1];
    // Sizes are compared before the test order is taken out, since taking it makes the queue one
    // shorter.
    Require(controller.GetLastSyncedTick() == record.synced_tick && controller.Messages().Size() == record.queued,
            "sync and orders preserved");
    const std::unique_ptr<SidedMessage> taken = controller.TakeQueuedMessage(kSwitchTestMessageId);
    Require(taken != nullptr && taken->TypeId() == NetMsg280::kTypeId, "queued order survives replacement");
    // The cast relies on the type id checked just above.
    const auto& speed = static_cast<const NetMsg280&>(*taken);
    Require(speed.GetSide() == queue_side && speed.GetValue() == kSwitchTestMessageValue,
            "queued order retains side and payload");
  }
}

}  // namespace

void RunSwitchSidesSmoke(app::QorvessanApplication& application, UiRegressions& regressions) {
  CampaignScope scope(application.GetCampaign());
  GameStepDriver* driver = CurrentStepDriver();
  GameSession* session = CurrentGameSession();
  Require(driver != nullptr && session != nullptr && session->GetLocalHuman() != nullptr &&
              session->GetLocalSeat() != nullptr,
          "loaded session");
  Saved saved;
  saved.ui_phase = application.GetUiPhase();
  saved.display_ready = session->GetDisplayReady();

  application.SetUiPhase(kPhaseGalaxy);
  // The runner's program has not shown its window: the injected input must reach the screen in it.
  ShowApplicationWindow(application);
  application.ShowGalaxyWindow();
  // The screen's keys do nothing in a game's first ticks: a game loaded in them runs past them by itself
  // first, and what the switches must keep is taken from there.
  RunPastFirstTicks(application);
  // The baseline starts here; values read before the first ticks were run would not match the tick
  // after a switch.
  saved.cycle_state = driver->GetCycleState();
  saved.hold_step = driver->GetHoldStep();
  saved.tick = GameStepDriverCurrentTick();
  saved.speed_level = session->GetLocalSeat()->GetSpeedLevel();
  map::GalaxyWindow* galaxy = Galaxy(application);
  // A run without a galaxy screen ends at the menu check rather than on a missing window.
  if (galaxy != nullptr) {
    // One pass of the regressions before any switch, so a fault already present is not put down to
    // the switching.
    galaxy->RefreshStatusPanel();
    regressions.Run(application);
  }
  for (int32_t number = 1; number <= kSwitches; ++number)
    Switch(application, regressions, *session, *driver, saved, number);

  // Each switch forces the cycle state, so the value the driver had before them is put back.
  driver->SetCycleState(saved.cycle_state);
  application.DestroyGalaxyWindow();
  session->SetDisplayReady(saved.display_ready);
  application.SetUiPhase(saved.ui_phase);
}

}  // namespace qor::smoke
