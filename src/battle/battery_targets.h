// The batteries' reach and target choice: a group's list as the range test sees it, the candidates of a
// ship's batteries within their longest range, and the unit each battery fires at.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "battle/battle_records.h"
#include "battle/target_entry.h"

namespace qor::battle {

struct Group;
struct World;

// The unit battery `battery` of ship `unit` fires at, -1 none; `craft` names the fighter aimed at when
// the target is a squadron, else -1.
int32_t ChooseBatteryTarget(const World& world, int32_t unit, int battery, int32_t& craft);
// The same over `candidates`, the positions in the group's target list that GatherBatteryCandidates gave
// for the ship since anything last moved, with the ship's effective doctrine. `extentsHold` says every
// squadron in space has its centroid and radius from its craft where they stand now (the batteries' pass
// of a tick): a squadron wholly beyond a battery's arc is then passed over without a look at its craft.
int32_t ChooseBatteryTarget(const World& world, int32_t unit, int battery, int32_t& craft,
                            std::span<const int32_t> candidates, const ShipDoctrine& doctrine, bool extentsHold);
// Replaces `out` with the positions in the ship's group target list that lie within the longest range of
// its guns, in list order: no battery can reach the others, so its batteries look only at these.
void GatherBatteryCandidates(const World& world, int32_t unit, std::vector<int32_t>& out);
// A box holds entries and is tested from ships no farther out than this: there a coordinate rounds by
// far less than the margin a ship's reach is widened by.
inline constexpr float kBoxBound = 1e6f;

// Whether a point lies within that bound; both tests are made, without a branch between them.
inline bool WithinBoxBound(float x, float y) {
  const bool across = std::fabs(x) <= kBoxBound;
  const bool along = std::fabs(y) <= kBoxBound;
  return across & along;
}

// A target of a group's list as the range test sees it: its place in the list, where it stands (a
// squadron's centre) and its radius.
struct ReachEntry {
  int32_t at = 0;
  Point centre;
  float radius = 0;
  bool ship = false;
  // Whether its centre lies within the bound a list's box is trusted in and its radius is finite.
  bool boxable = false;
  // The radius about its centre that the batteries' arc tests may take it to lie within: none for a ship
  // (the arc sees its centre), its radius for a squadron in space, and endless for any other squadron.
  float arcRadius = 0;
};
// Every unit as the range test sees it, by unit index: `at` is 1 for a ship in play, 0 for a squadron in
// play and -1 for anything else. Filled once while nothing moves, it serves every group's list.
void GatherUnitReach(const World& world, std::vector<ReachEntry>& out);
// The same for the units at `places` alone, in a table filled for the world's units (of their count) whose
// other entries stand as they should.
void GatherUnitReach(const World& world, std::span<const int32_t> places, std::vector<ReachEntry>& out);
// The entry GatherUnitReach makes of a ship (`ship`) or else a squadron in play standing at `centre`, in
// space or not.
ReachEntry UnitReachEntry(bool ship, Point centre, float radius, bool inSpace = true);
// A group's targets as the range test sees them, column by column, so that a ship's test of the whole
// list is one straight loop: per entry its place in the list, where it stands, its radius and whether it
// is a ship (1) or a squadron (0). The first `count` places of each column hold the list; the columns
// only grow, so that refilling them writes no more than the entries.
struct ReachList {
  std::vector<int32_t> at;
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> radius;
  std::vector<int32_t> ship;
  std::vector<float> arcRadius;
  size_t count = 0;
  // While `boxHolds` (GatherReachEntries works it out), every entry stands within this box and within the
  // bound a box is trusted in, and has a finite radius of at most `widest`.
  float left = 0;
  float right = 0;
  float bottom = 0;
  float top = 0;
  float widest = 0;
  bool boxHolds = false;
  size_t size() const { return count; }
  // Whether a ship at `from` may reach an entry within `longest`: false when, while the box holds, its
  // reach stays clear of the box widened by the widest radius. Inline: the batteries' pass asks it of every
  // ship with a battery ready.
  bool MayReach(Point from, float longest) const {
    // The reach is widened by the widest radius and a margin far beyond any rounding of a gap.
    const float widened = (longest + widest) * 1.01f + 1;
    return !(boxHolds && WithinBoxBound(from.x, from.y) &&
             (from.x + widened < left || from.x - widened > right || from.y + widened < bottom ||
              from.y - widened > top));
  }
  // Room for `room` entries, slack included, so that growing to it allocates nothing.
  void Reserve(size_t room);
  // Room for `most` entries in every column and kSlack more, so that a pass over the entries eight at a
  // time may read past the last (what it reads there it passes over); the columns only grow.
  void Grow(size_t most);
  static constexpr size_t kSlack = 7;
};
// Replaces `out` with the group's targets in play that are ships or squadrons, in list order, from that
// table. While nothing moves (the batteries' pass) it serves every ship of the group.
void GatherReachEntries(const Group& group, std::span<const ReachEntry> units, ReachList& out);
// The groups of each side whose lists a pass has gathered, the latest few, so that a group listing the same
// units in the same order as any of them reads that one's copy: a side's lists come in a few orders.
class ListOwners {
 public:
  // Starts a pass: no group is gathered yet.
  void Clear() { count_ = {0, 0}; }
  // Forgets what earlier passes found, for a world whose lists were replaced other than by its task forces'
  // decisions (a state read in).
  void Forget() { known_.clear(); }
  // The gathered group whose list names the same units in the same order as `group`'s, the latest such;
  // else `group` itself, which joins them.
  int32_t Find(const World& world, int32_t group);
  // Room for this many groups, so that finding allocates nothing.
  void Reserve(size_t groups) { known_.reserve(groups); }

 private:
  // Find for a group its number does not place: its list compared with each gathered one. Kept apart, so
  // that the lookup by number, which most finds end in, stays short.
  [[gnu::noinline]] int32_t Search(const World& world, int32_t group);
  static constexpr size_t kKept = 4;
  std::array<std::array<int32_t, kKept>, 2> owners_{};
  std::array<size_t, 2> count_{};
  // Per group, the number of the units in order its list named when a pass last looked at it (0 none),
  // and its next decision tick then. A group's list is rebuilt only when it decides, which moves that tick
  // past any it held before: while the tick stands, the list names what the number stands for. Two lists
  // share a number only once found equal, so groups of one number list the same units without a compare.
  struct Known {
    int64_t list = 0;
    int32_t decision = 0;
  };
  std::vector<Known> known_;
  int64_t listsNumbered_ = 0;
};
// GatherBatteryCandidates over the ship's group's `reach`.
void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, std::vector<int32_t>& out);
// The same within `longest`, the longest range (a number, at least 0) of the batteries to choose for:
// they reach no candidate beyond it, so for a choice among them these are candidates enough, in the same
// order.
void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, float longest,
                             std::vector<int32_t>& out);
// The candidates of the batteries' pass for the ship's batteries `ready` (bit j for battery j), where every
// squadron in space has its centroid and radius from its craft where they stand now: those
// GatherBatteryCandidates gives within their longest range, less the ones none of them can reach by the
// damage it does to the target's kind, its own range or its arc (widened, as the pass passes over a
// squadron wholly beyond it). The batteries' choice in the pass finds the same among these. Written to
// the first places of `room`, which grows to the list's length and never shrinks; answers how many.
// `heading` is the direction of the ship's heading (plane::Direction of it), as the pass keeps it.
size_t GatherReadyCandidates(const World& world, int32_t unit, const ReachList& reach, uint32_t ready, Point heading,
                             std::vector<int32_t>& room);
// The longest range (at least 0) among the batteries `ready` (bit j for battery j) of class `cls`.
inline float LongestReady(const UnitClass& cls, uint32_t ready) {
  float longest = 0;
  for (uint32_t left = ready; left != 0; left &= left - 1) {
    longest = std::max(longest, cls.weapons[static_cast<size_t>(std::countr_zero(left))].range);
  }
  return longest;
}
// GatherReadyCandidates for a ship's unit known to be one, `ready` among its fitted batteries, `longest`
// their LongestReady, where reach.MayReach from the ship within it: the pass, which knows all that, asks
// this one.
size_t GatherReadyCandidatesWithin(const World& world, int32_t unit, const ReachList& reach, uint32_t ready,
                                   float longest, Point heading, std::vector<int32_t>& room);
// ChooseBatteryTarget for every battery of one ship while nothing changes (the batteries' pass): what
// the choice asks of each candidate and of the ship alone, looked up once for all its batteries.
class BatteryTargets {
 public:
  // Takes the ship's candidates (as for ChooseBatteryTarget), which must stay as they are until the last
  // Choose, with its effective doctrine. `asked` marks the batteries (bit j for battery j) Choose is to be
  // asked for: whether a ship's shields are down is looked up here only when one of them is an ion gun,
  // and worked out at the choice for any other.
  void Fill(const World& world, int32_t unit, std::span<const int32_t> candidates, const ShipDoctrine& doctrine,
            uint32_t asked = ~uint32_t{0});
  // Fill in two steps, for a pass where most batteries reach nothing: Open takes the candidates, Reaches
  // may then be asked of batteries, and Weigh works out what the choice asks of each candidate, from the
  // first one reached by any of the batteries `asked` that Reaches looked at: Choose is then asked only of
  // those batteries, with the extents rule Reaches had.
  void Open(const World& world, int32_t unit, std::span<const int32_t> candidates, const ShipDoctrine& doctrine);
  // The same with `heading`, the direction of the ship's heading (plane::Direction of it), at hand.
  void Open(const World& world, int32_t unit, std::span<const int32_t> candidates, const ShipDoctrine& doctrine,
            Point heading);
  void Weigh(const World& world, const ShipDoctrine& doctrine, uint32_t asked);
  // Whether battery `battery` reaches the ship's own target as Choose follows it, or any candidate: when
  // it does not, Choose answers -1 whatever the scores, and nothing need be weighed for it. The reach is
  // asked in list order up to the first candidate reached, which Choose then takes as known.
  bool Reaches(const World& world, int battery, bool extentsHold);
  // ChooseBatteryTarget for battery `battery` of the ship.
  int32_t Choose(const World& world, int battery, int32_t& craft, bool extentsHold) const;
  // Room for this many candidates, so that filling allocates nothing.
  void Reserve(size_t count) {
    views_.reserve(count);
    nearestCraft_.reserve(count);
  }

 private:
  // A candidate: its place among the candidates and its unit, what its kind asks of the battery's fit, its
  // weight by the doctrine's priority, and whether it is the ship's target and the side's focus.
  struct View {
    size_t place = 0;
    int32_t unit = -1;
    bool squadron = false;
    float agilityRatio = 1;
    bool shieldsDown = false;
    float weighted = 0;
    bool ordered = false;
    bool focus = false;
  };

  int32_t unit_ = -1;
  const Group* group_ = nullptr;
  bool followShieldsDown_ = false;
  // Whether the views' shieldsDown were looked up.
  bool shieldsKnown_ = false;
  Point heading_;
  // The candidates as Open took them (they stay put until the last choice); the views of those weighed.
  std::span<const int32_t> candidates_;
  std::vector<View> views_;
  // Per battery that Reaches looked through the candidates since Open: the place of the first one it
  // reaches (the count of candidates for none) and the craft aimed at there, with the extents rule it used.
  static constexpr size_t kNotLooked = ~size_t{0};
  std::array<size_t, kMaxClassWeapons> firstReached_{};
  std::array<int32_t, kMaxClassWeapons> firstCraft_{};
  bool reachedWithExtents_ = false;
  // Per candidate, the square of the distance from the ship to the nearest live craft of a squadron, as the
  // first walk of its craft since Open measured it (below 0 until then): a battery whose range its root
  // passes reaches none of them. Only grows.
  std::vector<float> nearestCraft_;
};
// Whether the battery can reach the target now, in range and in its arc; for a squadron the nearest of
// its craft in range and arc goes to `craft`.
bool InBatteryReach(const World& world, int battery, int32_t shooter, int32_t target, int32_t& craft);

}  // namespace qor::battle
