// The capacity model: filling carrier legs, counting units, rating carriers and consuming their room.
#include "data/rules/capacity.h"

#include <new>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"

namespace qor {

namespace {

// One category of a carrier against one count entry. A category not involved never makes a carrier worse;
// an overflow objects exactly when the carrier's class gave a full verdict.
CapacityScratch RateCategory(const CapacitySlot& slot, const UnitCount& entry) {
  CapacityScratch rating;
  if (entry.present == 0) return rating;
  if (slot.roomCheck.IsRefused()) {
    rating.roomCheck = slot.roomCheck;
  } else if (slot.unlimited == 0) {
    rating.unlimited = 0;
    rating.free = slot.free - entry.count;
    if (rating.free < 0) rating.fullCheck = slot.fullCheck;
  }
  return rating;
}

// The worst category rating, in category order; on equal standing the earlier one (and its objection)
// stays.
CapacityScratch RateArray(const CapacitySlotArray& slots, const UnitCountArray& counts) {
  CapacityScratch worst = RateCategory(slots.slots[0], counts.entries[0]);
  for (int32_t i = 1; i < kUnitCategoryCount; ++i) {
    const CapacityScratch rating = RateCategory(slots.slots[i], counts.entries[i]);
    if (worst.IsBetterThan(rating)) worst = rating;
  }
  return worst;
}

void CountInto(UnitCountArray& counts, uint32_t type_code, int32_t amount) {
  for (int32_t i = 0; i < kUnitCategoryCount; ++i) {
    if (!kUnitCategoryRanges[i].Contains(type_code)) continue;
    counts.entries[i].present = 1;
    counts.entries[i].count += amount;
  }
}

// One category's slot from the carrier's two answers for its range; 0 when an answer failed.
template <class Room, class Capacity>
int32_t FillSlot(CapacitySlot& slot, TypeCodeRange range, StateFilter state_filter, Room room, Capacity capacity) {
  slot.Reset();
  CheckResult objection = CheckResult::Accepted();
  if (!room(range, &objection)) return 0;
  if (objection.IsRefused()) {
    slot.roomCheck = objection;
    return 1;
  }
  int32_t applies = 0;
  int32_t unlimited = 0;
  int32_t free_count = 0;
  CheckResult full = CheckResult::Accepted();
  if (!capacity(range, state_filter, &applies, &unlimited, &free_count, &full)) return 0;
  slot.unlimited = unlimited;
  slot.free = free_count;
  slot.fullCheck = full;
  if (!applies) slot.roomCheck = CheckResult::General(kReasonNoCapacity);
  return 1;
}

// The slots category by category, from the answers of a class that gives its own.
template <class Room, class Capacity>
int32_t FillSlots(CapacitySlotArray& array, StateFilter state_filter, Room room, Capacity capacity) {
  for (int32_t i = 0; i < kUnitCategoryCount; ++i) {
    if (!FillSlot(array.slots[i], kUnitCategoryRanges[i], state_filter, room, capacity)) return 0;
  }
  return 1;
}

// The slots of a class keeping GameObj's answers, which are the same for every range: one answer fills them
// all.
template <class Room, class Capacity>
int32_t FillSameSlots(CapacitySlotArray& array, StateFilter state_filter, Room room, Capacity capacity) {
  if (!FillSlot(array.slots[0], kUnitCategoryRanges[0], state_filter, room, capacity)) return 0;
  for (int32_t i = 1; i < kUnitCategoryCount; ++i) array.slots[i] = array.slots[0];
  return 1;
}

}  // namespace

TypeCodeRange UnitTypeRange(int32_t index) {
  if (index < 0 || index >= kUnitCategoryCount) return TypeCodeRange{};
  return kUnitCategoryRanges[index];
}

int32_t IsCountableType(uint32_t type_code) {
  for (const TypeCodeRange& range : kUnitCategoryRanges) {
    if (range.Contains(type_code)) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Slots and ratings

int32_t CapacitySlot::IsBetterThan(const CapacitySlot& other) const {
  if (roomCheck.IsRefused()) return 0;
  if (other.roomCheck.IsRefused()) return 1;
  if (fullCheck.IsRefused()) return 0;
  if (other.fullCheck.IsRefused()) return 1;
  if (unlimited != 0 || other.unlimited != 0) return (unlimited != 0 && other.unlimited == 0) ? 1 : 0;
  return free > other.free ? 1 : 0;
}

CheckResult CapacitySlot::FirstObjection() const {
  if (roomCheck.IsRefused()) return roomCheck;
  if (fullCheck.IsRefused()) return fullCheck;
  return CheckResult::Accepted();
}

int32_t RateLeg(const CapacityLeg& carrier, const UnitCountTable& counts, CapacityScratch* overall,
                CapacityScratch* direct) {
  *direct = RateArray(carrier.table.direct, counts.direct);
  const CapacityScratch nested = RateArray(carrier.table.nested, counts.nested);
  *overall = direct->IsBetterThan(nested) ? nested : *direct;
  return 1;
}

int32_t RateParentNested(const CapacityLeg& parent, const UnitCountTable& counts, CapacityScratch* out) {
  *out = RateArray(parent.table.nested, counts.direct);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Counting

int32_t UnitCountTable::IsValid() const {
  for (const UnitCountArray* array : {&direct, &nested}) {
    for (const UnitCount& entry : array->entries) {
      if (entry.count < 0) return 0;
    }
  }
  return 1;
}

int32_t CountUnit(UnitCountTable* table, const GameObj& unit, StateFilter state_filter, int32_t invert,
                  CheckResult* out) {
  out->SetAccepted();
  if (!IsCountableType(unit.GetTypeCode())) {
    out->SetGeneral(kReasonNotCountable);
    return 1;
  }
  if (unit.GetDestroyed()) {
    out->SetGeneral(kReasonObjectGone);
    return 1;
  }
  if (!unit.GetCreated()) {
    out->SetGeneral(kReasonNotCreated);
    return 1;
  }
  // The carrier's free room already includes what passes the filter; the inverted count serves the check
  // whether a unit still fits where it is.
  const auto counted = [&](const GameObj& object) {
    return ((object.PassesStateFilter(state_filter) != 0) != (invert != 0)) ? 1 : 0;
  };
  CountInto(table->direct, unit.GetTypeCode(), counted(unit));
  for (const GameObj* child : GameObjIterator::AnyState(&unit)) {
    CountInto(table->nested, child->GetTypeCode(), counted(*child));
  }
  return 1;
}

int32_t CountType(UnitCountTable* table, uint32_t type_code, int32_t amount, CheckResult* out) {
  out->SetAccepted();
  if (!IsCountableType(type_code)) {
    out->SetGeneral(kReasonNotCountable);
    return 1;
  }
  CountInto(table->direct, type_code, amount);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Consumption and release

int32_t CapacitySlotArray::ApplyCounts(const UnitCountArray& counts, int32_t consume) {
  CapacitySlotArray applied = *this;
  for (int32_t i = 0; i < kUnitCategoryCount; ++i) {
    const UnitCount& entry = counts.entries[i];
    CapacitySlot& slot = applied.slots[i];
    if (entry.present == 0) continue;
    if (slot.roomCheck.IsRefused()) {
      if (consume) return 0;
      continue;
    }
    if (slot.unlimited != 0) continue;
    if (!consume) {
      slot.free += entry.count;
      continue;
    }
    slot.free -= entry.count;
    if (slot.free < 0 && slot.fullCheck.IsRefused()) return 0;
  }
  *this = applied;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Legs

std::unique_ptr<ObjectKeyNode> CapacityLeg::Clone() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) CapacityLeg(*this));
}

int32_t CapacityLeg::Fill(int32_t ordering_side, int32_t moving_side, int32_t order_type_id,
                          StateFilter state_filter, const GameObj& carrier) {
  SetKey(carrier.GetKey());
  parentKey.SetNull();
  if (!carrier.IsGameRoot()) {
    const GameObj* parent = carrier.GetParent();
    if (parent == nullptr) return 0;
    parentKey = parent->GetKey();
  }
  // A class keeping GameObj's answers of a pair gives the same answer for every range: asked once.
  const uint32_t answers = carrier.CapacityAnswers();
  const auto room = [&](TypeCodeRange range, CheckResult* out) {
    return carrier.CheckRoomFor(ordering_side, moving_side, order_type_id, range, out);
  };
  const auto capacity = [&](TypeCodeRange range, StateFilter filter, int32_t* applies, int32_t* unlimited,
                            int32_t* free_count, CheckResult* out) {
    return carrier.GetFreeCapacity(range, filter, applies, unlimited, free_count, out);
  };
  const int32_t direct = (answers & GameObj::kAnswersRoom) != 0
                             ? FillSlots(table.direct, state_filter, room, capacity)
                             : FillSameSlots(table.direct, state_filter, room, capacity);
  if (!direct) return 0;
  const auto nested_room = [&](TypeCodeRange range, CheckResult* out) {
    return carrier.CheckNestedRoomFor(ordering_side, moving_side, order_type_id, range, out);
  };
  const auto nested_capacity = [&](TypeCodeRange range, StateFilter filter, int32_t* applies,
                                   int32_t* unlimited, int32_t* free_count, CheckResult* out) {
    return carrier.GetNestedFreeCapacity(range, filter, applies, unlimited, free_count, out);
  };
  return (answers & GameObj::kAnswersNestedRoom) != 0
             ? FillSlots(table.nested, state_filter, nested_room, nested_capacity)
             : FillSameSlots(table.nested, state_filter, nested_room, nested_capacity);
}

int32_t CapacityLeg::ApplyOwn(const UnitCountTable& counts, int32_t consume) {
  // Like every service here it carries on after a failure: a failed nested part leaves the direct one
  // applied.
  int32_t ok = table.direct.ApplyCounts(counts.direct, consume);
  ok = table.nested.ApplyCounts(counts.nested, consume) && ok;
  return ok;
}

int32_t CapacityLeg::ApplyNested(const UnitCountTable& counts, int32_t consume) {
  return table.nested.ApplyCounts(counts.direct, consume);
}

void CapacityLeg::RefuseAll() {
  for (CapacitySlot& slot : table.direct.slots) slot.roomCheck = CheckResult::General(kReasonExcluded);
}

}  // namespace qor
