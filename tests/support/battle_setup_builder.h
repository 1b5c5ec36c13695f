// Battle units for the engine's tests one at a time, for a test to change and list as it needs, and the
// world of a battle created from them.
#pragma once

#include <cstdint>
#include <string>

#include "battle/battle_setup.h"
#include "battle/world.h"

namespace qor::test {

// Single units for the engine's tests, each on its own (the setup builder's, some values changed):
// a line ship of 1000 hull and 500 shields, sublight 4, agility 3, detection 60, a hyperdrive, shield
// recharge 5, weapon recharge 10, four arclances fore (range 20, ion 15, laser 10), no hangar and no
// type-index hull length.
battle::BattleUnitSetup BattleShip(uint8_t side);
// A squadron of twelve interceptors (two lasers fore, range 6) on a carrier (-1: the side's reserve).
battle::BattleUnitSetup BattleSquadron(uint8_t side, int32_t carrier);
// A character aboard a ship, admiral and/or commander with the given ratings.
battle::BattleUnitSetup BattleCharacter(uint8_t side, int32_t ship, bool admiral, int32_t leadership,
                                        bool commander = false, int32_t combat = 0);
// The builder's completed battle station: 4000 hull, six free hangar places, type index 37.
battle::BattleUnitSetup BattleStation(uint8_t side);
battle::BattleDefenseSetup BattleDefense(uint8_t side, uint8_t weapon, int32_t attack);

// The payloads of a unit made above, for a test to change.
battle::ShipSetup& ShipPayload(battle::BattleUnitSetup& unit);
battle::SquadronSetup& SquadronPayload(battle::BattleUnitSetup& unit);

// A copy of the world of a battle created from the setup and options; false, with the reason, when no battle
// can be made of them.
bool SetUpBattleWorld(battle::World& world, const battle::BattleSetup& setup,
                      const battle::BattleOptions& options = {}, std::string* error = nullptr);

}  // namespace qor::test
