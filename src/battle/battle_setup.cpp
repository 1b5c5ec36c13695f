// Battle set-up: the world's units, their records, the sides and the batteries from the setup copy.
#include "battle/battle_setup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/world.h"

namespace qor::battle {

bool SetUpWorld(World& world, std::string* error) {
  world.classes.assign(world.unitSetups.size(), UnitClass{});
  world.SeedRandom(world.seed);
  world.attackerSide = world.heldFirst == 0 ? 1 : 0;
  world.axis = {std::cos(world.options.angle), std::sin(world.options.angle)};
  world.planetCentre = {-kPlanetCentreDistance * world.axis.x, -kPlanetCentreDistance * world.axis.y};
  world.units.assign(world.unitSetups.size(), Unit{});
  for (size_t i = 0; i < world.unitSetups.size(); ++i) {
    const BattleUnitSetup& setup = world.unitSetups[i];
    Unit& unit = world.units[i];
    UnitClass& unitClass = world.classes[i];
    const auto index = static_cast<int32_t>(i);
    unitClass.side = setup.side;
    unit.side = setup.side;
    if (setup.Kind() == static_cast<uint8_t>(SetupKind::kNone)) {
      if (error != nullptr) *error = "battle unit " + std::to_string(i) + " has no payload";
      return false;
    }
    if (const ShipSetup* ship = setup.Ship()) {
      unit.kind = unitClass.kind = static_cast<uint8_t>(UnitKind::kShip);
      unit.slot = static_cast<int32_t>(world.ships.size());
      Ship record;
      record.unit = index;
      record.hull = static_cast<float>(ship->hull >= 1 ? ship->hull : 0);
      record.nextDecisionTick = index % 10;
      world.ships.push_back(record);
      unit.inPlay = record.hull > 0 ? 1 : 0;
    } else if (const SquadronSetup* squadron = setup.Squadron()) {
      unit.kind = unitClass.kind = static_cast<uint8_t>(UnitKind::kSquadron);
      unit.slot = static_cast<int32_t>(world.squadrons.size());
      Squadron record;
      record.unit = index;
      record.firstFighter = static_cast<int32_t>(world.fighters.size());
      record.fighterCount = squadron->squadSize > 0 ? squadron->squadSize : 0;
      record.alive = std::clamp(squadron->currentSize, 0, record.fighterCount);
      record.fullStrength = record.alive;
      record.state = record.alive > 0 ? 1 : 2;
      record.nextDecisionTick = index % 20;
      for (int32_t k = 0; k < record.fighterCount; ++k) {
        Fighter craft;
        craft.alive = k < record.alive ? 1 : 0;
        craft.hull = craft.alive ? 8.0f : 0.0f;
        world.fighters.push_back(craft);
      }
      world.squadrons.push_back(record);
      unit.inPlay = record.alive > 0 ? 1 : 0;
    } else if (const StationSetup* station = setup.Station()) {
      unit.kind = unitClass.kind = static_cast<uint8_t>(UnitKind::kStation);
      unit.slot = static_cast<int32_t>(world.stations.size());
      Station record;
      record.unit = index;
      record.hull = static_cast<float>(station->hull >= 1 ? station->hull : 0);
      world.stations.push_back(record);
      unit.inPlay = record.hull > 0 ? 1 : 0;
    }
    if (unit.kind != 0 && !unit.inPlay) unit.state = static_cast<uint8_t>(UnitState::kDestroyed);
  }
  for (int side = 0; side < kSideCount; ++side) {
    SideState& state = world.sides[static_cast<size_t>(side)];
    const float line = side == world.attackerSide ? 9000.0f : -7500.0f;
    state.anchor = {world.axis.x * line, world.axis.y * line};
    state.deployRadius = 7800;
  }
  world.batterySites.assign(world.defenseSetups.size(), BatterySite{});
  world.batteries.assign(world.defenseSetups.size(), Battery{});
  for (size_t i = 0; i < world.defenseSetups.size(); ++i) world.batterySites[i].side = world.defenseSetups[i].side;
  return true;
}

}  // namespace qor::battle
