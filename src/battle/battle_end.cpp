// The bookkeeping at the end of every tick: each side's command state, the end check with its result
// texts, the outcome record, and the destruction of a unit that the end check and the damage passes share.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "battle/craft_run.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

// Half the stalemate clock: the attacker is warned with this much of it left.
constexpr int64_t kStalemateWarningTicks = 1200;
// A drop of the hull total counts as a loss from 1% of it or 8 points, whichever is more.
constexpr float kLossFraction = 0.01f;
constexpr float kLossFloor = 8;

const char* SideName(int side) { return side == 0 ? "the Alliance" : "the Empire"; }

// The hull of a unit still in the battle as the campaign counts it: rounded up, never below 1.
int32_t SurvivingHull(float hull) {
  const double up = std::ceil(static_cast<double>(hull));
  return static_cast<int32_t>(std::clamp(up, 1.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

void World::UpdateCommandState() {
  for (int side = 0; side < kSideCount; ++side) {
    SideState& state = sides[static_cast<size_t>(side)];
    if (state.admiral >= 0 && static_cast<size_t>(state.admiral) < unitSetups.size()) {
      const CharacterSetup* admiral = unitSetups[static_cast<size_t>(state.admiral)].Character();
      const int32_t flagship = admiral != nullptr ? admiral->ship : -1;
      if (InPlay(flagship)) {
        state.command = std::clamp(state.admiralLeadership / 100, 0.0f, 1.0f);
      } else if (state.signalsMax > 0 || state.command > 0) {
        // Both stay 0 from now on, so the line is logged once.
        state.command = 0;
        state.signalsLeft = 0;
        state.signalsMax = 0;
        const bool withdrew = ValidUnit(flagship) &&
                              units[static_cast<size_t>(flagship)].state == static_cast<uint8_t>(UnitState::kWithdrew);
        LogEvent(static_cast<uint8_t>(side), -1,
                 withdrew ? "The flagship withdrew: no more command signals"
                          : "The flagship is lost: no more command signals");
      }
    }
    if (state.signalsLeft < state.signalsMax) {
      --state.signalRecharge;
      if (state.signalRecharge < 1) {
        ++state.signalsLeft;
        state.signalRecharge = state.signalsLeft < state.signalsMax ? kSignalRechargeTicks : 0;
      }
    }
    for (int32_t& ticks : state.signalTicks) ticks = std::max(ticks - 1, 0);
  }
  KeepUnitsInBattle();
  KeepCraftSums();
  const std::array<float, kSideCount> strength = SideStrengthsNow();
  // The passes after this one write what the strengths stand on.
  scratch.endStrengths.tick = -1;
  for (size_t side = 0; side < strength.size(); ++side) sides[side].strength = strength[side];
}

void World::CheckEnd() {
  if (finished || result != 0) return;
  std::array<float, kSideCount> marks{};
  for (size_t side = 0; side < marks.size(); ++side) {
    const float last = sides[side].lastSideHull;
    marks[side] = last - std::max(kLossFraction * last, kLossFloor);
  }
  // Most ticks neither side's hull total comes near its mark, which the craft sums kept tell without adding
  // up every craft's hull; only where they cannot tell are the totals added up and a loss recorded.
  // The same walk keeps the strengths for the next tick's command state, which a result decided here drops.
  constexpr bool kKeepStrengths = true;
  if (!SideHullsSurelyAbove(marks, kKeepStrengths)) {
    const std::array<float, kSideCount> hulls = SideHulls();
    for (size_t side = 0; side < hulls.size(); ++side) {
      if (hulls[side] <= marks[side]) {
        sides[side].lastSideHull = hulls[side];
        lastLossTick = tick;
      }
    }
  }
  for (const Station& station : stations) {
    if (!ValidUnit(station.unit)) continue;
    const Unit& unit = units[static_cast<size_t>(station.unit)];
    const StationSetup* setup = unitSetups[static_cast<size_t>(station.unit)].Station();
    if (setup == nullptr || setup->completed == 0 || !unit.inPlay || station.chargeTicks <= 0) continue;
    const bool facesShips = std::any_of(ships.begin(), ships.end(), [&](const Ship& ship) {
      return ValidUnit(ship.unit) && units[static_cast<size_t>(ship.unit)].side != unit.side &&
             units[static_cast<size_t>(ship.unit)].inPlay;
    });
    if (facesShips) {
      stationEngagedTick = tick;
      break;
    }
  }

  const int holder = heldFirst == 0 ? 0 : 1;
  if (!SidePresent(0) || !SidePresent(1)) {
    result = 1;
  } else {
    const int64_t left = StalemateTicksLeft();
    if (left == 0) {
      result = 2;
    } else if (tick >= options.tickLimit) {
      result = 3;
    } else {
      if (left == kStalemateWarningTicks) {
        const int attacker = OpponentOf(static_cast<uint8_t>(holder));
        LogEvent(static_cast<uint8_t>(attacker), -1, "No losses for 60 s: ", SideName(attacker),
                 " must break through within 60 s or leave the system to ", SideName(holder));
      }
      return;
    }
  }
  scratch.endStrengths.tick = -1;

  // A side with nothing left in space cannot cover its hangars: what is still docked is lost.
  for (int side = 0; side < kSideCount; ++side) {
    if (SideHasUnitInPlay(side) || !SideHasUnitInPlay(OpponentOf(static_cast<uint8_t>(side)))) continue;
    int lost = 0;
    for (size_t s = 0; s < squadrons.size(); ++s) {
      const int32_t unit = squadrons[s].unit;
      if (!ValidUnit(unit) || squadrons[s].state != 0) continue;
      const Unit& u = units[static_cast<size_t>(unit)];
      if (u.side != side || u.state != static_cast<uint8_t>(UnitState::kInBattle)) continue;
      DestroyUnit(unit);
      ++lost;
    }
    if (lost > 0) {
      LogEvent(static_cast<uint8_t>(side), -1, "Nothing left in space to cover the hangars: ", int64_t{lost},
               " squadrons lost");
      result = 1;
    }
  }
  const std::array<float, kSideCount> strength = SideStrengths();
  for (size_t side = 0; side < strength.size(); ++side) sides[side].strength = strength[side];
  finished = aftermathTicks == 0 ? 1 : 0;
  endTick = aftermathTicks + tick;
  if (result == 2) {
    LogEvent(static_cast<uint8_t>(holder), -1, "Stalemate: the system stays with ", SideName(holder));
  } else if (result == 3) {
    LogEvent(static_cast<uint8_t>(holder), -1, "Time limit reached: the system stays with ", SideName(holder));
  } else {
    LogEvent(SidePresent(0) ? 0 : 1, -1, "The battle is over");
  }
}

void World::DestroyUnit(int32_t unit) {
  if (!ValidUnit(unit)) return;
  Unit& u = units[static_cast<size_t>(unit)];
  if (u.state == static_cast<uint8_t>(UnitState::kDestroyed)) return;
  scratch.endStrengths.tick = -1;
  const bool wasInPlay = u.inPlay != 0;
  u.state = static_cast<uint8_t>(UnitState::kDestroyed);
  ++scratch.unitsGoneSinceCount;
  u.inPlay = 0;
  u.orders.clear();
  const float classRadius = static_cast<size_t>(unit) < classes.size() ? classes[static_cast<size_t>(unit)].radius : 0;
  if (Station* station = StationOf(unit)) {
    station->hull = 0;
    LogEvent(u.side, unit, EventNameOf{unit}, " destroyed");
  } else if (Squadron* squadron = SquadronOf(unit)) {
    squadron->state = 2;
    squadron->alive = 0;
    ForgetCraftSums(*squadron);
    const CraftRun run = CraftRunOf(*this, *squadron);
    for (size_t k = run.first; k < run.end; ++k) fighters[k].alive = 0;
    LogEvent(u.side, unit, EventNameOf{unit}, " lost");
    AddMarker(0, u.position, 2 * squadron->radius, unit);
    return;
  } else if (Ship* ship = ShipOf(unit)) {
    ship->hull = 0;
    NoteHullLoss(*ship, ClassIfAny(unit));
    ship->shields = 0;
    ship->withdrawing = 0;
    ship->tractorTarget = -1;
    LogEvent(u.side, unit, EventNameOf{unit}, " destroyed");
  }
  if (wasInPlay) AddMarker(0, u.position, 2 * classRadius, unit);
  // The squadrons docked aboard go down with their carrier.
  for (size_t s = 0; s < squadrons.size(); ++s) {
    if (squadrons[s].homeCarrier == unit && squadrons[s].state == 0) DestroyUnit(squadrons[s].unit);
  }
  // Those out in space look for another carrier.
  RehomeSquadrons(unit);
}

BattleOutcome World::BuildOutcome() const {
  BattleOutcome outcome;
  outcome.alliancePresent = SidePresent(0) ? 1 : 0;
  outcome.empirePresent = SidePresent(1) ? 1 : 0;
  outcome.allianceWithdrew = sides[0].withdrew != 0 && outcome.alliancePresent == 0 ? 1 : 0;
  outcome.empireWithdrew = sides[1].withdrew != 0 && outcome.empirePresent == 0 ? 1 : 0;
  const auto stateOf = [this](int32_t unit) {
    return ValidUnit(unit) ? units[static_cast<size_t>(unit)].state : static_cast<uint8_t>(UnitState::kDestroyed);
  };
  const auto destroyed = static_cast<uint8_t>(UnitState::kDestroyed);
  for (const Ship& ship : ships) {
    const uint8_t state = stateOf(ship.unit);
    outcome.ships.push_back(ShipOutcome{ship.unit, state, state == destroyed ? 0 : SurvivingHull(ship.hull),
                                        ship.critSpeed, ship.critShield, ship.critWeapon, ship.critTractor,
                                        ship.critHyperdrive, ship.critHyperdriveBackup});
  }
  for (const Squadron& squadron : squadrons) {
    const uint8_t state = stateOf(squadron.unit);
    const uint8_t fate = state == static_cast<uint8_t>(UnitState::kInBattle) && squadron.state == 0 ? 3 : state;
    outcome.squadrons.push_back(
        SquadronOutcome{squadron.unit, fate, state == destroyed ? 0 : squadron.alive, squadron.homeCarrier});
  }
  for (const Station& station : stations) {
    const uint8_t state = stateOf(station.unit);
    const bool alive = state != destroyed && station.hull > 0;
    outcome.stations.push_back(StationOutcome{station.unit, static_cast<uint8_t>(alive ? 1 : 0),
                                              static_cast<uint8_t>(state == 1 ? 1 : 0),
                                              alive ? SurvivingHull(station.hull) : 0});
  }
  return outcome;
}

}  // namespace qor::battle
