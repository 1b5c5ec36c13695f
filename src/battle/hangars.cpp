// Hangars: squadrons leave their carrier, the battle station or the defending side's reserve one at a time
// through each hangar's launch timer, dock again when they come home, and rearm aboard.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

constexpr float kDockingReach = 375;
constexpr float kLaunchGap = 450;
constexpr float kEnemyLaunchRadius = 18000;
constexpr float kReserveLine = 9000;

enum LaunchRule : uint8_t { kImmediately = 0, kEnemyFightersCommit = 1, kOnOrder = 2 };

// Each craft of the squadron with its index within the squadron.
template <class Each>
void ForEachCraft(World& world, const Squadron& squadron, Each&& each) {
  const CraftRun run = CraftRunOf(world, squadron);
  for (size_t k = run.first; k < run.end; ++k) each(world.fighters[k], static_cast<int32_t>(k - run.first));
}

bool IsDockOrder(const UnitOrder& order) {
  return order.kind == static_cast<uint8_t>(OrderKind::kDock) ||
         order.kind == static_cast<uint8_t>(OrderKind::kHoldInHangar);
}

// Whether an enemy squadron in space has come within reach of the hangar point.
bool EnemyFightersNear(const World& world, uint8_t side, Point hangar) {
  for (const Squadron& other : world.squadrons) {
    if (other.state != 1 || !world.ValidUnit(other.unit) || world.units[static_cast<size_t>(other.unit)].side == side) {
      continue;
    }
    if (plane::Distance(other.centroid, hangar) < kEnemyLaunchRadius + other.radius) return true;
  }
  return false;
}

bool LaunchAllowed(const World& world, const Squadron& squadron, uint8_t side, Point hangar) {
  const FlightDoctrine doctrine = world.EffectiveFlightDoctrine(squadron.unit);
  if (doctrine.mission == flight_mission::kHoldInHangar && !squadron.launchOrdered) return false;
  switch (doctrine.launchRule) {
    case kImmediately:
      return true;
    case kEnemyFightersCommit:
      return squadron.launchOrdered != 0 || EnemyFightersNear(world, side, hangar);
    case kOnOrder:
      return squadron.launchOrdered != 0;
    default:
      return false;
  }
}

// Docks the squadron at its carrier (or the reserve, -1) and logs it.
void Dock(World& world, Squadron& squadron, int32_t carrier) {
  Unit& unit = world.units[static_cast<size_t>(squadron.unit)];
  squadron.state = 0;
  squadron.homeCarrier = carrier;
  squadron.target = -1;
  squadron.mission = 0;
  squadron.rearmTicks = kRearmTicks;
  unit.inPlay = 0;
  unit.activity = activity::kRearming;
  unit.activityTarget = carrier;
  const char* word = " docked to rearm";
  if (squadron.dockForGood) {
    squadron.stayDocked = 1;
    unit.activity = activity::kDocked;
    word = " docked";
  } else {
    squadron.stayDocked = squadron.withdrawing;
    if (squadron.withdrawing) {
      unit.activity = activity::kDocked;
      word = " docked";
    }
  }
  std::erase_if(unit.orders, IsDockOrder);
  if (Group* group = world.GroupAt(unit.group)) {
    const bool memberInPlay = std::any_of(group->members.begin(), group->members.end(),
                                          [&world](int32_t member) { return world.InPlay(member); });
    if (!memberInPlay) std::erase_if(group->orders, IsDockOrder);
  }
  world.LogEvent(unit.side, squadron.unit, EventNameOf{squadron.unit}, word);
}

// A returning squadron docks once its centre is within reach of its carrier or the reserve point; one
// with nowhere to land gives up the return and decides again at once.
void TryDock(World& world, Squadron& squadron) {
  const int32_t unit = squadron.unit;
  const bool companion = world.HasCompanion(unit);
  Point dock;
  float reach = 0;
  if (squadron.homeCarrier == -1 && companion) {
    dock = world.ReservePoint(world.units[static_cast<size_t>(unit)].side);
    reach = squadron.radius + kDockingReach;
  } else if (world.InPlay(squadron.homeCarrier) && companion) {
    dock = world.units[static_cast<size_t>(squadron.homeCarrier)].position;
    reach = UnitClassRadius(world, squadron.homeCarrier) + kDockingReach + squadron.radius;
  } else {
    squadron.mission = 0;
    squadron.nextDecisionTick = static_cast<int32_t>(world.tick);
    return;
  }
  if (plane::Distance(squadron.centroid, dock) <= reach) Dock(world, squadron, squadron.homeCarrier);
}

// A hangar's launch timer one tick on, three ticks under the scramble signal; whether a launch is due, the
// timer then held at 0.
bool CountDownLaunch(bool scramble, int32_t& timer) {
  timer -= scramble ? 3 : 1;
  if (timer > 0) return false;
  timer = 0;
  return true;
}

// Whether the side's scramble signal is up.
bool Scrambling(const World& world, int side) {
  return world.sides[SideIndex(side) & 1].InEffect(kScrambleSignal);
}

}  // namespace

Point World::ReservePoint(int side) const {
  const Point line = plane::Scale(axis, kReserveLine);
  return SideIndex(side) == attackerSide ? line : plane::Add(planetCentre, line);
}

int32_t World::FreeHangarSlots(int32_t unit) const {
  if (!ValidUnit(unit) || !units[static_cast<size_t>(unit)].inPlay || static_cast<size_t>(unit) >= classes.size()) {
    return 0;
  }
  int32_t aboard = 0;
  for (const Squadron& squadron : squadrons) {
    if (squadron.homeCarrier == unit && (squadron.state == 0 || squadron.state == 1)) ++aboard;
  }
  return std::max(0, classes[static_cast<size_t>(unit)].hangarCapacity - aboard);
}

void World::RunHangars() {
  // Only a docked squadron launches, and launching docks nobody, so the hangars look only at the squadrons
  // docked before the first of them, and a carrier none of them calls home only counts its timer down.
  std::vector<int32_t>& docked = scratch.dockedSquadrons;
  std::vector<uint8_t>& holdsDocked = scratch.holdsDocked;
  docked.clear();
  holdsDocked.assign(units.size(), 0);
  // The lists in locals: no pass here adds a unit, ship or squadron, and a store to the lists filled here
  // or to a ship's timer would otherwise have the walks read the world's lists again at every entry.
  Squadron* const squadronAt = squadrons.data();
  Ship* const shipAt = ships.data();
  const Unit* const unitAt = units.data();
  const size_t unitCount = units.size();
  const UnitClass* const classAt = classes.data();
  uint8_t* const holds = holdsDocked.data();
  const PlacesMaybeInBattle squadronWalk = SquadronsMaybeInBattle(*this);
  squadronWalk.ForEach([&](size_t k) {
    const Squadron& squadron = squadronAt[k];
    if (squadron.state != 0) return;
    docked.push_back(static_cast<int32_t>(k));
    if (static_cast<size_t>(squadron.homeCarrier) < unitCount) holds[squadron.homeCarrier] = 1;
  });
  // Launching changes no side's signals: each side's scramble is read once for all its carriers.
  const std::array<bool, kSideCount> scrambling = {Scrambling(*this, 0), Scrambling(*this, 1)};
  ShipsMaybeInBattle().ForEach([&](size_t s) __attribute__((always_inline)) {
    Ship& ship = shipAt[s];
    const int32_t unit = ship.unit;
    if (!InPlayAt(unitAt, unitCount, unit) || classAt[unit].hangarCapacity <= 0) return;
    const uint8_t side = unitAt[unit].side;
    if (CountDownLaunch(scrambling[side & 1], ship.launchTimer) && holds[unit] != 0) {
      LaunchFromHangar(unit, side, ship.launchTimer, docked);
    }
  });
  for (Station& station : stations) {
    if (!InPlay(station.unit)) continue;
    const uint8_t side = units[static_cast<size_t>(station.unit)].side;
    if (LaunchDue(side, station.launchTimer)) LaunchFromHangar(station.unit, side, station.launchTimer, docked);
  }
  const uint8_t defender = OpponentOf(attackerSide);
  if (LaunchDue(defender, sides[defender].reserveLaunchTimer)) {
    LaunchFromHangar(-1, defender, sides[defender].reserveLaunchTimer, docked);
  }

  // Only docked squadrons rearm and squadrons in space dock: the others are passed over first.
  squadronWalk.ForEach([&](size_t k) {
    Squadron& squadron = squadronAt[k];
    if (squadron.state > 1 || static_cast<size_t>(squadron.unit) >= unitCount) return;
    if (squadron.state == 0 && squadron.rearmTicks > 0) {
      if (--squadron.rearmTicks == 0) {
        const UnitClass& cls = classAt[squadron.unit];
        ForgetCraftSums(squadron);
        ForEachCraft(*this, squadron, [&cls](FighterRef craft, int32_t) {
          if (!craft.alive) return;
          craft.torpedoes = static_cast<int16_t>(std::clamp<int32_t>(cls.torpedoes, INT16_MIN, INT16_MAX));
          craft.shields = cls.fighterShields;
        });
      }
    } else if (squadron.state == 1 && squadron.mission == squadron_mission::kReturn) {
      TryDock(*this, squadron);
    }
  });
}

bool World::LaunchDue(uint8_t side, int32_t& timer) const { return CountDownLaunch(Scrambling(*this, side), timer); }

void World::LaunchFromHangar(int32_t hangar, uint8_t side, int32_t& timer, std::span<const int32_t> docked) {
  const Point hangarPoint =
      hangar == -1 ? ReservePoint(side) : (ValidUnit(hangar) ? units[static_cast<size_t>(hangar)].position : Point{});
  for (const int32_t at : docked) {
    if (at < 0 || static_cast<size_t>(at) >= squadrons.size()) continue;
    const Squadron& squadron = squadrons[static_cast<size_t>(at)];
    if (squadron.homeCarrier != hangar || !ValidUnit(squadron.unit)) continue;
    const Unit& unit = units[static_cast<size_t>(squadron.unit)];
    if (unit.side != side || squadron.state != 0 || squadron.stayDocked || squadron.withdrawing) continue;
    if (squadron.rearmTicks >= 1 && !squadron.launchOrdered) continue;
    if (unit.state != static_cast<uint8_t>(UnitState::kInBattle) || squadron.alive <= 0) continue;
    if (!LaunchAllowed(*this, squadron, side, hangarPoint)) continue;
    LaunchSquadron(squadron.unit);
    timer = kRelaunchDelay + static_cast<int32_t>(RandomBelow(kRelaunchSpread));
    return;
  }
}

void World::LaunchSquadron(int32_t unit) {
  Squadron* squadron = SquadronOf(unit);
  if (squadron == nullptr) return;
  // A withdrawal begun between the end check and the next tick may launch a reserve squadron: the side
  // strengths kept for that tick go.
  scratch.endStrengths.tick = -1;
  Unit& u = units[static_cast<size_t>(unit)];
  Point base;
  float heading = 0;
  float gap = kLaunchGap;
  if (squadron->homeCarrier == -1 || !ValidUnit(squadron->homeCarrier)) {
    base = ReservePoint(u.side);
    heading = plane::Bearing(u.side == attackerSide ? plane::Scale(axis, -1) : axis);
  } else {
    const Unit& carrier = units[static_cast<size_t>(squadron->homeCarrier)];
    base = carrier.position;
    heading = carrier.heading;
    gap = UnitClassRadius(*this, squadron->homeCarrier) + kLaunchGap;
  }
  // Off the carrier's port side.
  const Point launch = plane::Add(base, plane::Scale(plane::Direction(heading + std::numbers::pi_v<float> / 2), gap));
  squadron->state = 1;
  squadron->everLaunched = 1;
  squadron->anchor = launch;
  squadron->mission = 0;
  squadron->target = -1;
  squadron->launchOrdered = 0;
  squadron->nextDecisionTick = static_cast<int32_t>(tick);
  u.inPlay = 1;
  u.position = u.prevPosition = launch;
  SetHeadings(unit, heading);
  const float c = std::cos(heading);
  const float s = std::sin(heading);
  ForEachCraft(*this, *squadron, [&](FighterRef craft, int32_t i) {
    craft.position = craft.prevPosition = CraftRowSlot(launch, static_cast<uint32_t>(i), c, s);
    craft.heading = craft.prevHeading = heading;
    craft.manoeuvre = 0;
    craft.targetFighter = -1;
  });
  squadron->centroid = launch;
  LogEvent(u.side, unit, EventNameOf{unit}, " launched");
}

void World::RehomeSquadrons(int32_t carrier) {
  if (!ValidUnit(carrier)) return;
  const uint8_t side = units[static_cast<size_t>(carrier)].side;
  int32_t stranded = 0;
  for (Squadron& squadron : squadrons) {
    if (squadron.homeCarrier != carrier || squadron.state != 1) continue;
    int32_t best = -1;
    float bestDistance = 0;
    for (const Ship& ship : ships) {
      if (ship.unit == carrier || !InPlay(ship.unit) || units[static_cast<size_t>(ship.unit)].side != side ||
          FreeHangarSlots(ship.unit) < 1) {
        continue;
      }
      const float distance = plane::DistanceSquared(units[static_cast<size_t>(ship.unit)].position, squadron.centroid);
      if (best == -1 || distance < bestDistance) {
        best = ship.unit;
        bestDistance = distance;
      }
    }
    squadron.homeCarrier = best;
    // Once without a hangar a squadron stays so, even if a carrier turns up later.
    if (best == -1) {
      squadron.noHangar = 1;
      ++stranded;
    }
  }
  if (stranded > 0) {
    LogEvent(side, carrier, int64_t{stranded}, " squadrons of ", EventNameOf{carrier}, " have no hangar to return to");
  }
}

}  // namespace qor::battle
