#include "support/battle_setup_builder.h"

#include "battle/battle.h"

#include <memory>
#include <utility>
#include <variant>

namespace qor::test {

using battle::BattleUnitSetup;

namespace {

BattleUnitSetup Entry(uint8_t side, battle::UnitSetupPayload payload) {
  BattleUnitSetup unit;
  unit.side = side;
  unit.typeIndex = -1;
  unit.payload = std::move(payload);
  return unit;
}

}  // namespace

BattleUnitSetup BattleShip(uint8_t side) {
  battle::ShipSetup ship;
  ship.hullMax = ship.hull = 1000;
  ship.shieldMax = 500;
  ship.sublight = 4;
  ship.maneuverability = 3;
  ship.detection = 60;
  ship.hyperdrive = 1;
  ship.shieldRecharge = 5;
  ship.weaponRecharge = 10;
  ship.damageControl = 20;
  ship.fore = {4, 0, 0};
  ship.range = {20, 15, 10};
  return Entry(side, ship);
}

BattleUnitSetup BattleSquadron(uint8_t side, int32_t carrier) {
  battle::SquadronSetup squadron;
  squadron.carrier = carrier;
  squadron.squadSize = squadron.currentSize = 12;
  squadron.shield = 2;
  squadron.sublight = 8;
  squadron.maneuverability = 6;
  squadron.detection = 50;
  squadron.fore = {0, 0, 2};
  squadron.range = {0, 0, 6};
  return Entry(side, squadron);
}

BattleUnitSetup BattleCharacter(uint8_t side, int32_t ship, bool admiral, int32_t leadership, bool commander,
                                int32_t combat) {
  battle::CharacterSetup character;
  character.ship = ship;
  character.admiral = admiral ? 1 : 0;
  character.commander = commander ? 1 : 0;
  character.leadership = leadership;
  character.combat = combat;
  return Entry(side, character);
}

BattleUnitSetup BattleStation(uint8_t side) {
  battle::StationSetup station;
  station.completed = 1;
  station.hullMax = station.hull = 5000;
  station.hangarFree = 4;
  return Entry(side, station);
}

battle::BattleDefenseSetup BattleDefense(uint8_t side, uint8_t weapon, int32_t attack) {
  battle::BattleDefenseSetup defense;
  defense.side = side;
  defense.weapon = weapon;
  defense.attack = attack;
  return defense;
}

battle::ShipSetup& ShipPayload(BattleUnitSetup& unit) { return std::get<battle::ShipSetup>(unit.payload); }
battle::SquadronSetup& SquadronPayload(BattleUnitSetup& unit) {
  return std::get<battle::SquadronSetup>(unit.payload);
}

bool SetUpBattleWorld(battle::World& world, const battle::BattleSetup& setup, const battle::BattleOptions& options,
                      std::string* error) {
  const std::unique_ptr<battle::Battle> battle = battle::Battle::Create(setup, options, error);
  if (battle == nullptr) return false;
  world = battle->GetWorld();
  return true;
}

}  // namespace qor::test
