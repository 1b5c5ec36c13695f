// Task-force targeting: how attractive an enemy of the group's list is for one ship, and which unit a
// ship's weapon battery fires at. The list itself is built and the members' targets assigned by the
// group decisions (World::BuildGroupTargets, World::DecideGroupTargets).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "battle/battle_records.h"
#include "battle/target_entry.h"

namespace qor::battle {

struct Group;
struct World;

// The entry's weight for the ship: its doctrine's priority match, the damage it deals, how far the target
// lies out of its reach and how long it takes to bring its best arc to bear; 0 for a target out of play.
float ScoreTargetForUnit(const World& world, int32_t unit, const TargetEntry& entry);
// Sorts a target list filled in unit order highest score first, equal scores in unit order; `keys` and
// `filled` are room it works in.
void SortTargetsByScore(std::vector<TargetEntry>& targets, std::vector<uint64_t>& keys,
                        std::vector<TargetEntry>& filled);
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
// A target of a group's list as the range test sees it: its place in the list, where it stands (a
// squadron's centre) and its radius.
struct ReachEntry {
  int32_t at = 0;
  Point centre;
  float radius = 0;
  bool ship = false;
  // Whether its centre lies within the bound a list's box is trusted in and its radius is finite.
  bool boxable = false;
};
// Every unit as the range test sees it, by unit index: `at` is 1 for a ship in play, 0 for a squadron in
// play and -1 for anything else. Filled once while nothing moves, it serves every group's list.
void GatherUnitReach(const World& world, std::vector<ReachEntry>& out);
// The entry GatherUnitReach makes of a ship (`ship`) or else a squadron in play standing at `centre`.
ReachEntry UnitReachEntry(bool ship, Point centre, float radius);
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
  void Reserve(size_t room);
  // Room for `most` entries in every column; the columns only grow.
  void Grow(size_t most);
};
// Replaces `out` with the group's targets in play that are ships or squadrons, in list order, from that
// table. While nothing moves (the batteries' pass) it serves every ship of the group.
void GatherReachEntries(const Group& group, std::span<const ReachEntry> units, ReachList& out);
// The groups of each side whose lists a pass has gathered, the latest few, so that a group listing the same
// units in the same order as any of them reads that one's copy: a side's lists come in a few orders.
class ListOwners {
 public:
  void Clear() { count_ = {0, 0}; }
  // The gathered group whose list names the same units in the same order as `group`'s, the latest such;
  // else `group` itself, which joins them.
  int32_t Find(const World& world, int32_t group);

 private:
  static constexpr size_t kKept = 4;
  std::array<std::array<int32_t, kKept>, 2> owners_{};
  std::array<size_t, 2> count_{};
};
// GatherBatteryCandidates over the ship's group's `reach`.
void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, std::vector<int32_t>& out);
// The same within `longest`, the longest range (a number, at least 0) of the batteries to choose for:
// they reach no candidate beyond it, so for a choice among them these are candidates enough, in the same
// order.
void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, float longest,
                             std::vector<int32_t>& out);
// DamageRate(attacker, target, true) of one attacker at many targets in play while nothing changes: at a
// ship it depends on the target only through its shields being up, at a squadron only through the
// squadron's agility, so each value is worked out once.
class SteadyDamageRates {
 public:
  SteadyDamageRates(const World& world, int32_t attacker) : world_(&world), attacker_(attacker) {}
  int32_t Attacker() const { return attacker_; }
  float At(int32_t target) const;
  // The same for a target already looked at: a squadron of `agility`, a ship with its shields up or down,
  // or neither.
  enum class TargetKind : uint8_t { kOther, kShip, kSquadron };
  // Inline: a task force's decision asks it for every member at every entry.
  float At(int32_t target, TargetKind kind, float agility, bool shieldsUp) const {
    if (kind == TargetKind::kSquadron) {
      if (!craftKnown_ || !(agility == craftAgility_)) {
        craft_ = Rate(target);
        craftAgility_ = agility;
        craftKnown_ = true;
      }
      return craft_;
    }
    if (kind == TargetKind::kOther) return Rate(target);
    const size_t shields = shieldsUp ? 1 : 0;
    if (!shipKnown_[shields]) {
      ship_[shields] = Rate(target);
      shipKnown_[shields] = true;
    }
    return ship_[shields];
  }

 private:
  // DamageRate(attacker, target, true).
  float Rate(int32_t target) const;

  const World* world_;
  int32_t attacker_;
  mutable bool shipKnown_[2] = {false, false};
  mutable float ship_[2] = {0, 0};
  mutable bool craftKnown_ = false;
  mutable float craftAgility_ = 0;
  mutable float craft_ = 0;
};
// What a task force's decision asks of an entry of its target list for every member: nothing the decision
// changes moves it.
struct EntryView {
  bool inPlay = false;
  SteadyDamageRates::TargetKind kind = SteadyDamageRates::TargetKind::kOther;
  float agility = 0;
  bool shieldsUp = false;
  // Where the target stands, its radius as the falloff sees it, and whether it is a squadron.
  Point position;
  float radius = 0;
  bool squadron = false;
};
// The rates a member of a task force has at the entries of its list fall into a few slots: at a ship the
// rate depends only on its shields being up, at a squadron only on its agility, and SteadyDamageRates
// gives every entry of a slot the rate at the first of them. So each member works out one rate per slot
// and looks the entries' rates up. Slot 0 holds the entries out of play, whose score is 0.
class EntryRateSlots {
 public:
  // Starts a list of `count` entries, each in slot 0 until placed.
  void Reset(size_t count);
  // Puts entry `at` of the list, of `unit` as its view sees it, in its slot, and answers the slot.
  // Inline: a task force's decision places every entry of its list.
  uint32_t Place(size_t at, int32_t unit, bool inPlay, SteadyDamageRates::TargetKind kind, float agility,
                 bool shieldsUp) {
    if (!inPlay) return 0;
    uint32_t slot = 0;
    if (kind == SteadyDamageRates::TargetKind::kShip) {
      slot = shieldsUp ? kShieldsUpSlot : kShieldsDownSlot;
      if (slots_[slot].unit < 0) slots_[slot] = Slot{unit, kind, agility, shieldsUp};
    } else {
      const auto bits = std::bit_cast<uint32_t>(agility);
      const bool craft = kind == SteadyDamageRates::TargetKind::kSquadron;
      for (size_t k = 0; craft && k < craftKinds_ && slot == 0; ++k) {
        if (craftAgility_[k] == bits) slot = craftSlot_[k];
      }
      if (slot == 0) {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back(Slot{unit, kind, agility, shieldsUp});
        if (craft && craftKinds_ < kCraftKinds) {
          craftAgility_[craftKinds_] = bits;
          craftSlot_[craftKinds_] = slot;
          ++craftKinds_;
        }
      }
    }
    slotOf_[at] = slot;
    return slot;
  }
  // Reset, then Place for each entry with its view.
  void Fill(std::span<const TargetEntry> targets, std::span<const EntryView> views);
  // Per entry of the list, its slot.
  std::span<const uint32_t> Slots() const { return slotOf_; }
  size_t SlotCount() const { return slots_.size(); }
  // The rate of `damage`'s attacker at every slot, by slot: what damage.At gives for the slot's entries,
  // 0 for a slot without any.
  void RatesOf(const SteadyDamageRates& damage, std::vector<float>& out) const;
  // Room for a list of this many entries, so that filling allocates nothing.
  void Reserve(size_t count);

 private:
  // A slot: the first entry of it, with what its rate asks of it; no unit for a slot without entries.
  struct Slot {
    int32_t unit = -1;
    SteadyDamageRates::TargetKind kind = SteadyDamageRates::TargetKind::kOther;
    float agility = 0;
    bool shieldsUp = false;
  };
  // The ships' slots, shields down and up, come first after slot 0; then the squadrons' slots of the
  // first few agilities met (a list has squadrons of a few kinds), by the agility's bits. A squadron of
  // an agility beyond those, or anything but a ship or a squadron, has a slot of its own.
  static constexpr uint32_t kShieldsDownSlot = 1;
  static constexpr uint32_t kShieldsUpSlot = 2;
  static constexpr size_t kCraftKinds = 8;
  std::vector<uint32_t> slotOf_;
  std::vector<Slot> slots_;
  std::array<uint32_t, kCraftKinds> craftAgility_{};
  std::array<uint32_t, kCraftKinds> craftSlot_{};
  size_t craftKinds_ = 0;
};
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
  void Weigh(const World& world, const ShipDoctrine& doctrine, uint32_t asked);
  // Whether battery `battery` reaches the ship's own target as Choose follows it, or any candidate: when
  // it does not, Choose answers -1 whatever the scores, and nothing need be weighed for it. The reach is
  // asked in list order up to the first candidate reached, which Choose then takes as known.
  bool Reaches(const World& world, int battery, bool extentsHold);
  // ChooseBatteryTarget for battery `battery` of the ship.
  int32_t Choose(const World& world, int battery, int32_t& craft, bool extentsHold) const;
  // Room for this many candidates, so that filling allocates nothing.
  void Reserve(size_t count) { views_.reserve(count); }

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
  // Whether a candidate's place lies within the group's list: one beyond it is passed over.
  bool Listed(int32_t at) const;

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
};
// Whether the battery can reach the target now, in range and in its arc; for a squadron the nearest of
// its craft in range and arc goes to `craft`.
bool InBatteryReach(const World& world, int battery, int32_t shooter, int32_t target, int32_t& craft);

}  // namespace qor::battle
