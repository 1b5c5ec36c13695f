// The move orders: the split of a player's move, the object move's side and placement rules, and the
// AI's carrier move.
#include "sim/orders/move_order.h"

#include <new>
#include <utility>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/route_context.h"
#include "data/rules/rules_mgr.h"
#include "sim/commands/object_commands.h"
#include "sim/event_queue.h"
#include "sim/orders/mission_order.h"
#include "world/system.h"

namespace qor {

namespace {

// The start both moves' CheckState share: the order's ok flag, then the moving side, the first command's
// object's allegiance (every object shares it, the command checks see to that). The ordering side moves
// only objects of its own: (1, 0x14) otherwise. Answers 0 with (1, 1) on a failure; the commands when the
// check goes on, else null (a failure or a refusal).
CommandQueue* StartMoveCheck(OrderBase& order, int32_t* moving_side, int32_t* answer, CheckResult* result) {
  *answer = order.OrderBase::CheckState(result);
  if (*answer == 0) return nullptr;
  CommandQueue* commands = order.Commands();
  // The side is read from the first queued command's object, so a missing queue or an object
  // without a readable side ends the check as a failure, not as a refusal.
  if (commands == nullptr || FirstObjectSide(*commands, moving_side) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    *answer = 0;
    return nullptr;
  }
  // A refusal leaves the answer as the base check gave it, which is nonzero here, so callers that
  // return it report a check that was made and read the refusal from the result.
  if (*moving_side != order.GetSide()) result->SetGeneral(kReasonMixedAllegiance);
  return result->IsAccepted() ? commands : nullptr;
}

// Places every command's object at the order's target in one route context, in queue order, so that the
// objects share the destination's room, and points each command at the carrier chosen for it. A failure
// is (1, 1) and 0; the first refusal ends the walk and answers 1.
int32_t PlaceCommandsAtTarget(const OrderOrigin& origin, int32_t moving_side, CommandQueue& commands,
                              CheckResult* result) {
  RouteContext context;
  if (context.InitForOrder(origin, moving_side, kFilterExisting) == 0 ||
      context.AddRegion(origin.targetKey) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  for (EventBase* event : order_base_detail::QueuedEvents(commands)) {
    // A queued event that is not a Command casts to null and counts as a failure below, the same
    // as a placement that could not be worked out.
    auto* command = dynamic_cast<Command*>(event);
    CapacityScratch rating;
    ObjectKey carrier;
    if (command == nullptr ||
        context.PlaceUnit(command->GetTarget(), origin.targetKey, result, &rating, &carrier) == 0) {
      result->SetGeneral(kReasonCheckFailed);
      return 0;
    }
    // Commands ahead of the refused one already point at their carriers, while this one and those
    // after it keep the target they had. The queue is therefore only fully placed when the verdict
    // is still accepted at the end.
    if (result->IsRefused()) return 1;
    // Only the target key changes; the rest of the origin goes back as it was.
    // LeavesEveryObjectInPlace later compares this key with the object's parent.
    OrderOrigin placed = command->GetOrigin();
    placed.targetKey = carrier;
    command->SetOrigin(placed);
  }
  return 1;
}

// Judges by the key's type range alone, without looking the object up.
bool IsShipOrFleetKey(ObjectKey key) {
  return type_range::kFleets.Contains(key) || type_range::kCapitalShips.Contains(key) ||
         type_range::kBattleStations.Contains(key);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// ObjectMoveOrder

int32_t ObjectMoveOrder::ValidateForExecution(CheckResult* result) {
  const int32_t valid = OrderBase::ValidateForExecution(result);
  // Reason numbers are compared only within the general domain, so an equal number from another
  // domain is left alone.
  const bool capacity = result->domain == CheckResult::kGeneralDomain &&
                        (result->reason == kReasonNoRoom || result->reason == kReasonNoCapacity);
  // The search covers the objects listed in the order, not what they expand to. Only the reason is
  // rewritten; the base check's answer is returned unchanged.
  if (capacity && Objects().Find(GetTarget()) != nullptr) result->SetGeneral(kReasonMovesOntoItself);
  return valid;
}

std::unique_ptr<Command> ObjectMoveOrder::MakeCommandPrototype() const { return std::make_unique<MoveCommand>(); }

int32_t ObjectMoveOrder::CheckState(CheckResult* result) {
  int32_t moving_side = 0;
  int32_t answer = 0;
  CommandQueue* commands = StartMoveCheck(*this, &moving_side, &answer, result);
  if (commands == nullptr) return answer;
  GameObj* target = nullptr;
  // Two outcomes are kept apart: an answer of 0 means the lookup itself failed and becomes the
  // general failure, while a gone target is a refusal answered with 1. Both must leave before the
  // target pointer is used below.
  if (CheckGameObjKey(GetTarget(), &target, CheckResult::General(kReasonTargetGone), result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 1;

  // Fleets and ships may enter any system; troops may land only on another side's empty systems.
  bool all_ships = true;
  bool troops = true;
  for (EventBase* command : order_base_detail::QueuedEvents(*commands)) {
    const ObjectKey key = command->GetTarget();
    if (!type_range::kRegiments.Contains(key)) troops = false;
    if (!IsShipOrFleetKey(key)) {
      all_ships = false;
      break;
    }
  }
  // The downcast rests on the key's range. For any other target, such as a fleet, the pointer
  // stays null and the empty-system exception cannot apply.
  const auto* system = type_range::kSystems.Contains(target->GetKey()) ? static_cast<const System*>(target) : nullptr;
  const bool empty_system = system != nullptr && system->GetExisting() && !system->GetPopulated();
  if (target->GetControlKind() != moving_side && !all_ships && !(troops && empty_system)) {
    result->SetGeneral(kReasonNotMovingSide);
    return 1;
  }
  // Placement comes last because it rewrites the commands' targets; a move refused by the side
  // rule leaves them untouched.
  return PlaceCommandsAtTarget(MakeOrigin(), moving_side, *commands, result);
}

int32_t ObjectMoveOrder::EstimateArrivals(ObjectKeyValueSet* arrivals) const {
  arrivals->Clear();
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) return 0;
  const OrderOrigin origin = MakeOrigin();
  int32_t answer = 1;
  // One object at a time, so that a listed object that is gone still gets its entry.
  for (const auto& [listed, node] : Objects().GetItems()) {
    ObjectKeyValueSet one;
    one.InsertKey(listed);
    ObjectKeySet expanded;
    CheckResult verdict;
    // An object that cannot be expanded is entered under its own key with 0 days, unless an
    // earlier expansion already gave it an entry, and the walk goes on with the next one.
    if (ExpandObjectKeys(&origin, one, &expanded, &verdict) == 0 || verdict.IsRefused()) {
      if (arrivals->Find(listed) == nullptr) arrivals->InsertValue(listed, 0);
      answer = 0;
      continue;
    }
    for (const auto& [key, ignored] : expanded.GetItems()) {
      // When two listed objects expand to the same key, the first entry stands.
      if (arrivals->Find(key) != nullptr) continue;
      const GameObj* object = FindObject(key);
      int32_t days = 0;
      if (object == nullptr || rules->GetTravelDays(*object, key, GetTarget(), &days) == 0) {
        // Resets whatever the failed calculation may have left behind, so that an unknown time
        // reads as 0. The entry is still made, and only the answer tells it from a real 0 days.
        days = 0;
        answer = 0;
      }
      arrivals->InsertValue(key, days);
    }
  }
  return answer;
}

// ---------------------------------------------------------------------------------------------------------
// Order270

std::unique_ptr<Command> Order270::MakeCommandPrototype() const { return std::make_unique<MoveCommand>(); }

// Shares its opening and placement with the object move but does not look the target up itself, so
// an unusable target shows only through the route context.
int32_t Order270::CheckState(CheckResult* result) {
  int32_t moving_side = 0;
  int32_t answer = 0;
  CommandQueue* commands = StartMoveCheck(*this, &moving_side, &answer, result);
  if (commands == nullptr) return answer;
  return PlaceCommandsAtTarget(MakeOrigin(), moving_side, *commands, result);
}

namespace {

// Every command of the queue (one at least) moves its object into where it already is: the carrier or place
// that holds it, or that it is on its way to (a moving object is already the child of where it goes).
bool LeavesEveryObjectInPlace(const CommandQueue* commands) {
  // Without this test an empty queue would count as in place, since the walk below can only clear
  // the flag.
  if (commands == nullptr || commands->Empty()) return false;
  bool in_place = true;
  commands->ForEach([&in_place](const EventBase& event) {
    const auto* command = dynamic_cast<const Command*>(&event);
    const GameObj* object = command != nullptr ? FindObject(command->GetTarget()) : nullptr;
    ObjectKey parent;
    // The command's target is the chosen carrier only once placement has run. An object whose
    // parent is carrier A is in place if A was chosen and not if B was; a missing object or parent
    // also counts as a change.
    if (object == nullptr || object->GetParentKey(&parent) == 0 || parent != command->GetOrigin().targetKey) {
      in_place = false;
    }
  });
  return in_place;
}

}  // namespace

bool ObjectMoveOrder::ChangesNothing() const { return LeavesEveryObjectInPlace(Commands()); }

bool Order270::ChangesNothing() const { return LeavesEveryObjectInPlace(Commands()); }

// ---------------------------------------------------------------------------------------------------------
// The move split

int32_t ExtractCharacterGroup(ObjectKeySet* source, ObjectKeySet* group, CheckResult* result) {
  result->SetAccepted();
  group->Clear();
  ObjectKey location;
  bool found = false;
  // The keys are gathered first and moved after the walk, because erasing from the source would
  // disturb the iteration. It also means that a refusal leaves the source whole and the group
  // empty.
  std::vector<ObjectKey> taken;
  for (const auto& [key, node] : source->GetItems()) {
    if (!type_range::kCharacters.Contains(key)) continue;
    const GameObj* character = FindObject(key);
    if (character == nullptr) {
      result->SetGeneral(kReasonObjectGone);
      return 1;
    }
    // A character skipped here stays in the source, and Split later hands it to the object move.
    if (!character->GetCompleted()) continue;
    ObjectKey here;
    if (character->GetLocationKey(&here) == 0) {
      result->SetGeneral(kReasonCheckFailed);
      return 1;
    }
    // The first Completed character in key order fixes the place. With three standing at A, B and
    // A, one call takes the first and third, and the next call takes the second.
    if (!found) {
      location = here;
      found = true;
    }
    if (here == location) taken.push_back(key);
  }
  for (ObjectKey key : taken) {
    source->Erase(key);
    group->InsertKey(key);
  }
  return 1;
}

// The allocation may yield null instead of throwing, which is why Split, ChangesNothing and
// EstimateArrivals test the pointer.
MoveOrderBase::MoveOrderBase() : parts_(new (std::nothrow) StatusIdMap()) {}

MoveOrderBase::~MoveOrderBase() = default;

int32_t MoveOrderBase::FilePart(std::unique_ptr<OrderBase> part) {
  // Each part is later checked and executed on its own, so it needs the move's ok flag, side and
  // target before it is filed.
  part->SetOk(GetOk());
  part->SetSide(GetSide());
  part->SetTarget(GetTarget());
  part->SetMessageId(parts_->GetNextFreeId());
  if (part->GetMessageId() == 0 || parts_->Find(part->GetMessageId()) != nullptr) return 0;
  if (parts_->Add(part.get()) == 0) return 0;
  // Ownership passes to the map only after a successful Add; on the earlier returns the unique_ptr
  // still destroys the part.
  part.release();
  return 1;
}

int32_t MoveOrderBase::Split(CheckResult* result) {
  result->SetAccepted();
  if (parts_ == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    last_verdict_ = *result;
    return 0;
  }
  // Parts of the previous split go here, so a pointer to a single part must not be kept across a
  // check or an execution.
  parts_->Clear();
  ObjectKeySet working;
  if (ExpandObjects(&working, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
  } else if (result->IsAccepted() && working.Empty()) {
    result->SetGeneral(kReasonNothingToOrder);
  }
  // Each pass takes one group out of the working set, so the loop ends once no Completed character
  // is left. Two characters at A, one at B and a fleet give two travel missions here and one
  // object move below.
  while (result->IsAccepted()) {
    ObjectKeySet group;
    ExtractCharacterGroup(&working, &group, result);
    if (result->IsRefused() || group.Empty()) break;
    auto part = std::unique_ptr<MissionOrder241>(new (std::nothrow) MissionOrder241());
    if (part == nullptr) {
      result->SetGeneral(kReasonCheckFailed);
      break;
    }
    // Type code 0x41 lies within the travel kinds, 0x40 up to but not including 0x50.
    part->SetMissionTypeKey(kTravelMission);
    for (const auto& [key, node] : group.GetItems()) part->Objects().InsertValue(key, 0);
    FilePart(std::move(part));
  }
  if (result->IsAccepted() && !working.Empty()) {
    auto part = std::unique_ptr<ObjectMoveOrder>(new (std::nothrow) ObjectMoveOrder());
    if (part == nullptr) {
      result->SetGeneral(kReasonCheckFailed);
    } else {
      for (const auto& [key, node] : working.GetItems()) part->Objects().InsertValue(key, 0);
      FilePart(std::move(part));
    }
  }
  // Kept before the parts are asked, because their checks go on writing to the same result;
  // LastVerdict therefore reports the split alone.
  last_verdict_ = *result;
  return result->IsAccepted() ? 1 : 0;
}

template <class Check>
int32_t MoveOrderBase::ForEachPart(CheckResult* result, Check check) {
  if (Split(result) == 0) return 0;
  for (const auto& [id, node] : parts_->GetItems()) {
    // The part's return value is dropped; the verdict alone decides whether the walk goes on.
    check(*static_cast<OrderBase*>(node.get()), result);
    if (result->IsRefused()) return 0;
  }
  return 1;
}

int32_t MoveOrderBase::Validate(CheckResult* result) {
  return ForEachPart(result, [](OrderBase& part, CheckResult* verdict) { part.Validate(verdict); });
}

int32_t MoveOrderBase::ValidateForExecution(CheckResult* result) {
  return ForEachPart(result, [](OrderBase& part, CheckResult* verdict) { part.ValidateForExecution(verdict); });
}

int32_t MoveOrderBase::Execute(CheckResult* result) {
  if (Split(result) == 0) return 1;
  for (const auto& [id, node] : parts_->GetItems()) {
    // Catches a part that answered nonzero but left a refusal. Since this method answers 1 either
    // way, callers must read the result to learn whether everything was posted.
    if (!result->IsAccepted()) break;
    if (static_cast<OrderBase*>(node.get())->Execute(result) == 0) break;
  }
  return 1;
}

// Does not split, so it speaks for the parts and commands left by the last check. A travel mission
// fails the cast and makes the answer false, as does an object move without commands.
bool MoveOrderBase::ChangesNothing() const {
  if (parts_ == nullptr || parts_->GetItems().empty()) return false;
  for (const auto& [id, node] : parts_->GetItems()) {
    const auto* part = dynamic_cast<const ObjectMoveOrder*>(node.get());
    if (part == nullptr || !part->ChangesNothing()) return false;
  }
  return true;
}

int32_t MoveOrderBase::EstimateArrivals(CheckResult* result, ObjectKeyValueSet* arrivals) {
  arrivals->Clear();
  // This call also rebuilds the parts walked below. A refusal does not stop the walk: the entries
  // are still gathered while the answer stays 0.
  int32_t answer = ValidateForExecution(result);
  if (parts_ == nullptr) return 0;
  for (const auto& [id, node] : parts_->GetItems()) {
    // Each part gets its own set because the object move clears the one it is given, which would
    // wipe the entries of earlier parts.
    ObjectKeyValueSet part_arrivals;
    int32_t answered = 0;
    if (const auto* move = dynamic_cast<const ObjectMoveOrder*>(node.get())) {
      answered = move->EstimateArrivals(&part_arrivals);
    } else if (auto* travel = dynamic_cast<MissionOrder241*>(node.get())) {
      // The part's own check must not overwrite the move's verdict.
      CheckResult part_verdict;
      answered = travel->EstimateArrivals(&part_verdict, &part_arrivals);
    }
    if (answered == 0) answer = 0;
    for (const auto& [key, entry] : part_arrivals.GetItems()) {
      arrivals->InsertValue(key, static_cast<const ObjectKeyValueNode&>(*entry).GetValue());
    }
  }
  return answer;
}

}  // namespace qor
