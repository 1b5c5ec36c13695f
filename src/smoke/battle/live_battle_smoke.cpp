/*
 * Drives a running campaign from strategic play into a live battle and back, one application step
 * at a time, and stops at the first check that fails. A LiveRecord taken while the screen is
 * paused carries the expected state across the save and reload; pointers into the flow are fetched
 * again afterwards. The order matters: the immediate resolution works on a copy while the battle
 * is still undecided, then the outro check finishes the real battle, and only then is its outcome
 * compared with the strategic ships and squadrons.
 */
#include "smoke/battle/live_battle_smoke.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "battle/battle.h"
#include "battle_ui/battle_screen.h"
#include "battle_ui/canvas.h"
#include "core/base/campaign.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "flow/battle_presentation.h"
#include "flow/live_battle_session.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "smoke/battle/live_outro_check.h"
#include "smoke/battle/opposing_fleet_battle.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"

namespace qor::smoke {

namespace {

// The battle screen's key codes the scripted inputs press.
constexpr uint8_t kReturnKey = 52;
constexpr uint8_t kDigitOneKey = 28;
constexpr uint8_t kTabKey = 50;
// Enough to move the clock off tick zero: at 0.05 seconds a tick, the normal speed, half a second
// is about ten ticks.
constexpr double kScriptedSeconds = 0.5;
// Frames within which Immediate Result must finish the copy.
constexpr int32_t kMaxResolveFrames = 10000;
// Steps the quit question must stay up over the battle.
constexpr int32_t kQuitQuestionSteps = 20;

// What the live battle showed before it was saved, compared after the reload.
struct LiveRecord {
  uint64_t state_hash = 0;
  // The tick and the command count must match exactly after the reload, and later serve as lower
  // bounds for the resolved copy and the finished battle.
  int64_t tick = 0;
  size_t commands = 0;
  float camera_x = 0;
  float camera_y = 0;
  float zoom = 0;
  int32_t rotation = 0;
  bool angled = false;
  std::vector<int32_t> selection;
};

// The live battle as the self-test reaches it each time: the flow, its session, the screen and the battle.
struct LiveParts {
  BattleFlow* flow = nullptr;
  LiveBattleSession* session = nullptr;
  battle_ui::BattleScreen* screen = nullptr;
  battle::Battle* battle = nullptr;
};

// Each part is reached through the one before it. A session brings a battle with it, but the
// screen can still be null.
LiveParts CurrentLiveParts() {
  LiveParts parts;
  parts.flow = CurrentBattleFlow();
  parts.session = parts.flow != nullptr ? parts.flow->GetSession() : nullptr;
  if (parts.session != nullptr) {
    parts.screen = LiveScreenOf(*parts.session);
    parts.battle = &parts.session->GetBattle();
  }
  return parts;
}

PlayerController* LocalHuman() {
  GameSession* session = CurrentGameSession();
  return session != nullptr ? session->GetLocalHuman() : nullptr;
}

bool Held(const BattleFlow& flow) {
  const GameStepDriver* driver = flow.GetStepDriver();
  return driver != nullptr && driver->GetHalt() != 0;
}

// Equal as the floats they are: a NaN on either side differs.
bool SameFloat(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

BattleHostEvent KeyPress(uint8_t key) { return BattleHostEvent::Key(key, true); }

// The inputs a player's first moments give the briefing: start, select the first group, a right click and a
// wheel step at the middle of the view, the next unit; then half a second of battle.
void PlayScriptedInputs(battle_ui::BattleScreen& screen) {
  screen.HandleEvent(KeyPress(kReturnKey));
  battle_ui::Canvas scratch;
  screen.Draw(scratch);
  screen.HandleEvent(KeyPress(kDigitOneKey));
  const battle_ui::Rect& view = screen.Camera().viewport;
  // The middle of the view: one that starts at x 100 and is 800 wide gives 500.
  const float x = view.x + view.w * 0.5f;
  const float y = view.y + view.h * 0.5f;
  for (bool down : {true, false}) {
    screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, BattleHostEvent::kRightButton, down));
  }
  BattleHostEvent wheel = BattleHostEvent::Pointer(BattleHostEvent::kWheel, x, y);
  wheel.wheel = 1.0f;
  screen.HandleEvent(wheel);
  screen.HandleEvent(KeyPress(kTabKey));
  // The battle runs for this one Tick only. Pausing again right after keeps the state still for
  // the record, the picture and the save, and SameInterface expects the pause to survive the
  // reload.
  screen.SetPaused(false);
  screen.Tick(kScriptedSeconds);
  screen.SetPaused(true);
}

LiveRecord Record(const battle_ui::BattleScreen& screen, const battle::Battle& battle) {
  LiveRecord record;
  record.state_hash = battle.StateDigest();
  record.tick = battle.CurrentTick();
  record.commands = battle.GetCommandLog().size();
  record.camera_x = screen.Camera().centre.x;
  record.camera_y = screen.Camera().centre.y;
  record.zoom = screen.Camera().zoom;
  record.rotation = screen.Camera().rotationStep;
  record.angled = screen.Camera().angledView;
  record.selection = screen.Selection();
  return record;
}

// Camera values must come back exactly, with no tolerance. The pause is not part of the record:
// the scripted inputs leave the screen paused, so the restored one must be paused too.
bool SameInterface(const LiveRecord& record, const battle_ui::BattleScreen& screen) {
  const battle_ui::ViewProjection& camera = screen.Camera();
  return SameFloat(camera.centre.x, record.camera_x) && SameFloat(camera.centre.y, record.camera_y) &&
         SameFloat(camera.zoom, record.zoom) && camera.rotationStep == record.rotation &&
         camera.angledView == record.angled && screen.Selection() == record.selection && screen.IsPaused();
}

bool PresentationOpen() {
  const BattlePresentation* presentation = CurrentCampaign().Find<BattlePresentation>();
  return presentation != nullptr && presentation->IsOpen();
}

// The battle's copy resolved at once by a second session, as the HUD's Immediate Result would.
const char* ResolveCopy(const battle::Battle& live, const battle::BattleSetup& setup, const LiveRecord& record,
                        int32_t player_side) {
  const std::vector<uint8_t> state = live.SaveState();
  std::span<const uint8_t> bytes(state);
  std::unique_ptr<battle::Battle> copy = battle::Battle::RestoreState(setup, live.GetOptions(), bytes);
  if (copy == nullptr) return "Could not restore a live checkpoint for Immediate Result.";
  {
    // The session works on the copy, so it is closed at the end of this block while the copy lives
    // on to be checked. The frames are needed only if ResolveNow has not already finished the
    // battle.
    LiveBattleSession resolving(*copy, player_side, true);
    resolving.ResolveNow();
    for (int32_t frame = 0; frame < kMaxResolveFrames && !copy->IsFinished(); ++frame) resolving.FrameStep();
  }
  // A copy can only go forward from the record: with a saved tick of 10 and 1 command, ending at
  // tick 9 or with an empty log is a failure.
  if (!copy->IsFinished() || copy->CurrentTick() < record.tick || copy->GetCommandLog().size() < record.commands) {
    return "Immediate Result did not finish an undecided live battle.";
  }
  return nullptr;
}

// Steps the flow through the battle's results and the done question back into strategic play.
const char* FollowResults(app::QorvessanApplication& application, const battle::BattleSetup& setup,
                          const battle::BattleOutcome& outcome, const LiveRecord& record) {
  // Both must be set before a return to strategic play counts as success, so a flow that skips the
  // finish state or the question runs out of steps and fails.
  bool checked = false;
  bool answered = false;
  for (int32_t pass = 0; pass < kMaxSmokeSteps; ++pass) {
    BattleFlow* flow = CurrentBattleFlow();
    // The state is read before each step, and a missing flow reads as kFlowNone, so the strategic
    // branch below has a flow to use.
    const int32_t state = flow != nullptr ? flow->GetState() : kFlowNone;
    if (state == kFlowBattleFinish && !checked) {
      if (!CheckResultsReachedStrategy(setup, outcome)) return "Battle results did not reach strategic ships and squadrons.";
      checked = true;
    }
    if (state == kFlowWaitForDoneChoice) {
      if (PlayerController* human = LocalHuman()) human->AnswerBattle(PlayerController::kChoiceDone, 0.0f);
      answered = true;
    }
    if (checked && answered && state == kFlowStrat) {
      if (flow->GetSession() != nullptr || Held(*flow)) return "Live battle did not release strategic play.";
      std::fprintf(stderr, "LIVE_BATTLE_SMOKE passed: saved tick %lld, %zu commands, %zu ships, %zu squadrons\n",
                   static_cast<long long>(record.tick), record.commands, outcome.ships.size(),
                   outcome.squadrons.size());
      return nullptr;
    }
    TakeStep(application);
  }
  return "Live battle did not complete results and done-vote flow.";
}

// Returns the message of a failed check, or null. Null alone is not success: the helpers that take
// `error` write their reason there, and the caller decides by whether `error` is empty.
const char* Run(app::QorvessanApplication& application, const std::string& path,
                const app::SelfTestCallbacks& callbacks, std::string& error) {
  GameSession* game = CurrentGameSession();
  if (game == nullptr || game->GetLocalHuman() == nullptr) return "Live smoke requires a local human controller.";
  game->SetDisplayReady(1);
  application.SetUiPhase(kPhaseGalaxy);
  application.ShowGalaxyWindow();
  // The result is not needed here, because PrepareOpposingFleetBattle tests for the same
  // end-of-step state and reports it.
  StepToEndOfStep(application);
  if (!PrepareOpposingFleetBattle(error)) return nullptr;

  // Remembered before the battle starts, to prove below that the flow keeps this very driver and
  // does not make a new one.
  const GameStepDriver* retained = CurrentBattleFlow() != nullptr ? CurrentBattleFlow()->GetStepDriver() : nullptr;
  LiveParts live;
  // Answers the type question and steps until a session appears, reading the parts again after
  // each step because the flow may have moved on.
  for (int32_t step = 0; step < kMaxSmokeSteps && live.session == nullptr; ++step) {
    const BattleFlow* flow = CurrentBattleFlow();
    if (flow != nullptr && flow->GetState() == kFlowWaitForTypeChoice) {
      if (PlayerController* human = LocalHuman()) human->AnswerBattle(PlayerController::kChoiceTakeCommand, 0.0f);
    }
    TakeStep(application);
    live = CurrentLiveParts();
    if (live.session == nullptr && live.flow != nullptr && live.flow->GetState() == kFlowTactAbstract) {
      return "Take Command unexpectedly entered headless resolution.";
    }
  }
  if (live.session == nullptr) return "Live battle did not start.";
  // Taken as the battle opens; the same value is expected after the reload, since the held
  // strategic clock must not move while the battle runs.
  const uint32_t strategic_tick = GameStepDriverCurrentTick();
  if (live.flow->GetStepDriver() != retained || !Held(*live.flow)) return "Strategic driver was not retained and held.";
  if (live.screen == nullptr) return "The live battle screen did not open.";
  if (!live.screen->IsPaused() || live.battle->CurrentTick() != 0) {
    return "Live briefing did not begin paused at tick zero.";
  }
  if (!CaptureBattleScreen(*live.screen, path + ".briefing.png")) return "Could not capture the live briefing.";

  PlayScriptedInputs(*live.screen);
  if (live.battle->CurrentTick() == 0 || live.battle->GetCommandLog().empty()) {
    return "Scripted battle inputs did not advance the simulator and submit an order.";
  }
  const LiveRecord record = Record(*live.screen, *live.battle);
  if (!CaptureBattleScreen(*live.screen, path + ".live.png")) return "Could not capture the live battle.";
  if (!callbacks.save || !callbacks.save()) return "Mid-battle atomic save failed.";
  if (!callbacks.load || !callbacks.load()) return "Mid-battle reload failed.";

  // From here on `live` is stale: the load has put another game in place of the one it points
  // into.
  const LiveParts restored = CurrentLiveParts();
  if (restored.flow == nullptr || restored.session == nullptr || restored.screen == nullptr) {
    return "Saved game did not restore the live session.";
  }
  if (restored.battle->StateDigest() != record.state_hash || restored.battle->CurrentTick() != record.tick ||
      restored.battle->GetCommandLog().size() != record.commands) {
    return "Simulator checkpoint or command log changed across save/reload.";
  }
  if (!SameInterface(record, *restored.screen)) return "Battle UI state changed across save/reload.";
  if (GameStepDriverCurrentTick() != strategic_tick || restored.flow->GetStepDriver() == nullptr ||
      !Held(*restored.flow)) {
    return "Strategic clock or hold changed during the live battle.";
  }
  if (!CaptureBattleScreen(*restored.screen, path + ".restored.png")) return "Could not capture the restored battle.";
  if (!CheckQuitQuestionOverLiveBattle(application, error)) return nullptr;

  // Copied while the battle is live, because both the restore of the copy and the later lookup of
  // outcome units need the setup, the second after the flow has moved on.
  const battle::BattleSetup setup = battle::SetupCopyOf(restored.battle->GetWorld());
  if (const char* failure = ResolveCopy(*restored.battle, setup, record, restored.session->PlayerSide())) return failure;
  if (!CheckLiveOutro(*restored.session, path, error)) return nullptr;
  const LiveParts after = CurrentLiveParts();
  if (after.battle != restored.battle || !restored.battle->IsFinished() || restored.battle->CurrentTick() < record.tick ||
      restored.battle->GetCommandLog().size() < record.commands) {
    return "The live outro did not finish the existing battle.";
  }
  // Built now, as a value of its own, since stepping the flow on releases the session.
  const battle::BattleOutcome outcome = restored.battle->BuildOutcome();
  return FollowResults(application, setup, outcome, record);
}

}  // namespace

bool CheckQuitQuestionOverLiveBattle(app::QorvessanApplication& application, std::string& error) {
  const char* failure = [&application]() -> const char* {
    if (application.GetUiPhase() != kPhaseBattle) return "A live battle did not leave the application tactical.";
    TakeStep(application);
    if (!PresentationOpen()) return "The live battle screen did not open.";
    app::AppQuitQorvessan(kPhaseQuitQuestion);
    // The checks come only after all these steps, so a screen that comes back late, or a question
    // that closes by itself, is noticed.
    for (int32_t step = 0; step < kQuitQuestionSteps; ++step) TakeStep(application);
    if (app::CurrentAppDialog() == nullptr) return "The quit question did not stay up over the live battle.";
    if (PresentationOpen()) return "The live battle screen reopened over the quit question.";
    app::CloseAppDialog();
    TakeStep(application);
    if (!PresentationOpen()) return "The live battle screen did not return after the quit was cancelled.";
    return nullptr;
  }();
  if (failure != nullptr) error = failure;
  return failure == nullptr;
}

// FollowResults calls this in the flow's finish state. A ship or squadron no longer found in the
// campaign counts as a mismatch, even if its final hull or size is 0.
bool CheckResultsReachedStrategy(const battle::BattleSetup& setup, const battle::BattleOutcome& outcome) {
  for (const battle::ShipOutcome& entry : outcome.ships) {
    // A negative unit becomes a huge index here and throws from at() like any other index past the
    // end.
    const battle::BattleUnitSetup& unit = setup.units.at(static_cast<size_t>(entry.unit));
    (void)std::get<battle::ShipSetup>(unit.payload);
    const CapShip* ship = FindCapShip(ObjectKey::Make(static_cast<uint32_t>(unit.family), static_cast<uint32_t>(unit.id)));
    // The campaign stores damage, not what is left: a maximum of 1000 with 350 damage must match
    // an outcome hull of 650.
    if (ship == nullptr || ship->GetHullMaximum() - ship->GetHullValueDamage() != entry.hull) return false;
  }
  for (const battle::SquadronOutcome& entry : outcome.squadrons) {
    const battle::BattleUnitSetup& unit = setup.units.at(static_cast<size_t>(entry.unit));
    (void)std::get<battle::SquadronSetup>(unit.payload);
    const auto* squadron = FindGameObj<FightSquad>(ObjectKey::Make(static_cast<uint32_t>(unit.family), static_cast<uint32_t>(unit.id)));
    if (squadron == nullptr || squadron->GetSquadSize() - squadron->GetSquadSizeDamage() != entry.size) return false;
  }
  return true;
}

bool RunLiveBattleSmoke(app::QorvessanApplication& application, const std::string& path,
                        const app::SelfTestCallbacks& callbacks, std::string& error) {
  // Makes the application's campaign the current one for the whole run; the lookups through
  // CurrentCampaign depend on it.
  CampaignScope scope(application.GetCampaign());
  // Must be cleared first, as leftover text would turn a passed run into a failure.
  error.clear();
  if (const char* failure = Run(application, path, callbacks, error)) error = failure;
  return error.empty();
}

}  // namespace qor::smoke
