// Battle set-up: turns the battle setup copied into a world into a ready battlefield: classes, generator,
// unit records, admirals, batteries, task forces and flights, and every unit in its deployment zone.
#include "battle/battle_setup.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {
namespace {

// Both lines are signed distances from the origin along world.axis, so the bases start 16500
// apart. The planet's centre is set on the negative side of the same axis, which puts the
// defender's base on the planet's side.
constexpr float kAttackerLine = 9000;
constexpr float kDefenderLine = -7500;
// Radius of the zone around a side's base before any push back; DeployTaskForces adds its shift to
// it.
constexpr float kDeployRadius = 7800;
// Used in four places: the distance from front to rear line, the smallest row step in PackRows,
// the first shift tried in DeployTaskForces and part of a station's distance behind the base.
// Changing it moves them all.
constexpr float kRearLine = 3600;
constexpr float kSlotMargin = 750;
// Tested after a failed try, so the last shift tried lies beyond it: doubling from 3600 passes
// 230400, which is still under the limit, and ends with 460800.
constexpr float kSearchLimit = 264000;
// The bisection works in floats, and near 460800 neighbouring floats are 0.03125 apart. A
// precision below that spacing could leave low and high unable to come closer, and the loop would
// not end.
constexpr float kBisectionPrecision = 0.1f;
// The float value of cos(pi/2): the quarter turn is made with it so that lines lie exactly where they
// always have.
constexpr float kQuarterTurnCos = -4.371139e-08f;
constexpr int kShipsPerTaskForce = 6;
constexpr int kSquadronsPerFlight = 4;
// Half the arc, in radians, over which several batteries are spread: about 55 degrees to either
// side of the middle bearing.
constexpr float kBatterySpread = 0.9599311f;

// The order in which a side's ship roles form task forces; the first four stand in the front line.
constexpr ClassRole kTaskForceRoles[] = {ClassRole::kBowGunnedLine, ClassRole::kBroadsideLine,
                                         ClassRole::kEscortFrigate, ClassRole::kPicket,
                                         ClassRole::kInterdictor,   ClassRole::kCarrier,
                                         ClassRole::kTransport};
constexpr int kFrontRoles = 4;

// Names for the first eight flights of a side; FormFlights numbers the later ones, starting with
// "Flight 9".
constexpr const char* kFlightCallSigns[8] = {"Amber", "Cobalt", "Ember", "Frost", "Jade", "Onyx", "Sable", "Talon"};

Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point Scale(Point a, float s) { return {a.x * s, a.y * s}; }
float Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point Clamped(Point a) {
  return {std::clamp(a.x, -kBattlefieldBound, kBattlefieldBound), std::clamp(a.y, -kBattlefieldBound, kBattlefieldBound)};
}

// Where a side lines up: its base point, the direction toward the enemy and the line's direction.
struct Frame {
  Point base;
  Point dir;
  Point perp;
  float heading = 0;
};

// Reads world.attackerSide and world.axis, so both must be set first. With axis (1, 0) the
// attacker's base is (9000, 0), dir is (-1, 0) and perp, dir turned a quarter counterclockwise, is
// very nearly (0, -1). Offsets along dir lead toward the enemy, and subtracting them leads to the
// rear.
Frame FrameOf(const World& world, int side) {
  Frame frame;
  if (side == world.attackerSide) {
    frame.base = Scale(world.axis, kAttackerLine);
    frame.dir = Scale(world.axis, -1);
  } else {
    frame.base = Scale(world.axis, kDefenderLine);
    frame.dir = world.axis;
  }
  frame.perp = {frame.dir.x * kQuarterTurnCos - frame.dir.y, frame.dir.y * kQuarterTurnCos + frame.dir.x};
  frame.heading = std::atan2(frame.dir.y, frame.dir.x);
  return frame;
}

// Returns false in any case so that a caller can report and leave in one statement; a null error
// drops the message.
bool Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return false;
}

// Refuses what no battle can be made of, before anything is built. (Units without a payload and numbers
// that are not finite the facade refuses before it makes a world.)
bool CheckSetup(const World& world, std::string* error) {
  if (world.unitSetups.size() > kMaxBattleUnits) {
    return Fail(error, "the battle lists " + std::to_string(world.unitSetups.size()) + " units, more than the " +
                           std::to_string(kMaxBattleUnits) + " a system can gather");
  }
  // Summed in 64 bits so that many large squadrons cannot overflow the total before it is compared
  // with the limit.
  int64_t craft = 0;
  for (size_t i = 0; i < world.unitSetups.size(); ++i) {
    const BattleUnitSetup& entry = world.unitSetups[i];
    const std::string which = "battle unit " + std::to_string(i);
    // The side is used later as an index into world.sides and the per-side counters, so a value
    // out of range has to stop here.
    if (entry.side >= kSideCount) return Fail(error, which + " is on no side");
    if (const SquadronSetup* squadron = entry.Squadron()) {
      if (squadron->squadSize > kMaxSquadronCraft) {
        return Fail(error, which + " has " + std::to_string(squadron->squadSize) + " craft, more than the " +
                               std::to_string(kMaxSquadronCraft) + " a squadron holds");
      }
      // A negative size counts as no craft; otherwise it would lower the total and let other
      // squadrons past the limit.
      craft += std::max(squadron->squadSize, 0);
    }
  }
  if (craft > kMaxBattleCraft) {
    return Fail(error, "the battle has " + std::to_string(craft) + " craft, more than the " +
                           std::to_string(kMaxBattleCraft) + " a system can gather");
  }
  for (size_t i = 0; i < world.defenseSetups.size(); ++i) {
    if (world.defenseSetups[i].side >= kSideCount) {
      return Fail(error, "planetary defence " + std::to_string(i) + " is on no side");
    }
    if (world.defenseSetups[i].weapon > kLastDefenseWeapon) {
      return Fail(error, "planetary defence " + std::to_string(i) + " has no weapon of a known kind");
    }
  }
  return true;
}

// Ticks a battery of each weapon kind needs between shots: arclance, ion, laser, torpedo.
int32_t BatteryRechargeTicks(uint8_t weaponKind) {
  constexpr float kRechargeSeconds[4] = {2.0f, 2.5f, 0.6f, 1.1f};
  // Adding a half before floor rounds to the nearest whole tick. The mask keeps the index inside
  // the four-entry table for whatever kind is passed.
  return static_cast<int32_t>(std::floor(kRechargeSeconds[weaponKind & 3] * kTicksPerSecond + 0.5f));
}

// A setup hull below one point is none.
float StartingHull(float hullMax, int32_t setupHull) {
  // The class maximum caps the setup value: 500 points on a class with 400 start as 400, and zero
  // or a negative number starts as 0.
  return std::min(hullMax, setupHull < 1 ? 0.0f : static_cast<float>(setupHull));
}

// Sets the flag and the state together so that they agree. A unit without hull keeps its record,
// marked destroyed, because units are addressed by their place in the setup list.
void EnterPlay(Unit& unit, float hull) {
  unit.inPlay = hull > 0 ? 1 : 0;
  unit.state = static_cast<uint8_t>(hull > 0 ? UnitState::kInBattle : UnitState::kDestroyed);
}

// One index i names the same unit in unitSetups, classes and units. Kind and side are filled in
// for all entries here, squadrons and characters included, since CreateSquadrons and ChooseLeaders
// look up other units by them. The slot is the list's size before the record is appended, which is
// the index the record gets.
void CreateShipsAndStations(World& world) {
  for (int32_t i = 0; i < static_cast<int32_t>(world.unitSetups.size()); ++i) {
    const BattleUnitSetup& entry = world.unitSetups[i];
    Unit& unit = world.units[i];
    const UnitClass& cls = world.classes[i];
    unit.kind = cls.kind;
    unit.side = entry.side;
    if (const StationSetup* setup = entry.Station()) {
      Station station;
      station.unit = i;
      station.hull = StartingHull(cls.hullMax, setup->hull);
      unit.slot = static_cast<int32_t>(world.stations.size());
      EnterPlay(unit, station.hull);
      world.stations.push_back(station);
    } else if (const ShipSetup* setup = entry.Ship()) {
      Ship ship;
      ship.unit = i;
      ship.hull = StartingHull(cls.hullMax, setup->hull);
      ship.shields = cls.shieldMax;
      // The four graded damage values are held to 0 to 4, while the two hyperdrive values become
      // plain flags: anything above zero is 1.
      ship.critSpeed = std::clamp(setup->critSpeed, 0, 4);
      ship.critShield = std::clamp(setup->critShield, 0, 4);
      ship.critWeapon = std::clamp(setup->critWeapon, 0, 4);
      ship.critTractor = std::clamp(setup->critTractor, 0, 4);
      ship.critHyperdrive = setup->critHyperdrive > 0 ? 1 : 0;
      ship.critHyperdriveBackup = setup->critHyperdriveBackup > 0 ? 1 : 0;
      // The guns start out of step.
      for (int w = 0; w < std::min(cls.weaponCount, kShipBatteries); ++w) {
        // The extra one lets the draw reach the full recharge time as well as zero. These draws
        // share the world's generator with the two timers below, so adding, dropping or reordering
        // one changes the values that follow it for the same seed.
        const uint32_t span = static_cast<uint32_t>(BatteryRechargeTicks(cls.weapons[w].weaponKind) + 1);
        ship.batteryCooldown[w] = static_cast<int32_t>(world.RandomBelow(span));
      }
      ship.repairCountdown = 1 + static_cast<int32_t>(world.RandomBelow(1000));
      // Gives 20 to 160 ticks; the repair countdown above gives 1 to 1000.
      ship.launchTimer = 20 + static_cast<int32_t>(world.RandomBelow(141));
      // Spreads the ships' first decisions over ten ticks by unit index: unit 23 first decides on
      // tick 3.
      ship.nextDecisionTick = i % 10;
      ship.lastHitTick = kLongAgoTick;
      unit.slot = static_cast<int32_t>(world.ships.size());
      EnterPlay(unit, ship.hull);
      world.ships.push_back(ship);
    }
  }
}

// Appends the squadrons' craft to world.fighters as unbroken runs, so firstFighter plus k finds
// craft k. Records are made for the class's full count, not just for the living: with 9 of 12
// craft present, records 0 to 8 are alive and 9 to 11 stay at their defaults, and the next
// squadron starts 12 further on.
void CreateSquadrons(World& world) {
  for (int32_t i = 0; i < static_cast<int32_t>(world.unitSetups.size()); ++i) {
    const SquadronSetup* setup = world.unitSetups[i].Squadron();
    if (setup == nullptr) continue;
    const UnitClass& cls = world.classes[i];
    Unit& unit = world.units[i];
    Squadron squadron;
    squadron.unit = i;
    squadron.firstFighter = static_cast<int32_t>(world.fighters.size());
    squadron.fighterCount = cls.fightersPerSquadron;
    squadron.alive = std::clamp(setup->currentSize, 0, squadron.fighterCount);
    // Full strength is what the squadron brings to this battle, not the size its class allows.
    squadron.fullStrength = squadron.alive;
    // State 2 marks a squadron without craft; FormFlights leaves such squadrons out.
    squadron.state = squadron.alive > 0 ? 1 : 2;
    squadron.everLaunched = squadron.alive > 0 ? 1 : 0;
    // A carrier that cannot take the squadron leaves it in the side's reserve.
    const int32_t carrier = setup->carrier;
    // The carrier may be listed after its squadron, because kinds and sides of all units were set
    // by the earlier pass. The index check has to come first, as the later conditions use it to
    // read units and classes.
    if (world.ValidUnit(carrier) && world.units[carrier].kind != static_cast<uint8_t>(UnitKind::kNone) &&
        world.units[carrier].side == unit.side && world.classes[carrier].hangarCapacity > 0) {
      squadron.homeCarrier = carrier;
    }
    // Spreads the squadrons' first decisions over twenty ticks by unit index, as is done over ten
    // for ships.
    squadron.nextDecisionTick = i % 20;
    squadron.lastHitTick = kLongAgoTick;
    for (int32_t k = 0; k < squadron.fighterCount; ++k) {
      Fighter craft;
      if (k < squadron.alive) {
        craft.alive = 1;
        craft.hull = 8;
        craft.shields = cls.fighterShields;
        // The stored count is 16 bits wide, so a larger class value is capped instead of wrapping
        // round.
        craft.torpedoes = static_cast<int16_t>(std::min<int32_t>(cls.torpedoes, INT16_MAX));
      }
      world.fighters.push_back(craft);
    }
    unit.slot = static_cast<int32_t>(world.squadrons.size());
    unit.inPlay = squadron.alive > 0 ? 1 : 0;
    if (squadron.alive == 0) unit.state = static_cast<uint8_t>(UnitState::kDestroyed);
    world.squadrons.push_back(squadron);
  }
}

// The admiral with the best leadership and the commander with the best combat rating lead each side;
// the first listed wins a tie.
void ChooseLeaders(World& world) {
  // Gives both sides their starting zone, a circle around the base. DeployTaskForces tests
  // positions against it and may replace it, so this has to run before.
  for (int side = 0; side < kSideCount; ++side) {
    SideState& state = world.sides[side];
    const Frame frame = FrameOf(world, side);
    state.anchor = frame.base;
    state.deployRadius = kDeployRadius;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(world.unitSetups.size()); ++i) {
    const BattleUnitSetup& entry = world.unitSetups[i];
    const CharacterSetup* character = entry.Character();
    // A character counts when the unit it names is a valid index, has a kind and belongs to the
    // character's own side; others are passed over.
    if (character == nullptr || !world.ValidUnit(character->ship)) continue;
    const Unit& ship = world.units[character->ship];
    if (ship.kind == static_cast<uint8_t>(UnitKind::kNone) || ship.side != entry.side) continue;
    SideState& state = world.sides[entry.side];
    const float leadership = static_cast<float>(character->leadership);
    const float combat = static_cast<float>(character->combat);
    // The test for a missing admiral lets the first candidate in whatever its rating is; after
    // that a strictly higher one is needed. The commander is chosen apart from this, so one
    // character can hold both posts.
    if (character->admiral == 1 && (state.admiral < 0 || leadership > state.admiralLeadership)) {
      state.admiral = i;
      state.admiralLeadership = leadership;
    }
    if (character->commander == 1 && (state.commander < 0 || combat > state.commanderCombat)) {
      state.commander = i;
      state.commanderCombat = combat;
    }
  }
  for (SideState& state : world.sides) {
    if (state.admiral < 0) continue;
    // One charge, plus one for each full 30 points of leadership, up to kMostSignalCharges: 29
    // gives 1, 30 gives 2 and, if the cap allows, 75 gives 3. Negative leadership counts as zero
    // and still gives one charge.
    const int32_t charges = static_cast<int32_t>(std::floor(std::max(state.admiralLeadership, 0.0f) / 30)) + 1;
    state.signalsLeft = state.signalsMax = std::min(kMostSignalCharges, charges);
  }
}

// The largest member sets the width for its whole group, so neighbours keep a gap of at least
// kSlotMargin: radii of 100 and 200 give slots of 2 * 200 + 750 = 1150.
float SlotWidth(const World& world, const Group& group) {
  float largest = 0;
  for (int32_t member : group.members) largest = std::max(largest, world.classes[member].radius);
  return group.members.empty() ? kSlotMargin : 2 * largest + kSlotMargin;
}

void Stand(World& world, int32_t member, Point position, const Frame& frame) {
  world.units[member].position = position;
  world.units[member].heading = frame.heading;
}

// Lays the groups' members side by side on one line through centre, across the direction of the enemy.
void PlaceInLine(World& world, const std::vector<int32_t>& groups, const Frame& frame, Point centre) {
  if (groups.empty()) return;
  float length = 0;
  for (int32_t g : groups) {
    length += SlotWidth(world, world.groups[g]) * static_cast<float>(world.groups[g].members.size());
  }
  // Starts at half the total length to one side, and members stand in the middle of their slots.
  // Three members with slots of 1000 make a line of 3000: the offset starts at -1500 and they
  // stand at -1000, 0 and 1000.
  float offset = -length / 2;
  for (int32_t g : groups) {
    const float width = SlotWidth(world, world.groups[g]);
    for (int32_t member : world.groups[g].members) {
      Stand(world, member, Add(centre, Scale(frame.perp, offset + width / 2)), frame);
      offset += width;
    }
  }
}

// Whether a ship of the side stands inside its deployment zone, the battlefield and clear of the planet.
bool FitsDeployment(const World& world, int side, int32_t unit, Point position) {
  // The tests take in the unit's whole circle, not just its centre: in a zone of radius 7800 a
  // ship of radius 200 may stand up to 7600 from the anchor. Touching an edge or the planet's
  // surface still passes.
  const SideState& state = world.sides[side];
  const float radius = world.classes[unit].radius;
  return plane::Distance(position, state.anchor) + radius <= state.deployRadius &&
         std::fabs(position.x) + radius <= kBattlefieldBound && std::fabs(position.y) + radius <= kBattlefieldBound &&
         plane::Distance(position, world.planetCentre) >= kPlanetRadius + radius;
}

// Both ends are usable positions for a unit's centre, so a stretch with low equal to high still
// holds one unit.
struct Interval {
  float low = 0;
  float high = 0;
};

// The usable stretches of one row line through p, as ranges of the coordinate along perp: inside the
// zone shrunk by the largest radius, inside the battlefield and off the planet.
std::vector<Interval> RowIntervals(const World& world, int side, const Frame& frame, Point p, float largest) {
  const SideState& state = world.sides[side];
  const float inner = state.deployRadius - largest;
  const float bound = kBattlefieldBound - largest;
  const float clearance = kPlanetRadius + largest;
  // How far the row lies from the anchor along dir. The row cuts the zone in a chord: with inner
  // 7500 and along 4500, half is 6000. Coordinate 0 is the chord's middle only because p and the
  // anchor both lie on the line through the base along dir, as PackRows and DeployTaskForces
  // arrange.
  const float along = Dot(Sub(p, state.anchor), frame.dir);
  if (std::fabs(along) >= inner) return {};
  const float half = std::sqrt(inner * inner - along * along);
  float low = -half;
  float high = half;
  const float starts[2] = {p.x, p.y};
  const float steps[2] = {frame.perp.x, frame.perp.y};
  for (int axis = 0; axis < 2; ++axis) {
    // On this axis the row hardly moves, so dividing by the step would be meaningless. The whole
    // row is either inside the bound or outside it.
    if (std::fabs(steps[axis]) < 1e-6f) {
      if (std::fabs(starts[axis]) > bound) return {};
      continue;
    }
    const float t1 = (-bound - starts[axis]) / steps[axis];
    const float t2 = (bound - starts[axis]) / steps[axis];
    // A negative step swaps which bound is met first, hence the min and max of the two crossings.
    low = std::max(low, std::min(t1, t2));
    high = std::min(high, std::max(t1, t2));
  }
  if (low > high) return {};
  const Point toPlanet = Sub(world.planetCentre, p);
  const float across = Dot(toPlanet, frame.dir);
  // When the row passes the planet at the clearance or more, nothing is cut out. Otherwise the
  // stretch within reach of the centre is removed: clearance 5000 and across 3000 give a reach of
  // 4000 to both sides.
  if (std::fabs(across) >= clearance) return {{low, high}};
  const float centre = Dot(toPlanet, frame.perp);
  const float reach = std::sqrt(clearance * clearance - across * across);
  std::vector<Interval> parts;
  // Leaves none, one or two stretches, the lower first. PackRows walks them in this order.
  if (low <= std::min(high, centre - reach)) parts.push_back({low, std::min(high, centre - reach)});
  if (std::max(low, centre + reach) <= high) parts.push_back({std::max(low, centre + reach), high});
  return parts;
}

// Fills rows from the base backwards inside the side's zone, a group's members one after the other; the
// row offset is where the next row would go. False at once when a member would stand outside.
bool PackRows(World& world, int side, const std::vector<int32_t>& groups, const Frame& frame, float largest,
              float& rowOffset) {
  const SideState& state = world.sides[side];
  // Rows stay 3600 apart until the largest radius passes 1425, where twice the radius plus the
  // margin becomes the greater value.
  const float rowStep = std::max(2 * largest + kSlotMargin, kRearLine);
  // Distance from the base to the zone's rear edge. With a shift of 3600 the radius is 11400 and
  // the anchor lies 3600 behind the base, so the edge is at 15000, which is 2 * 11400 - 7800.
  const float deepest = 2 * state.deployRadius - kDeployRadius;
  size_t group = 0;
  size_t member = 0;
  // Keeps group on one that has members, or at the end. The span below subtracts one from the
  // unsigned member count, which would wrap round for an empty group.
  auto skipEmpty = [&] {
    while (group < groups.size() && world.groups[groups[group]].members.empty()) ++group;
  };
  skipEmpty();

  struct Slot {
    int32_t unit;
    float start;
  };
  std::vector<Slot> run;
  while (group < groups.size() && rowOffset <= deepest) {
    const Point p = Sub(frame.base, Scale(frame.dir, rowOffset));
    const std::vector<Interval> intervals = RowIntervals(world, side, frame, p, largest);
    float widest = 0;
    for (const Interval& interval : intervals) widest = std::max(widest, interval.high - interval.low);

    // Centres what the interval took and stands its members.
    auto finish = [&](const Interval& interval) {
      if (run.empty()) return true;
      // The run begins at the interval's low end, so half of what is left beyond its last member
      // centres it. On an interval from -4000 to 4000, members at -4000, -3000 and -2000 shift by
      // 3000 to -1000, 0 and 1000.
      const float shift = (interval.high - run.back().start) / 2;
      for (const Slot& slot : run) {
        const Point at = Add(p, Scale(frame.perp, slot.start + shift));
        // The final word on each position belongs to the same test the plain lines must pass. One
        // failure ends the whole attempt, leaving members already stood where they are; the caller
        // packs again or goes back to the plain lines.
        if (!FitsDeployment(world, side, slot.unit, at)) return false;
        Stand(world, slot.unit, at, frame);
      }
      run.clear();
      return true;
    };

    size_t k = 0;
    float cursor = intervals.empty() ? 0 : intervals[0].low;
    bool rowDone = intervals.empty();
    // Closes the current stretch and moves to the next. False means a member did not fit; running
    // out of stretches is no failure and just sets rowDone.
    auto nextInterval = [&] {
      if (!finish(intervals[k])) return false;
      if (++k == intervals.size()) {
        rowDone = true;
      } else {
        cursor = intervals[k].low;
      }
      return true;
    };
    while (!rowDone && group < groups.size()) {
      const Group& g = world.groups[groups[group]];
      const float width = SlotWidth(world, g);
      if (member == 0) {
        // A group that some stretch of the row could hold does not start where it would not fit.
        const float span = static_cast<float>(g.members.size() - 1) * width;
        if (widest >= span && cursor + span > intervals[k].high) {
          if (!nextInterval()) return false;
          if (rowDone) break;
        }
      }
      if (cursor <= intervals[k].high) {
        run.push_back({g.members[member], cursor});
        cursor += width;
        // The member index outlives the stretch and the row, so a group too long for one of them
        // carries on in the next from where it stopped.
        if (++member == g.members.size()) {
          member = 0;
          ++group;
          skipEmpty();
        }
      } else if (!nextInterval()) {
        return false;
      }
    }
    // Reached with the row still open when the groups run out; the last run has not been centred
    // or stood yet.
    if (!rowDone && !finish(intervals[k])) return false;
    rowOffset += rowStep;
  }
  // False when the rows passed the zone's rear edge with groups left over. An empty list succeeds
  // and leaves rowOffset unchanged.
  return group >= groups.size();
}

// Forms the side's in-play ships into task forces by role and returns them as front and rear lists.
void FormTaskForces(World& world, int side, std::vector<int32_t>& front, std::vector<int32_t>& rear) {
  const bool underTheGuns = side != world.attackerSide && world.SideHasBatteries(side);
  int taskForceNumber = 0;
  // Counts the side's broadside task forces so that each passes its own number to
  // DefaultShipDoctrine; the other roles pass 0.
  int broadsideForces = 0;
  for (size_t r = 0; r < std::size(kTaskForceRoles); ++r) {
    const uint8_t role = static_cast<uint8_t>(kTaskForceRoles[r]);
    std::vector<int32_t> bucket;
    for (const Ship& ship : world.ships) {
      const Unit& unit = world.units[ship.unit];
      if (unit.side == side && unit.inPlay != 0 && world.classes[ship.unit].role == role) bucket.push_back(ship.unit);
    }
    const size_t m = bucket.size();
    // Rounds up to the number of task forces needed, and the bounds k * m / n share the ships out
    // evenly: 13 ships make three forces of 4, 4 and 5 instead of 6, 6 and 1. With no ships n is 0
    // and the loop that divides by it does not run.
    const size_t n = (m + kShipsPerTaskForce - 1) / kShipsPerTaskForce;
    for (size_t k = 0; k < n; ++k) {
      const int32_t group =
          world.AddGroup(static_cast<uint8_t>(side), false, "Task Force " + std::to_string(++taskForceNumber));
      const bool broadside = role == static_cast<uint8_t>(ClassRole::kBroadsideLine);
      ShipDoctrine doctrine = DefaultShipDoctrine(role, broadside ? broadsideForces++ : 0);
      // Overrides the default approach for the two gunned line roles, on the defending side alone
      // and only when it has batteries.
      if (underTheGuns && (broadside || role == static_cast<uint8_t>(ClassRole::kBowGunnedLine))) doctrine.approach = 5;
      world.groups[group].shipDoctrine = doctrine;
      for (size_t at = k * m / n; at < (k + 1) * m / n; ++at) world.MoveToGroup(bucket[at], group);
      (r < kFrontRoles ? front : rear).push_back(group);
    }
  }
}

// Places the side's task forces: on two plain lines when they fit the zone, else packed in rows inside a
// zone pushed back just far enough.
void DeployTaskForces(World& world, int side, const std::vector<int32_t>& front, const std::vector<int32_t>& rear) {
  const Frame frame = FrameOf(world, side);
  SideState& state = world.sides[side];
  const Point rearCentre = Sub(frame.base, Scale(frame.dir, kRearLine));
  // The lines are laid first and tested afterwards, since the test reads the positions stored in
  // the units.
  PlaceInLine(world, front, frame, frame.base);
  PlaceInLine(world, rear, frame, rearCentre);

  bool allFit = true;
  float largest = 0;
  for (const Ship& ship : world.ships) {
    const Unit& unit = world.units[ship.unit];
    if (unit.side != side || unit.inPlay == 0) continue;
    allFit = allFit && FitsDeployment(world, side, ship.unit, unit.position);
    largest = std::max(largest, world.classes[ship.unit].radius);
  }
  if (allFit) return;
  // One unit of slack: packing keeps this much further inside the limits that FitsDeployment
  // tests, so rounding at an edge does not make a row fail.
  largest += 1;

  // Moves the anchor back and widens the radius by the same amount, so the front edge stays 7800
  // ahead of the base and the zone grows to the rear only. A call changes the zone and the ships'
  // positions even when it fails, so whichever call comes last decides the state.
  auto tryShift = [&](float shift) {
    state.deployRadius = kDeployRadius + shift;
    state.anchor = Sub(frame.base, Scale(frame.dir, shift));
    float rowOffset = 0;
    if (!PackRows(world, side, front, frame, largest, rowOffset)) return false;
    // With no front groups the offset is still 0, and this keeps the rear ships off the base line.
    // After a packed front row it is already at least this large.
    rowOffset = std::max(rowOffset, kRearLine);
    return PackRows(world, side, rear, frame, largest, rowOffset);
  };

  float found = -1;
  if (tryShift(0)) {
    found = 0;
  } else {
    // Doubles the shift until one works, which gives the bisection below an upper end that is
    // known to fit.
    for (float shift = kRearLine;; shift *= 2) {
      if (tryShift(shift)) {
        found = shift;
        break;
      }
      if (shift > kSearchLimit) break;
    }
  }
  // The tries have moved the zone and the ships, so both are put back: the starting zone and the
  // two plain lines, accepted although they did not pass the test.
  if (found < 0) {
    state.deployRadius = kDeployRadius;
    state.anchor = frame.base;
    PlaceInLine(world, front, frame, frame.base);
    PlaceInLine(world, rear, frame, rearCentre);
    return;
  }
  float low = 0;
  float high = found;
  // high is a shift that worked throughout, and low is one that failed. From a found shift of 3600
  // it takes 16 halvings to get within 0.1; a found shift of 0 skips the loop.
  while (high - low > kBisectionPrecision) {
    const float middle = (low + high) / 2;
    if (tryShift(middle)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  // The last middle tried may have failed and left its own zone and positions behind, so the best
  // shift is packed once more.
  tryShift(high);
}

// Forms the side's live squadrons into flights of at most four by type and role.
void FormFlights(World& world, int side) {
  struct Bucket {
    int32_t typeBits;
    uint8_t role;
    std::vector<int32_t> members;
  };
  // Buckets stay in the order their first squadron appears, so flight numbers and names follow the
  // order of the squadron list.
  std::vector<Bucket> buckets;
  for (const Squadron& squadron : world.squadrons) {
    const Unit& unit = world.units[squadron.unit];
    if (unit.side != side || squadron.state == 2) continue;
    const int32_t typeBits = world.unitSetups[squadron.unit].typeBits;
    const uint8_t role = world.classes[squadron.unit].role;
    auto it = std::find_if(buckets.begin(), buckets.end(),
                           [&](const Bucket& b) { return b.typeBits == typeBits && b.role == role; });
    if (it == buckets.end()) it = buckets.insert(buckets.end(), Bucket{typeBits, role, {}});
    it->members.push_back(squadron.unit);
  }
  int flightNumber = 0;
  for (const Bucket& bucket : buckets) {
    const size_t m = bucket.members.size();
    // Shares out as task forces do: five squadrons make flights of two and three, not four and
    // one. The flight number runs on across the side's buckets.
    const size_t n = (m + kSquadronsPerFlight - 1) / kSquadronsPerFlight;
    for (size_t k = 0; k < n; ++k) {
      ++flightNumber;
      std::string name = flightNumber <= 8 ? std::string(kFlightCallSigns[flightNumber - 1]) + " Flight"
                                           : "Flight " + std::to_string(flightNumber);
      const int32_t group = world.AddGroup(static_cast<uint8_t>(side), true, std::move(name));
      world.groups[group].flightDoctrine = DefaultFlightDoctrine(bucket.role);
      for (size_t at = k * m / n; at < (k + 1) * m / n; ++at) world.MoveToGroup(bucket.members[at], group);
    }
  }
}

// Squadrons stand in rows of three ahead of their carrier, or in rows of four at the side's base.
void PlaceSquadrons(World& world) {
  // Counts the squadrons already placed at each carrier, by unit index. Carriers must have their
  // final positions by now, so the task forces are deployed before this runs.
  std::vector<int32_t> atCarrier(world.units.size(), 0);
  int32_t inReserve[kSideCount] = {0, 0};
  for (Squadron& squadron : world.squadrons) {
    Unit& unit = world.units[squadron.unit];
    const Frame frame = FrameOf(world, unit.side);
    Point position;
    if (squadron.homeCarrier >= 0) {
      const int32_t k = atCarrier[squadron.homeCarrier]++;
      const int32_t row = k / 3;
      // Columns run -1, 0, 1 around the carrier's heading line. The fifth squadron, k = 4, gets
      // row 1 and column 0; with a carrier radius of 200 it stands 320 + 200 + 350 = 870 ahead.
      const int32_t column = k - 3 * row - 1;
      const Unit& carrier = world.units[squadron.homeCarrier];
      const float ahead = 320 * static_cast<float>(row) + world.classes[squadron.homeCarrier].radius + 350;
      position = Add(Add(carrier.position, Scale(frame.dir, ahead)), Scale(frame.perp, 380 * static_cast<float>(column)));
    } else {
      const int32_t k = inReserve[unit.side]++;
      const int32_t row = k / 4;
      // Rows start 500 ahead of the base and step back by 360, to 140 and then -220. The four
      // columns lie at -630, -210, 210 and 630, evenly about the centre.
      position = Add(Add(frame.base, Scale(frame.dir, 500 - 360 * static_cast<float>(row))),
                     Scale(frame.perp, 420 * (static_cast<float>(k % 4) - 1.5f)));
    }
    position = Clamped(position);
    unit.position = position;
    unit.heading = frame.heading;
    squadron.anchor = position;
    squadron.centroid = position;
    const float h = frame.heading;
    const CraftRun run = CraftRunOf(world, squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      const auto j = static_cast<int32_t>(k - run.first);
      // Craft stand in rows of four, 90 apart, with craft 1 on the squadron's own point: side runs
      // -90, 0, 90, 180, and craft 5 stands straight behind craft 1. The lines below turn these
      // offsets by the heading.
      const float back = -90 * static_cast<float>(j / 4);
      const float side = 90 * static_cast<float>(j % 4 - 1);
      const FighterRef craft = world.fighters[k];
      craft.position = {position.x + back * std::cos(h) - side * std::sin(h),
                        position.y + back * std::sin(h) + side * std::cos(h)};
      craft.prevPosition = craft.position;
      craft.heading = craft.prevHeading = h;
    }
  }
}

void PlaceStations(World& world) {
  for (const Station& station : world.stations) {
    Unit& unit = world.units[station.unit];
    const Frame frame = FrameOf(world, unit.side);
    // Behind the rear line by 3750 plus the station's own radius: a radius of 400 puts it 7750
    // behind the base.
    const float back = world.classes[station.unit].radius + kRearLine + 3750;
    Stand(world, station.unit, Sub(frame.base, Scale(frame.dir, back)), frame);
  }
}

}  // namespace

// Rebuilds both lists from defenseSetups, so entry i of batterySites, batteries and defenseSetups
// belongs to the same battery. planetCentre must be set, because the bearings are taken from it.
void World::SetUpBatteries() {
  batterySites.clear();
  batteries.assign(defenseSetups.size(), Battery{});
  // Bearing from the planet's centre to the origin, the point the two bases are measured from; the
  // batteries spread evenly around it.
  const float base = std::atan2(0 - planetCentre.y, 0 - planetCentre.x);
  const size_t n = defenseSetups.size();
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kTwoPi = 2 * kPi;
  for (size_t i = 0; i < n; ++i) {
    const BattleDefenseSetup& defense = defenseSetups[i];
    BatterySite site;
    site.side = defense.side;
    site.ion = defense.weapon == 1 ? 1 : 0;
    // Power grows with the square root of the attack value: 400 gives 10 and 1600 gives 20. A
    // negative attack counts as 0, which keeps the root defined.
    site.power = std::sqrt(static_cast<float>(std::max(defense.attack, 0))) * 0.5f;
    float bearing = base;
    if (n >= 2) {
      // Takes the middles of n equal parts of the arc: three batteries sit at about -36.7, 0 and
      // 36.7 degrees from base, two at -27.5 and 27.5. A single one keeps base itself.
      bearing = base + ((static_cast<float>(i) + 0.5f) / static_cast<float>(n) * 2 - 1) * kBatterySpread;
      // fmod keeps the sign and leaves less than one full turn, so a single correction brings the
      // bearing above -pi and up to pi.
      bearing = std::fmod(bearing, kTwoPi);
      if (bearing <= -kPi) {
        bearing += kTwoPi;
      } else if (bearing > kPi) {
        bearing -= kTwoPi;
      }
    }
    site.bearing = bearing;
    batterySites.push_back(site);
    // The batteries open fire one after another.
    batteries[i].cooldown = static_cast<int32_t>(60 * (i + 1) / (n + 1));
  }
}

namespace {

// Gives the lists a tick fills the room a battle of this size needs, so that the fighting does not
// allocate as they grow: every per-unit and per-ship working list, and the shots and markers of a few
// volleys of every gun at once.
void ReserveWorkingLists(World& world) {
  // Sizes come from the finished world, so this must follow the creation of units, craft,
  // batteries and groups. Reserving sets room, not a limit: a list that outgrows it still works
  // but allocates during a tick.
  BattleScratch& s = world.scratch;
  const size_t units = world.units.size();
  const size_t ships = world.ships.size();
  for (std::vector<int32_t>* list : {&s.nearShips, &s.pushNear, &s.pushAgain, &s.steering, &s.formation}) {
    list->reserve(ships);
  }
  s.steeringKeys.reserve(ships);
  s.readyShips.reserve(ships);
  s.formationKeys.reserve(ships);
  s.withdrawalShips.places.reserve(ships);
  s.stationSpots.reserve(world.stations.size());
  for (std::vector<int32_t>* list :
       {&s.targetMembers, &s.shielded, &s.sideCounts, &s.groupCounts, &s.runMembers, &s.batteryCandidates}) {
    list->reserve(units);
  }
  s.memberFire.reserve(units);
  s.guns.reserve(units);
  s.assigned.reserve(units);
  s.focusSums.reserve(units);
  s.dockedSquadrons.reserve(world.squadrons.size());
  s.standing.reserve(units);
  for (std::vector<int32_t>& list : s.enemiesInPlay) list.reserve(units);
  for (std::vector<SquadronSpread>& list : s.enemySquadronsInSpace) list.reserve(world.squadrons.size());
  s.entryViews.reserve(units);
  for (std::vector<float>* list : {&s.entryX, &s.entryY, &s.entryRadius, &s.entryFalloff, &s.entryWeighted}) {
    list->reserve(units);
  }
  s.entryRateSlots.Reserve(units);
  s.entryViewsList.reserve(units);
  s.slotRates.reserve(units + 1);
  s.entryCraft.reserve(units);
  s.entryOpen.reserve(units);
  for (SideTargets& kept : s.sideTargets) {
    kept.entries.reserve(units);
    kept.shielded.reserve(units);
    kept.sorted.reserve(units);
    kept.slots.Reserve(units);
  }
  s.plainTargets.reserve(units);
  s.plainSlots.Reserve(units);
  s.slotFire.reserve(units + 1);
  s.targetKeys.reserve(units);
  s.targetsFilled.reserve(units);
  for (std::vector<uint32_t>& order : s.sortedOrders) order.reserve(units);
  s.shipRates.reserve(ships);
  s.shipBestArcs.reserve(ships);
  for (std::vector<int32_t>& list : s.sideShips) list.reserve(ships);
  s.entryHitPoints.reserve(units);
  s.entryRecharge.reserve(units);
  s.entryPlaceOf.reserve(units);
  s.fireRates.reserve(ships);
  s.craftDirections.Fit(world.fighters.size());
  s.turnTangents.assign(world.squadrons.size(), KeptTangent{});
  // Resized, not just reserved, because the loop after it needs a real entry per group to reserve
  // room in.
  s.groupReach.resize(world.groups.size());
  for (ReachList& reach : s.groupReach) reach.Reserve(units);
  s.groupReachFilled.reserve(world.groups.size());
  s.groupReachOwner.reserve(world.groups.size());
  s.reachOwners.Reserve(world.groups.size());
  s.targetsOwners.Reserve(world.groups.size());
  s.groupSteering.resize(world.groups.size());
  for (GroupSteering& steering : s.groupSteering) steering.targets.Reserve(units);
  s.shipInPlay.reserve(units);
  s.unitReach.reserve(units);
  s.batteryTargets.Reserve(units);
  s.grid.Rebuild(world);
  // Counts two guns for each craft record, one for each battery and a ship's weapons up to
  // kShipBatteries. With 100 craft, 3 batteries and 10 ships of one weapon that is 213 guns, so
  // room for 426 shots.
  size_t guns = world.fighters.size() * 2 + world.batteries.size();
  for (const Ship& ship : world.ships) {
    guns += static_cast<size_t>(std::clamp(world.classes[static_cast<size_t>(ship.unit)].weaponCount, 0, kShipBatteries));
  }
  world.shots.reserve(2 * guns);
  world.markers.reserve(2 * guns + units);
}

}  // namespace

// The order matters: the classes come before the units that read them, the generator is seeded
// before the first draws, side and axis are set before any Frame is made, and ships are placed
// before the squadrons that stand by their carriers. On false the reason is in error, if one was
// passed.
bool SetUpWorld(World& world, std::string* error) {
  if (!CheckSetup(world, error)) return false;
  std::optional<std::vector<UnitClass>> classes = BuildUnitClasses(world);
  if (!classes) {
    // Without classes, the first setup of kind kNone is looked up so that the message can name its
    // index.
    const auto empty = std::find_if(world.unitSetups.begin(), world.unitSetups.end(), [](const BattleUnitSetup& u) {
      return u.Kind() == static_cast<uint8_t>(SetupKind::kNone);
    });
    return Fail(error, "battle unit " + std::to_string(empty - world.unitSetups.begin()) + " has no payload");
  }
  world.classes = std::move(*classes);
  world.SeedRandom(world.seed);

  // The side that does not hold the place first attacks: heldFirst 0 makes side 1 the attacker,
  // any other value makes it side 0.
  world.attackerSide = world.heldFirst == 0 ? 1 : 0;
  world.axis = {std::cos(world.options.angle), std::sin(world.options.angle)};
  world.planetCentre = Scale(world.axis, -kPlanetCentreDistance);
  // One default record per setup, so a unit index stays the same as its setup index; the passes
  // below fill the records in place.
  world.units.assign(world.unitSetups.size(), Unit{});

  CreateShipsAndStations(world);
  CreateSquadrons(world);
  ChooseLeaders(world);
  world.SetUpBatteries();

  // Groups are added side by side: side 0's task forces and flights come before side 1's, which
  // fixes the order of the group list.
  for (int side = 0; side < kSideCount; ++side) {
    std::vector<int32_t> front;
    std::vector<int32_t> rear;
    FormTaskForces(world, side, front, rear);
    DeployTaskForces(world, side, front, rear);
    FormFlights(world, side);
  }
  PlaceSquadrons(world);
  PlaceStations(world);

  // Previous and current poses start equal, so nothing appears to have moved before the first
  // tick. This has to wait until the last unit is placed.
  for (Unit& unit : world.units) {
    unit.prevPosition = unit.position;
    unit.prevHeading = unit.heading;
  }
  for (Ship& ship : world.ships) {
    Unit& unit = world.units[ship.unit];
    ship.desiredHeading = unit.heading;
    ship.goal = unit.position;
    // The attacker's ships enter at half their top speed toward the enemy, with velocity matching
    // heading and speed. The defender's keep the default values.
    if (unit.side == world.attackerSide) {
      ship.speed = world.classes[ship.unit].maxSpeed / 2;
      unit.velocity = {std::cos(unit.heading) * ship.speed, std::sin(unit.heading) * ship.speed};
    }
  }

  ReserveWorkingLists(world);
  world.UpdateCommandState();
  for (int side = 0; side < kSideCount; ++side) {
    // Starting values for later comparison, taken with the units placed and the command state
    // updated.
    world.sides[side].initialStrength = world.sides[side].strength;
    world.sides[side].lastSideHull = world.SideHull(side);
  }
  return true;
}

}  // namespace qor::battle
