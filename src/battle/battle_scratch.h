// The working lists a world's passes reuse from tick to tick, so that a battle under way allocates nothing
// in a tick once the lists have grown to its size. They hold nothing between two uses: they are never
// saved, compared or copied, and a copied world starts with empty ones.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "battle/battery_targets.h"
#include "battle/group_goal.h"
#include "battle/plane_geometry.h"
#include "battle/ship_grid.h"
#include "battle/target_entry.h"
#include "battle/task_force_targets.h"
#include "battle/unit_class.h"

namespace qor::battle {

// What the squadrons deciding in one tick know of a unit they weigh as a target, once asked: its hit
// points and status, and how much its state draws them. The task forces deciding in a tick know its hit
// points and status once its stamp is theirs.
struct UnitStanding {
  float hitPoints = 0;
  uint32_t status = 0;
  uint8_t known = 0;
  uint8_t strengthKnown = 0;
  uint16_t stamp = 0;
  float strength = 0;
};

// A ship's damage rate at a target, wherever the target is, while the task forces decide.
struct FireRate {
  int32_t target = -1;
  float rate = 0;
};

// The direction of each craft's (or ship's) heading as last worked out, with the heading it was worked out
// for: the flight works it out for every craft it steers, and the passes after it ask it again of the same
// heading; a ship holding its course asks it of last tick's.
class HeadingDirections {
 public:
  // The kept directions as a pass holds them while it asks for craft after craft: the answers of Of, without
  // finding the list again after each sine and cosine worked out. Good until the next Fit.
  class View {
   public:
    // plane::Direction(heading), kept for the craft.
    Point Of(size_t craft, float heading) const {
      if (craft >= count_) return plane::Direction(heading);
      return OfListed(craft, heading);
    }
    // The same for a craft known to lie below the count fitted, as every craft of the list it was fitted
    // to does: the flight asks this several times a craft. A fresh entry holds the direction of a heading
    // of +0, which answers for that heading as well as any, so a lookup only compares the heading.
    Point OfListed(size_t craft, float heading) const {
      const uint32_t bits = std::bit_cast<uint32_t>(heading);
      if (bits_[craft] != bits) {
        Point direction;
        plane::WriteDirection(heading, direction);
        Keep(craft, heading, direction);
        return direction;
      }
      return {x_[craft], y_[craft]};
    }
    // Keeps `direction`, plane::Direction(heading) as a walk worked it out, for a craft below the count.
    void Keep(size_t craft, float heading, Point direction) const {
      bits_[craft] = std::bit_cast<uint32_t>(heading);
      x_[craft] = direction.x;
      y_[craft] = direction.y;
    }
    // The kept entries as columns, for a walk that reads or keeps them eight at a time: entry k's heading
    // bits, and its direction along each axis. Each holds kLanePad entries past the count, so that eight
    // from any entry on lie within it.
    uint32_t* Bits() const { return bits_; }
    float* X() const { return x_; }
    float* Y() const { return y_; }

   private:
    friend class HeadingDirections;
    View(uint32_t* bits, float* x, float* y, size_t count) : bits_(bits), x_(x), y_(y), count_(count) {}
    uint32_t* bits_;
    float* x_;
    float* y_;
    size_t count_;
  };
  static constexpr size_t kLanePad = 8;

  // Keeps room for `count` craft; a change of count forgets every direction.
  void Fit(size_t count) {
    if (count_ == count && !bits_.empty()) return;
    const Point fresh = plane::Direction(0.0f);
    bits_.assign(count + kLanePad, 0);
    x_.assign(count + kLanePad, fresh.x);
    y_.assign(count + kLanePad, fresh.y);
    count_ = count;
  }
  View Open() { return View(bits_.data(), x_.data(), y_.data(), count_); }
  // plane::Direction(heading), kept for the craft.
  Point Of(size_t craft, float heading) { return Open().Of(craft, heading); }

 private:
  std::vector<uint32_t> bits_;
  std::vector<float> x_;
  std::vector<float> y_;
  size_t count_ = 0;
};

// Per ship its turn rate and top speed as last worked out, with what they were worked out from: ships move
// every tick, and a ship's engines, power, ion and tractor state and its side's command change seldom. Only
// a world no one else writes keeps them, a Battle's: there a ship's unit, its side and its class stay as
// they were set up, so the key need not hold them. A state read in forgets them.
class KeptMotionLimits {
 public:
  // What a ship's limits stand on that the battle changes: its speed damage and power settings, ion and
  // tractor state, as the ship movement packs them, with kKnown set.
  struct Key {
    uint64_t state = 0;
    uint32_t tractorPull = 0;
    bool operator==(const Key&) const = default;
  };
  // Set in every key made from a ship, so that a fresh entry matches none.
  static constexpr uint64_t kKnown = uint64_t{1} << 63;
  struct Limits {
    float turnRate = 0;
    float speed = 0;
  };

  void Enable() { enabled_ = true; }
  void ForgetAll() { kept_.assign(kept_.size(), Kept{}); }
  // Keeps room for `count` ships under the sides' command ratings given; a change of either forgets every
  // ship's limits.
  void Fit(size_t count, uint64_t commands) {
    if (kept_.size() == count && commands_ == commands) return;
    kept_.assign(count, Kept{});
    commands_ = commands;
  }
  // The limits kept for the ship at `place` (below the count fitted) when worked out from `key`, else null;
  // always null where limits are not kept.
  const Limits* Find(size_t place, const Key& key) const {
    const Kept& kept = kept_[place];
    return kept.key == key ? &kept.limits : nullptr;
  }
  void Keep(size_t place, const Key& key, Limits limits) {
    if (enabled_) kept_[place] = {key, limits};
  }

 private:
  struct Kept {
    Key key;
    Limits limits;
  };
  bool enabled_ = false;
  std::vector<Kept> kept_;
  uint64_t commands_ = 0;
};

// Per ship, what its guns are worth against a ship in each arc, at every gap. A gun counts wholly within its
// range, half within the falloff beyond it and not at all farther, so the values change only at those
// edges: between two of them they are the very sums a walk of the guns adds up at any gap there. Only a
// world no one else writes keeps them, a Battle's, whose classes stay as they were set up; a state read
// in forgets them.
class KeptGunBands {
 public:
  // Two edges a gun, at most.
  static constexpr size_t kMostEdges = 2 * kMaxClassWeapons;
  struct Bands {
    // The edges ascending, none of them not a number, and infinity after the last.
    std::array<float, kMostEdges> edges{};
    // Per band the values by arc: band k holds the gaps at or below edge k and above those before it; the
    // bands from the count of edges on hold the gaps above every edge and one that is not a number.
    std::array<std::array<float, kArcCount>, kMostEdges + 1> values{};
    // The band of `gap`: the edges it lies above, the padding's infinities too for one not a number.
    size_t BandOf(float gap) const {
      int32_t above = 0;
      for (const float edge : edges) above += static_cast<int32_t>(!(gap <= edge));
      return static_cast<size_t>(above);
    }
  };

  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }
  void ForgetAll() {
    bandsOf_.clear();
    bands_.clear();
  }
  // Whether bands are kept for a world of `units` units: they are filled once for all its ships.
  bool FilledFor(size_t units) const { return !bandsOf_.empty() && bandsOf_.size() == units; }
  // Starts a fill for a world of `units` units and `ships` ships, none of them with bands yet.
  void StartFill(size_t units, size_t ships) {
    bandsOf_.assign(units, -1);
    bands_.clear();
    bands_.reserve(ships);
  }
  // The bands to fill for `unit` (below the count the fill started with).
  Bands& Add(size_t unit) {
    bandsOf_[unit] = static_cast<int32_t>(bands_.size());
    return bands_.emplace_back();
  }
  // The bands kept for `unit`, else null.
  const Bands* Of(int32_t unit) const {
    if (static_cast<size_t>(unit) >= bandsOf_.size()) return nullptr;
    const int32_t at = bandsOf_[static_cast<size_t>(unit)];
    return at < 0 ? nullptr : &bands_[static_cast<size_t>(at)];
  }

 private:
  bool enabled_ = false;
  // Per unit its bands' place in `bands_`, -1 for none.
  std::vector<int32_t> bandsOf_;
  std::vector<Bands> bands_;
};

// Per squadron, sums over its live craft in run order as last added up, kept while none of its craft's
// hulls, shields or lives changes: the passes that change them forget the squadron's sums. Only a world no
// one else writes keeps them: a Battle's, which hands its world out read-only, not one a test writes into.
class KeptCraftSums {
 public:
  struct Sums {
    float hitPoints = 0;  // hull and shields, as HitPoints adds them
    float shields = 0;
    // The hulls alone, and the lowest of them (0 when none is lower), for the bound of the side's hull total.
    float hulls = 0;
    float lowestHull = 0;
  };

  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }
  // Room for `count` squadrons; a change of count forgets every sum.
  void Fit(size_t count) {
    if (kept_.size() != count) kept_.assign(count, Kept{});
  }
  void Forget(size_t place) {
    if (place < kept_.size()) kept_[place].known = false;
  }
  void ForgetAll() { kept_.assign(kept_.size(), Kept{}); }
  // The sums kept for the squadron at `place`, else null.
  const Sums* Find(size_t place) const {
    return enabled_ && place < kept_.size() && kept_[place].known ? &kept_[place].sums : nullptr;
  }
  bool Known(size_t place) const { return Find(place) != nullptr; }
  void Keep(size_t place, Sums sums) {
    if (enabled_ && place < kept_.size()) kept_[place] = {sums, true};
  }

 private:
  struct Kept {
    Sums sums;
    bool known = false;
  };
  std::vector<Kept> kept_;
  bool enabled_ = false;
};

// An entry of a task force's target list as far as it is the same for every group of the side with the
// same priority sparing the same ships: the entry with its weight before the finish-off rule, its
// priority weight, and what the members' damage rates ask of the target.
struct PlainTarget {
  int32_t unit = -1;
  uint32_t facts = 0;
  uint8_t matchedRank = 255;
  uint8_t matchedCategory = 18;
  float weight = 0;
  float match = 0;
  SteadyDamageRates::TargetKind kind = SteadyDamageRates::TargetKind::kOther;
  float agility = 0;
  bool shieldsUp = false;
  // Its hit points and, under a finish-off rule, its shield recharge; its slot among the list's rates.
  float hitPoints = 0;
  float recharge = 0;
  uint32_t slot = 0;
};

// A side's plain target entries for the task forces deciding in one tick, under `priority` and sparing
// `shielded`, with the list they sort into for a group with no finish-off rule.
struct SideTargets {
  bool filled = false;
  TargetPriority priority;
  std::vector<int32_t> shielded;
  std::vector<PlainTarget> entries;
  EntryRateSlots slots;
  // The sorted target list those entries make without a finish-off rule, once a group has made it.
  bool sortedFilled = false;
  std::vector<TargetEntry> sorted;
  // That list's number among the sorted lists made (from 1), which tells it from any other.
  int64_t sortedNumber = 0;
};

// A squadron in space as the squadrons deciding in one tick see it: its centre, the reach of its craft about
// it and its unit.
struct SquadronSpread {
  Point centroid;
  float radius = 0;
  int32_t unit = -1;
};

// The goal of a task force of `side` escorting `unit`, worked out while the task forces of a tick decide.
struct KeptEscortGoal {
  uint8_t side = 0;
  int32_t unit = -1;
  GroupGoal goal;
};

// The tangent of a squadron's turn limit, with the limit it was worked out for.
struct KeptTangent {
  uint32_t limitBits = 0;
  bool known = false;
  double tangent = 0;
};

// What the ships of one task force deciding in one tick share, each part worked out once asked: the task
// force's targets that are capital ships in play, as the facing choice's gap test sees them, and the
// positions of its members keeping station, added up in member order, with their count and the direction
// of the formation's heading.
struct GroupSteering {
  bool targetsKnown = false;
  ReachList targets;
  // The group whose `targets` this one reads once known: itself, or a group listing the same units.
  int32_t targetsOwner = -1;
  bool keepersKnown = false;
  Point keeperSum;
  int32_t keepers = 0;
  Point formation;
};

// Places in a list, in order, as counted out of a list of `counted` entries (none counted yet while 0).
struct KeptPlaces {
  std::vector<int32_t> places;
  size_t counted = 0;
  // Goes up whenever the places are made afresh or some dropped, so that a table filled along them knows
  // whether they are still the places it was filled along.
  size_t edits = 0;
};

// A ship of the batteries' pass with a battery ready: its place in the ships and its ready batteries
// (bit j for battery j).
struct ReadyShip {
  uint32_t place = 0;
  uint32_t ready = 0;
};

// The ships, by place in the world's list and in that order, whose hull may stand below kLowHullMark of
// their class's: of those not gone from the battle when the units were last counted, every ship whose hull
// stood there when the list was made or has come down there since, and every ship its unit's record is not
// (whose hull fraction is that record's). Damage only ever takes from a hull and nothing in a battle mends
// one, so a ship listed stays listed until it goes. Made when a battle takes over its world, whose passes
// then note each hull's loss; until then (and once a state is read in) none is kept.
struct KeptLowHulls {
  std::vector<int32_t> places;
  std::vector<uint8_t> listed;
  bool made = false;
};

// The ships the tractor beams' pass walks, by place in the world's list and in that order: those fitted
// with a beam, those whose unit names no class, and those holding a lock when the list was made. Any other
// ship holds nothing and never will: only the pass makes a lock, and only with a beam, and a battle's
// classes stay as they were set up. Likewise only the pass adds a pull, so the ships it pulled last are
// the only ones whose pull is not already zero. Made on a battle's first pass, once enabled (a battle's
// world is, and no one else writes it); forgotten when a state is read in.
struct KeptTractorShips {
  std::vector<int32_t> holders;
  std::vector<int32_t> pulled;
  // The ships spooling as a pass begins, by place: room for every ship once the lists are made.
  std::vector<int32_t> spooling;
  size_t ships = 0;
  size_t classes = 0;
  bool enabled = false;
  bool made = false;
};

// The soonest tick a ship in play decides, as the ships' pass last found it: no pass before it has a ship
// to decide. Only that pass puts a ship's decision off, and a command given to a ship brings it to the
// tick it is given at, which brings this along. Kept in a battle's world, which no one else writes; 0, for
// a pass that walks the ships, once a state is read in.
struct KeptShipDecisions {
  int64_t soonest = 0;
  bool enabled = false;
};

// The ships the withdrawals' pass walks, by place in the world's list and in that order: those spooling and
// those whose doctrine's rule may send them away when the list was made. Any other ship passes through the
// pass untouched until a command (a doctrine, an order, a regroup), a new group or a withdrawal begun
// changes what its rule or its spool is; each of those forgets the list, and the next pass makes it again.
// Made once enabled (a battle's world is, and no one else writes it); forgotten when a state is read in.
struct KeptWithdrawalShips {
  std::vector<int32_t> places;
  bool enabled = false;
  bool made = false;
};

// Where a squadron's live craft stand once they flew this tick, as the flight walks that fly them eight at a
// time leave it for the squadrons' placing after them: their centre, the largest squared distance of one
// from it, the sum of their headings' directions added up craft by craft in run order, and their count.
struct FlownPlace {
  Point centre;
  Point headings;
  float extentSquared = 0;
  int32_t living = 0;
  uint8_t known = 0;
};

// Side strengths worked out for the tick `tick` (none for -1).
struct KeptStrengths {
  int64_t tick = -1;
  std::array<float, 2> strengths{};
};

struct BattleScratch {
  BattleScratch() = default;
  BattleScratch(const BattleScratch&) {}
  // A world given another's state counts its craft places, units and squadrons in the battle afresh, adds up
  // its craft afresh, and compares its groups' lists afresh, as a copy does.
  BattleScratch& operator=(const BattleScratch&) {
    craftPlacesSettled.clear();
    unitReachWhole = false;
    unitsInBattle.counted = 0;
    shipsInBattle.counted = 0;
    squadronsInBattle.counted = 0;
    markersInTickOrder = false;
    ForgetKeptState();
    return *this;
  }
  // For a world whose state was replaced (a copy given it, or a saved state read in): what is kept from
  // tick to tick is worked out afresh, the groups' lists compared afresh.
  void ForgetKeptState() {
    craftSums.ForgetAll();
    craftGunsAtRest.clear();
    gunBands.ForgetAll();
    shipMotion.ForgetAll();
    lowHulls.made = false;
    tractorShips.made = false;
    shipDecisions.soonest = 0;
    withdrawalShips.made = false;
    shipBestArcs.clear();
    shipRates.clear();
    endStrengths.tick = -1;
    ForgetListMatches();
  }
  // For a world whose groups' lists were replaced other than by their decisions.
  void ForgetListMatches() {
    targetsOwners.Forget();
    reachOwners.Forget();
  }

  // The one grid of the ships in play: built for the ships' decisions, then again for the pushes apart.
  ShipGrid grid;
  // Per ship the direction of the heading it last moved along, kept as the craft's are: a ship holding its
  // course moves along the very vector it did last tick, without its sine and cosine worked out again.
  HeadingDirections shipDirections;
  // Per ship its motion limits, kept while nothing they stand on changes.
  KeptMotionLimits shipMotion;
  // Per ship its guns' values against a ship by arc and gap, for the threats its facing choice weighs.
  KeptGunBands gunBands;
  // Ships near a deciding ship; near a ship being pushed, and near where the push left it.
  std::vector<int32_t> nearShips;
  std::vector<int32_t> pushNear;
  std::vector<int32_t> pushAgain;
  // Per group, what its ships deciding share, and per unit 1 for a capital ship in play; open only while
  // they decide.
  std::vector<GroupSteering> groupSteering;
  std::vector<uint8_t> shipInPlay;
  bool steeringOpen = false;
  // Per side the groups whose targets were gathered while the ships decide.
  ListOwners targetsOwners;
  // A task force's target choice: its members in play, the units its targets must spare, and per unit the
  // members' guns, the fire already on it and how many ships of the side and of the group aim at it.
  std::vector<int32_t> targetMembers;
  std::vector<int32_t> shielded;
  // A task force's members' damage rates wherever the target is, for the finish-off weight: outside the
  // task forces' decisions, those of its members worked out for it.
  std::vector<SteadyDamageRates> memberFire;
  // A task force's target list as its members' choice sees it, and per entry the target's hit points and
  // shield recharge once asked.
  std::vector<EntryView> entryViews;
  // The same list's positions, radii and squadron marks side by side, and a member's falloff of each.
  std::vector<float> entryX;
  std::vector<float> entryY;
  std::vector<float> entryRadius;
  std::vector<int32_t> entryCraft;
  std::vector<float> entryFalloff;
  // The places of the entries a member's choice weighs.
  std::vector<int32_t> entryOpen;
  std::vector<float> entryHitPoints;
  std::vector<float> entryRecharge;
  // Per unit, its place in that list; -1 for none.
  std::vector<int32_t> entryPlaceOf;
  // Per entry its priority weight times its weight under `weightedPriority`, and its rate slot; a
  // member's rate at each slot.
  std::vector<float> entryWeighted;
  std::optional<TargetPriority> weightedPriority;
  EntryRateSlots entryRateSlots;
  std::vector<float> slotRates;
  // While the task forces of a tick decide, the list the entry views above were made for.
  bool entryViewsKept = false;
  std::vector<TargetEntry> entryViewsList;
  // The sorted lists of the sides made so far; the group whose list was last built as one of them and
  // that list's number; the number of the list the entry views were made for (0: none such).
  int64_t sortedListsMade = 0;
  int32_t builtSortedGroup = -1;
  int64_t builtSorted = 0;
  int64_t entryViewsSorted = 0;
  // Per ship, its damage rate at the target it was last asked for in this tick's task-force decisions;
  // open only while they run, as is `standing` for them.
  std::vector<FireRate> fireRates;
  bool fireRatesOpen = false;
  // Per ship, its damage rates wherever the target is, for those decisions; and its best arcs, kept from
  // tick to tick while the ships are those they were worked out for, in a world the battle alone writes.
  std::vector<SteadyDamageRates> shipRates;
  std::vector<KeptBestArcs> shipBestArcs;
  // Per side, its ships in play in ship order; kept while the task forces of a tick decide.
  std::array<std::vector<int32_t>, 2> sideShips;
  bool sideShipsKept = false;
  std::vector<float> guns;
  std::vector<float> assigned;
  // Per target of the list, the members' scores added up, for a concentrating task force's focus.
  std::vector<float> focusSums;
  std::vector<int32_t> sideCounts;
  std::vector<int32_t> groupCounts;
  // The escort goals worked out in those decisions so far: nothing an escort goal reads moves then, and
  // the task forces of a side screening one ship all ask the same.
  std::array<KeptEscortGoal, 8> escortGoals;
  size_t escortGoalCount = 0;
  // A task force's manoeuvre: its steering members, and the members a formation sorts with their keys.
  std::vector<int32_t> steering;
  std::vector<float> steeringKeys;
  std::vector<int32_t> formation;
  std::vector<float> formationKeys;
  // The places in a ship's group target list within reach of its guns, for its batteries' choice; per
  // group its targets as the range test sees them, and whether the batteries' pass has filled them yet.
  std::vector<int32_t> batteryCandidates;
  // The ships the batteries' pass found a battery ready on this tick, in the order it walks them.
  std::vector<ReadyShip> readyShips;
  BatteryTargets batteryTargets;
  std::vector<ReachList> groupReach;
  std::vector<uint8_t> groupReachFilled;
  // Per group filled, the group whose list it reads.
  std::vector<int32_t> groupReachOwner;
  bool reachOpen = false;
  // A task force's target list before its finish-off weights: per side while the task forces of a tick
  // decide (kept only through that pass), else for the one list.
  std::array<SideTargets, 2> sideTargets;
  std::vector<PlainTarget> plainTargets;
  EntryRateSlots plainSlots;
  // A finish-off task force's fire at each rate slot of its list.
  std::vector<float> slotFire;
  // A list being sorted by score: its sort keys, and its entries as they were filled in.
  std::vector<uint64_t> targetKeys;
  std::vector<TargetEntry> targetsFilled;
  // Every unit as the range test sees it, for the whole pass.
  std::vector<ReachEntry> unitReach;
  bool unitReachFilled = false;
  // Whether that table was last filled whole while the units in the battle were counted, and the count's
  // edits then: while they stand, every unit the count left out was gone at that fill or went since and is
  // still counted, so its entry stays -1 and a refill need walk only the units counted.
  bool unitReachWhole = false;
  size_t unitReachEdits = 0;
  // The squadrons docked as the hangars' pass begins, by place in the world's list.
  std::vector<int32_t> dockedSquadrons;
  // A station attack run's flight, walked over a copy because losses change it.
  std::vector<int32_t> runMembers;
  // Per craft, the direction of its heading; per squadron, the tangent of its turn limit.
  HeadingDirections craftDirections;
  std::vector<KeptTangent> turnTangents;
  // Per squadron, where the flight left its craft for the placing of the same tick; none known between ticks.
  std::vector<FlownPlace> flownPlaces;
  // Per unit, its hit points and status for the task forces, then the squadrons, deciding this tick; per side, the ships
  // (2 side) and squadrons (2 side + 1) of the other side in play.
  std::vector<UnitStanding> standing;
  std::array<std::vector<int32_t>, 4> enemiesInPlay;
  // Per side, the other sides' squadrons in space while the squadrons decide, in list order.
  std::array<std::vector<SquadronSpread>, 2> enemySquadronsInSpace;
  // Per craft, the direction of the heading it last broke away in.
  HeadingDirections breakDirections;
  // Per side the groups whose lists the batteries' pass has gathered.
  ListOwners reachOwners;
  // Per squadron, 1 once its craft's last places were copied while it was out of space: they stay so until
  // it is in space again.
  std::vector<uint8_t> craftPlacesSettled;
  // Per squadron, 1 once the fire pass found every live craft's gun and torpedo countdowns run down while
  // the squadron had no target: only a craft's own shot starts them again (and no craft comes back to
  // life), so the countdown walk passes the squadron over until it has a target. Kept where the craft sums
  // are, in a world no one else writes; a state read in forgets them.
  std::vector<uint8_t> craftGunsAtRest;
  // Per unit, 1 while a squadron docked as the hangars' pass begins calls it home.
  std::vector<uint8_t> holdsDocked;
  // The units, and the ships by place in the world's list, not gone from the battle when last counted. A
  // unit gone (out of play, destroyed or withdrawn) never comes back, so each list holds at least every one
  // still in the battle.
  KeptPlaces unitsInBattle;
  KeptPlaces shipsInBattle;
  // How many units went from the battle (destroyed or jumped) since those lists were last counted: while
  // none did, counting them again would drop nothing. A unit a test writes gone stays listed until the next
  // count, as one gone within a tick does, which every walk passes over.
  size_t unitsGoneSinceCount = 0;
  // The squadrons, by place in the world's list, neither destroyed nor jumped when the flight last counted
  // them: neither ever comes back, so the list holds every squadron docked or in space.
  KeptPlaces squadronsInBattle;
  // Per squadron, its craft's sums while they stand.
  KeptCraftSums craftSums;
  // The ships whose hull may be low, for the commanders' damage checks.
  KeptLowHulls lowHulls;
  // Whether the markers are known to stand in tick order, so that those expired lead the list: checked when
  // the whole list is walked, kept by each marker added, and held only where the craft sums are, in a world
  // no one else writes.
  bool markersInTickOrder = false;
  // The ships the tractor pass walks, and those it pulled last.
  KeptTractorShips tractorShips;
  // The soonest tick a ship in play decides.
  KeptShipDecisions shipDecisions;
  // The ships the withdrawals' pass walks.
  KeptWithdrawalShips withdrawalShips;
  // Whether shipRates were made with the ships' kept best arcs, to serve from tick to tick.
  bool shipRatesKeepArcs = false;
  // The stamp of the task forces' decisions open, which a standing worked out for them holds.
  uint16_t standingStamp = 0;
  // The stations in play as the pushes apart begin, where they stand and their radii.
  struct StationSpot {
    Point centre;
    float radius = 0;
  };
  std::vector<StationSpot> stationSpots;
  // Per side, the places of its last sorted target list in the order they sorted into, which the next
  // sort for a task force of the side tries first (the sort checks that order, so any order serves).
  std::array<std::vector<uint32_t>, 2> sortedOrders;
  // The side strengths the end check's walk worked out, for the command state of the tick it stamped. Between
  // the end check and the next tick's command state only the commands, the withdrawals they begin and the
  // orders' upkeep write the world, none of them what the strengths stand on but through ApplyCommand,
  // LaunchSquadron or DestroyUnit, which drop them; and only a world keeping craft sums, which the battle's
  // passes alone write, keeps them.
  KeptStrengths endStrengths;
};

}  // namespace qor::battle
