// The game flow's state machine.
#include "flow/battle_flow.h"

#include <array>
#include <cstdio>

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "flow/battle_engine.h"
#include "flow/battle_results.h"
#include "flow/battle_setup.h"
#include "flow/live_battle_session.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "sim/session_facade.h"

namespace qor {

namespace {

// Runs a game as a state machine: each Step call handles one state and chooses the next. A
// strategic cycle that ends with battles halts the driver, then picks, fights and settles battles
// one by one until the pick gives an invalid key. Both ways of fighting, live through a session or
// headless through the engine alone, start in BeginBattle and end in FinishBattle. The campaign
// owns the step driver, while the flow owns the engine and the session that runs over the engine's
// battle, so the session must go first.
struct StateNameEntry {
  int32_t state;
  const char* name;
};

// Lookup compares the state value, so the order of rows is free. The array size must match the row
// count: a larger size would leave zeroed rows with a null name.
constexpr std::array<StateNameEntry, 17> kStateNames = {{
    {kFlowNone, "NONE"},
    {kFlowStratInit, "STRAT_INIT"},
    {kFlowStrat, "STRAT"},
    {kFlowAllBattleStart, "STRAT_ALL_BATTLE_START"},
    {kFlowBattleStart, "STRAT_BATTLE_START"},
    {kFlowChooseType, "STRAT_BATTLE_CHOOSE_TYPE"},
    {kFlowWaitForTypeChoice, "STRAT_BATTLE_WAIT_FOR_TYPE_CHOICE"},
    {kFlowConvertToTact, "STRAT_BATTLE_CONVERT_TO_TACT"},
    {kFlowConvertToTactAbstract, "STRAT_BATTLE_CONVERT_TO_TACT_ABSTRACT"},
    {kFlowBattleFinish, "STRAT_BATTLE_FINISH"},
    {kFlowChooseDone, "STRAT_BATTLE_CHOOSE_DONE"},
    {kFlowWaitForDoneChoice, "STRAT_BATTLE_WAIT_FOR_DONE_CHOICE"},
    {kFlowAllBattleFinish, "STRAT_ALL_BATTLE_FINISH"},
    {kFlowTact, "TACT"},
    {kFlowTactAbstract, "TACT_ABSTRACT"},
    {kFlowTactToStrat, "TACT_CONVERT_TO_STRAT"},
    {kFlowTactAbstractToStrat, "TACT_ABSTRACT_CONVERT_TO_STRAT"},
}};

}  // namespace

int32_t BattleFlowStateName(int32_t state, std::string* name) {
  for (const StateNameEntry& entry : kStateNames) {
    if (entry.state != state) continue;
    if (name != nullptr) *name = entry.name;
    return 1;
  }
  if (name != nullptr) *name = "Invalid!";
  return 0;
}

BattleFlow::BattleFlow(Campaign& campaign, GameShell& shell) : campaign_(&campaign), shell_(&shell) {}

BattleFlow::~BattleFlow() {
  // Dropping the game here destroys session, engine and driver inside the campaign's scope; left
  // to member destruction, the session and engine would go after the scope had ended.
  CampaignScope scope(*campaign_);
  DropGame();
}

void BattleFlow::DropGame() {
  // The session was built on a reference to the engine's battle, so it goes before the engine.
  DropSession();
  DropEngine();
  DropStepDriver();
}

void BattleFlow::DropSession() { session_.reset(); }

void BattleFlow::DropEngine() {
  engine_.reset();
  battle_held_ = false;
}

// driver_ is borrowed. It is compared with the campaign's current driver before use, so a driver
// that was replaced or removed elsewhere reads as null and is not dereferenced.
GameStepDriver* BattleFlow::GetStepDriver() const {
  return driver_ != nullptr && GameOf(*campaign_).GetStepDriver() == driver_ ? driver_ : nullptr;
}

BattleEngine* BattleFlow::GetEngine() const { return engine_.get(); }
LiveBattleSession* BattleFlow::GetSession() const { return session_.get(); }

int32_t BattleFlow::DropStepDriver() {
  // Destroys the driver only while the campaign still holds this one; a driver installed by
  // someone else is left alone and merely forgotten.
  if (GetStepDriver() != nullptr) TakeStepDriver(*campaign_).reset();
  driver_ = nullptr;
  return 1;
}

uint32_t BattleFlow::ResetStepDriver() {
  DropStepDriver();
  driver_ = InstallStepDriver(*campaign_, std::make_unique<GameStepDriver>(*campaign_, *shell_));
  return driver_->GetValid();
}

uint32_t BattleFlow::CreateGame(const GameSettings& settings, uint32_t game_kind, int32_t local_side) {
  if (ResetStepDriver() == 0) return 0;
  driver_->NewGameSession(game_kind, local_side);
  // A session that could not be made leaves the driver without players: no game to start.
  if (driver_->GetSession() == nullptr) return 0;
  // The qualifier is needed because the member StartNewGame hides the free function. Validity is
  // read again afterwards, so the answer reflects the driver as the start left it.
  if (driver_->GetValid() != 0) qor::StartNewGame(*driver_, settings);
  return driver_->GetValid();
}

uint32_t BattleFlow::StartNewGame(const GameSettings& settings, uint32_t game_kind, int32_t local_side) {
  CampaignScope scope(*campaign_);
  ok_ = 1;
  state_ = kFlowNone;
  DropGame();
  // Checked after DropGame: a size of 0 or 4 answers 0, and the previous game is already gone.
  if (settings.galaxy_size < 1 || settings.galaxy_size > 3) return 0;
  if (CreateGame(settings, game_kind, local_side) == 0) return 0;
  state_ = kFlowStratInit;
  return driver_->GetValid();
}

uint32_t BattleFlow::GetSaveRequest() const {
  GameStepDriver* driver = GetStepDriver();
  // Save requests exist only during plain strategic play; in every other state this reads 0 and
  // the setter ignores its value.
  return state_ == kFlowStrat && driver != nullptr ? driver->GetSaveRequest() : 0;
}

void BattleFlow::SetSaveRequest(uint32_t value) {
  GameStepDriver* driver = GetStepDriver();
  if (state_ == kFlowStrat && driver != nullptr) driver->SetSaveRequest(value);
}

// ---------------------------------------------------------------------------------------------
// One frame

namespace {

// Both tests are numeric ranges, so a new state's value must fall inside the range of its kind or
// Step will skip it.
bool IsStrategicState(int32_t state) { return state >= kFlowStratInit && state <= kFlowAllBattleFinish; }
bool IsTacticalState(int32_t state) { return state >= kFlowTact && state <= kFlowTactAbstractToStrat; }

void PrintHeadlessFallback(const char* why) {
  std::fprintf(stderr, "battle: Take Command resolved headless: %s\n", why);
}

}  // namespace

void BattleFlow::Step(int32_t* stepped) {
  if (stepped != nullptr) *stepped = 0;
  // A flow whose restore failed holds nothing it could go on with.
  if (ok_ == 0) return;
  if (!IsStrategicState(state_) && !IsTacticalState(state_)) return;
  GameStepDriver* driver = GetStepDriver();
  // The strategic cases use driver unchecked and rely on this return; tactical states may go on
  // without one.
  if (IsStrategicState(state_) && driver == nullptr) return;
  CampaignScope scope(*campaign_);
  GameManager* manager = driver != nullptr ? driver->GetGameManager() : nullptr;
  ObjectKey key;
  switch (state_) {
    case kFlowStratInit:
      if (driver->SetUpStep(stepped) == 1) {
        shell_->RefreshStatusPanel();
        state_ = kFlowStrat;
      }
      break;
    case kFlowStrat:
      if (driver->CycleStep(stepped) != 0) state_ = kFlowAllBattleStart;
      break;
    case kFlowAllBattleStart:
      // The strategic tick gate stays closed while the day's battles are fought.
      driver->SetHalt(1);
      state_ = kFlowBattleStart;
      break;
    case kFlowBattleStart:
      // If the pick or the key query fails, the state stays and the next frame tries again.
      if (manager != nullptr && manager->SelectNextBattle() == 1 && driver->CurrentBattleKey(&key) == 1) {
        state_ = key.IsValid() ? kFlowChooseType : kFlowAllBattleFinish;
      }
      break;
    case kFlowChooseType:
      if (driver->CurrentBattleKey(&key) == 1) SessionAskBattleType(CurrentGameTick(), key, 0);
      state_ = kFlowWaitForTypeChoice;
      break;
    case kFlowWaitForTypeChoice: {
      driver->CycleStep(stepped);
      int32_t decided = 0;
      int32_t all_resolve = 0;
      // Polled once a frame until decided. The weights are kept in members because PrepareBattle
      // hands them to the setup in a later frame.
      SessionCollectBattleType(&decided, &all_resolve, &side1_weight_, &side2_weight_);
      if (decided != 0) state_ = DecideBattleType();
      break;
    }
    case kFlowConvertToTact:
      StartLiveBattle();
      break;
    case kFlowConvertToTactAbstract:
      // On failure BeginBattle has already moved the state to kFlowBattleFinish.
      if (BeginBattle()) state_ = kFlowTactAbstract;
      break;
    case kFlowBattleFinish:
      if (manager != nullptr) manager->SettleBattle();
      state_ = kFlowChooseDone;
      break;
    case kFlowChooseDone:
      if (driver->CurrentBattleKey(&key) == 1) SessionAskBattleDone(CurrentGameTick(), key, 0);
      state_ = kFlowWaitForDoneChoice;
      break;
    case kFlowWaitForDoneChoice: {
      driver->CycleStep(stepped);
      int32_t done = 0;
      SessionCollectBattleDone(&done);
      if (done != 0) state_ = kFlowBattleStart;
      break;
    }
    case kFlowAllBattleFinish:
      // Undoes the halt set in kFlowAllBattleStart.
      driver->Resume();
      shell_->GalaxyBattlesFinished();
      state_ = kFlowStrat;
      break;
    case kFlowTact:
      if (stepped != nullptr) *stepped = 1;
      if (session_ != nullptr && session_->FrameStep() != 0) {
        if (engine_ != nullptr) corpus_.WriteBattleResult(*engine_);
        state_ = kFlowTactToStrat;
      }
      break;
    case kFlowTactAbstract:
      // One call fights up to 20 ticks, so a battle that reaches the 18000-tick limit takes 900
      // frames. The result is written now because FinishBattle destroys the engine.
      if (engine_ == nullptr || engine_->StepSecond()) {
        if (engine_ != nullptr) corpus_.WriteBattleResult(*engine_);
        state_ = kFlowTactAbstractToStrat;
      }
      break;
    case kFlowTactToStrat:
      DropSession();
      FinishBattle();
      shell_->QuitToPhase(kPhaseBattleReturn);
      state_ = kFlowBattleFinish;
      break;
    case kFlowTactAbstractToStrat:
      FinishBattle();
      state_ = kFlowBattleFinish;
      break;
    default:
      break;
  }
}

// Live battle needs a local human who chose to take command, no LAN or multiplayer game, and an
// available battle screen; anything else resolves headless.
int32_t BattleFlow::DecideBattleType() const {
  GameStepDriver* driver = GetStepDriver();
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  const int32_t human_side = session != nullptr ? session->LocalHumanSide() : 0;
  if (human_side == 0) return kFlowConvertToTactAbstract;
  const PlayerController* human = session->GetController(human_side);
  if (human == nullptr || human->GetChoiceCode() != PlayerController::kChoiceTakeCommand) {
    return kFlowConvertToTactAbstract;
  }
  if (shell_->LanGameActive() != 0 || shell_->MultiplayerGameFlag() != 0) {
    PrintHeadlessFallback("LAN battles are not live yet");
    return kFlowConvertToTactAbstract;
  }
  if (LiveBattleAvailable(*campaign_)) return kFlowConvertToTact;
  PrintHeadlessFallback("no SDL renderer for the battle screen");
  return kFlowConvertToTactAbstract;
}

void BattleFlow::StartLiveBattle() {
  if (!BeginBattle()) return;
  GameStepDriver* driver = GetStepDriver();
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  // Campaign side 2 becomes player side 1; side 1, or no local human, becomes 0.
  const int32_t player_side = session != nullptr && session->LocalHumanSide() == 2 ? 1 : 0;
  session_ = std::make_unique<LiveBattleSession>(*engine_->GetBattle(), player_side, false);
  if (!session_->OpenPresentation()) {
    std::fputs("battle: the battle screen did not open; resolving headless\n", stderr);
    // The state still becomes kFlowTact, so this battle leaves by the same path as one shown on
    // screen.
    session_->ResolveNow();
  }
  // The application switches to its tactical screen: the flow is still in state 7.
  shell_->QuitToPhase(kPhaseBattleReturn);
  state_ = kFlowTact;
}

bool BattleFlow::BeginBattle() {
  if (PrepareBattle() == 0) {
    // Nothing was built to fight: the battle is over with nothing to write back.
    FinishBattle();
    state_ = kFlowBattleFinish;
    return false;
  }
  engine_->Begin();
  return true;
}

int32_t BattleFlow::PrepareBattle() {
  // A session over the battle held goes before that battle does.
  DropSession();
  engine_ = CreateSpaceBattleEngine();
  battle_held_ = false;
  GameStepDriver* driver = GetStepDriver();
  if (driver == nullptr) return 0;
  BattleSetup setup(driver, side1_weight_, side2_weight_, engine_.get());
  // Both conditions must hold, which lets StartLiveBattle dereference GetBattle without a check.
  battle_held_ = setup.Gather() == 1 && engine_->GetBattle() != nullptr;
  if (battle_held_) corpus_.WriteBattleStart(setup.GetSetup());
  return battle_held_ ? 1 : 0;
}

void BattleFlow::FinishBattle() {
  GameStepDriver* driver = GetStepDriver();
  // All-zero results of a battle never fought would wipe out every force the results visit.
  if (driver != nullptr && battle_held_ && engine_ != nullptr) BattleResults(driver, engine_.get()).Apply();
  // Results are read from the engine, so it is dropped only after they are applied.
  DropSession();
  DropEngine();
  // Runs even when no battle was held.
  if (driver != nullptr && driver->GetGameManager() != nullptr) driver->GetGameManager()->DrainQueues();
}

}  // namespace qor
