/*
 * Checks that the opponent's AI controller can be swapped through the popup menu while the game
 * runs, and that its message queue moves along. A marker message is queued first, then the kind is
 * changed directly and by menu clicks, with the controller fetched again after each click. The
 * queue length and last synced tick recorded at the start are the yardstick for the replacements
 * made by click. The marker is taken out only at the end, after the original kind is back, so its
 * payload has gone through every change.
 */
#include "smoke/ui/ai_menu_smoke.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "ai/ai_kinds.h"
#include "app/native_settings.h"
#include "app/side_controller_menu.h"
#include "minwin/win32_messages.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"
#include "sim/message_lockstep.h"
#include "sim/player_controller.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::smoke {

namespace {

// Far above any id a controller gives its own messages, so it can be told apart and taken out again.
constexpr uint32_t kMarkerId = 0x7FFFFFEF;
constexpr int32_t kMarkerValue = 42;
constexpr int32_t kClassicKind = 3;
constexpr int32_t kQuarnKind = 4;

const AiKindRow* FindKindRow(int32_t kind) {
  AiKindList kinds;
  DescribeAiKindTable(&kinds);
  for (int32_t row = 0; row < kinds.count; ++row) {
    if (kinds.rows[row].kind == kind) return &kinds.rows[row];
  }
  return nullptr;
}

// Goes through the galaxy window's own message procedure, so the key handling is tested along with
// the menu.
void OpenAiMenu(map::GalaxyWindow& galaxy) { galaxy.WindowProc(minwin::WM_KEYDOWN, 'D', 0); }

}  // namespace

ui::MenuItemBase& FindAiMenuChoice(std::string_view wanted) {
  const ui::PopupMenuWindow* menu = ui::PopupMenus().open;
  RequireSmokeCheck(menu != nullptr, "AI menu is open");
  std::string others;
  for (const auto& [id, node] : menu->Entries().GetItems()) {
    auto* choice = static_cast<ui::MenuItemBase*>(node.get());
    const char* text = choice->Label().Text();
    if (text == nullptr) continue;
    // Matched by its end because the label of the running kind starts with a '*' mark, which the
    // wanted text lacks.
    if (std::string_view(text).ends_with(wanted)) return *choice;
    others += text;
    others += "; ";
  }
  throw std::runtime_error(std::string(kAiMenuSmokePrefix) + "missing " + std::string(wanted) + " among " + others);
}

void ClickMenuChoice(ui::MenuItemBase* choice) {
  ui::PopupMenuWindow* menu = ui::PopupMenus().open;
  RequireSmokeCheck(menu != nullptr && choice != nullptr && choice->Rect().bottom > choice->Rect().top,
                    "clickable menu choice");
  // One pixel inside the corner, so the point falls within the rectangle whose height was just
  // checked.
  menu->OnHookedMouse(choice, choice->Rect().left + 1, choice->Rect().top + 1, minwin::WM_LBUTTONUP);
  ui::ClosePopupMenu();
}

void RunAiControllers(UiSmokeRun& run) {
  GameSession* session = CurrentGameSession();
  RequireSmokeCheck(session != nullptr && session->GetLocalHuman() != nullptr && run.Galaxy() != nullptr,
                    "loaded human session");
  map::GalaxyWindow& galaxy = *run.Galaxy();
  // Sides are 1 and 2, so 3 minus the local side gives the other one: 3 - 1 = 2 and 3 - 2 = 1.
  const int32_t opponent = 3 - session->LocalHumanSide();
  PlayerController* controller = session->GetController(opponent);
  const int32_t original_kind = controller != nullptr ? controller->Kind() : 0;
  RequireSmokeCheck(AiKindName(original_kind) != nullptr, "AI-controlled opponent");
  RunPastFirstTicks(run);

  auto marker = std::make_unique<NetMsg280>();
  marker->SetMessageId(kMarkerId);
  marker->SetSide(opponent);
  marker->SetValue(kMarkerValue);
  controller->Enqueue(std::move(marker));
  // Counted after the marker went in, so a replacement that drops it changes the size and fails
  // the check below.
  const size_t queued = controller->Messages().Size();
  const uint32_t synced_tick = controller->GetLastSyncedTick();

  // Picks a kind that differs from the saved preference: 3 when the preference is 4, otherwise 4.
  // With both equal, the '*' could come from either and the check would prove nothing.
  const int32_t mismatch = app::GetConfiguredAiKind(opponent) == kQuarnKind ? kClassicKind : kQuarnKind;
  RequireSmokeCheck(session->ChangeAiKind(opponent, mismatch) != 0, "prepare controller/preference mismatch");
  OpenAiMenu(galaxy);
  const AiKindRow* mismatched = FindKindRow(mismatch);
  RequireSmokeCheck(mismatched != nullptr, "mismatched AI definition available");
  const char* marked = FindAiMenuChoice(app::AiChoiceText(opponent, *mismatched)).Label().Text();
  RequireSmokeCheck(marked != nullptr, "current AI menu choice has a label");
  RequireSmokeCheck(marked[0] == '*', "running controller marked despite saved preference");
  ui::ClosePopupMenu();

  // The order matters: the classic kind comes last and is left running, which is why the restore
  // below is needed only when the original kind was another.
  for (const int32_t kind : {kQuarnKind, kClassicKind}) {
    OpenAiMenu(galaxy);
    RequireSmokeCheck(ui::PopupMenus().open != nullptr, "strategic key D opens AI menu");
    const AiKindRow* row = FindKindRow(kind);
    RequireSmokeCheck(row != nullptr, "AI definition available");
    ClickMenuChoice(&FindAiMenuChoice(app::AiChoiceText(opponent, *row)));
    controller = session->GetController(opponent);
    RequireSmokeCheck(controller != nullptr && controller->Kind() == kind, "live AI personality changes");
    RequireSmokeCheck(controller->GetLastSyncedTick() == synced_tick && controller->Messages().Size() == queued,
                      "queued controller state survives replacement");
  }
  if (original_kind != kClassicKind) {
    RequireSmokeCheck(session->ChangeAiKind(opponent, original_kind) != 0, "restore original AI");
    controller = session->GetController(opponent);
  }
  // Taking the message out both proves that it is still there and keeps the marker from staying in
  // the game's queue.
  const std::unique_ptr<SidedMessage> taken = controller->TakeQueuedMessage(kMarkerId);
  const auto* speed = dynamic_cast<const NetMsg280*>(taken.get());
  RequireSmokeCheck(speed != nullptr && speed->GetValue() == kMarkerValue, "queued order payload survives replacement");
}

}  // namespace qor::smoke
