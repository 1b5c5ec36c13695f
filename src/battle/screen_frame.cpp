// The screen frame and unit details: copies of the world for the battle screen, with each unit's
// plain-language status line. The fill only reads the world and refills the caller's lists in place.
#include "battle/screen_frame.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "battle/battle_queries.h"
#include "battle/craft_run.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

using battle_ui::ScreenFrame;
using battle_ui::UnitFacts;

// How long after a shot a unit still shows as firing at its target.
constexpr int64_t kFiringMarkTicks = 20;
// Floor for a squadron row's radius in FillRow: a spread of 30 shows as 50, one of 400 as 400.
constexpr float kMinimumSquadronRadius = 50;
// FillScreenFrame compares inclusively, so exactly 60 seconds left already warns.
constexpr float kStalemateWarningSeconds = 60;
// How far to the side of its craft a missed shot's end is put, in battlefield units.
constexpr float kMissBesideCraft = 60;
// Room a frame's texts take at once, more than most lines need, so that lines of different lengths
// passing through the same row or log place from frame to frame seldom make a text grow.
constexpr size_t kTextRoom = 192;


// Looked up with the range of a ship's doctrine, so the order here must follow that value's
// numbering.
constexpr std::string_view kRangeNames[] = {"Close", "Optimal", "Stand-off"};
// Indexed by Unit::firingArc, in the numbering plane::ArcAxis uses: 1 aft, 2 port, 3 starboard,
// and the heading itself for 0.
constexpr std::string_view kArcNames[] = {"fore", "aft", "port", "starboard"};
// By JumpBlocker, 0 none.
constexpr std::string_view kJumpBlockerTexts[] = {"",
                                                  "hyperdrive knocked out",
                                                  "engines down",
                                                  "held by tractor beams",
                                                  "held by an enemy gravity well",
                                                  "no retreat route"};

// N comes from the table itself, so a longer table needs no change here. An index outside it,
// negative ones included, gives an empty text.
template <size_t N>
std::string_view TextAt(const std::string_view (&table)[N], int index) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : std::string_view();
}

// A whole number of a float, 0 for NaN, held within 32 bits so that a wild value cannot overflow.
int64_t WholePart(double value, bool round) {
  // Infinities go to 0 as well, rather than to the nearer bound.
  if (!std::isfinite(value)) return 0;
  // 99.9 becomes 100 when rounded and 99 when cut toward zero; callers pick by what the line must
  // not claim.
  const double whole = round ? std::round(value) : std::trunc(value);
  // The clamp has to come before the cast: converting a double that does not fit the integer type
  // is undefined behaviour.
  return static_cast<int64_t>(std::clamp(whole, -2147483648.0, 2147483647.0));
}

// A 64-bit number takes at most 20 characters with its sign, so the buffer always suffices and the
// error code need not be looked at.
void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// One decimal, point-separated whatever the program's locale.
void AppendTenths(std::string& out, float value) {
  // The largest finite float has 39 digits before the point, so 64 characters hold any value with
  // its sign and one decimal.
  char digits[64];
  // to_chars would write "inf" or "nan" into the status line; such values read 0.0 instead.
  const double shown = std::isfinite(value) ? value : 0.0;
  const auto result = std::to_chars(digits, digits + sizeof digits, shown, std::chars_format::fixed, 1);
  if (result.ec == std::errc()) out.append(digits, result.ptr);
}

// The view points into scratch.names, so it holds only until FillScreenFrame rebuilds that list.
// An index outside the list, such as -1 for no unit, gives an empty name.
std::string_view NameOf(const ScreenFrameScratch& scratch, int32_t unit) {
  return unit >= 0 && static_cast<size_t>(unit) < scratch.names.size() ? std::string_view(scratch.names[unit])
                                                                         : std::string_view();
}

// The squadron's carrier, or the planet for a squadron of the side's reserve.
std::string_view HangarName(const World& world, const ScreenFrameScratch& scratch, int32_t unit) {
  // A unit that has no squadron record also gets "the planet", so the callers need no check of
  // their own.
  const Squadron* squadron = world.SquadronOf(unit);
  if (squadron == nullptr || squadron->homeCarrier == -1) return "the planet";
  return NameOf(scratch, squadron->homeCarrier);
}

// Adds up to three clauses, each left out when its value is unset, for example "; in port arc;
// about 13 s to destroy; 2 other ships assigned".
void AppendTargetingSuffixes(const Unit& u, std::string& out) {
  // A firingArc of 4 or more names no arc, and the clause is dropped.
  if (u.firingArc < std::size(kArcNames)) {
    out.append("; in ").append(kArcNames[u.firingArc]).append(" arc");
  }
  // Zero, a negative time and NaN all fail this test and add nothing; 12.6 reads as 13 s.
  if (u.timeToKill > 0) {
    out.append("; about ");
    AppendNumber(out, WholePart(u.timeToKill, true));
    out.append(" s to destroy");
  }
  if (u.sharedTarget >= 1) {
    out.append("; ");
    AppendNumber(out, u.sharedTarget);
    out.append(u.sharedTarget == 1 ? " other ship assigned" : " other ships assigned");
  }
}

// Only appends, so the caller must hand over an emptied text. `unit` is used as an index unchecked
// and must be a valid one.
void AppendStatusText(const World& world, const ScreenFrameScratch& scratch, int32_t unit, std::string& out) {
  const Unit& u = world.units[static_cast<size_t>(unit)];
  // The two final states are settled before the activity is looked at, so whatever activity the
  // unit was last given cannot show through.
  if (u.state == static_cast<uint8_t>(UnitState::kWithdrew)) {
    out.append("Withdrawn");
    return;
  }
  if (u.state == static_cast<uint8_t>(UnitState::kDestroyed)) {
    out.append("Destroyed");
    return;
  }
  // Empty when activityTarget names no unit; the lines below that use it then simply lack the
  // name.
  const std::string_view target = NameOf(scratch, u.activityTarget);
  // Joins prefix, target and the reason it was chosen, as in "Closing on <name>: priority 1,
  // <category>".
  const auto withPriority = [&](std::string_view prefix) {
    out.append(prefix).append(target).append(": ");
    AppendPriorityText(u, out);
  };
  switch (u.activity) {
    case activity::kTargeting:
      withPriority("Targeting ");
      AppendTargetingSuffixes(u, out);
      break;
    case activity::kClosing:
      withPriority("Closing on ");
      break;
    case activity::kNoTarget:
      out.append("No target in range");
      // The range is added just for ships with a positive hold range: 12500 with the second range
      // name gives "No target in range: holding Optimal at 12.5 km".
      if (world.ShipOf(unit) != nullptr && u.holdRange > 0) {
        out.append(": holding ").append(TextAt(kRangeNames, world.EffectiveShipDoctrine(unit).range)).append(" at ");
        AppendTenths(out, u.holdRange / 1000);
        out.append(" km");
      }
      break;
    case activity::kHolding:
      out.append("Holding position");
      break;
    case activity::kMoving:
      out.append("Moving to ordered position");
      break;
    case activity::kScreening:
      out.append("Screening ").append(target);
      break;
    case activity::kEscorting:
      out.append("Escorting ").append(target);
      break;
    case activity::kWithdrawingCanJump:
      out.append("Withdrawing: hyperdrive ");
      // Cut rather than rounded, so a progress of 0.999 reads 99% and 100% appears only when the
      // spool is complete.
      AppendNumber(out, WholePart(static_cast<double>(u.progress * 100), false));
      out.append("% spooled");
      break;
    case activity::kWithdrawingBlocked:
      // Blocker 0, or one beyond the table, leaves nothing after the colon.
      out.append("Withdrawing, cannot jump: ").append(TextAt(kJumpBlockerTexts, u.jumpBlocker));
      break;
    case activity::kDocked:
      out.append("Docked aboard ").append(HangarName(world, scratch, unit));
      break;
    case activity::kRearming:
      out.append("Rearming aboard ").append(HangarName(world, scratch, unit));
      break;
    case activity::kReturning:
      out.append("Returning to ").append(HangarName(world, scratch, unit));
      break;
    case activity::kIntercepting:
      withPriority("Intercepting ");
      break;
    case activity::kAttackRunOn:
      withPriority("Attack run on ");
      break;
    case activity::kPatrolling:
      out.append("Patrolling");
      break;
    case activity::kTractoring:
      out.append("Holding ").append(target).append(" in a tractor beam");
      break;
    case activity::kStationRunOn:
      out.append("Station run on ").append(target);
      break;
    case activity::kIonDisabled:
      out.append("Disabled by ion fire");
      break;
    case activity::kDestroyed:
      out.append("Destroyed");
      break;
    case activity::kWithdrawn:
      out.append("Withdrawn");
      break;
    case activity::kUnderTheGuns:
      out.append("Under the planetary guns: ").append(target).append(" is outside their cover");
      break;
    // An activity without a case adds nothing, which leaves the row's status text empty.
    default:
      break;
  }
}

Point Interpolated(Point previous, Point current, float f) {
  return {previous.x + (current.x - previous.x) * f, previous.y + (current.y - previous.y) * f};
}

// Along the shorter way round.
float InterpolatedHeading(float previous, float current, float f) {
  // The inner wrap picks the short way and the outer one brings the sum back into range. From 3.0
  // to -3.0 the raw difference of -6.0 becomes about 0.283; at 0.75 the sum is 3.212, which wraps
  // to about -3.071.
  return WrapAngle(previous + WrapAngle(current - previous) * f);
}

// Sets a frame text, giving it its room the first time.
void Keep(std::string& text, std::string_view value) {
  // Reserving first lets the assignment, and later appends up to the same length, go without
  // allocating. `value` must not view `text` itself, since the reserve may move its storage.
  if (text.capacity() < kTextRoom) text.reserve(kTextRoom);
  text.assign(value);
}

// Hands out the entries of a list one by one, reusing those it already holds, so that texts and member
// lists keep their storage from frame to frame; Finish drops what this frame did not use.
template <class T>
class Refill {
 public:
  // Keeps a reference, so the list must outlive this object and must not be resized by others
  // until Finish.
  explicit Refill(std::vector<T>& list) : list_(list) {}
  // A reused entry still holds what an earlier frame wrote, so the caller must set all its fields.
  // The reference lasts only until the following call, which may grow the list and move its
  // entries.
  T& Next() {
    if (used_ == list_.size()) list_.emplace_back();
    return list_[used_++];
  }
  // Must be called after the last entry, even when none was taken; otherwise entries from a longer
  // earlier frame would stay on show.
  void Finish() { list_.resize(used_); }

 private:
  std::vector<T>& list_;
  size_t used_ = 0;
};

// Collects the row's status bits, several of which may stand at once. It reads scratch.wells, so
// MarkTargets must have run for this frame. Withdrawing and being in an enemy well count only for
// a unit in play, while the other tests do not ask for that.
uint16_t RowStatus(const World& world, const ScreenFrameScratch& scratch, int32_t unit) {
  const Unit& u = world.units[static_cast<size_t>(unit)];
  const Ship* ship = world.ShipOf(unit);
  const Squadron* squadron = world.SquadronOf(unit);
  // Stations are left out of the enemy-well and shields-down bits below.
  const bool station = u.kind == static_cast<uint8_t>(UnitKind::kStation);
  const bool inPlay = u.inPlay != 0;
  uint16_t bits = 0;
  const auto set = [&bits](bool when, uint16_t bit) {
    if (when) bits |= bit;
  };
  using namespace battle_ui;
  set(inPlay && world.IsWithdrawing(unit), kStatusWithdrawing);
  set(u.state == static_cast<uint8_t>(UnitState::kWithdrew), kStatusWithdrew);
  set(u.state == static_cast<uint8_t>(UnitState::kDestroyed), kStatusDestroyed);
  set(squadron != nullptr && squadron->state == static_cast<uint8_t>(SquadronState::kDocked), kStatusDocked);
  set(ship != nullptr && ship->tractorPull > 0, kStatusTractored);
  set(ship != nullptr && ship->tractorTarget != -1, kStatusTractoring);
  set(ship != nullptr && (ship->ionEngineTicks > 0 || ship->ionWeaponTicks > 0), kStatusIonised);
  set(inPlay && !station && scratch.wells[OpponentOf(u.side)] != 0, kStatusInEnemyWell);
  set(static_cast<size_t>(unit) < world.classes.size() &&
          (world.classes[static_cast<size_t>(unit)].categories & CategoryBit(TargetCategory::kFlagships)) != 0,
      kStatusFlagship);
  set(!station && world.ShieldFraction(unit) <= 0, kStatusShieldsDown);
  set(world.UnderEnemyBatteries(OpponentOf(u.side), unit), kStatusUnderEnemyBatteries);
  return bits;
}

// 30 of 120 gives 0.25. A total of 0, when no spool is set, gives 0 instead of a division by zero;
// nothing caps the result at 1.
float SpoolFraction(int32_t progress, int32_t total) {
  return total > 0 ? static_cast<float>(progress) / static_cast<float>(total) : 0.0f;
}

// Writes a row that may have belonged to another unit in the last frame, so a field is assigned
// even where it does not apply, with 0, -1 or an empty text. A new field needs the same treatment.
// MarkTargets must have filled the scratch lists first.
void FillRow(const World& world, const ScreenFrameScratch& scratch, int32_t unit, float f, UnitFacts& row) {
  const Unit& u = world.units[static_cast<size_t>(unit)];
  // The class and setup lists are not taken to be as long as the unit list; a unit beyond their
  // end gets zeros for what they would supply.
  const UnitClass* unitClass =
      static_cast<size_t>(unit) < world.classes.size() ? &world.classes[static_cast<size_t>(unit)] : nullptr;
  const Ship* ship = world.ShipOf(unit);
  const Squadron* squadron = world.SquadronOf(unit);
  const Station* station = world.StationOf(unit);
  const BattleUnitSetup* setup =
      static_cast<size_t>(unit) < world.unitSetups.size() ? &world.unitSetups[static_cast<size_t>(unit)] : nullptr;

  row.id = unit;
  // Rows number the kinds one lower than units do. FillScreenFrame passes over kNone, so the
  // subtraction is made only for a real kind.
  row.kind = static_cast<uint8_t>(u.kind - 1);
  row.side = u.side;
  row.typeIndex = setup != nullptr ? setup->typeIndex : 0;
  row.group = u.group;
  row.position = Interpolated(u.prevPosition, u.position, f);
  row.heading = InterpolatedHeading(world.PrevHeadingOf(unit), world.HeadingOf(unit), f);
  row.radius = unitClass != nullptr ? unitClass->radius : 0;
  // Comes after the class radius to replace it: a squadron's size follows the spread of its craft.
  if (squadron != nullptr) row.radius = std::max(kMinimumSquadronRadius, squadron->radius);
  row.hullFraction = world.HullFraction(unit);
  row.shieldFraction = world.ShieldFraction(unit);
  row.craftAlive = squadron != nullptr ? squadron->alive : 0;
  row.craftTotal = squadron != nullptr ? squadron->fighterCount : 0;
  // The spool counts live on the ship, squadron or station record, so the first record the unit
  // has supplies them.
  row.spoolFraction = ship != nullptr       ? SpoolFraction(ship->spoolProgress, ship->spoolTotal)
                      : squadron != nullptr ? SpoolFraction(squadron->spoolProgress, squadron->spoolTotal)
                      : station != nullptr  ? SpoolFraction(station->spoolProgress, station->spoolTotal)
                                            : 0.0f;
  row.status = RowStatus(world, scratch, unit);
  row.critSpeed = ship != nullptr ? ship->critSpeed : 0;
  row.critShield = ship != nullptr ? ship->critShield : 0;
  row.critWeapon = ship != nullptr ? ship->critWeapon : 0;
  row.critTractor = ship != nullptr ? ship->critTractor : 0;
  row.critHyperdrive = ship != nullptr ? ship->critHyperdrive : 0;
  row.critHyperdriveBackup = ship != nullptr ? ship->critHyperdriveBackup : 0;
  // Empties the reused text and secures its room before AppendStatusText, which only appends.
  Keep(row.statusText, {});
  AppendStatusText(world, scratch, unit, row.statusText);
  const int32_t target = scratch.targets[static_cast<size_t>(unit)];
  // Both ends must be in play: a ship or squadron may still name a target that has since left the
  // battle, and the row then shows neither aim nor fire.
  const bool aimed = u.inPlay != 0 && world.InPlay(target);
  row.target = aimed ? target : -1;
  row.firing = aimed ? scratch.firing[static_cast<size_t>(unit)] : 0;
  // A squadron in play gets its velocity from the last tick's step scaled to a second. Just after
  // LaunchSquadron, which sets both positions to the launch point, that is zero. Other units, and
  // docked squadrons, show their stored velocity.
  row.velocity = squadron != nullptr && u.inPlay != 0
                     ? Point{(u.position.x - u.prevPosition.x) * kTicksPerSecond,
                             (u.position.y - u.prevPosition.y) * kTicksPerSecond}
                     : u.velocity;
  row.hullMax = unitClass != nullptr ? unitClass->hullMax : 0;
  uint8_t reason = 0;
  // CheckJump insists on somewhere to put its reason, which is dropped here. A unit out of play
  // shows 0, so 0 alone does not mean that it could jump.
  row.cannotJump = u.inPlay != 0 && !world.CheckJump(unit, reason) ? 1 : 0;
  const StationSetup* stationSetup = setup != nullptr ? setup->Station() : nullptr;
  // Needs both the station record and a setup with the facility; Station() may give null for a
  // setup of another kind.
  row.stationShieldFacility = station != nullptr && stationSetup != nullptr && stationSetup->shieldFacility ? 1 : 0;
  row.onStationRun = squadron != nullptr && squadron->mission == squadron_mission::kStationRun ? 1 : 0;
  row.runActive = squadron != nullptr && squadron->runTicks > 0 ? 1 : 0;
}

// Each unit's current target and whether it fired at it within the last second, and the sides' gravity
// wells: one pass over the ships, squadrons, stations and shots.
void MarkTargets(const World& world, ScreenFrameScratch& scratch) {
  // Refilling to the unit count wipes the last frame's marks and gives each unit an entry, which
  // FillRow relies on when it indexes these lists.
  scratch.targets.assign(world.units.size(), -1);
  scratch.firing.assign(world.units.size(), 0);
  scratch.wells = {};
  // The check keeps a record with an invalid unit number from writing outside the list.
  const auto enter = [&](int32_t unit, int32_t target) {
    if (world.ValidUnit(unit)) scratch.targets[static_cast<size_t>(unit)] = target;
  };
  for (const Ship& ship : world.ships) {
    enter(ship.unit, ship.target);
    // One entry per side, set if at least one of its ships projects a well; the mask keeps the
    // index to 0 or 1.
    if (world.ProjectsGravityWell(ship.unit)) scratch.wells[world.units[static_cast<size_t>(ship.unit)].side & 1] = 1;
  }
  for (const Squadron& squadron : world.squadrons) enter(squadron.unit, squadron.target);
  for (const Station& station : world.stations) enter(station.unit, station.nullbeamTarget);
  // Has to follow the three walks above, because a shot counts only when it was fired at the
  // shooter's present target.
  for (const Shot& shot : world.shots) {
    if (!world.ValidUnit(shot.shooter) || shot.target != scratch.targets[static_cast<size_t>(shot.shooter)]) continue;
    // The bound is inclusive: a shot fired at tick 100 still marks its shooter at tick 120 and no
    // longer at 121.
    if (shot.firedTick + kFiringMarkTicks >= world.tick) scratch.firing[static_cast<size_t>(shot.shooter)] = 1;
  }
}

// Guards the index into world.fighters; a negative number, as for a shot aimed at no craft, is
// simply not alive.
bool CraftAlive(const World& world, int32_t craft) {
  return craft >= 0 && static_cast<size_t>(craft) < world.fighters.size() &&
         world.fighters[static_cast<size_t>(craft)].alive != 0;
}

void FillCraft(const World& world, float f, ScreenFrame& frame) {
  Refill<battle_ui::CraftView> craft(frame.craft);
  for (const Squadron& squadron : world.squadrons) {
    // Docked squadrons keep their craft in world.fighters, but those have no place on the plane to
    // show.
    if (squadron.state != static_cast<uint8_t>(SquadronState::kInSpace)) continue;
    const CraftRun run = CraftRunOf(world, squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      const ConstFighterRef one = world.fighters[k];
      // Lost craft stay in the squadron's run, so they are passed over here, and a view's place in
      // the list is not the craft's index.
      if (one.alive == 0) continue;
      craft.Next() = {squadron.unit, Interpolated(one.prevPosition, one.position, f),
                      InterpolatedHeading(one.prevHeading, one.heading, f)};
    }
  }
  craft.Finish();
}

void FillShots(const World& world, double shownTick, float f, ScreenFrame& frame) {
  Refill<battle_ui::ShotView> shots(frame.shots);
  for (const Shot& shot : world.shots) {
    // At least one tick, so a shot that arrives in the tick it was fired does not divide by zero.
    const double flight = static_cast<double>(std::max<int64_t>(1, shot.arrivalTick - shot.firedTick));
    // Fired at 100 and arriving at 110, a shot shown at 104.5 is 0.45 of the way.
    const double p = (shownTick - static_cast<double>(shot.firedTick)) / flight;
    // The shown moment trails world.tick by up to a tick, so a shot of the newest tick may not
    // have been fired yet. It is skipped before Next so that it takes up no entry.
    if (p < 0) continue;
    battle_ui::ShotView& view = shots.Next();
    // Kinds above 3 are shown as kind 0, which keeps the value within 0 to 3.
    view.weaponKind = shot.weaponKind > 3 ? 0 : shot.weaponKind;
    view.side = shot.side;
    view.from = shot.from;
    view.to = shot.to;
    // A shot still listed after its arrival stays at its end point.
    view.progress = static_cast<float>(std::min(p, 1.0));
    view.hits = shot.hits;
    view.shieldsUp = shot.shieldsUp;
    view.firedTick = shot.firedTick;
    view.arrivalTick = shot.arrivalTick;
    view.shooter = shot.shooter;
    view.target = shot.target;
    view.targetFighter = shot.targetFighter;
    view.weaponSlot = shot.weaponSlot;
    // The view is complete by now, so a shot at a unit, or at a craft already lost, keeps the end
    // point recorded with the shot.
    if (!CraftAlive(world, shot.targetFighter)) continue;
    // Bolts at a craft follow it: a hit ends on it, a miss passes beside it across the line of fire.
    const ConstFighterRef craft = world.fighters[static_cast<size_t>(shot.targetFighter)];
    // Interpolated with the same fraction as in FillCraft, so the shot ends where the craft is
    // drawn.
    const Point at = Interpolated(craft.prevPosition, craft.position, f);
    if (shot.hits) {
      view.to = at;
      continue;
    }
    const float dx = at.x - shot.from.x;
    const float dy = at.y - shot.from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // With the craft practically on the firing point there is no direction to normalise, so the x
    // axis stands in.
    const Point u = length < 0.000001f ? Point{1, 0} : Point{dx / length, dy / length};
    // Steps off along the line of fire turned a quarter left. From (0, 0) at a craft at (300,
    // 400), u is (0.6, 0.8) and the shot ends at (252, 436).
    view.to = {at.x - kMissBesideCraft * u.y, at.y + kMissBesideCraft * u.x};
  }
  shots.Finish();
}

void FillBatteries(const World& world, double shownTick, ScreenFrame& frame) {
  // With no battery sites there is no cover to draw, and the radius is 0.
  frame.batteryCoverRadius = world.batterySites.empty() ? 0 : World::BatteryCoverRadius();
  Refill<battle_ui::BatteryView> batteries(frame.batteries);
  for (size_t i = 0; i < world.batterySites.size(); ++i) {
    // Sites, batteries and setups are matched by index. The site list leads; where one of the
    // others is shorter, its fields fall back to 0, -1 or an empty label.
    const BatterySite& site = world.batterySites[i];
    const Battery* firing = i < world.batteries.size() ? &world.batteries[i] : nullptr;
    const BattleDefenseSetup* setup = i < world.defenseSetups.size() ? &world.defenseSetups[i] : nullptr;
    battle_ui::BatteryView& view = batteries.Next();
    view.side = site.side;
    view.ion = site.ion;
    if (setup == nullptr) {
      // The entry is reused, so without this the label of an earlier frame would remain.
      view.label.clear();
    } else {
      // The class name is preferred, and the site's own name is used when that is empty.
      view.label.assign(setup->className.empty() ? setup->name : setup->className);
    }
    // On the planet's rim, in the direction of the site's bearing from the centre.
    view.position = {world.planetCentre.x + kPlanetRadius * std::cos(site.bearing),
                     world.planetCentre.y + kPlanetRadius * std::sin(site.bearing)};
    view.power = site.power;
    view.target = firing != nullptr && world.InPlay(firing->target) ? firing->target : -1;
    // -1 stands for a battery without a recorded shot; otherwise the value is in seconds at the
    // shown moment.
    view.sinceFired = firing == nullptr || firing->lastFireTick < 0
                          ? -1.0f
                          : static_cast<float>((shownTick - static_cast<double>(firing->lastFireTick)) /
                                               kTicksPerSecond);
    view.knownAlliance = setup != nullptr ? setup->knownAlliance : 0;
    view.knownEmpire = setup != nullptr ? setup->knownEmpire : 0;
  }
  batteries.Finish();
}

void FillMarkers(const World& world, double shownTick, ScreenFrame& frame) {
  Refill<battle_ui::MarkerView> markers(frame.markers);
  for (const BattleMarker& marker : world.markers) {
    const double age = (shownTick - static_cast<double>(marker.tick)) / kTicksPerSecond;
    // A marker from a tick the screen has not reached yet waits for a later frame.
    if (age < 0) continue;
    markers.Next() = {marker.kind, marker.position, marker.size, static_cast<float>(age), marker.unit, marker.tick};
  }
  markers.Finish();
}

// Fills two lists in one walk over the ships. Links carry just the two unit numbers, while wells
// carry an interpolated position so that they move smoothly with their ship.
void FillBeamsAndWells(const World& world, float f, ScreenFrame& frame) {
  Refill<battle_ui::TractorLink> links(frame.tractorLinks);
  Refill<battle_ui::GravityWellView> wells(frame.gravityWells);
  for (const Ship& ship : world.ships) {
    if (!world.InPlay(ship.unit)) continue;
    const Unit& u = world.units[static_cast<size_t>(ship.unit)];
    if (ship.tractorTarget != -1) links.Next() = {ship.unit, ship.tractorTarget};
    if (world.ProjectsGravityWell(ship.unit)) {
      wells.Next() = {ship.unit, Interpolated(u.prevPosition, u.position, f), u.side};
    }
  }
  links.Finish();
  wells.Finish();
}

void FillGroupsAndSides(const World& world, ScreenFrame& frame) {
  Refill<battle_ui::GroupView> groups(frame.groups);
  for (const Group& group : world.groups) {
    battle_ui::GroupView& view = groups.Next();
    view.id = group.id;
    view.side = group.side;
    view.isFlight = group.isFlight;
    view.name.assign(group.name);
    // Assigning over the old members reuses the list's storage from the last frame.
    view.members.assign(group.members.begin(), group.members.end());
    view.shipDoctrine = group.shipDoctrine;
    view.flightDoctrine = group.flightDoctrine;
  }
  groups.Finish();
  for (size_t side = 0; side < kSideCount; ++side) {
    const SideState& state = world.sides[side];
    battle_ui::SideView& view = frame.sides[side];
    view.strength = state.strength;
    view.initialStrength = state.initialStrength;
    view.signalsLeft = state.signalsLeft;
    view.signalsMax = state.signalsMax;
    // Looks at ships alone: a withdrawing squadron or station does not raise this flag.
    view.someoneWithdrawing = std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& ship) {
      return ship.withdrawing != 0 && world.InPlay(ship.unit) && world.units[static_cast<size_t>(ship.unit)].side == side;
    });
  }
}

void FillStation(const World& world, ScreenFrame& frame) {
  // Stays -1 unless a completed station in play is found below.
  frame.stationCharge = -1;
  for (const Station& station : world.stations) {
    if (!world.InPlay(station.unit) || static_cast<size_t>(station.unit) >= world.unitSetups.size()) continue;
    const StationSetup* setup = world.unitSetups[static_cast<size_t>(station.unit)].Station();
    if (setup == nullptr || setup->completed == 0) continue;
    // chargeTicks counts what is left of the recharge: the full count gives 0, a quarter of it
    // left gives 0.75, and none left gives 1.
    frame.stationCharge = 1 - static_cast<float>(station.chargeTicks) / static_cast<float>(kNullbeamRechargeTicks);
    // The frame has room for one charge, so the first station that qualifies supplies it.
    break;
  }
  // A separate walk, since the loop above stops at its first match and skips uncompleted stations.
  // With no stations the answer is 0.
  frame.stationOpen = std::any_of(world.stations.begin(), world.stations.end(), [&](const Station& station) {
    return station.attackRunGroup == -1 && world.StationOutnumbered(station.unit);
  });
}

// A growing log shows each new line in a new view; its text takes the room of a spare one made at the
// frame's first fill, so a later fill allocates nothing for it.
void FillAnchorsAndEvents(const World& world, ScreenFrameScratch& scratch, ScreenFrame& frame) {
  for (uint8_t side = 0; side < kSideCount; ++side) {
    frame.anchors[side].anchor = world.SideAnchor(side);
    // The deployment radius is given only before the first tick; from then on it is 0.
    frame.anchors[side].deployRadius = world.tick == 0 ? world.sides[side].deployRadius : 0;
  }
  // True just for a frame not yet given its room. With the reserve made, a log of up to kCapacity
  // lines never moves its views.
  if (frame.events.capacity() < BattleEventLog::kCapacity) {
    frame.events.reserve(BattleEventLog::kCapacity);
    scratch.spareTexts.resize(BattleEventLog::kCapacity);
    for (std::string& text : scratch.spareTexts) text.reserve(kTextRoom);
  }
  Refill<battle_ui::EventView> events(frame.events);
  for (size_t i = 0; i < world.events.size(); ++i) {
    const BattleEvent& event = world.events[i];
    battle_ui::EventView& view = events.Next();
    // A view that is new, or whose text is still small, trades its storage for a spare's, and the
    // small text goes with the pop. Once the spares run out, Keep reserves the room itself.
    if (view.text.capacity() < kTextRoom && !scratch.spareTexts.empty()) {
      view.text.swap(scratch.spareTexts.back());
      scratch.spareTexts.pop_back();
    }
    // Divided in double and narrowed afterwards, so a large tick count loses no precision before
    // the division.
    view.time = static_cast<float>(static_cast<double>(event.tick) / kTicksPerSecond);
    view.side = event.side;
    Keep(view.text, event.text);
    view.unit = event.unit;
  }
  events.Finish();
}

// Flattens the arcs into one list, three counts to an arc in the order arclance, ion, laser: the
// starboard ion count is at 3 * 3 + 1 = 10.
void SetWeaponTriples(const ArcTriple& fore, const ArcTriple& aft, const ArcTriple& port, const ArcTriple& starboard,
                   const ArcTriple& range, battle_ui::UnitDetails& details) {
  // This order fixes the arc numbers in weaponCounts and matches kArcNames.
  const ArcTriple* arcs[] = {&fore, &aft, &port, &starboard};
  for (size_t arc = 0; arc < std::size(arcs); ++arc) {
    details.weaponCounts[arc * 3] = arcs[arc]->arclance;
    details.weaponCounts[arc * 3 + 1] = arcs[arc]->ion;
    details.weaponCounts[arc * 3 + 2] = arcs[arc]->laser;
  }
  details.weaponRanges = {range.arclance, range.ion, range.laser};
}

}  // namespace

// An explicit order outranks the slot. Slots from 128 up stand for a target taken outside the
// priority list; lower ones count from 0 and are shown from 1, so slot 0 reads "priority 1".
void AppendPriorityText(const Unit& unit, std::string& out) {
  if (unit.targetOrdered == 1) {
    out.append("ordered target");
  } else if (unit.prioritySlot >= 128) {
    out.append("best available target");
  } else {
    out.append("priority ");
    AppendNumber(out, unit.prioritySlot + 1);
    out.append(", ").append(CategoryName(unit.priorityCategory));
  }
}

// For callers that want a text of their own; the status lines append straight into the row to
// avoid this extra string.
std::string PriorityText(const Unit& unit) {
  std::string text;
  AppendPriorityText(unit, text);
  return text;
}

void FillScreenFrame(const World& world, float fraction, ScreenFrameScratch& scratch, ScreenFrame& frame) {
  // A fraction that is not finite shows the previous tick's places, and others are held within 0
  // to 1 so that nothing is drawn beyond its two known positions.
  const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  // The screen runs between the last tick and the current one: tick 50 with 0.25 shows 49.25. At
  // tick 0 the result would be negative and is held at 0.
  const double shownTick = std::max(0.0, static_cast<double>(world.tick) - 1 + f);
  // Names are fetched once and kept while the unit count stays the same, so a scratch belongs with
  // one world.
  if (scratch.names.size() != world.units.size()) {
    scratch.names.clear();
    for (size_t i = 0; i < world.units.size(); ++i) scratch.names.push_back(world.TargetName(static_cast<int32_t>(i)));
  }

  frame.tick = world.tick;
  frame.time = static_cast<float>(shownTick / kTicksPerSecond);
  frame.planeMin = {-kBattlefieldBound, -kBattlefieldBound};
  frame.planeMax = {kBattlefieldBound, kBattlefieldBound};
  frame.planetCentre = world.planetCentre;
  frame.planetRadius = kPlanetRadius;
  frame.decided = world.result != 0 ? 1 : 0;
  frame.result = world.result;
  frame.finished = world.finished;
  frame.stalemateSeconds =
      world.result == 0 ? static_cast<float>(world.StalemateTicksLeft()) / kTicksPerSecond : -1.0f;
  frame.heldFirst = world.heldFirst;
  // The result is tested first because the -1 given to a decided battle would also lie under the
  // limit.
  frame.stalemateWarning = world.result == 0 && frame.stalemateSeconds <= kStalemateWarningSeconds ? 1 : 0;

  // Must run before the rows, which read the targets, firing marks and wells it gathers.
  MarkTargets(world, scratch);
  Refill<UnitFacts> rows(frame.units);
  for (size_t i = 0; i < world.units.size(); ++i) {
    // Skipped units leave no gap, so a row's place may differ from its unit number; use row.id to
    // match them.
    if (world.units[i].kind == static_cast<uint8_t>(UnitKind::kNone)) continue;
    FillRow(world, scratch, static_cast<int32_t>(i), f, rows.Next());
  }
  rows.Finish();

  FillCraft(world, f, frame);
  FillShots(world, shownTick, f, frame);
  FillBatteries(world, shownTick, frame);
  FillMarkers(world, shownTick, frame);
  FillBeamsAndWells(world, f, frame);
  FillGroupsAndSides(world, frame);
  FillStation(world, frame);
  FillAnchorsAndEvents(world, scratch, frame);
}

battle_ui::UnitDetails GetUnitDetails(const World& world, int32_t unit) {
  battle_ui::UnitDetails details;
  // Returns the details as constructed for an unknown unit, an empty slot, or one without a setup
  // or class; the lookups below rely on these checks.
  if (!world.ValidUnit(unit) || world.units[static_cast<size_t>(unit)].kind == static_cast<uint8_t>(UnitKind::kNone) ||
      static_cast<size_t>(unit) >= world.unitSetups.size() || static_cast<size_t>(unit) >= world.classes.size()) {
    return details;
  }
  const Unit& u = world.units[static_cast<size_t>(unit)];
  const BattleUnitSetup& setup = world.unitSetups[static_cast<size_t>(unit)];
  const UnitClass& unitClass = world.classes[static_cast<size_t>(unit)];
  details.id = unit;
  details.name = setup.name;
  details.roleName = std::string(RoleName(unitClass.role));
  details.knownAlliance = setup.knownAlliance;
  details.knownEmpire = setup.knownEmpire;
  // A setup that is neither a ship's nor a squadron's leaves the weapon counts, ranges and
  // doctrines at their defaults.
  if (const ShipSetup* ship = setup.Ship()) {
    SetWeaponTriples(ship->fore, ship->aft, ship->port, ship->starboard, ship->range, details);
    details.shipDoctrine = world.EffectiveShipDoctrine(unit);
  } else if (const SquadronSetup* squadron = setup.Squadron()) {
    SetWeaponTriples(squadron->fore, squadron->aft, squadron->port, squadron->starboard, squadron->range, details);
    details.flightDoctrine = world.EffectiveFlightDoctrine(unit);
  }
  details.tractorRange = unitClass.tractorRange;
  details.overrideMask = u.overrideMask;
  if (const Squadron* squadron = world.SquadronOf(unit)) {
    const CraftRun run = CraftRunOf(world, *squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      const ConstFighterRef craft = world.fighters[k];
      // Sums what the living craft still carry: three craft with 2, 0 and 1 add 3.
      if (craft.alive != 0) details.torpedoes += craft.torpedoes;
    }
  }
  details.hangarCapacity = unitClass.hangarCapacity;
  // FreeHangarSlots walks all the squadrons, so it is asked only for a unit that has a hangar. It
  // answers 0 for one out of play.
  if (details.hangarCapacity > 0) details.freeHangar = world.FreeHangarSlots(unit);
  return details;
}

}  // namespace qor::battle
