// The saved battle state as the fuzz target reads it: a battle restored from the bytes under a fixed
// two-fleet setup with the built-in commanders, and saved again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "support/fuzz_round_trip.h"

namespace qor::test {

struct RestoredBattle {
  std::unique_ptr<battle::Battle> battle;
};

// The setup every battle-state input is read under.
const battle::BattleSetup& FuzzBattleSetup();

// A hold order for `unit` of `side` at `tick`.
battle::BattleCommand HoldCommand(int64_t tick, uint8_t side, int32_t unit);

FuzzForm<RestoredBattle> RestoredBattleForm();

// Saved battles of that setup: fresh, under way with queued commands, decided in its aftermath, and in
// each older format version.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BattleStateSeedInputs();

}  // namespace qor::test
