// The capacity model of carriers: unit categories, room tables, unit counts, ratings and their bookkeeping.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/objects/child_iterator.h"

namespace qor {

class GameObj;

// Every table below has one entry per category; a category is a half-open range of type codes. A type
// may lie in two categories (a mine, 0x2C, is a facility and a mine) and then counts in both.
inline constexpr int32_t kUnitCategoryCount = 9;
inline constexpr TypeCodeRange kUnitCategoryRanges[kUnitCategoryCount] = {
    {0x14, 0x18},  // capital ships
    {0x18, 0x1C},  // battle stations
    {0x1C, 0x20},  // fighter squadrons
    {0x20, 0x30},  // facilities
    {0x2C, 0x2D},  // mines
    {0x30, 0x40},  // characters
    {0x10, 0x14},  // troop regiments
    {0x08, 0x10},  // fleets
    {0x40, 0x80},  // missions
};

// The range of category `index` (0 to 8); an empty range for any other index.
TypeCodeRange UnitTypeRange(int32_t index);
// 1 when the type code lies in some category (0x08 to 0x7F).
int32_t IsCountableType(uint32_t type_code);

// One category of one carrier, and also the rating of a carrier: whether the room is unlimited, the room
// left (negative after an overflowing consumption), the carrier's objection to the category at all, and
// the objection to give when the category overflows.
struct CapacitySlot {
  int32_t unlimited = 1;
  int32_t free = 0;
  CheckResult roomCheck = CheckResult::Accepted();
  CheckResult fullCheck = CheckResult::Accepted();

  void Reset() { *this = CapacitySlot(); }
  // 1 when this rating is strictly better: no room objection before one, no full objection before one,
  // unlimited before limited, then more room left.
  int32_t IsBetterThan(const CapacitySlot& other) const;
  // roomCheck if it objects, else fullCheck if it objects, else no objection.
  CheckResult FirstObjection() const;
};

// A slot used as the rating of a carrier.
struct CapacityScratch : CapacitySlot {};

struct UnitCount {
  // 1 when at least one unit of the category is involved, even one that the state filter leaves uncounted.
  int32_t present = 0;
  int32_t count = 0;
};

struct UnitCountArray {
  UnitCount entries[kUnitCategoryCount];
};

// What is to be placed: the units themselves (`direct`) and their children (`nested`).
struct UnitCountTable {
  UnitCountArray direct;
  UnitCountArray nested;

  void Clear() { *this = UnitCountTable(); }
  // 1 when none of the eighteen counts is negative.
  int32_t IsValid() const;
};

struct CapacitySlotArray {
  CapacitySlot slots[kUnitCategoryCount];

  // Consumes (consume 1) or releases (consume 0) the counts of every category that is present. Consuming
  // fails on a slot whose room check objects and on an overflow of a slot with a full objection; a release
  // leaves such slots alone; unlimited slots never change. The array changes only when every category
  // applies; 0 otherwise.
  int32_t ApplyCounts(const UnitCountArray& counts, int32_t consume);
};

// The room of a carrier for its own children (`direct`) and for its children's children (`nested`).
struct CapacityTable {
  CapacitySlotArray direct;
  CapacitySlotArray nested;
};

// A snapshot of one carrier's room, keyed by the carrier's key in a route context. Consumption and release
// change only the snapshot.
class CapacityLeg : public ObjectKeyNode {
 public:
  CapacityLeg() = default;
  CapacityLeg(const CapacityLeg&) = default;
  ~CapacityLeg() override = default;

  std::unique_ptr<ObjectKeyNode> Clone() const override;

  // Stores the carrier's key, its parent's key (null for the game root) and both tables, asking the
  // carrier's room checks and free-capacity answers category by category. 0 when an answer failed or a
  // carrier other than the game root has no parent. Only before the leg is filed in a set.
  int32_t Fill(int32_t ordering_side, int32_t moving_side, int32_t order_type_id, StateFilter state_filter,
               const GameObj& carrier);
  // The direct counts against the direct slots, then the nested counts against the nested slots; each
  // array changes only when its whole application succeeds. 0 when either failed.
  int32_t ApplyOwn(const UnitCountTable& counts, int32_t consume);
  // On the leg of the carrier's parent: the units become its grandchildren, so their direct counts apply
  // to its nested slots.
  int32_t ApplyNested(const UnitCountTable& counts, int32_t consume);
  // Every direct category refuses with (1, 0x29): this carrier must not be chosen.
  void RefuseAll();

  int32_t status = 1;
  ObjectKey parentKey;
  CapacityTable table;
};

// Adds the unit (its categories in `direct`) and its children in any state (theirs in `nested`) to the
// table; a unit or child is counted when it passes the state filter, or with `invert` when it does not.
// A type in no category gives (1, 0x19), a Destroyed unit (1, 0x12), one not yet Created (1, 0x1A); such a
// unit is not counted. Answers 1.
int32_t CountUnit(UnitCountTable* table, const GameObj& unit, StateFilter state_filter, int32_t invert,
                  CheckResult* out);
// Adds `amount` units of a type not yet built to every category of the type; (1, 0x19) for a type in no
// category. Answers 1.
int32_t CountType(UnitCountTable* table, uint32_t type_code, int32_t amount, CheckResult* out);
// The carrier's direct slots against the direct counts give the direct rating; its nested slots against
// the nested counts give a second one; the overall rating is the worse (the direct one on equal standing).
int32_t RateLeg(const CapacityLeg& carrier, const UnitCountTable& counts, CapacityScratch* overall,
                CapacityScratch* direct);
// The parent's nested slots against the direct counts (for example one battle station per system).
int32_t RateParentNested(const CapacityLeg& parent, const UnitCountTable& counts, CapacityScratch* out);

}  // namespace qor
