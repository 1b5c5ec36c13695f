// Small battle setups for the battle tests and the battle fuzz target: ships, squadrons, characters,
// a station and planetary defences added one by one, each answering its setup index.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "battle/battle_records.h"
#include "battle/battle_setup.h"

namespace qor::battle {
class Battle;
}

namespace qor::test {

class BattleSetupBuilder {
 public:
  explicit BattleSetupBuilder(uint32_t seed = 7);

  // A gunned ship with full hull; `hull` 0 starts it destroyed.
  int32_t AddShip(uint8_t side, int32_t typeIndex = 0, std::string name = {}, int32_t hull = 1200);
  // A squadron of `size` craft, `alive` of them flying, aboard `carrier` (-1: the side's reserve).
  int32_t AddSquadron(uint8_t side, int32_t carrier = -1, int32_t size = 6, int32_t alive = 6, int32_t typeIndex = 29,
                      std::string name = {});
  int32_t AddCharacter(uint8_t side, int32_t ship, bool admiral, int32_t leadership = 50);
  int32_t AddStation(uint8_t side, int32_t hull = 4000);
  // A unit without a payload, which no battle can be made of.
  int32_t AddEmptyUnit(uint8_t side);
  void AddDefense(uint8_t side, int32_t attack = 100, uint8_t weapon = 0);

  battle::BattleSetup& Setup() { return setup_; }
  const battle::BattleSetup& Setup() const { return setup_; }

 private:
  int32_t Add(battle::BattleUnitSetup unit);
  battle::BattleSetup setup_;
};

// Two fleets with squadrons, characters, a station and two defence batteries.
battle::BattleSetup TwoFleetSetup(uint32_t seed = 7);

// A generated battle of `ships` ships a side, each side's squadrons of `squadronSize` craft aboard its
// ships one each while they last and in its reserve after, an admiral a side, `batteries` planetary
// batteries and, when asked, a battle station for the defending side 0.
battle::BattleSetup GeneratedBattle(int32_t ships, int32_t squadrons, int32_t squadronSize, int32_t batteries,
                                    bool station, uint32_t seed = 7);

// A command of the side for the units, at tick 0, not queued.
battle::BattleCommand CommandOf(battle::CommandKind kind, uint8_t side, std::vector<int32_t> units,
                                battle::CommandPayload payload = {});
// Calls every squadron in space home: each side's dock command for it, submitted to the battle.
void DockSquadronsInSpace(battle::Battle& battle);
// Checks the command and applies it as the battle would at a tick boundary; false when it is refused.
bool GiveCommand(battle::World& world, const battle::BattleCommand& command);

// The bytes of a battle state written for `world` followed by two empty commander blocks: a saved
// battle as Battle::SaveState would give it for that world under built-in commanders.
std::vector<uint8_t> SavedBattleBytes(const battle::World& world, uint32_t version = 4);

// Stands the ship at `at` facing `heading`, still, with a single fore battery (fifty degrees either side of
// its heading) reaching 5000 at 50 a second to ships and 10 to craft, ready to fire and aimed at nothing.
void ArmWithOneForeBattery(battle::World& world, int32_t ship, battle::Point at = {}, float heading = 0);

}  // namespace qor::test
