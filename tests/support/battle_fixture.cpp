// Small battle setups for the battle tests and the battle fuzz target.
#include "support/battle_fixture.h"

#include <utility>
#include <variant>

#include "battle/battle_state.h"
#include "battle/world.h"
#include "support/battle_setup_builder.h"

namespace qor::test {

using battle::BattleUnitSetup;

BattleSetupBuilder::BattleSetupBuilder(uint32_t seed) {
  setup_.systemName = "Test System";
  setup_.seed = seed;
  setup_.heldFirst = 0;
  for (battle::SideParams& side : setup_.sideParams) {
    side.withdrawRatio = 0.25f;
    side.canRetreat = 1;
    side.retreatDays = 2;
  }
}

int32_t BattleSetupBuilder::Add(BattleUnitSetup unit) {
  unit.id = static_cast<int32_t>(setup_.units.size()) + 100;
  setup_.units.push_back(std::move(unit));
  return static_cast<int32_t>(setup_.units.size()) - 1;
}

int32_t BattleSetupBuilder::AddShip(uint8_t side, int32_t typeIndex, std::string name, int32_t hull) {
  BattleUnitSetup unit = BattleShip(side);
  battle::ShipSetup& ship = ShipPayload(unit);
  ship.hull = hull;
  ship.fighterCapacity = ship.hangarFree = 12;  // room for the squadrons the fleets carry
  unit.typeIndex = typeIndex;
  unit.name = std::move(name);
  unit.className = "Test Cruiser";
  return Add(std::move(unit));
}

int32_t BattleSetupBuilder::AddSquadron(uint8_t side, int32_t carrier, int32_t size, int32_t alive, int32_t typeIndex,
                                        std::string name) {
  BattleUnitSetup unit = BattleSquadron(side, carrier);
  SquadronPayload(unit).squadSize = size;
  SquadronPayload(unit).currentSize = alive;
  unit.typeIndex = typeIndex;
  unit.name = std::move(name);
  unit.className = "Test Fighter";
  return Add(std::move(unit));
}

int32_t BattleSetupBuilder::AddCharacter(uint8_t side, int32_t ship, bool admiral, int32_t leadership) {
  BattleUnitSetup unit = BattleCharacter(side, ship, admiral, leadership, !admiral, 40);
  unit.typeIndex = 200;
  unit.name = admiral ? "Admiral Test" : "Commander Test";
  return Add(std::move(unit));
}

int32_t BattleSetupBuilder::AddStation(uint8_t side, int32_t hull) {
  BattleUnitSetup unit = BattleStation(side);
  std::get<battle::StationSetup>(unit.payload).hull = hull;
  unit.typeIndex = 37;
  return Add(std::move(unit));
}

int32_t BattleSetupBuilder::AddEmptyUnit(uint8_t side) {
  BattleUnitSetup unit;
  unit.side = side;
  return Add(std::move(unit));
}

void BattleSetupBuilder::AddDefense(uint8_t side, int32_t attack, uint8_t weapon) {
  battle::BattleDefenseSetup defense = BattleDefense(side, weapon, attack);
  defense.name = "Test Battery";
  setup_.defenses.push_back(std::move(defense));
}

battle::BattleSetup TwoFleetSetup(uint32_t seed) {
  BattleSetupBuilder builder(seed);
  const int32_t flagship = builder.AddShip(0, 0, "Resolve");
  builder.AddShip(0, 0);
  builder.AddSquadron(0, flagship);
  builder.AddSquadron(0, -1, 4, 3);
  builder.AddCharacter(0, flagship, true, 70);
  builder.AddStation(0);
  const int32_t enemy = builder.AddShip(1, 4);
  builder.AddShip(1, 4, "", 0);
  builder.AddSquadron(1, enemy, 6, 6, 31);
  builder.AddCharacter(1, enemy, true, 35);
  builder.AddDefense(0, 100, 0);
  builder.AddDefense(0, 64, 1);
  return builder.Setup();
}

std::vector<uint8_t> SavedBattleBytes(const battle::World& world, uint32_t version) {
  std::vector<uint8_t> bytes;
  battle::WriteBattleState(world, bytes, version);
  bytes.insert(bytes.end(), 8, 0);  // two commander blocks of length 0
  return bytes;
}

}  // namespace qor::test
