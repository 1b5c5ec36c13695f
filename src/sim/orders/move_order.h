// The move orders: the player's move, which splits into travel missions for the characters and one object
// move for everything else, the object move itself, and the AI's move of units into carriers.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/id_map.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

// Moves its objects into the place its target names: one MoveCommand per expanded object.
// Its CheckState places the objects one after the other in the destination's region, so that they share
// its room, and points each command at the carrier chosen for it.
class ObjectMoveOrder : public OrderOf<OrderBase, kObjectMoveOrder> {
 public:
  // The base check; a capacity refusal ((1, 0x25) or (1, 0x27)) for a target that is one of the moved
  // objects becomes (1, 0x26): nothing moves into itself.
  int32_t ValidateForExecution(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  // The ok flag; the moving side (the first object's allegiance) must be the ordering side ((1, 0x14));
  // a gone or destroyed target refuses (1, 0x22); a target of another side refuses (1, 0x28) unless only
  // ships and fleets move, or only troops land on an unpopulated Existing system; then the placement.
  int32_t CheckState(CheckResult* result) override;

  // Fills `arrivals` (cleared first) with one (object key, travel days) entry per expanded object: the
  // days from where the object is to the target. An object that cannot be found, or whose days cannot be
  // told, gets 0 and makes the answer 0; without a rules manager the set stays empty and the answer is 0.
  // The travel arithmetic's errors pass through.
  int32_t EstimateArrivals(ObjectKeyValueSet* arrivals) const;
  // Every command's object is already in the place or carrier chosen for it, or bound for it.
  bool ChangesNothing() const override;
};

// The AI's move of units into carriers. Its route context offers a system's spare fleet of the moving side
// as the standing fleet; there is no side rule, the carriers' own checks decide.
class Order270 : public OrderOf<OrderBase, kCarrierMoveOrder> {
 public:
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  // The ok flag, the moving side (as the object move's), then the placement; any failure is (1, 1).
  int32_t CheckState(CheckResult* result) override;
  // As the object move's.
  bool ChangesNothing() const override;
};

// What a player's move of a selection becomes: each group of Completed characters at one place travels as
// one mission (a MissionOrder241 of the travel kind), and whatever remains moves as one ObjectMoveOrder.
// Every check and the execution split again against the state of the moment, then ask the parts in id
// order (the character groups first, the object part last), stopping at the first refusal. The order's
// own command queue stays empty, so it is never done. The parts are not saved: every split rebuilds them.
class MoveOrderBase : public OrderBase {
 public:
  // The kind of the travel mission that carries a character group.
  static constexpr TypeKey kTravelMission = TypeKey::Make(0x41, 1);

  ~MoveOrderBase() override;

  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  // A refused split answers 1 with its verdict and posts nothing; else each part executes in id order
  // while nothing objects (earlier parts keep what they posted). Answers 1.
  int32_t Execute(CheckResult* result) override;

  // Fills `arrivals` (cleared first) with one (object key, travel days) entry per object of the move, for
  // the notices that announce arrivals: checks for execution (which splits), then asks each part. Answers
  // 1 when the check accepted and every part could answer; a part that cannot answer leaves the others'
  // entries in the set.
  int32_t EstimateArrivals(CheckResult* result, ObjectKeyValueSet* arrivals);
  // Every part of the last split is an object move that changes nothing; false with no part or with
  // characters travelling.
  bool ChangesNothing() const override;

  // Rebuilds the parts from the order's objects: (1, 0x16) when they expand to nothing, (1, 1) when a part
  // cannot be made. Answers whether the verdict is no objection; the verdict is also kept (LastVerdict).
  int32_t Split(CheckResult* result);
  // The parts of the last split, by id; null when they could not be allocated.
  const StatusIdMap* Parts() const { return parts_.get(); }
  CheckResult LastVerdict() const { return last_verdict_; }

 protected:
  MoveOrderBase();

 private:
  // Files the part under the next free id; a part that cannot be filed is dropped. 0 when dropped.
  int32_t FilePart(std::unique_ptr<OrderBase> part);
  template <class Check>
  int32_t ForEachPart(CheckResult* result, Check check);

  std::unique_ptr<StatusIdMap> parts_;
  CheckResult last_verdict_ = CheckResult::Accepted();
};

// The move the player asks for without being asked to confirm it (the player layer decides when to ask).
class MoveOrder : public OrderOf<MoveOrderBase, kMoveOrder> {};

// The same move, always confirmed by the player before it is sent.
class ConfirmedMoveOrder : public OrderOf<MoveOrderBase, kConfirmedMoveOrder> {};

// Moves the source's first group of Completed characters (type codes 0x30-0x3F) that stand at one
// location into `group`, in key order; characters elsewhere and those not yet Completed stay. A character
// key without an object refuses (1, 0x12), a location that cannot be told (1, 1); either ends the walk.
// Answers 1 when the walk could be made (see the verdict).
int32_t ExtractCharacterGroup(ObjectKeySet* source, ObjectKeySet* group, CheckResult* result);

}  // namespace qor
