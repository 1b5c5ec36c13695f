#include "smoke/ui/first_ticks.h"

#include <cstdint>

#include "app/qorvessan_application.h"
#include "minwin/host_clock.h"
#include "minwin/win32_types.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"

namespace qor::smoke {

namespace {

// Past them once a whole step of a later tick is over: its players have synchronised it.
bool PastFirstTicks() {
  constexpr int32_t kFirstActiveTick = 2;
  const GameStepDriver* driver = CurrentStepDriver();
  return CurrentGameTick() >= kFirstActiveTick && driver != nullptr &&
         driver->GetCycleState() == GameStepDriver::kTickGate;
}

}  // namespace

bool RunPastFirstTicks(app::QorvessanApplication& application) {
  constexpr uint64_t kLongestWaitMs = 30000;
  CampaignScope scope(application.GetCampaign());
  minwin::HostClock& clock = minwin::CurrentHostClock();
  const uint64_t start = clock.Milliseconds();
  int32_t quit = 0;
  // Whole frames: the advisor speaks on its animation's frames, which the run loop advances after the game.
  while (quit == 0 && CurrentGameManager() != nullptr && !PastFirstTicks() &&
         clock.Milliseconds() - start < kLongestWaitMs) {
    application.OpenTickLatch();
    minwin::MSG message{};
    application.RunFrame(&message, &quit);
  }
  return PastFirstTicks();
}

void RunPastFirstTicks(UiSmokeRun& run) {
  RequireSmokeCheck(RunPastFirstTicks(run.Application()), "game runs past its first ticks");
}

}  // namespace qor::smoke
