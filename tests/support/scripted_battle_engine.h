// A battle engine whose outcome a test writes by hand: the result records by battle index and the side
// flags, for the results' rules to read without fighting a battle.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "flow/battle_engine.h"

namespace qor::test {

class ScriptedBattleEngine final : public BattleEngine {
 public:
  std::vector<int32_t> Start(const battle::BattleSetup& setup) override {
    std::vector<int32_t> indices(setup.units.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int32_t>(i) + 1;
    return indices;
  }
  void Begin() override {}
  bool StepSecond() override { return true; }
  int64_t CurrentTick() const override { return 0; }
  SideFlags GetSideFlags() override { return sides; }
  // An index without a scripted record answers the all-zero record, as the real engine does.
  ShipResult GetShipResult(int32_t unit) const override { return Find(ships, unit); }
  SquadronResult GetSquadronResult(int32_t unit) const override { return Find(squadrons, unit); }
  StationResult GetStationResult(int32_t unit) const override { return Find(stations, unit); }
  battle::BattleOutcome GetOutcome() override { return {}; }
  bool IsUndecided() const override { return false; }
  void Reset() override { ++resets; }
  battle::Battle* GetBattle() override { return nullptr; }
  bool RestoreState(const battle::BattleSetup&, std::span<const uint8_t>, const battle::BattleOptions&) override {
    return false;
  }

  SideFlags sides;
  std::map<int32_t, ShipResult> ships;
  std::map<int32_t, SquadronResult> squadrons;
  std::map<int32_t, StationResult> stations;
  int32_t resets = 0;

 private:
  template <class Record>
  static Record Find(const std::map<int32_t, Record>& records, int32_t unit) {
    const auto found = records.find(unit);
    return found != records.end() ? found->second : Record{};
  }
};

}  // namespace qor::test
