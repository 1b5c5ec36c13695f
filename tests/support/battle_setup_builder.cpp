/*
 * Makes single units and defences by filling a short-lived BattleSetupBuilder, copying out its one
 * entry and overwriting some values. Each builder starts empty, so every unit made here has id
 * 100, and units listed together share it unless the test renumbers them. SetUpBattleWorld takes a
 * finished setup and lets Battle::Create decide whether it can be fought.
 */
#include "support/battle_setup_builder.h"

#include <memory>
#include <variant>

#include "battle/battle.h"
#include "support/battle_fixture.h"

namespace qor::test {

using battle::BattleUnitSetup;

namespace {

// The one unit a builder holds, on its own.
BattleUnitSetup Only(BattleSetupBuilder& builder) { return builder.Setup().units.front(); }

}  // namespace

BattleUnitSetup BattleShip(uint8_t side) {
  BattleSetupBuilder builder;
  builder.AddShip(side, -1, {}, 1000);
  BattleUnitSetup unit = Only(builder);
  battle::ShipSetup& ship = ShipPayload(unit);
  // Lowered from the builder's 1200 to match the hull of 1000 passed above, so the ship starts
  // undamaged.
  ship.hullMax = 1000;
  ship.shieldMax = 500;
  ship.hyperdrive = 1;
  ship.shieldRecharge = 5;
  ship.fighterCapacity = ship.hangarFree = 0;
  ship.fore = {4, 0, 0};
  ship.port = ship.starboard = {};
  ship.range = {20, 15, 10};
  return unit;
}

BattleUnitSetup BattleSquadron(uint8_t side, int32_t carrier) {
  BattleSetupBuilder builder;
  builder.AddSquadron(side, carrier, 12, 12, -1);
  return Only(builder);
}

BattleUnitSetup BattleCharacter(uint8_t side, int32_t ship, bool admiral, int32_t leadership, bool commander,
                                int32_t combat) {
  BattleSetupBuilder builder;
  builder.AddCharacter(side, ship, admiral, leadership);
  BattleUnitSetup unit = Only(builder);
  battle::CharacterSetup& character = std::get<battle::CharacterSetup>(unit.payload);
  // Replaces the builder's choice, which is the opposite of `admiral`, so a character can hold
  // both roles or neither.
  character.commander = commander ? 1 : 0;
  character.combat = combat;
  return unit;
}

BattleUnitSetup BattleStation(uint8_t side) {
  BattleSetupBuilder builder;
  builder.AddStation(side);
  return Only(builder);
}

battle::BattleDefenseSetup BattleDefense(uint8_t side, uint8_t weapon, int32_t attack) {
  BattleSetupBuilder builder;
  builder.AddDefense(side, attack, weapon);
  return builder.Setup().defenses.front();
}

// std::get throws std::bad_variant_access when the unit holds another kind of payload.
battle::ShipSetup& ShipPayload(BattleUnitSetup& unit) { return std::get<battle::ShipSetup>(unit.payload); }
battle::SquadronSetup& SquadronPayload(BattleUnitSetup& unit) {
  return std::get<battle::SquadronSetup>(unit.payload);
}

bool SetUpBattleWorld(battle::World& world, const battle::BattleSetup& setup, const battle::BattleOptions& options,
                      std::string* error) {
  const std::unique_ptr<battle::Battle> battle = battle::Battle::Create(setup, options, error);
  if (battle == nullptr) return false;
  // Copied because the battle is destroyed on return. On failure `world` is left untouched.
  world = battle->GetWorld();
  return true;
}

}  // namespace qor::test
