// Battle results: the per-object rules that write a finished battle back into the campaign.
#include "flow/battle_results.h"

#include <limits>

#include "sim/game_step_driver.h"

namespace qor {

BattleResults::BattleResults(GameStepDriver* driver, BattleEngine* engine) : driver_(driver), engine_(engine) {}

int32_t BattleResults::Apply() {
  if (engine_ != nullptr) engine_->Reset();
  return 1;
}

int32_t BattleResults::ApplySquadronSize(FightSquad&) { return 0; }
int32_t BattleResults::PlaceSquadron(FightSquad&) { return 0; }
int32_t BattleResults::ApplyShip(CapShip&) { return 0; }
int32_t BattleResults::ApplyStation(CapShip&) { return 0; }
int32_t BattleResults::ReleaseHangarOverflow(CapShip&) { return 0; }
int32_t BattleResults::ApplyHull(CapShip&, float) { return 0; }

int32_t BattleResults::ResultSide(const SideFlags&, int32_t) { return 0; }

std::optional<BattleResults::HyperdriveSplit> BattleResults::SplitHyperdrive(int32_t, int32_t, int32_t) {
  return std::nullopt;
}

int32_t BattleResults::HullFromResult(float) { return std::numeric_limits<int32_t>::min(); }

}  // namespace qor
