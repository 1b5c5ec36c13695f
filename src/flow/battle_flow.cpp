// The game flow's state machine.
#include "flow/battle_flow.h"

#include <array>

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "sim/campaign_game.h"
#include "sim/game_step_driver.h"

namespace qor {

namespace {

struct StateNameEntry {
  int32_t state;
  const char* name;
};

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

BattleFlow::~BattleFlow() { DropStepDriver(); }

GameStepDriver* BattleFlow::GetStepDriver() const {
  return driver_ != nullptr && GameOf(*campaign_).GetStepDriver() == driver_ ? driver_ : nullptr;
}

int32_t BattleFlow::DropStepDriver() {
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
  if (driver_->GetValid() != 0) qor::StartNewGame(*driver_, settings);
  return driver_->GetValid();
}

uint32_t BattleFlow::StartNewGame(const GameSettings& settings, uint32_t game_kind, int32_t local_side) {
  ok_ = 1;
  state_ = kFlowNone;
  DropStepDriver();
  if (settings.galaxy_size < 1 || settings.galaxy_size > 3) return 0;
  if (CreateGame(settings, game_kind, local_side) == 0) return 0;
  state_ = kFlowStratInit;
  return driver_->GetValid();
}

void BattleFlow::Step(int32_t* stepped) {
  if (stepped != nullptr) *stepped = 0;
}

uint32_t BattleFlow::GetSaveRequest() const {
  GameStepDriver* driver = GetStepDriver();
  return state_ == kFlowStrat && driver != nullptr ? driver->GetSaveRequest() : 0;
}

void BattleFlow::SetSaveRequest(uint32_t value) {
  GameStepDriver* driver = GetStepDriver();
  if (state_ == kFlowStrat && driver != nullptr) driver->SetSaveRequest(value);
}

BattleEngine* BattleFlow::GetEngine() const { return nullptr; }
LiveBattleSession* BattleFlow::GetSession() const { return nullptr; }

int32_t BattleFlow::Save(io::ostream&) { return 0; }
int32_t BattleFlow::SaveGame(io::ostream&) { return 0; }
void BattleFlow::Restore(io::istream&) { ok_ = 0; }

std::string WriteBattleOptionsText(const battle::BattleOptions&, int32_t) { return {}; }
bool ParseBattleOptionsText(std::string_view, battle::BattleOptions*, int32_t*) { return false; }

}  // namespace qor
