#include "smoke/ui/first_ticks.h"

#include <cstdint>

#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "smoke/ui/native_ui_smoke.h"

namespace qor::smoke {

void CountPastFirstTicks(UiSmokeRun& run) {
  constexpr int32_t kFirstActiveTick = 2;
  constexpr uint32_t kFirstSyncedStep = 1;
  GameManager* manager = CurrentGameManager();
  if (manager == nullptr || manager->MutableCounters().step >= kFirstActiveTick) return;
  const int32_t saved = manager->MutableCounters().step;
  manager->MutableCounters().step = kFirstActiveTick;
  run.Restore([manager, saved] { manager->MutableCounters().step = saved; });
  GameSession* session = CurrentGameSession();
  for (int32_t side = 1; session != nullptr && side <= 2; ++side) {
    PlayerController* controller = session->GetController(side);
    if (controller == nullptr || controller->GetLastSyncedTick() >= kFirstSyncedStep) continue;
    const uint32_t synced = controller->GetLastSyncedTick();
    // A step other than the recorded one is only recorded.
    controller->SyncTick(kFirstSyncedStep);
    // The side's controller at the end: a group may have replaced it, carrying the tick over.
    run.Restore([side, synced] {
      GameSession* now = CurrentGameSession();
      PlayerController* current = now != nullptr ? now->GetController(side) : nullptr;
      if (current != nullptr && current->GetLastSyncedTick() != synced) current->SyncTick(synced);
    });
  }
}

}  // namespace qor::smoke
