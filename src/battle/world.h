// The battle world: the whole state of one tactical space battle (its setup and options copies, every
// participant, both sides, groups, shots, commands, log and generator), with the queries the passes share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/battle_event_log.h"
#include "battle/battle_outcome.h"
#include "battle/battle_records.h"
#include "battle/battle_scratch.h"
#include "battle/battle_setup.h"
#include "battle/fighter_list.h"
#include "battle/group_goal.h"
#include "battle/target_entry.h"
#include "battle/unit_class.h"

namespace qor::battle {

// The places in a list of units or ships that may still be in the battle, in order: those of a kept list
// (a superset of those still in it), or every place below `count` while none is kept.
class PlacesMaybeInBattle {
 public:
  PlacesMaybeInBattle(const std::vector<int32_t>& kept, bool useKept, size_t count)
      : kept_(useKept), list_(kept.data()), count_(useKept ? kept.size() : count) {}
  size_t Count() const { return count_; }
  size_t operator[](size_t i) const { return kept_ ? static_cast<size_t>(list_[i]) : i; }
  // fn(place) for each place in order; a walk that does little per place saves the choice of list at each.
  // The hot walks mark fn always_inline: GCC leaves a long body out of line, a call for every place.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    if (kept_) {
      for (size_t i = 0; i < count_; ++i) fn(static_cast<size_t>(list_[i]));
    } else {
      for (size_t i = 0; i < count_; ++i) fn(i);
    }
  }

 private:
  bool kept_;
  const int32_t* list_;
  size_t count_;
};

// Whether `index` names an element of `list`, for an index read from a record: told in bytes, which the
// element's address takes anyway, where size() divides by the element's size.
template <class T>
bool HoldsIndex(const std::vector<T>& list, int32_t index) {
  const auto bytes = static_cast<size_t>(reinterpret_cast<const char*>(std::to_address(list.end())) -
                                         reinterpret_cast<const char*>(list.data()));
  return index >= 0 && static_cast<size_t>(index) * sizeof(T) < bytes;
}

inline constexpr int kSideCount = 2;
inline constexpr int kTicksPerSecond = 20;
inline constexpr float kTickSeconds = 0.05f;
inline constexpr float kBattlefieldBound = 33000;
inline constexpr float kPlanetCentreDistance = 24000;
inline constexpr float kPlanetRadius = 9000;
inline constexpr int64_t kMarkerLifeTicks = 40;
inline constexpr int32_t kLongAgoTick = -1000000;
// The highest hull fraction at which a commander's damage check may send a ship away: the world keeps
// the ships whose hull may be below it (ShipsMaybeLowOnHull).
inline constexpr float kLowHullMark = 0.5f;
// The last tick a battle may reach: the units' and groups' decision timers are 32-bit ticks and must
// still hold the tick plus their step. Years of battle time; a saved state past it is refused.
inline constexpr int64_t kTickCeiling = int64_t{1} << 30;
inline constexpr int kShipBatteries = kMaxClassWeapons;

// 1 for side 0, else 0.
constexpr uint8_t OpponentOf(uint8_t side) { return side == 0 ? 1 : 0; }
// The side's low 8 bits as an index.
constexpr int SideIndex(int side) { return side & 0xff; }

enum class UnitKind : uint8_t { kNone = 0, kShip = 1, kSquadron = 2, kStation = 3 };
enum class UnitState : uint8_t { kInBattle = 0, kWithdrew = 1, kDestroyed = 2 };
// Withdrawal: a squadron that left with a jump, its own or its carrier's, and the marker of a jump.
enum class SquadronState : uint8_t { kDocked = 0, kInSpace = 1, kDestroyed = 2, kJumped = 3 };
// What a squadron in space is about (Squadron::mission).
namespace squadron_mission {
enum Code : uint8_t {
  kJustLaunched = 0,
  kDogfight = 1,
  kEscort = 2,
  kAttackRun = 3,
  kPatrol = 4,
  kReturn = 5,
  kStationRun = 6,
};
}  // namespace squadron_mission
inline constexpr uint8_t kJumpMarker = 5;
// The station's main weapon: where it aims and where it strikes.
inline constexpr uint8_t kNullbeamMarker = 6;

// What a unit is doing (Unit::activity): the code its status line on the battle screen is told from.
namespace activity {
enum Code : uint8_t {
  kNone = 0,
  kTargeting = 1,
  kClosing = 2,
  kNoTarget = 3,
  kHolding = 4,
  kMoving = 5,
  kScreening = 6,
  kEscorting = 7,
  kWithdrawingCanJump = 8,
  kWithdrawingBlocked = 9,
  kDocked = 10,
  kRearming = 11,
  kReturning = 12,
  kIntercepting = 13,
  kAttackRunOn = 14,
  kPatrolling = 15,
  kTractoring = 16,
  kStationRunOn = 17,
  kIonDisabled = 18,
  kDestroyed = 19,
  kWithdrawn = 20,
  kUnderTheGuns = 21,
};
}  // namespace activity

// The generic part of every battle participant, one per setup unit, same index.
struct Unit {
  uint8_t kind = 0;   // UnitKind
  uint8_t side = 0;
  uint8_t state = 0;  // UnitState
  uint8_t inPlay = 0;
  int32_t slot = 0;   // index into ships, squadrons or stations by kind
  Point position;
  Point prevPosition;
  // Read through World::HeadingOf and PrevHeadingOf: a battle's world keeps a squadron's as a sum.
  float heading = 0;
  float prevHeading = 0;
  Point velocity;  // battle units per second
  int32_t group = -1;
  ShipDoctrine shipDoctrine;
  FlightDoctrine flightDoctrine;
  uint32_t overrideMask = 0;
  std::vector<UnitOrder> orders;
  uint8_t activity = 0;  // activity::Code
  int32_t activityTarget = -1;
  uint8_t prioritySlot = 255;
  uint8_t priorityCategory = 18;
  uint8_t firingArc = 255;
  float timeToKill = -1;
  int16_t sharedTarget = 0;
  float holdRange = 0;
  float progress = 0;
  uint8_t jumpBlocker = 0;
  uint8_t targetOrdered = 0;
  friend bool operator==(const Unit&, const Unit&) = default;
};

struct Ship {
  int32_t unit = -1;
  float hull = 0;
  float shields = 0;
  int32_t critSpeed = 0;
  int32_t critShield = 0;
  int32_t critWeapon = 0;
  int32_t critTractor = 0;
  int32_t critHyperdrive = 0;
  int32_t critHyperdriveBackup = 0;
  float speed = 0;
  float desiredHeading = 0;
  float desiredSpeed = 0;
  Point goal;
  Point formationOffset;
  int32_t target = -1;
  std::array<int32_t, kShipBatteries> batteryCooldown{};
  std::array<int32_t, kShipBatteries> batteryTarget = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t power = 0;
  uint8_t previousPower = 0;
  int32_t powerTransition = 0;
  int32_t ionEngineTicks = 0;
  int32_t ionWeaponTicks = 0;
  float ionCharge = 0;
  int32_t repairCountdown = 0;
  int32_t tractorTarget = -1;
  float tractorPull = 0;
  uint8_t withdrawing = 0;
  int32_t spoolProgress = 0;
  int32_t spoolTotal = 0;
  int32_t launchTimer = 0;
  int32_t nextDecisionTick = 0;
  int32_t lastHitTick = kLongAgoTick;
  friend bool operator==(const Ship&, const Ship&) = default;
};

struct Squadron {
  int32_t unit = -1;
  int32_t firstFighter = 0;
  int32_t fighterCount = 0;
  int32_t alive = 0;
  int32_t fullStrength = 0;
  uint8_t state = 0;  // SquadronState
  int32_t homeCarrier = -1;
  uint8_t mission = 0;
  int32_t target = -1;
  Point anchor;
  uint8_t stayDocked = 0;
  uint8_t launchOrdered = 0;
  uint8_t dockForGood = 0;
  uint8_t noHangar = 0;
  uint8_t everLaunched = 0;
  int32_t rearmTicks = 0;
  int32_t nextDecisionTick = 0;
  int32_t lastHitTick = kLongAgoTick;
  Point centroid;
  float radius = 0;
  uint8_t withdrawing = 0;
  int32_t spoolProgress = 0;
  int32_t spoolTotal = 0;
  int32_t runTicks = 0;
  friend bool operator==(const Squadron&, const Squadron&) = default;
};

// A battle's squadrons' headings as their craft's heading directions added up: a squadron's heading is the
// bearing (arc tangent) of that sum, and next to nothing reads it between the ticks that change it, so it is
// worked out only when asked, by the same call from the same sum, the very same float. Per unit, the sum
// for the heading it has now and for the one it began the tick with; a unit whose heading was set outright
// keeps none, its fields holding it. Part of the battle's state: a copy of the world keeps it.
class SquadronHeadings {
 public:
  // Kept in a battle's world, where every read of a unit's headings asks World::HeadingOf and PrevHeadingOf.
  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }
  // Room for `units` units; a change of count forgets every sum.
  void Fit(size_t units) {
    if (now_.size() == units) return;
    now_.assign(units, Point{});
    began_.assign(units, Point{});
    nowKept_.assign(units, 0);
    beganKept_.assign(units, 0);
  }
  // The unit's heading is now the bearing of `sum`.
  void Keep(size_t unit, Point sum) {
    now_[unit] = sum;
    nowKept_[unit] = 1;
  }
  // As a tick begins: the heading each unit has is the one it begins the tick with.
  void Remember() {
    began_ = now_;
    beganKept_ = nowKept_;
  }
  // For a unit whose headings are set outright.
  void Forget(size_t unit) {
    if (unit >= now_.size()) return;
    nowKept_[unit] = 0;
    beganKept_[unit] = 0;
  }
  // For a world whose state is read in: every unit's fields hold its headings.
  void ForgetAll() {
    std::fill(nowKept_.begin(), nowKept_.end(), uint8_t{0});
    std::fill(beganKept_.begin(), beganKept_.end(), uint8_t{0});
  }
  // The sums kept for the unit's headings, or null where its fields hold them.
  const Point* Now(size_t unit) const { return unit < now_.size() && nowKept_[unit] != 0 ? &now_[unit] : nullptr; }
  const Point* Began(size_t unit) const {
    return unit < began_.size() && beganKept_[unit] != 0 ? &began_[unit] : nullptr;
  }

 private:
  std::vector<Point> now_;
  std::vector<Point> began_;
  std::vector<uint8_t> nowKept_;
  std::vector<uint8_t> beganKept_;
  bool enabled_ = false;
};

struct Station {
  int32_t unit = -1;
  float hull = 0;
  int32_t chargeTicks = 0;
  int32_t nullbeamTarget = -1;
  int32_t fireTicks = 0;
  uint8_t withdrawing = 0;
  int32_t spoolProgress = 0;
  int32_t spoolTotal = 0;
  int32_t attackRunGroup = -1;
  int32_t launchTimer = 0;  // ticks to the station's next hangar launch
  friend bool operator==(const Station&, const Station&) = default;
};

// A task force of capital ships or a flight of squadrons.
struct Group {
  int32_t id = 0;
  uint8_t side = 0;
  uint8_t isFlight = 0;
  std::string name;
  std::vector<int32_t> members;  // unit indices, ascending
  ShipDoctrine shipDoctrine;
  FlightDoctrine flightDoctrine;
  std::vector<UnitOrder> orders;
  int32_t nextDecisionTick = 0;
  uint8_t committed = 0;
  int32_t target = -1;
  Point approachDir;
  int32_t approachTarget = -1;
  Point goal;
  uint8_t goalSet = 0;
  float heading = 0;
  float speed = 0;
  float formationHeading = 0;
  std::vector<TargetEntry> targets;
  friend bool operator==(const Group&, const Group&) = default;
};

// The four fleet signals, as indexes of a side's signalTicks and values of the Signal command.
inline constexpr int kSignalCount = 4;
inline constexpr int kConcentrateSignal = 0;
inline constexpr int kHoldTheLineSignal = 1;
inline constexpr int kScrambleSignal = 2;
inline constexpr int kJumpSignal = 3;
// Ticks until a spent signal charge comes back.
inline constexpr int32_t kSignalRechargeTicks = 2400;
// Ticks the battle station's main weapon takes to charge again after a shot.
inline constexpr int32_t kNullbeamRechargeTicks = 6000;

// The lengths of the timers the passes set. The saved-state reader bounds each stored countdown by the
// longest the engine sets, so a forged state cannot step a counter out of its range.
// Ticks between two decisions of a task force, a ship and a squadron.
inline constexpr int32_t kGroupDecisionTicks = 20;
inline constexpr int32_t kShipDecisionTicks = 10;
inline constexpr int32_t kSquadronDecisionTicks = 20;
// Each signal's time in effect: concentrate fire, hold the line, scramble, jump.
inline constexpr int32_t kSignalTicks[kSignalCount] = {400, 600, 600, 300};
// A side's admiral holds at most this many signal charges.
inline constexpr int32_t kMostSignalCharges = 4;
// A ship's damage control looks at its systems this often.
inline constexpr int32_t kRepairIntervalTicks = 1000;
// Ion fire holds a ship's guns this long; its engines, up to kLongestIonEngineTicks.
inline constexpr int32_t kIonDisruptTicks = 240;
inline constexpr int32_t kLongestIonEngineTicks = 1000;
// Change-over between power settings at the worst command: five seconds.
inline constexpr int32_t kLongestPowerTransition = 5 * kTicksPerSecond;
// A squadron rearms this long after docking; a station attack run lasts this long.
inline constexpr int32_t kRearmTicks = 400;
inline constexpr int32_t kStationRunTicks = 400;
// A hangar waits at least kRelaunchDelay ticks, and fewer than kRelaunchDelay + kRelaunchSpread, between
// launches; at the start a carrier waits from 20 to 160 ticks.
inline constexpr int32_t kRelaunchDelay = 100;
inline constexpr uint32_t kRelaunchSpread = 141;
inline constexpr int32_t kLongestLaunchTimer = kRelaunchDelay + static_cast<int32_t>(kRelaunchSpread) - 1;
// The station's main weapon strikes this long after it fires.
inline constexpr int32_t kNullbeamDelayTicks = 20;
// A planetary battery rests this long after a shot, or after finding nothing to fire at.
inline constexpr int32_t kRestAfterShot = 60;
inline constexpr int32_t kRestWhenIdle = 10;
// No shot is ever sure: a gun's or a battery's hit chance stops here.
inline constexpr float kMaxHitChance = 0.99f;
// The longest wait of a capital ship's gun: an ion cannon's reload.
inline constexpr int32_t kLongestGunCooldown = 50;
// The longest aftermath a battle may be given (far beyond any battle, so that the tick count stays within
// 64 bits), and its end tick's farthest distance from the decision.
inline constexpr float kLongestAftermathSeconds = 1e9f;
inline constexpr int64_t kLongestAftermathTicks = static_cast<int64_t>(kLongestAftermathSeconds * kTicksPerSecond + 0.5f);
// A craft's longest manoeuvre: the break-away after an attack run.
inline constexpr int16_t kRunBreakTicks = 80;

struct SideState {
  Point anchor;
  float deployRadius = 0;
  int32_t admiral = -1;    // setup index of the admiral character
  int32_t commander = -1;  // setup index of the commander character
  float admiralLeadership = 0;
  float commanderCombat = 0;
  float command = 0;
  int32_t signalsLeft = 0;
  int32_t signalsMax = 0;
  int32_t signalRecharge = 0;
  int32_t focusTarget = -1;
  std::array<int32_t, kSignalCount> signalTicks{};
  // Whether a signal given is still in effect: its ticks have not run out.
  bool InEffect(size_t signal) const { return signalTicks[signal] > 0; }
  uint8_t reservedFlag = 0;
  float lastSideHull = 0;
  float strength = 0;
  float initialStrength = 0;
  uint8_t withdrew = 0;
  int32_t reserveLaunchTimer = 0;  // ticks to the next launch from the side's reserve
  friend bool operator==(const SideState&, const SideState&) = default;
};

// A bolt or torpedo in flight.
struct Shot {
  int64_t firedTick = 0;
  int64_t arrivalTick = 0;
  int32_t shooter = -1;  // -1 for a planetary battery
  int32_t target = -1;
  int32_t targetFighter = -1;
  uint16_t weaponSlot = 0xffff;  // the firing planetary battery; 0xffff for ship and fighter fire
  uint8_t side = 0;
  uint8_t weaponKind = 0;  // 0 arclance, 1 ion, 2 laser, 3 torpedo
  uint8_t systemFocus = 0;
  uint8_t hits = 0;
  uint8_t shieldsUp = 0;
  float damage = 0;
  Point from;
  Point to;
  friend bool operator==(const Shot&, const Shot&) = default;
};

// A visual marker for the screen: 0 explosion, 1 shield hit, 2 hull hit, 3 system hit, 4 ion hit,
// 5 hyperspace jump, 6 nullbeam.
struct BattleMarker {
  uint8_t kind = 0;
  Point position;
  float size = 0;
  int64_t tick = 0;
  int32_t unit = -1;
  friend bool operator==(const BattleMarker&, const BattleMarker&) = default;
};

// The fixed data of a planetary battery.
struct BatterySite {
  uint8_t side = 0;
  uint8_t ion = 0;
  float power = 0;
  float bearing = 0;  // about the planet centre, in (-pi, pi]
  friend bool operator==(const BatterySite&, const BatterySite&) = default;
};

// The firing state of a planetary battery.
struct Battery {
  int32_t cooldown = 0;
  int32_t target = -1;
  int64_t lastFireTick = -1;
  friend bool operator==(const Battery&, const Battery&) = default;
};

// A unit's shown name, its class label, and whether the name is its own (proper) rather than made up.
struct UnitName {
  std::string name;
  std::string label;
  bool proper = false;
  friend bool operator==(const UnitName&, const UnitName&) = default;
};

// The name a unit is shown under from its type index, kind, own name, the caller's class label and its
// ordinal among the units of its side and type.
UnitName FormatUnitName(int32_t typeIndex, bool isSquadron, std::string_view ownName, std::string_view classLabel,
                        int32_t ordinal);

// A piece of a log line: the event name of a unit (World::UnitEventName), written straight into the line.
struct EventNameOf {
  int32_t unit = -1;
};

inline constexpr uint64_t kInitialRngState = 0x853c49e6748fea9bULL;
inline constexpr uint64_t kInitialRngIncrement = 0xda3e39cb94b95bdbULL;

// The whole state of one battle. Records refer to each other by index, -1 meaning none.
// InPlay over a unit table whose start and length a walk holds in locals: a pass that writes records would
// otherwise have the compiler read the table's bounds again at every entry.
inline bool InPlayAt(const Unit* units, size_t count, int32_t unit) {
  return static_cast<size_t>(unit) < count && units[static_cast<size_t>(unit)].inPlay != 0;
}

struct World {
  // Setup copy.
  std::string systemName;
  int32_t picture = 0;
  uint8_t systemDestroyed = 0;
  uint8_t heldFirst = 0;
  int32_t control = 0;
  uint8_t opponentAi = 1;
  int32_t humanIsNotAlliance = 0;
  uint32_t seed = 0;
  std::array<SideParams, kSideCount> sideParams{};
  std::vector<BattleUnitSetup> unitSetups;
  std::vector<BattleDefenseSetup> defenseSetups;
  // The option values with the commander factory.
  BattleOptions options;
  std::vector<UnitClass> classes;
  std::vector<BatterySite> batterySites;
  // Running state.
  int64_t tick = 0;
  uint64_t rngState = kInitialRngState;
  uint64_t rngIncrement = kInitialRngIncrement;
  uint8_t attackerSide = 1;
  Point axis = {1, 0};
  Point planetCentre;
  std::vector<Unit> units;
  std::vector<Ship> ships;
  std::vector<Squadron> squadrons;
  FighterList fighters;
  std::vector<Station> stations;
  std::vector<Battery> batteries;
  std::vector<Group> groups;
  std::array<SideState, kSideCount> sides{};
  std::vector<Shot> shots;
  std::vector<BattleCommand> pendingCommands;  // future ticks, by tick, equal ticks in submission order
  std::vector<BattleCommand> commandLog;       // every accepted command in acceptance order
  BattleEventLog events;
  int64_t lastLossTick = 0;
  int64_t stationEngagedTick = 0;
  uint8_t finished = 0;
  uint8_t result = 0;  // 0 while undecided
  int64_t aftermathTicks = 0;
  int64_t endTick = 0;
  std::vector<BattleMarker> markers;
  // Working lists of the passes; no part of the battle's state.
  BattleScratch scratch;
  // The headings of a battle's squadrons, kept as sums (read them through HeadingOf and PrevHeadingOf).
  SquadronHeadings squadronHeadings;

  // The generator: one PCG32 draw, an integer below n, a fraction in [0, 1).
  uint32_t NextRandom();
  uint32_t RandomBelow(uint32_t n);
  float RandomFraction();
  // Seeds the generator from a setup seed.
  void SeedRandom(uint32_t seedValue);

  // Queries; a bad index gives the neutral answer. A negative index widens past any size a list can have,
  // so one comparison tells both, and a walk over the units knows its answer already.
  bool ValidUnit(int32_t unit) const { return static_cast<size_t>(unit) < units.size(); }
  // A valid unit that is still fighting: not destroyed, withdrawn or docked.
  bool InPlay(int32_t unit) const { return InPlayAt(units.data(), units.size(), unit); }
  bool TakesPart(int32_t unit) const;
  // TakesPart of a squadron's unit with its record at hand (none when it has none).
  bool SquadronTakesPart(const Unit& u, const Squadron* squadron) const;
  // The kind record of a unit, none for a bad index or a unit of another kind. Inline: the passes ask them
  // at every step.
  Ship* ShipOf(int32_t unit) { return KindRecord(unit, UnitKind::kShip, ships); }
  const Ship* ShipOf(int32_t unit) const { return KindRecord(unit, UnitKind::kShip, ships); }
  Squadron* SquadronOf(int32_t unit) { return KindRecord(unit, UnitKind::kSquadron, squadrons); }
  const Squadron* SquadronOf(int32_t unit) const { return KindRecord(unit, UnitKind::kSquadron, squadrons); }
  Station* StationOf(int32_t unit) { return KindRecord(unit, UnitKind::kStation, stations); }
  const Station* StationOf(int32_t unit) const { return KindRecord(unit, UnitKind::kStation, stations); }
  template <class Records>
  auto KindRecord(int32_t unit, UnitKind kind, Records& records) const -> decltype(&records[0]) {
    if (!ValidUnit(unit)) return nullptr;
    const Unit& u = units[static_cast<size_t>(unit)];
    if (u.kind != static_cast<uint8_t>(kind) || !HoldsIndex(records, u.slot)) {
      return nullptr;
    }
    return &records[static_cast<size_t>(u.slot)];
  }
  // The first station of the list whose unit belongs to the side and is in play; none when it has none.
  Station* StationInPlay(uint8_t side);
  const Station* StationInPlay(uint8_t side) const;
  // Inline: every pass over the ships asks each one's group.
  Group* GroupAt(int32_t group) {
    return HoldsIndex(groups, group) ? &groups[static_cast<size_t>(group)] : nullptr;
  }
  const Group* GroupAt(int32_t group) const {
    return HoldsIndex(groups, group) ? &groups[static_cast<size_t>(group)] : nullptr;
  }
  ShipDoctrine EffectiveShipDoctrine(int32_t unit) const;
  // One field of EffectiveShipDoctrine, named by its member (EffectiveShipField<&ShipDoctrine::power>),
  // without making the whole doctrine: the passes over every ship each tick ask one field of it.
  template <auto Member>
  auto EffectiveShipField(int32_t unit) const;
  // The same of a unit at hand.
  template <auto Member>
  auto EffectiveShipField(const Unit& u) const;
  FlightDoctrine EffectiveFlightDoctrine(int32_t unit) const;
  // The unit's own orders, else its group's; empty for a bad index.
  const std::vector<UnitOrder>& EffectiveOrders(int32_t unit) const;
  bool ActsIndependently(int32_t unit) const;
  float HullFraction(int32_t unit) const;
  // The unit's class, none for a bad index or a unit beyond the class list.
  const UnitClass* ClassIfAny(int32_t unit) const;
  float ShieldFraction(int32_t unit) const;
  bool IsWithdrawing(int32_t unit) const;
  uint32_t StatusBits(int32_t unit) const;
  // StatusBits of a valid unit whose ShieldFraction is `shieldFraction`.
  uint32_t StatusBitsWith(int32_t unit, float shieldFraction) const;
  // Inline, with Agility: the movement and fire passes ask it of every ship they handle, every tick.
  float CommandGain(int side) const {
    const int index = SideIndex(side);
    return index < kSideCount ? 1.0f + 2.0f * sides[static_cast<size_t>(index)].command : 1.0f;
  }
  float CommandReduction(int side) const;

  // What a unit's guns, shields and engines are worth now, and what it can do (battle_queries.cpp).
  float WeaponFactor(int32_t unit) const;
  // ShieldRecharge of a ship, its record and class at hand: damage control asks it of every ship each tick.
  static float ShipShieldRecharge(const Ship& ship, const UnitClass& cls);
  float ShieldRecharge(int32_t unit) const;
  float EffectiveSpeed(int32_t unit) const;
  float Agility(int32_t unit) const {
    if (!ValidUnit(unit)) return 0;
    return ClassAgility(classes[static_cast<size_t>(unit)], units[static_cast<size_t>(unit)].side);
  }
  // Agility of a unit known to be valid, from its class and side.
  float ClassAgility(const UnitClass& cls, int side) const {
    return cls.kind == static_cast<uint8_t>(UnitKind::kShip) ? cls.agility + CommandGain(side) : cls.agility;
  }
  float TurnRate(int32_t unit) const;
  // TurnRate and EffectiveSpeed together, for the passes that ask both of every unit they move.
  struct MotionLimits {
    float turnRate = 0;
    float speed = 0;
  };
  MotionLimits MotionLimitsOf(int32_t unit) const;
  // MotionLimitsOf a squadron, from its class alone: inline for the flight, which asks it of every squadron
  // in space each tick.
  static MotionLimits SquadronMotionLimits(const UnitClass& cls) {
    return {cls.agility * kRadiansPerAgility, cls.maxSpeed};
  }
  // A point of agility turns a unit this far in a second.
  static constexpr float kRadiansPerAgility = 0.17453292f;
  // MotionLimitsOf a ship whose record is at hand, for the pass that moves every ship each tick.
  MotionLimits ShipMotionLimits(int32_t unit, const Ship& ship) const;
  float TractorStrength(int32_t unit) const;
  bool CanTractor(int32_t unit) const;
  bool ProjectsGravityWell(int32_t unit) const;
  bool EnemyGravityWellPresent(int32_t unit) const;
  // True only with reason 0; else the reason the unit cannot jump now (JumpBlocker).
  bool CheckJump(int32_t unit, uint8_t& reason) const;
  static float HitChance(const UnitClass& cls, float distance, float range);
  static float RangeFactor(float distance, float range);
  // The part of amount the side's commander adds to a squadron near the commander's ship.
  float CommanderBonus(int32_t unit, float amount) const;
  // Expected damage per second; with ignoreGeometry the attacker's best arc wherever the target is, a ship's
  // best arcs read from and kept in `arcs` where given.
  float DamageRate(int32_t attacker, int32_t target, bool ignoreGeometry, KeptBestArcs* arcs = nullptr) const;
  float HitPoints(int32_t unit) const;
  float NominalHitPoints(int32_t unit) const;
  // Seconds to destroy the unit under incoming damage per second; -1 when its shields keep up.
  float TimeToKill(int32_t unit, float incoming) const;
  // TimeToKill of a unit of `hitPoints` and shield recharge `recharge`.
  static float SecondsToKill(float hitPoints, float recharge, float incoming) {
    const float net = incoming - recharge;
    return net <= 0 ? -1.0f : hitPoints / net;
  }
  // The weight of a target with these categories for the list, with the place and category matched.
  static float MatchPriority(const TargetPriority& list, uint32_t categories, uint8_t& rank, uint8_t& category);
  // The place of the list that MatchPriority matches, -1 for none. Inline: a task force weighs its whole
  // target list by it.
  static int MatchedPlace(const TargetPriority& list, uint32_t categories) {
    const int used = std::min<int>(list.count, TargetPriority::kPlaces);
    for (int place = 0; place < used; ++place) {
      const uint8_t wanted = list.categories[static_cast<size_t>(place)];
      if (wanted < 32 && (categories & (uint32_t{1} << wanted)) != 0) return place;
    }
    return -1;
  }
  float SideStrength(int side) const;
  float SideHull(int side) const;
  // Both sides' strength and hull in one walk of the units.
  std::array<float, kSideCount> SideStrengths() const;
  std::array<float, kSideCount> SideHulls() const;
  // True when each side's SideHulls is sure to come out above its mark, told from the craft sums kept
  // (those of a squadron whose craft changed are added up and kept first) without walking the craft of
  // the others; false whenever that cannot be told, and always where the world keeps no sums. With
  // `keepStrengths`, where it keeps them, the same walk keeps SideStrengths as they stand for this tick.
  bool SideHullsSurelyAbove(const std::array<float, kSideCount>& marks, bool keepStrengths = false);
  // SideStrengths, as the end check kept them for this tick where the world keeps sums, else worked out now.
  std::array<float, kSideCount> SideStrengthsNow() const;
  // Adds up the craft of the squadrons that may be in the battle whose sums were forgotten, where the world
  // keeps them; and forgets a squadron's, for a pass that changes a craft's hull, shields or life.
  void KeepCraftSums();
  void ForgetCraftSums(const Squadron& squadron) {
    scratch.craftSums.Forget(static_cast<size_t>(&squadron - squadrons.data()));
  }
  // Lists afresh the ships whose hull may stand below kLowHullMark (see KeptLowHulls); from then on the
  // damage to a ship's hull lists it once it comes down there.
  void KeepLowHulls();
  void NoteHullLoss(const Ship& ship, const UnitClass* cls);
  // Those ships' places in `ships`, in order; every ship while the world keeps no list for them.
  PlacesMaybeInBattle ShipsMaybeLowOnHull() const {
    const bool kept = scratch.lowHulls.made && scratch.lowHulls.listed.size() == ships.size();
    return {scratch.lowHulls.places, kept, ships.size()};
  }
  // Drops the units gone from the battle since the last call from the lists of units and of ships the
  // passes walk (made afresh on the first call, or when the units are not those they were made for).
  void KeepUnitsInBattle();
  // The units, and the places in `ships` of the ships, that may still be in the battle: a pass still
  // passes over those who went since the last count.
  PlacesMaybeInBattle UnitsMaybeInBattle() const {
    const bool kept = scratch.unitsInBattle.counted == units.size() && !units.empty();
    return {scratch.unitsInBattle.places, kept, units.size()};
  }
  PlacesMaybeInBattle ShipsMaybeInBattle() const {
    const bool kept = scratch.unitsInBattle.counted == units.size() && !units.empty() &&
                      scratch.shipsInBattle.counted == ships.size();
    return {scratch.shipsInBattle.places, kept, ships.size()};
  }
  bool SidePresent(int side) const;
  bool SideHasUnitInPlay(int side) const;
  bool HasCompanion(int32_t unit) const;
  int64_t StalemateTicksLeft() const;
  Point SideAnchor(int side) const;
  static float BatteryCoverRadius();
  bool SideHasBatteries(int side) const;
  bool InBatteryCover(int side, Point point, float radius) const;
  bool UnderEnemyBatteries(int side, int32_t unit) const;
  static float BatteryHitChance(float distance);
  float BatteryDamageRate(int32_t unit) const;
  bool NullbeamReady(int32_t unit) const;
  bool StationOutnumbered(int32_t unit) const;

  // Builds the battery sites and their firing states from the defence setups (battle_setup.cpp).
  void SetUpBatteries();

  // What a checked command of these kinds does at once (fleet_signals.cpp, battle_station.cpp).
  void GiveSignal(uint8_t side, const SignalOrder& order);
  void FireNullbeam(uint8_t side, int32_t target);
  // `e` is the command's expanded unit list.
  void StartStationAttackRun(const BattleCommand& command, const std::vector<int32_t>& e);
  // Ends the attack run of the group on the station: its run orders go and its squadrons decide afresh.
  void CallOffStationRun(int32_t group, Station& station);

  // Appends a group with the new-group defaults; answers its index.
  int32_t AddGroup(uint8_t side, bool isFlight, std::string name);
  // Takes the unit out of its group's members and into `group`'s at its sorted place.
  void MoveToGroup(int32_t unit, int32_t group);

  // The unit's number among the named units of its side and type before it, from 1; unit indexes a setup.
  int32_t UnitOrdinal(int32_t unit) const;
  UnitName UnitDisplayName(int32_t unit, std::string_view classLabel) const;
  // The display name with the unit's role name as class label.
  std::string UnitEventName(int32_t unit) const;
  // The event name of a valid unit, empty for any other index: how status lines name targets.
  std::string TargetName(int32_t unit) const;

  // Appends the event name of the unit to the text; nothing for an index past the units.
  void AppendUnitEventName(std::string& text, int32_t unit) const;

  // Appends a log line about the unit (-1 none) made of its pieces in order: texts, whole numbers and
  // EventNameOf. Past 64 lines the oldest goes; the line is written into the room of the slot it takes,
  // so a battle under way allocates nothing for its log.
  template <class... Pieces>
  void LogEvent(uint8_t side, int32_t unit, const Pieces&... pieces) {
    std::string& text = events.PushLine(tick, side, unit);
    (AppendLogPiece(text, pieces), ...);
  }
  void AppendLogPiece(std::string& text, std::string_view piece) const { text.append(piece); }
  void AppendLogPiece(std::string& text, EventNameOf name) const { AppendUnitEventName(text, name.unit); }
  void AppendLogPiece(std::string& text, int64_t number) const;
  void AddMarker(uint8_t kind, Point position, float size, int32_t unit);
  // Takes the unit out of the battle for good, with its log line and explosion; the squadrons docked
  // aboard a destroyed ship go with it. Nothing for a unit already destroyed.
  void DestroyUnit(int32_t unit);
  // What became of every side and unit, from the world as it is now.
  BattleOutcome BuildOutcome() const;

  // The unit's heading, and the one it began the tick with: a battle's squadron's bearing worked out here
  // from the sum kept for it.
  float HeadingOf(int32_t unit) const;
  float PrevHeadingOf(int32_t unit) const;
  // Sets both outright.
  void SetHeadings(int32_t unit, float heading);

  // One tick of the battle; only the facade calls it.
  void Tick();

  // The passes of a tick, in their fixed order.
  void UpdateOrders();
  void RememberPositions();
  void UpdateCommandState();
  void UpdateTractorBeams();
  void DecideGroups();
  void DecideShips();
  void DecideSquadrons();
  void MoveShips();
  void FlyFighters();
  void UpdateSquadronCentroids();
  // The two as the tick runs them: the flight leaves in `placed` (one entry a squadron, by place in the
  // list) where the craft of each squadron it flew eight at a time stand, and the placing takes it from
  // there instead of walking those craft again. Nothing may move a craft between the two.
  void FlyFighters(std::span<FlownPlace> placed);
  void UpdateSquadronCentroids(std::span<FlownPlace> placed);
  void FlyAndPlaceSquadrons();
  void ResolveShots();
  // Asks that the squadrons' centroids and radii be those of the craft where they stand (the centroid
  // update ran since the craft last moved), as within a tick.
  void FireShipBatteries();
  // Counts down every reloading battery of the ships in play, answering those with a battery ready, in
  // the order of the ships; good until the next call.
  std::span<const ReadyShip> CountDownShipBatteries();
  // The group's targets as the batteries' range test sees them. While nothing moves (the ships' decisions
  // and the batteries' pass, between OpenReach and CloseReach) each group's are filled once, else afresh.
  const ReachList& GroupReach(int32_t group);
  // Fills the table of every unit as the range test sees it (scratch.unitReach) for the units as they stand.
  void RefreshUnitReach();
  void OpenReach();
  void CloseReach() { scratch.reachOpen = false; }
  void FireBatteries();
  void FireFighters();
  void RunDamageControl();
  void RunHangars();
  void UpdateWithdrawals();
  void UpdateBattleStations();
  void AdvanceClock();
  void CheckEnd();
  // Weapons fire and damage (weapons_fire.cpp, damage.cpp).
  // A fighter's bolt at a unit, or at craft `targetFighter` of it (-1: the unit as a whole).
  void FireFighterBolt(int32_t shooterUnit, int32_t fighter, int32_t target, int32_t targetFighter, uint8_t kind,
                       float damage, float chance, float speed);
  // Appends the shot with its arrival tick, at least one tick on.
  void LaunchShot(const Shot& shot, float speed);
  // Sets the `to` point of a planetary battery's shot, led by the target's flight time; a miss lands
  // beside the target at a point fixed by the battery and the tick.
  void AimBatteryShot(Shot& shot, Point targetPosition, Point targetVelocity, float targetRadius, float speed,
                      int32_t batteryIndex);
  void DamageFighter(int32_t unit, int32_t fighter, float amount);
  void DamageShip(int32_t unit, float amount, uint8_t weaponKind, uint8_t systemFocus, bool fromBattery);
  // Degrades system 0 shield recharge, 1 weapon recharge, 2 tractor beam, 3 engines or 4 hyperdrive.
  void HitSystem(int32_t unit, int system);
  // End of weapons fire and damage.
  // Per group and ship, the decisions of the task-force and ship passes.
  void BuildGroupTargets(int32_t group);
  void DecideGroupTargets(int32_t group);
  // DamageRate(ship's unit, target, true), kept per ship while the task forces of a tick decide; a unit's
  // hit points and status, kept per unit for them.
  // Inline where the rate is kept: a task force adds up the fire of its side's other ships at their
  // targets.
  float SteadyFireAt(int32_t ship, int32_t target) {
    if (scratch.fireRatesOpen && ship >= 0 && static_cast<size_t>(ship) < scratch.fireRates.size()) {
      const FireRate& known = scratch.fireRates[static_cast<size_t>(ship)];
      if (known.target == target) return known.rate;
    }
    return FreshFireAt(ship, target);
  }
  // SteadyFireAt for a rate not kept yet.
  float FreshFireAt(int32_t ship, int32_t target);
  UnitStanding StandingOf(int32_t unit);
  // The unit's hit points and status as HitPoints and StatusBits give them, a squadron's craft walked once.
  UnitStanding FreshStanding(int32_t unit) const;
  // The ship's SteadyDamageRates kept while the task forces of a tick decide, for targets in play; null
  // for a unit that is no ship and outside those decisions.
  const SteadyDamageRates* KeptRates(int32_t unit) const;
  void ManoeuvreGroup(int32_t group);
  void DecideShip(int32_t ship);
  // The same, finding the ships in the way through a grid of the ships in play.
  void DecideShip(int32_t ship, const ShipGrid& nearby);
  // The group's targets that are capital ships in play, in list order, as the facing choice's gap test
  // sees them; and its members in play keeping station (no orders of their own), their positions added up
  // in member order, with the direction of its formation's heading. While the ships decide (between
  // OpenSteering and CloseSteering, when nothing moves, joins or leaves a group) each group's are worked
  // out once, else afresh.
  const ReachList& GroupShipTargets(int32_t group);
  const GroupSteering& GroupKeepers(int32_t group);
  void OpenSteering();
  void CloseSteering() { scratch.steeringOpen = false; }

  // Group manoeuvre (group_manoeuvre.cpp). `group` may be -1 for a ship acting on its own; the goal and
  // approach computations latch the group's approach side.
  GroupGoal ComputeGroupGoal(int32_t group, uint8_t side, std::span<const int32_t> members,
                             const ShipDoctrine& doctrine, std::span<const UnitOrder> orders, int32_t target);
  // Spreads the members over the formation's slots about point, writing their goals and offsets.
  void AssignFormation(int32_t group, std::span<const int32_t> members, Point point, float heading,
                       uint8_t formation);
  GroupGoal ApproachGoal(int32_t group, uint8_t side, std::span<const int32_t> members, Point centroid,
                         const ShipDoctrine& doctrine, int32_t target, uint8_t approach);
  // A point between the escorted unit and the nearest threat to it.
  GroupGoal EscortGoal(uint8_t side, int32_t unit) const;
  // EscortGoal, kept while the task forces of a tick decide.
  GroupGoal KeptEscortGoalOf(uint8_t side, int32_t unit);
  // The centre of the side's fighting line and of the enemy's fleet.
  std::pair<Point, Point> FleetCentres(uint8_t side) const;
  // Ship steering (ship_movement.cpp): the heading bringing the most firepower to bear for the facing mode.
  FacingChoice ChooseFacing(int32_t unit, uint8_t facing, Point goal) const;
  // The same with the ship's task force's targets as GroupReach or GroupShipTargets gives them: entries
  // that are not ships are passed over.
  FacingChoice ChooseFacing(int32_t unit, uint8_t facing, Point goal, const ReachList& listed) const;
  // Where a ship's goal lies from it: its bearing and distance, as plane::BearingTo and Distance give them.
  struct GoalSight {
    float bearing = 0;
    float distance = 0;
  };
  // The same with the sight of the goal from the ship and its TurnRate already worked out.
  FacingChoice ChooseFacingFrom(int32_t unit, uint8_t facing, const GoalSight& sight, const ReachList& listed,
                                float turnRate) const;

  // Hangars (hangars.cpp). The point a side's reserve squadrons launch from and dock at.
  Point ReservePoint(int side) const;
  // Room left aboard a unit in play for more squadrons; 0 for anything else.
  int32_t FreeHangarSlots(int32_t unit) const;
  // Counts one hangar's launch timer down for the tick: true once it is due to launch, at 0.
  bool LaunchDue(uint8_t side, int32_t& timer) const;
  // A hangar due to launch: a carrier or station unit, or -1 for the side's reserve, puts the first squadron
  // aboard that may go into space and sets its timer anew. `docked` holds, in order, the places in
  // `squadrons` of at least every squadron docked now.
  void LaunchFromHangar(int32_t hangar, uint8_t side, int32_t& timer, std::span<const int32_t> docked);
  // Puts a docked squadron's unit into space off its carrier's port side.
  void LaunchSquadron(int32_t unit);
  // Finds new carriers for the squadrons in space whose carrier is lost.
  void RehomeSquadrons(int32_t carrier);

  // Squadron behaviour and fighter flight (squadron_flight.cpp). The best enemy unit of `kind` (ship or
  // squadron) within `radius` of `centre` by the doctrine's priorities, with the place and category matched;
  // -1 with none.
  int32_t FindFighterTarget(int32_t unit, const FlightDoctrine& doctrine, UnitKind kind, Point centre, float radius,
                            uint8_t& slot, uint8_t& category) const;
};

// The battle description the world was built from, as it keeps its copy: name, parameter block, unit and
// side records.
BattleSetup SetupCopyOf(const World& world);

// Inline: the side's strength, the weapon factors and the end checks ask them of every unit each tick.
inline bool World::TakesPart(int32_t unit) const {
  if (!ValidUnit(unit)) return false;
  const Unit& u = units[static_cast<size_t>(unit)];
  return u.inPlay || SquadronTakesPart(u, SquadronOf(unit));
}
inline bool World::SquadronTakesPart(const Unit& u, const Squadron* squadron) const {
  if (u.inPlay) return true;
  if (squadron == nullptr || u.state != 0 || squadron->state != 0) return false;
  return squadron->homeCarrier == -1 ||
         (ValidUnit(squadron->homeCarrier) && units[static_cast<size_t>(squadron->homeCarrier)].inPlay);
}

// Inline: the target choices weigh every candidate by it.
inline float World::MatchPriority(const TargetPriority& list, uint32_t categories, uint8_t& rank, uint8_t& category) {
  const int place = MatchedPlace(list, categories);
  if (place >= 0) {
    rank = static_cast<uint8_t>(place);
    category = list.categories[static_cast<size_t>(place)];
    return kPriorityWeights[place];
  }
  rank = 255;
  category = static_cast<uint8_t>(TargetCategory::kNearest);
  return kNoMatchWeight;
}

template <auto Member>
auto World::EffectiveShipField(int32_t unit) const {
  constexpr uint32_t bit = FieldBitOf(Member);
  static_assert(bit != 0, "a member of ShipDoctrine that is one of its fields");
  if (!ValidUnit(unit)) return ShipDoctrine{}.*Member;
  return EffectiveShipField<Member>(units[static_cast<size_t>(unit)]);
}

template <auto Member>
auto World::EffectiveShipField(const Unit& u) const {
  constexpr uint32_t bit = FieldBitOf(Member);
  static_assert(bit != 0, "a member of ShipDoctrine that is one of its fields");
  if ((u.overrideMask & bit) != 0) return u.shipDoctrine.*Member;
  if (const Group* group = GroupAt(u.group)) return group->shipDoctrine.*Member;
  return ShipDoctrine{}.*Member;
}

// HullFraction of a ship or station's `hull` or of a squadron, its record at hand; `cls` is the unit's class,
// none for a unit without one. Inline: the side's strength asks it of every unit each tick.
inline float ClassHullFraction(float hull, const UnitClass* cls) {
  return cls != nullptr && cls->hullMax > 0 ? std::clamp(hull / cls->hullMax, 0.0f, 1.0f) : 0.0f;
}
inline float SquadronHullFraction(const Squadron& squadron) {
  return squadron.fighterCount > 0
             ? std::clamp(static_cast<float>(squadron.alive) / static_cast<float>(squadron.fighterCount), 0.0f, 1.0f)
             : 0.0f;
}

// The class of a unit the caller knows to exist.
inline const UnitClass& ClassOf(const World& world, int32_t unit) { return world.classes[static_cast<size_t>(unit)]; }
// Whether a saved unit index names a unit or none (-1).
inline bool UnitOrNone(const World& world, int32_t unit) { return unit == -1 || world.ValidUnit(unit); }

inline const UnitClass* World::ClassIfAny(int32_t unit) const {
  return ValidUnit(unit) && HoldsIndex(classes, unit) ? &classes[static_cast<size_t>(unit)] : nullptr;
}

inline float World::HullFraction(int32_t unit) const {
  const UnitClass* unitClass = ClassIfAny(unit);
  if (const Ship* ship = ShipOf(unit)) return ClassHullFraction(ship->hull, unitClass);
  if (const Squadron* squadron = SquadronOf(unit)) return SquadronHullFraction(*squadron);
  if (const Station* station = StationOf(unit)) return ClassHullFraction(station->hull, unitClass);
  return 0.0f;
}

}  // namespace qor::battle
