// The battle station: its main weapon (the nullbeam), which strikes one enemy capital ship after a short
// delay and then recharges for minutes, and the attack run an enemy flight makes down its defensive channel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle_commands.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

// The marker at the strike is three target radii wide, against one radius for the marker
// FireNullbeam sets.
constexpr float kStrikeMarkerScale = 3;
// Added to the station's radius: at a radius of 500 a squadron enters the channel from 2750 away.
constexpr float kRunEntryReach = 2250;
constexpr float kRunLossExponent = 0.0025f;
constexpr float kTorpedoScore = 0.5333f;
constexpr float kScoreScale = 0.005f;

// What the side's best commander adds to a run while aboard a ship not destroyed.
float CommanderRunBonus(const World& world, uint8_t side) {
  const SideState& state = world.sides[SideIndex(side) & 1];
  if (state.commander < 0 || static_cast<size_t>(state.commander) >= world.unitSetups.size()) return 0;
  const CharacterSetup* character = world.unitSetups[static_cast<size_t>(state.commander)].Character();
  if (character == nullptr || world.ShipOf(character->ship) == nullptr) return 0;
  const bool destroyed =
      world.units[static_cast<size_t>(character->ship)].state == static_cast<uint8_t>(UnitState::kDestroyed);
  // A combat of 40 adds 2, which counts both towards agility under fire and towards the score of
  // each craft's shot.
  return destroyed ? 0.0f : state.commanderCombat / 20;
}

// Visits the squadron's craft still alive, by their index in the fighter list.
template <class Visit>
void ForEachLiveCraft(World& world, const Squadron& squadron, Visit&& visit) {
  const CraftRun run = CraftRunOf(world, squadron);
  for (size_t k = run.first; k < run.end; ++k) {
    // Tested right before the visit, because a visitor may kill craft while the walk goes on.
    if (world.fighters[k].alive) visit(static_cast<int32_t>(k));
  }
}

}  // namespace

// Only aims the weapon and starts its two countdowns; UpdateBattleStations runs them down and
// strikes. A second call before the strike replaces the target and restarts both.
void World::FireNullbeam(uint8_t side, int32_t target) {
  Station* station = StationInPlay(side);
  if (station == nullptr || !ValidUnit(target)) return;
  station->nullbeamTarget = target;
  station->fireTicks = kNullbeamDelayTicks;
  // The recharge starts with the order, not the strike, so it runs alongside the firing delay.
  station->chargeTicks = kNullbeamRechargeTicks;
  LogEvent(side, target, "Ossarak: nullbeam firing at ", EventNameOf{target});
  AddMarker(kNullbeamMarker, units[static_cast<size_t>(target)].position, classes[static_cast<size_t>(target)].radius,
            target);
}

void World::StartStationAttackRun(const BattleCommand& command, const std::vector<int32_t>& e) {
  Station* station = StationInPlay(OpponentOf(command.side));
  if (station == nullptr) return;
  int32_t group = -1;
  for (int32_t index : command.groups) {
    // A later flight in the list overwrites an earlier one, so the last flight named makes the
    // run.
    if (const Group* listed = GroupAt(index); listed != nullptr && listed->isFlight) group = index;
  }
  if (group == -1) {
    // With no flight named, the first squadron among the command's units lends its group.
    const auto squadron =
        std::find_if(e.begin(), e.end(), [this](int32_t unit) { return SquadronOf(unit) != nullptr; });
    if (squadron != e.end()) group = units[static_cast<size_t>(*squadron)].group;
  }
  Group* flight = GroupAt(group);
  if (flight == nullptr) return;
  // Nothing is written before this point, so a command that yields no flight leaves the station
  // and its present run as they were.
  station->attackRunGroup = group;
  flight->orders.clear();
  for (int32_t member : flight->members) {
    // Members can hold orders of their own beside the group's; both lists are emptied so that the
    // run is all that remains.
    if (ValidUnit(member)) units[static_cast<size_t>(member)].orders.clear();
  }
  UnitOrder order;
  order.kind = static_cast<uint8_t>(OrderKind::kStationAttackRun);
  order.targets = {station->unit};
  flight->orders.push_back(std::move(order));
  LogEvent(command.side, -1, flight->name, ": attacking the Ossarak");
}

// Ends the run for the whole flight, whether it was scored, missed, abandoned or refused. `group`
// comes by value because the station's own field is cleared first.
void World::CallOffStationRun(int32_t group, Station& station) {
  station.attackRunGroup = -1;
  Group* flight = GroupAt(group);
  if (flight == nullptr) return;
  RemoveStationRunOrders(flight->orders);
  for (int32_t member : flight->members) {
    if (!ValidUnit(member)) continue;
    RemoveStationRunOrders(units[static_cast<size_t>(member)].orders);
    if (Squadron* squadron = SquadronOf(member)) {
      // Zero means not yet in the channel, so a later run starts again with the approach.
      squadron->runTicks = 0;
      // Makes the squadron's next decision due at the present tick instead of leaving it on its
      // old schedule.
      squadron->nextDecisionTick = static_cast<int32_t>(tick);
    }
  }
}

namespace {

// kEnded tells the walk over the flight to stop, as the run has been called off for its other
// squadrons too.
enum class RunStep : uint8_t { kGoOn, kEnded };

// One squadron flying the run: the approach into the channel, the losses under fire and the shot.
RunStep FlyStationRun(World& world, Station& station, int32_t group, Squadron& squadron) {
  const int32_t unit = squadron.unit;
  const uint8_t side = world.units[static_cast<size_t>(unit)].side;
  const Unit& target = world.units[static_cast<size_t>(station.unit)];
  // Still on the approach: nothing is lost or counted down until the squadron is within reach of
  // the station.
  if (squadron.runTicks <= 0) {
    const float reach = world.classes[static_cast<size_t>(station.unit)].radius + kRunEntryReach;
    if (plane::Distance(squadron.centroid, target.position) > reach) return RunStep::kGoOn;
    // The odds are asked at the channel's mouth; a squadron already inside flies on whatever they
    // become.
    if (world.StationOutnumbered(station.unit)) {
      squadron.runTicks = kStationRunTicks;
      world.LogEvent(side, unit, EventNameOf{unit}, " dives into the Ossarak's defensive channel");
      return RunStep::kGoOn;
    }
    world.LogEvent(side, unit, world.GroupAt(group)->name, ": the Ossarak run is called off");
    world.CallOffStationRun(group, station);
    return RunStep::kEnded;
  }
  const float bonus = CommanderRunBonus(world, side);
  const float agility = (world.Agility(unit) + bonus) / 9;
  // The chance of a craft to live through one tick. Agility 4 with bonus 0.5 gives 4.5 / 9 = 0.5,
  // and 0.5^0.0025 is about 0.9983, a loss of 0.17% a tick. From a sum of 9 on nothing is lost;
  // the floor of 0.05 keeps the loss under 0.8%, where a zero would make it certain.
  const float survival = std::pow(std::clamp(agility, 0.05f, 1.0f), kRunLossExponent);
  if (1 - survival > 0) {
    ForEachLiveCraft(world, squadron, [&](int32_t k) {
      const ConstFighterRef craft = world.fighters[static_cast<size_t>(k)];
      // One point more than hull and shields hold together, so the hit is meant to kill outright.
      if (1 - survival > world.RandomFraction()) world.DamageFighter(unit, k, craft.hull + craft.shields + 1);
    });
  }
  // Without this a squadron just wiped out would count on to a shot with no craft, miss, and call
  // the run off for the rest of the flight.
  if (squadron.alive <= 0) return RunStep::kGoOn;
  // Counted after the losses, so the tick of the shot takes its toll as well.
  if (--squadron.runTicks > 0) return RunStep::kGoOn;
  bool scored = false;
  ForEachLiveCraft(world, squadron, [&](int32_t k) {
    const FighterRef craft = world.fighters[static_cast<size_t>(k)];
    // Six torpedoes and no bonus give (3.2 + 1) * 0.005, about 2.1%; a craft without torpedoes
    // still has 0.5%.
    const float chance = (static_cast<float>(craft.torpedoes) * kTorpedoScore + 1 + bonus) * kScoreScale;
    if (chance > world.RandomFraction()) scored = true;
    // Spent hit or miss, also by craft that shoot after another has scored.
    craft.torpedoes = 0;
  });
  const int32_t stationUnit = station.unit;
  if (!scored) {
    world.LogEvent(side, unit, EventNameOf{unit}, " missed the Ossarak's weak point");
    world.CallOffStationRun(group, station);
  } else {
    world.LogEvent(side, stationUnit, EventNameOf{unit}, " scores a direct hit on the Ossarak's weak point");
    // The orders go while the station still stands; it is destroyed last.
    world.CallOffStationRun(group, station);
    world.DestroyUnit(stationUnit);
  }
  return RunStep::kEnded;
}

bool FliesTheRun(const Squadron* squadron, const Station& station) {
  return squadron != nullptr && squadron->state == static_cast<uint8_t>(SquadronState::kInSpace) &&
         squadron->mission == squadron_mission::kStationRun && squadron->target == station.unit;
}

void UpdateStationRun(World& world, Station& station) {
  // A copy, since calling off the run clears the station's field while the group is still needed.
  const int32_t group = station.attackRunGroup;
  const Group* flight = world.GroupAt(group);
  if (flight == nullptr) {
    station.attackRunGroup = -1;
    return;
  }
  // Losses can end squadrons and the station while the walk goes on, so it goes over a copy.
  std::vector<int32_t>& members = world.scratch.runMembers;
  members.assign(flight->members.begin(), flight->members.end());
  bool anyFlying = false;
  for (int32_t member : members) {
    Squadron* squadron = world.SquadronOf(member);
    if (!FliesTheRun(squadron, station)) continue;
    anyFlying = true;
    if (FlyStationRun(world, station, group, *squadron) == RunStep::kEnded) return;
  }
  // Also set by a squadron that died in this very walk; the test for an abandoned run then waits
  // for the next update.
  if (anyFlying) return;
  // Docked squadrons with live craft keep the run open until they launch; squadrons in space on
  // another mission do not.
  const bool waitingAboard = std::any_of(members.begin(), members.end(), [&world](int32_t member) {
    const Squadron* squadron = world.SquadronOf(member);
    return squadron != nullptr && squadron->state == static_cast<uint8_t>(SquadronState::kDocked) &&
           squadron->alive > 0;
  });
  if (!waitingAboard) world.CallOffStationRun(group, station);
}

}  // namespace

void World::UpdateBattleStations() {
  for (Station& station : stations) {
    if (!InPlay(station.unit)) continue;
    const uint8_t side = units[static_cast<size_t>(station.unit)].side;
    if (station.chargeTicks > 0 && --station.chargeTicks == 0) {
      LogEvent(side, station.unit, EventNameOf{station.unit}, ": nullbeam charged");
    }
    if (station.attackRunGroup != -1) UpdateStationRun(*this, station);
    // Asked again because the run just above may have destroyed the station, and then its pending
    // shot is lost with it.
    if (!InPlay(station.unit) || station.nullbeamTarget == -1) continue;
    if (station.fireTicks > 0) --station.fireTicks;
    if (station.fireTicks > 0) continue;
    const int32_t target = station.nullbeamTarget;
    // Cleared before the target is looked at, so a spared target does not leave the weapon
    // waiting.
    station.nullbeamTarget = -1;
    // A target that left play meanwhile is spared without a word.
    if (!InPlay(target)) continue;
    const Unit& struck = units[static_cast<size_t>(target)];
    AddMarker(kNullbeamMarker, struck.position, kStrikeMarkerScale * classes[static_cast<size_t>(target)].radius,
              target);
    // Marker and event are made while the target is still in play; its destruction comes last.
    LogEvent(side, target, EventNameOf{target}, " destroyed by the nullbeam");
    DestroyUnit(target);
  }
}

}  // namespace qor::battle
