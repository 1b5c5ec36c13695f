// Task-force targeting: how attractive an enemy of the group's list is for one ship. The list itself is
// built and the members' targets assigned by the group decisions (World::BuildGroupTargets,
// World::DecideGroupTargets); which unit a ship's weapon battery fires at is battery_targets.h's.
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
struct UnitClass;
struct World;

// The entry's weight for the ship: its doctrine's priority match, the damage it deals, how far the target
// lies out of its reach and how long it takes to bring its best arc to bear; 0 for a target out of play.
float ScoreTargetForUnit(const World& world, int32_t unit, const TargetEntry& entry);
// Sorts a target list filled in unit order highest score first, equal scores in unit order; `keys` and
// `filled` are room it works in. `order`, where given, holds the places of an earlier list in the order it
// sorted into: a list of that length whose entries that order already sorts takes it without a sort, and
// `order` is left holding the places of this one.
void SortTargetsByScore(std::vector<TargetEntry>& targets, std::vector<uint64_t>& keys,
                        std::vector<TargetEntry>& filled, std::vector<uint32_t>* order = nullptr);
// A ship's DamageRate ignoring geometry before its weapon factor, its best arc at half range, depends on
// nothing but its class and the one share the target asks of every gun alike: at craft the squadron's
// agility against the ship's, else the part of ion fire its shields let through. A class never changes
// once the battle is set up, so the best arc worked out for a share serves every later ask of that share:
// kept per ship from tick to tick, one share at craft and one each at shields up and down.
class KeptBestArcs {
 public:
  // The best arc of a ship of class `cls` at craft (`atCraft`) or not, at `share`.
  float At(const UnitClass& cls, bool atCraft, float share);

 private:
  struct Entry {
    bool known = false;
    uint32_t shareBits = 0;
    float best = 0;
  };
  std::array<Entry, 3> entries_{};
};
// DamageRate(attacker, target, true) of one attacker at many targets in play while nothing changes: at a
// ship it depends on the target only through its shields being up, at a squadron only through the
// squadron's agility, so each value is worked out once.
class SteadyDamageRates {
 public:
  // `arcs`, where given, are the attacker's best arcs kept from tick to tick.
  SteadyDamageRates(const World& world, int32_t attacker, KeptBestArcs* arcs = nullptr)
      : world_(&world), attacker_(attacker), arcs_(arcs) {}
  int32_t Attacker() const { return attacker_; }
  // Forgets every rate worked out, as a new one for the same attacker knows none.
  void Forget() {
    shipKnown_[0] = false;
    shipKnown_[1] = false;
    craftKnown_ = false;
  }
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
  KeptBestArcs* arcs_;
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

}  // namespace qor::battle
