// The result of a finished battle as the game flow reads it: which sides are still there or left, and
// what became of every ship, squadron and battle station.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::battle {

struct ShipOutcome {
  int32_t unit = -1;
  uint8_t state = 0;  // 0 in battle, 1 withdrew, 2 destroyed
  int32_t hull = 0;   // 0 when destroyed, else the hull rounded up, at least 1
  int32_t critSpeed = 0;
  int32_t critShield = 0;
  int32_t critWeapon = 0;
  int32_t critTractor = 0;
  int32_t critHyperdrive = 0;
  int32_t critHyperdriveBackup = 0;
  friend bool operator==(const ShipOutcome&, const ShipOutcome&) = default;
};

struct SquadronOutcome {
  int32_t unit = -1;
  uint8_t fate = 0;      // 0 in battle, 1 withdrew, 2 destroyed, 3 still docked
  int32_t size = 0;      // craft alive, 0 when destroyed
  int32_t carrier = -1;  // home carrier unit, -1 the side's reserve
  friend bool operator==(const SquadronOutcome&, const SquadronOutcome&) = default;
};

struct StationOutcome {
  int32_t unit = -1;
  uint8_t alive = 0;
  uint8_t withdrew = 0;
  int32_t hull = 0;  // 0 when lost, else the hull rounded up, at least 1
  friend bool operator==(const StationOutcome&, const StationOutcome&) = default;
};

// One entry per ship, squadron and station record, in the world's record order.
struct BattleOutcome {
  uint8_t alliancePresent = 0;
  uint8_t empirePresent = 0;
  uint8_t allianceWithdrew = 0;  // a unit jumped out and the side is no longer present
  uint8_t empireWithdrew = 0;
  std::vector<ShipOutcome> ships;
  std::vector<SquadronOutcome> squadrons;
  std::vector<StationOutcome> stations;
  friend bool operator==(const BattleOutcome&, const BattleOutcome&) = default;
};

}  // namespace qor::battle
