/*
 * Plays a live battle to its end on its own screen and checks that nothing after the deciding tick
 * changes the outcome. The outcome and a saved state are taken at that tick; the outcomes seen
 * later, in the live battle and in two battles restored from that state, are compared with the
 * first. The live battle proves that a pause holds it still and then runs its outro to the end,
 * while the restored ones must end theirs at once.
 */
#include "smoke/battle/live_outro_check.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "battle/battle.h"
#include "battle_ui/battle_screen.h"
#include "battle_ui/canvas.h"
#include "core/base/campaign.h"
#include "flow/battle_presentation.h"
#include "flow/live_battle_session.h"
#include "native/space_battle/battle_presentation_host.h"

namespace qor::smoke {

namespace {

// One screen step: one battle tick at the normal speed.
constexpr double kScreenStep = 0.05;
// Screen steps beyond the tick limit within which a live battle must show its result decided.
constexpr int64_t kDecisionGraceSteps = 20;
// At 0.05 seconds a tick this would be 200 ticks, longer than the longest outro allowed, so a
// pause that let time through would show.
constexpr double kPausedSeconds = 10.0;
// Screen steps the outro may take before it counts as never ending.
constexpr int32_t kMaxOutroSteps = 200;
constexpr float kAftermathSeconds = 5.0f;

std::unique_ptr<battle::Battle> RestoreCheckpoint(const battle::Battle& live, const std::vector<uint8_t>& checkpoint) {
  std::span<const uint8_t> bytes(checkpoint);
  return battle::Battle::RestoreState(battle::SetupCopyOf(live.GetWorld()), live.GetOptions(), bytes);
}

const char* Check(LiveBattleSession& session, battle_ui::BattleScreen& screen, const std::string& path,
                  int64_t& decided_tick, int64_t& duration) {
  battle::Battle& battle = session.GetBattle();
  if (!session.OpenPresentation()) return "Could not open the live presenter for the outro.";
  // With the AI on the player's side too, the battle reaches a decision without further input.
  session.SetPlayerAiControl(true);
  screen.SetPaused(false);
  // A battle still undecided at its tick limit gets one more second of steps: a limit of 6000
  // allows 6020.
  const int64_t steps = battle.GetOptions().tickLimit + kDecisionGraceSteps;
  for (int64_t step = 0; step < steps && screen.Snapshot().decided == 0; ++step) screen.Tick(kScreenStep);
  if (screen.Snapshot().decided == 0 || screen.Snapshot().finished != 0 || battle.IsFinished()) {
    return "Observed live battle did not enter a decided, unfinished outro.";
  }
  decided_tick = battle.CurrentTick();
  // Kept from the deciding tick: the outcome is the reference for the rest of the method, and the
  // checkpoint starts the two restored battles from this same point.
  const battle::BattleOutcome decided = battle.BuildOutcome();
  const std::vector<uint8_t> checkpoint = battle.SaveState();
  if (!CaptureBattleScreen(screen, path + ".outro.png")) return "Could not capture the live result banner.";

  screen.SetPaused(true);
  screen.Tick(kPausedSeconds);
  if (battle.CurrentTick() != decided_tick || battle.IsFinished() || !(battle.BuildOutcome() == decided)) {
    return "Pausing the live outro did not freeze its clock and results.";
  }
  screen.SetPaused(false);
  for (int32_t pass = 0; pass < kMaxOutroSteps && !battle.IsFinished(); ++pass) {
    screen.Tick(kScreenStep);
    if (!(battle.BuildOutcome() == decided)) return "Results changed during the live outro.";
  }
  // Decided at tick 1500 and finished at 1600 gives 100, in the middle of the allowed 80 to 120.
  duration = battle.CurrentTick() - decided_tick;
  if (!battle.IsFinished() || duration < kShortestOutroTicks || duration > kLongestOutroTicks) {
    return "The live outro did not finish after approximately five seconds of battle time.";
  }

  std::unique_ptr<battle::Battle> continued = RestoreCheckpoint(battle, checkpoint);
  if (continued == nullptr) return "Could not restore the decisive checkpoint for Continue.";
  continued->SetAftermathSeconds(kAftermathSeconds);
  // Skipping must end the battle without running the clock, so the tick still has to equal
  // decided_tick.
  continued->SkipAftermath();
  if (!continued->IsFinished() || continued->CurrentTick() != decided_tick ||
      !(continued->BuildOutcome() == decided)) {
    return "Continue did not finish the outro immediately with unchanged results.";
  }

  // A second restore is needed because the first copy is already finished.
  std::unique_ptr<battle::Battle> resolved = RestoreCheckpoint(battle, checkpoint);
  if (resolved == nullptr) return "Could not restore the decisive checkpoint for Immediate Result.";
  {
    LiveBattleSession immediate(*resolved, session.PlayerSide(), true);
    immediate.ResolveNow();
  }
  if (!resolved->IsFinished() || !(resolved->BuildOutcome() == decided)) {
    return "Immediate Result during the live outro changed results or did not finish.";
  }
  return nullptr;
}

}  // namespace

battle_ui::BattleScreen* LiveScreenOf(const LiveBattleSession& session) {
  // A cast from null gives null, so a session without a screen and one with another kind of screen
  // end alike.
  auto* hosted = dynamic_cast<native::space_battle::HostedBattleScreen*>(session.GetScreen());
  return hosted != nullptr ? &hosted->GetScreen() : nullptr;
}

bool CaptureBattleScreen(battle_ui::BattleScreen& screen, const std::string& path) {
  auto* host = dynamic_cast<native::space_battle::BattlePresentationHost*>(CurrentCampaign().Find<BattlePresentation>());
  if (host == nullptr) return false;
  battle_ui::Canvas canvas;
  screen.Draw(canvas);
  return host->CaptureDrawListToPng(canvas, screen.Viewport().width, screen.Viewport().height, path);
}

bool CheckLiveOutro(LiveBattleSession& session, const std::string& path, std::string& error) {
  battle_ui::BattleScreen* screen = LiveScreenOf(session);
  if (screen == nullptr) {
    error = "Could not open the live presenter for the outro.";
    return false;
  }
  int64_t decided_tick = 0;
  int64_t duration = 0;
  if (const char* failure = Check(session, *screen, path, decided_tick, duration)) {
    error = failure;
    return false;
  }
  std::fprintf(stderr, "LIVE_BATTLE_SMOKE outro passed: decided tick %lld, duration %lld ticks, results unchanged\n",
               static_cast<long long>(decided_tick), static_cast<long long>(duration));
  return true;
}

}  // namespace qor::smoke
