// Small battle setups for the battle tests and the battle fuzz target.
#include "support/battle_fixture.h"

#include <utility>

#include "battle/battle.h"
#include "battle/battle_commands.h"
#include "battle/battle_state.h"
#include "battle/world.h"

namespace qor::test {

using battle::BattleUnitSetup;

BattleSetupBuilder::BattleSetupBuilder(uint32_t seed) {
  setup_.systemName = "Test System";
  setup_.seed = seed;
  setup_.heldFirst = 0;
  // Both sides get the same withdrawal terms. A test that needs them to differ changes them
  // through Setup() before the battle is created.
  for (battle::SideParams& side : setup_.sideParams) {
    side.withdrawRatio = 0.25f;
    side.canRetreat = 1;
    side.retreatDays = 2;
  }
}

// The id is the unit's index plus 100, taken from the list's size before the push: the third unit
// gets id 102 while the call returns 2. Callers pass the returned index, not the id, as a carrier
// or ship. Ids stay unique as long as units are only appended.
int32_t BattleSetupBuilder::Add(BattleUnitSetup unit) {
  unit.id = static_cast<int32_t>(setup_.units.size()) + 100;
  setup_.units.push_back(std::move(unit));
  return static_cast<int32_t>(setup_.units.size()) - 1;
}

// Only the hull is the caller's; hullMax stays 1200 and the two are not compared, so pass at most
// 1200 for a plausible ship.
int32_t BattleSetupBuilder::AddShip(uint8_t side, int32_t typeIndex, std::string name, int32_t hull) {
  battle::ShipSetup ship;
  ship.hullMax = 1200;
  ship.hull = hull;
  ship.shieldMax = 600;
  ship.sublight = 4;
  ship.maneuverability = 3;
  ship.detection = 60;
  ship.hyperdrive = 2;
  ship.shieldRecharge = 10;
  ship.weaponRecharge = 10;
  ship.damageControl = 20;
  ship.fighterCapacity = 12;
  // Set once here. Squadrons added to this ship later do not lower it.
  ship.hangarFree = 12;
  ship.fore = {4, 2, 6};
  ship.port = {2, 0, 4};
  ship.starboard = {2, 0, 4};
  ship.range = {20, 15, 25};
  BattleUnitSetup unit;
  unit.side = side;
  unit.typeIndex = typeIndex;
  unit.name = std::move(name);
  unit.className = "Test Cruiser";
  unit.payload = ship;
  return Add(std::move(unit));
}

// The carrier is the index an earlier Add call returned, so the ship has to be added first.
// Neither that index nor `alive` against `size` is checked here.
int32_t BattleSetupBuilder::AddSquadron(uint8_t side, int32_t carrier, int32_t size, int32_t alive, int32_t typeIndex,
                                        std::string name) {
  battle::SquadronSetup squadron;
  squadron.carrier = carrier;
  squadron.squadSize = size;
  squadron.currentSize = alive;
  squadron.shield = 2;
  squadron.sublight = 8;
  squadron.maneuverability = 6;
  squadron.detection = 50;
  squadron.fore = {0, 0, 2};
  squadron.range = {0, 0, 6};
  BattleUnitSetup unit;
  unit.side = side;
  unit.typeIndex = typeIndex;
  unit.name = std::move(name);
  unit.className = "Test Fighter";
  unit.payload = squadron;
  return Add(std::move(unit));
}

int32_t BattleSetupBuilder::AddCharacter(uint8_t side, int32_t ship, bool admiral, int32_t leadership) {
  battle::CharacterSetup character;
  character.ship = ship;
  // Exactly one of the two roles is set: a character who is not an admiral is a commander.
  character.admiral = admiral ? 1 : 0;
  character.commander = admiral ? 0 : 1;
  character.leadership = leadership;
  character.combat = 40;
  BattleUnitSetup unit;
  unit.side = side;
  unit.typeIndex = 200;
  unit.name = admiral ? "Admiral Test" : "Commander Test";
  unit.payload = character;
  return Add(std::move(unit));
}

int32_t BattleSetupBuilder::AddStation(uint8_t side, int32_t hull) {
  battle::StationSetup station;
  // The station is always a finished one. Its hull can be lowered by the caller while hullMax
  // stays 4000.
  station.completed = 1;
  station.hullMax = 4000;
  station.hull = hull;
  station.hangarFree = 6;
  BattleUnitSetup unit;
  unit.side = side;
  unit.typeIndex = 37;
  unit.payload = station;
  return Add(std::move(unit));
}

// Goes through Add like the others, so it takes up an id and an index and shifts the units added
// after it.
int32_t BattleSetupBuilder::AddEmptyUnit(uint8_t side) {
  BattleUnitSetup unit;
  unit.side = side;
  return Add(std::move(unit));
}

// Defences go into a list of their own, so adding one uses no unit index and returns none.
void BattleSetupBuilder::AddDefense(uint8_t side, int32_t attack, uint8_t weapon) {
  battle::BattleDefenseSetup defense;
  defense.side = side;
  defense.name = "Test Battery";
  defense.weapon = weapon;
  defense.attack = attack;
  setup_.defenses.push_back(std::move(defense));
}

// The order of the calls fixes the indices: side 0 holds 0 to 5 (flagship 0, station 5) and side 1
// holds 6 to 9 (its flagship 6). A unit inserted in the middle moves all those after it.
battle::BattleSetup TwoFleetSetup(uint32_t seed) {
  BattleSetupBuilder builder(seed);
  const int32_t flagship = builder.AddShip(0, 0, "Resolve");
  builder.AddShip(0, 0);
  builder.AddSquadron(0, flagship);
  // A reserve squadron that has already lost one of its four craft.
  builder.AddSquadron(0, -1, 4, 3);
  builder.AddCharacter(0, flagship, true, 70);
  builder.AddStation(0);
  const int32_t enemy = builder.AddShip(1, 4);
  // With a hull of 0 this ship is destroyed from the start, so side 1 has one ship left to fight
  // with.
  builder.AddShip(1, 4, "", 0);
  builder.AddSquadron(1, enemy, 6, 6, 31);
  builder.AddCharacter(1, enemy, true, 35);
  builder.AddDefense(0, 100, 0);
  builder.AddDefense(0, 64, 1);
  return builder.Setup();
}

battle::BattleSetup GeneratedBattle(int32_t ships, int32_t squadrons, int32_t squadronSize, int32_t batteries,
                                    bool station, uint32_t seed) {
  BattleSetupBuilder builder(seed);
  for (uint8_t side = 0; side < 2; ++side) {
    std::vector<int32_t> fleet;
    for (int32_t i = 0; i < ships; ++i) fleet.push_back(builder.AddShip(side, side == 0 ? 0 : 4));
    for (int32_t i = 0; i < squadrons; ++i) {
      // Squadron i goes aboard ship i of its own side. With two ships and three squadrons, the
      // third gets -1 and waits in reserve.
      const int32_t carrier = i < ships ? fleet[static_cast<size_t>(i)] : -1;
      builder.AddSquadron(side, carrier, squadronSize, squadronSize, side == 0 ? 29 : 31);
    }
    // An admiral needs a ship to stand on, so a battle of no ships has none.
    if (!fleet.empty()) builder.AddCharacter(side, fleet.front(), true, side == 0 ? 70 : 55);
  }
  // Added after both fleets, so asking for a station leaves the indices of all other units as they
  // were.
  if (station) builder.AddStation(0);
  // Weapons alternate between 0 and 1: three batteries get 0, 1, 0. They all belong to side 0.
  for (int32_t i = 0; i < batteries; ++i) builder.AddDefense(0, 100, static_cast<uint8_t>(i % 2));
  return builder.Setup();
}

battle::BattleCommand CommandOf(battle::CommandKind kind, uint8_t side, std::vector<int32_t> units,
                                battle::CommandPayload payload) {
  battle::BattleCommand command;
  command.side = side;
  command.units = std::move(units);
  command.kind = static_cast<uint8_t>(kind);
  command.payload = std::move(payload);
  return command;
}

void DockSquadronsInSpace(battle::Battle& battle) {
  const battle::World& world = battle.GetWorld();
  for (const battle::Squadron& squadron : world.squadrons) {
    if (squadron.state != static_cast<uint8_t>(battle::SquadronState::kInSpace)) continue;
    // A squadron record names its unit by index, and the side is read from that unit, so each
    // command is given by the squadron's own side.
    const uint8_t side = world.units[static_cast<size_t>(squadron.unit)].side;
    battle.SubmitCommand(CommandOf(battle::CommandKind::kDock, side, {squadron.unit}));
  }
}

bool GiveCommand(battle::World& world, const battle::BattleCommand& command) {
  // The check comes first because ApplyCommand is to run only on a command that passed it.
  if (!battle::CheckCommand(world, command)) return false;
  battle::ApplyCommand(world, command);
  return true;
}

std::vector<uint8_t> SavedBattleBytes(const battle::World& world, uint32_t version) {
  std::vector<uint8_t> bytes;
  battle::WriteWorldState(world, bytes, version);
  // The zeros must follow the state. They are two lengths of four bytes each, the same whatever
  // the version.
  bytes.insert(bytes.end(), 8, 0);  // two commander blocks of length 0
  return bytes;
}

// The index must be that of a ship, since its ship record is used without a test for null.
void ArmWithOneForeBattery(battle::World& world, int32_t ship, battle::Point at, float heading) {
  battle::Unit& unit = world.units[static_cast<size_t>(ship)];
  unit.position = at;
  unit.heading = heading;
  unit.velocity = {};
  // The class is found by the unit's own index, so the new weapon list is written to this ship's
  // entry and not to that of another unit.
  battle::UnitClass& cls = world.classes[static_cast<size_t>(ship)];
  // Later entries of the weapon list keep their old values; the count of one is what leaves them
  // out.
  cls.weaponCount = 1;
  cls.weapons[0] = battle::ClassWeapon{0, 0, 1, 5000, 50, 10};
  battle::Ship& record = *world.ShipOf(ship);
  record.batteryCooldown.fill(0);
  // No target is -1 and not 0, because 0 is the index of the first unit.
  record.batteryTarget.fill(-1);
}

}  // namespace qor::test
