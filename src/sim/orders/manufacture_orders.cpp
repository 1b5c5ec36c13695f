// The build-queue managers' orders: their product rule, the sharing out of a run over the managers and the
// placement of its units, the destination rule, the rename and the hold toggle.
#include "sim/orders/manufacture_orders.h"

#include <algorithm>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "data/rules/route_context.h"
#include "data/rules/rules_mgr.h"
#include "sim/commands/manager_commands.h"
#include "sim/event_queue.h"
#include "world/manu_mgr.h"
#include "world/side.h"

namespace qor {

namespace {

// Turns a build, cancel, destination, rename or hold order into commands for the build-queue
// managers. Validate turns away an order whose side and message id disagree before the base builds
// the command queue. CheckState then works on that queue in place and writes in what depends on
// the managers' present state: unit maps, targets, names or hold values. In CheckState a 0 means
// the check could not be made, while a 1 may still come with a refusal in the result, so callers
// have to look at both. Estimate relies on the same check, since it counts the units the check has
// placed.
int32_t CheckFailed(CheckResult* result) {
  result->SetGeneral(kReasonCheckFailed);
  return 0;
}

// The queue owns its commands and they are not const objects; the orders fill them in place.
template <class T>
std::vector<T*> QueuedCommands(const CommandQueue& queue) {
  // The pointers are borrowed from the queue and hold only until it is cleared or rebuilt, so they
  // must be collected after the last step that may do that.
  std::vector<T*> commands;
  queue.ForEach([&commands](const EventBase& event) {
    if (auto* command = dynamic_cast<T*>(const_cast<EventBase*>(&event))) commands.push_back(command);
  });
  return commands;
}

// The side is the one whose computer sent the order: the link lets a peer's order in only under the peer's
// own side, and a stamped id tells which side's controller numbered it, so a pending order whose side field
// disagrees with its id is refused too. (1, 0x14) for a side that is not 1 or 2 or does not match.
bool RefuseForeignSide(const OrderBase& order, CheckResult* result) {
  const int32_t side = order.GetSide();
  const uint32_t id = order.GetMessageId();
  // Id 0 has not been stamped yet, so there is nothing to compare: side 1 with id 0 passes, side 1
  // with an id numbered by side 2 is refused.
  const bool matches = id == 0 || type_range::SideOfMessageId(id) == side;
  if ((side == 1 || side == 2) && matches) return false;
  result->SetGeneral(kReasonMixedAllegiance);
  return true;
}

// The research family a manager's line builds from: shipyard 40, construction yard 42, training facility
// 41; 0 for another kind.
int32_t LineFamily(const ManuMgr& manager) {
  // The 0 for an unknown kind makes ListLineTypes answer 0, which CheckProduct turns into a
  // not-buildable refusal.
  switch (manager.GetManufacturingKind()) {
    case 0: return kShipyardFamily;
    case 1: return kConstructionYardFamily;
    case 2: return kTrainingFacilFamily;
    default: return 0;
  }
}

// The types the manager's side may build on its line; 0 without a playing side or a line.
int32_t ListLineTypes(const ManuMgr& manager, StatusIdMap* list) {
  // Cleared before the early return, so a caller that ignores the answer finds an empty list and
  // not an old one.
  list->Clear();
  const int32_t family = LineFamily(manager);
  const auto* side = dynamic_cast<const Side*>(::qor::GetSide(manager.GetControlKind()));
  if (family == 0 || side == nullptr) return 0;
  return side->ListAvailableTypes(family, *list);
}

bool ListHolds(const StatusIdMap& list, TypeKey type) {
  // Matches on the type key held in the node, not on the map's key; entries whose node is of
  // another class are passed over.
  return std::any_of(list.GetItems().begin(), list.GetItems().end(), [type](const auto& item) {
    const auto* node = dynamic_cast<const ObjectNameNode*>(item.second.get());
    return node != nullptr && node->GetTypeKey() == type;
  });
}

// The manager of the first built command; null when there is none.
ManuMgr* FirstManager(const CommandQueue* queue) {
  const EventBase* first = queue != nullptr ? queue->First() : nullptr;
  return first != nullptr ? FindManuMgr(first->GetTarget()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The build orders

int32_t ManufactureOrderBase::Load(io::istream& in) {
  // Type and count must be read in the order Save writes them. The type comes in as a raw 32-bit
  // value and is wrapped afterwards.
  if (OrderBase::Load(in) == 0) return 0;
  uint32_t type = 0;
  ReadInt32(in, &type);
  ReadInt32(in, &count_);
  product_type_ = TypeKey(type);
  return io::IsStreamGood(in);
}

int32_t ManufactureOrderBase::Save(io::ostream& out) const {
  OrderBase::Save(out);
  WriteInt32(out, product_type_.Value());
  WriteInt32(out, count_);
  return io::IsStreamGood(out);
}

// The command starts without units; CheckState fills its unit map.
std::unique_ptr<Command> ManufactureOrderBase::MakeCommandPrototype() const {
  return std::make_unique<ManufactureCommand>();
}

int32_t ManufactureOrderBase::Validate(CheckResult* result) {
  result->SetAccepted();
  if (RefuseForeignSide(*this, result)) return 0;
  // Has to come before CheckProduct, which finds the manager through the queue built here. The
  // verdict is taken from the result, not from the return value.
  OrderBase::Validate(result);
  if (result->IsRefused()) return 0;
  // The order menu asks about an order whose window has not chosen its product yet: that order is the
  // base's to judge, so "Build here" can be chosen; it still cannot be carried out (CheckState).
  if (product_type_ == TypeKey() && count_ == 0) return result->IsAccepted() ? 1 : 0;
  // CheckProduct sets the result back to accepted when it starts, so an earlier refusal must have
  // been returned by now. Its 1 only says that the rule could be applied, hence the second look at
  // the result below.
  if (CheckProduct(result) == 0) return CheckFailed(result);
  return result->IsAccepted() ? 1 : 0;
}

// Answers 0 only when no manager can be found; a broken rule gives 1 with the refusal in the
// result. CheckState calls it as well, to name the reason for a count out of range.
int32_t ManufactureOrderBase::CheckProduct(CheckResult* result) const {
  result->SetAccepted();
  // Bounded before anything walks the run.
  if (count_ < 1) {
    result->SetGeneral(kReasonNothingToOrder);
    return 1;
  }
  if (count_ > ManagerCommand::kMaxUnits) {
    result->SetGeneral(kReasonTooManyObjects);
    return 1;
  }
  const ManuMgr* manager = FirstManager(Commands());
  if (manager == nullptr) return 0;
  const uint32_t code = product_type_.GetTypeCode();
  const ObjectTypeDb* db = GetObjectTypeDb();
  StatusIdMap line;
  // The headquarters are placed at set-up and never built.
  const bool buildable = code >= 0x10 && code <= 0x3F && code != 0x20 && code != 0x21;
  // The order of the tests matters: the database is tested before it is used, and ListLineTypes
  // fills the list that ListHolds then searches.
  if (!buildable || db == nullptr || db->FindRecord(product_type_) == nullptr ||
      ListLineTypes(*manager, &line) == 0 || !ListHolds(line, product_type_)) {
    result->Set(kManuMgrDomain, kNotBuildableReason);
  }
  return 1;
}

int32_t ManufactureOrderBase::CheckState(CheckResult* result) {
  if (OrderBase::CheckState(result) == 0) return 0;
  result->SetAccepted();
  // Validate lets an order through that has neither product nor count, so the bounds are tested
  // again here. A count of 0 ends in CheckProduct with kReasonNothingToOrder.
  if (count_ < 1 || count_ > ManagerCommand::kMaxUnits) return CheckProduct(result);
  int32_t moving_side = 0;
  if (Commands() == nullptr || FirstObjectSide(*Commands(), &moving_side) == 0) return CheckFailed(result);
  const uint32_t code = product_type_.GetTypeCode();

  // Keeps each command beside its manager and facility count, because the sharing needs the total
  // over all managers before the first share can be worked out.
  struct Share {
    ManufactureCommand* command;
    ManuMgr* manager;
    int32_t facilities;
  };
  std::vector<Share> shares;
  for (ManufactureCommand* command : QueuedCommands<ManufactureCommand>(*Commands())) {
    ManuMgr* manager = FindManuMgr(command->GetTarget());
    if (manager == nullptr) return CheckFailed(result);
    // Without this, a second check of the same commands would add its units to those of the first.
    command->Entries().Clear();
    GameObj* place = nullptr;
    CheckResult found = CheckResult::Accepted();
    // A 0 means that the lookup itself failed; a place that no longer exists comes back as a
    // refusal in found and is handled separately below.
    if (CheckGameObjKey(manager->GetTargetKey(), &place, CheckResult::General(kReasonTargetGone), &found) == 0) {
      return CheckFailed(result);
    }
    if (found.IsRefused() || place == nullptr) {
      result->SetGeneral(kReasonTargetGone);
      return 1;
    }
    // One place of another side is enough to refuse the whole order, unless the product is a ship
    // or station.
    if (place->GetControlKind() != moving_side && !type_range::kShipsAndStations.Contains(code)) {
      result->SetGeneral(kReasonNotMovingSide);
      return 1;
    }
    shares.push_back({command, manager, 0});
  }

  // One context serves all managers of the order, and every region is added to it before the first
  // unit is placed.
  RouteContext context;
  if (context.InitForOrder(MakeOrigin(), moving_side, kFilterExisting) == 0) return CheckFailed(result);
  // The qualified name is needed: inside the order a plain GetSide finds the order's own member,
  // which takes no argument.
  const auto* side = dynamic_cast<const Side*>(::qor::GetSide(moving_side));
  // Tests the whole count at once, before any unit is placed, so a run that is too large is
  // refused as a whole and not cut down.
  if (side == nullptr || side->CheckMaintenanceRoom(product_type_, count_, *result) == 0) return CheckFailed(result);
  if (result->IsRefused()) return 1;

  int32_t total = 0;
  for (Share& share : shares) {
    share.facilities = share.manager->CountFacilities(1);
    total += share.facilities;
    if (context.AddRegion(share.manager->GetTargetKey()) == 0) return CheckFailed(result);
  }
  // In proportion to the facilities, the remainder one unit per facility in queue order: 7 over 3 and 2
  // facilities is 5 and 2.
  const int32_t per = total > 0 ? count_ / total : 0;
  // Without any facility both the quotient and the rest are 0: nothing is divided by zero, and
  // every unit map stays empty.
  int32_t rest = total > 0 ? count_ % total : 0;
  for (const Share& share : shares) {
    CheckResult verdict = CheckResult::Accepted();
    // Must precede the placing of this manager's new units. A refusal here ends the whole order,
    // not just this manager's share.
    if (context.ReleaseManagerUnits(*share.manager, &verdict) == 0) return CheckFailed(result);
    if (verdict.IsRefused()) {
      *result = verdict;
      return 1;
    }
    // For 7 units over 3 and 2 facilities, per is 1 and rest is 2. The first manager takes min(3,
    // 2) = 2 extra and gets 3 * 1 + 2 = 5; rest is then 0, so the second gets 2 * 1 + 0 = 2. As
    // rest starts below the total, it is used up by the last manager and the shares add up to the
    // count.
    const int32_t extra = std::min(share.facilities, rest);
    rest -= extra;
    const int32_t units = share.facilities * per + extra;
    const ObjectKey place = share.manager->GetTargetKey();
    // Units are placed one at a time because each placement names its own carrier and may be
    // refused on its own.
    for (int32_t i = 0; i < units; ++i) {
      CapacityScratch rating;
      ObjectKey carrier;
      if (context.PlaceNewUnit(product_type_, place, &verdict, &rating, &carrier) == 0) return CheckFailed(result);
      if (verdict.IsRefused()) {
        *result = verdict;
        return 1;
      }
      // One pair per unit, carrier first and product type second. Estimate takes the size of this
      // map as the manager's number of units, so there must be a pair for every unit placed.
      if (share.command->Entries().InsertPair(carrier, static_cast<int32_t>(product_type_.Value())) == 0) {
        return CheckFailed(result);
      }
    }
  }
  return 1;
}

int32_t ManufactureOrderBase::ListBuildableTypes(StatusIdMap* list, CheckResult* result) {
  if (list == nullptr) return 0;
  list->Clear();
  ObjectKeySet keys;
  // Works from the order's objects and not from built commands, so the list can be had before a
  // product is chosen.
  const int32_t expanded = ExpandObjects(&keys, result);
  if (expanded == 0 || result->IsRefused()) return expanded;
  const ManuMgr* first = nullptr;
  for (const auto& [key, node] : keys.GetItems()) {
    // Expanded objects that are not managers are passed over and do not fail the listing.
    if (!type_range::kManuMgrs.Contains(key.GetTypeCode())) continue;
    const ManuMgr* manager = FindManuMgr(key);
    if (manager == nullptr) return 0;
    // The first manager's line stands for all, but the loop goes on, since a later key that names
    // no manager must still make the answer 0.
    if (first == nullptr) first = manager;
  }
  // With no manager among the objects the list stays empty and the answer is still 1.
  if (first != nullptr) ListLineTypes(*first, list);
  return 1;
}

int32_t ManufactureOrderBase::Estimate(int32_t* maintenance, int32_t* points, int32_t* build_days,
                                       int32_t* delivery_days, CheckResult* verdict) {
  *maintenance = 0;
  *points = 0;
  *build_days = 0;
  *delivery_days = 0;
  verdict->SetAccepted();
  const ObjectTypeDb* db = GetObjectTypeDb();
  const DatRecord* found = db != nullptr ? db->FindRecord(product_type_) : nullptr;
  // Kept apart from found, as a record of another class is a failure only for the unit types
  // below; for other types the cost totals simply stay 0.
  const auto* record = dynamic_cast<const SdRecord*>(found);
  const auto* rules = dynamic_cast<const RulesMgr*>(GetRulesMgr());
  if (found == nullptr || rules == nullptr) {
    verdict->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  const uint32_t code = product_type_.GetTypeCode();
  if (code >= 0x10 && code <= 0x3F) {
    if (record == nullptr) {
      verdict->SetGeneral(kReasonCheckFailed);
      return 0;
    }
    // Saturated: the totals are shown, and a count near the bound times a large cost must not wrap.
    const int64_t upkeep = int64_t{record->GetMaintenanceCost()} * count_;
    const int64_t cost = int64_t{record->GetPointCost()} * count_;
    *maintenance = static_cast<int32_t>(std::clamp<int64_t>(upkeep, INT32_MIN, INT32_MAX));
    *points = static_cast<int32_t>(std::clamp<int64_t>(cost, INT32_MIN, INT32_MAX));
  }
  // Fills the unit maps that the loop below counts. The cost totals are already set by now, so
  // they are given even when this check refuses the order.
  ValidateForExecution(verdict);
  if (Commands() == nullptr) return 1;
  for (ManufactureCommand* command : QueuedCommands<ManufactureCommand>(*Commands())) {
    // Tested on each pass, because the verdict is also handed to the day estimates and may turn
    // into a refusal there.
    if (verdict->IsRefused()) break;
    const ManuMgr* manager = FindManuMgr(command->GetTarget());
    if (manager == nullptr) continue;
    // The days are not added up over the managers: builds of 12 and 20 days give 20. Build and
    // delivery are compared separately, so the two results may come from different managers.
    int32_t build = 0;
    int32_t delivery = 0;
    const int32_t units = static_cast<int32_t>(command->Entries().Size());
    if (rules->EstimateNewBuildDays(*manager, product_type_, units, verdict, &build) == 0 ||
        rules->GetDeliveryDays(*manager, product_type_, verdict, &delivery) == 0) {
      verdict->SetGeneral(kReasonCheckFailed);
      return 0;
    }
    *build_days = std::max(*build_days, build);
    *delivery_days = std::max(*delivery_days, delivery);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Cancel

int32_t Order213::Validate(CheckResult* result) {
  result->SetAccepted();
  // A foreign order never reaches the base, so no commands are built for it.
  return RefuseForeignSide(*this, result) ? 0 : OrderBase::Validate(result);
}

std::unique_ptr<Command> Order213::MakeCommandPrototype() const { return std::make_unique<ManagerCommand213>(); }

// ---------------------------------------------------------------------------------------------------------
// Destination

int32_t DestinationOrder::Validate(CheckResult* result) {
  result->SetAccepted();
  return RefuseForeignSide(*this, result) ? 0 : OrderBase::Validate(result);
}

std::unique_ptr<Command> DestinationOrder::MakeCommandPrototype() const {
  return std::make_unique<DestinationCommand>();
}

bool DestinationOrder::ChangesNothing() const {
  // Without this test an order with no objects would fall through the loop and count as already
  // carried out.
  if (Objects().GetItems().empty()) return false;
  for (const auto& [key, node] : Objects().GetItems()) {
    const ManuMgr* manager = FindManuMgr(key);
    // A single manager with another target, or a key that names none, is enough for the order to
    // have an effect.
    if (manager == nullptr || manager->GetTargetKey() != GetTarget()) return false;
  }
  return true;
}

int32_t DestinationOrder::CheckState(CheckResult* result) {
  if (OrderBase::CheckState(result) == 0) return 0;
  result->SetAccepted();
  int32_t moving_side = 0;
  if (Commands() == nullptr || FirstObjectSide(*Commands(), &moving_side) == 0) return CheckFailed(result);
  const std::vector<DestinationCommand*> commands = QueuedCommands<DestinationCommand>(*Commands());
  const ObjectKey destination_key = GetTarget();
  GameObj* destination = nullptr;
  CheckResult found = CheckResult::Accepted();
  if (CheckGameObjKey(destination_key, &destination, CheckResult::General(kReasonTargetGone), &found) == 0) {
    return CheckFailed(result);
  }
  if (found.IsRefused() || destination == nullptr) {
    result->SetGeneral(kReasonTargetGone);
    return 1;
  }
  // Another side's place takes only ships and stations.
  if (destination->GetControlKind() != moving_side) {
    // Looks through the queues of all managers before any command is touched. One queued unit that
    // is neither ship nor station refuses the order for every manager; a manager with an empty
    // queue passes here and is judged by CheckProductDestination below.
    for (const DestinationCommand* command : commands) {
      const ManuMgr* manager = FindManuMgr(command->GetTarget());
      if (manager == nullptr) continue;
      for (const auto& [unit_key, node] : manager->GetQueueKeys().GetItems()) {
        if (!type_range::kShipsAndStations.Contains(unit_key)) {
          result->SetGeneral(kReasonNotMovingSide);
          return 1;
        }
      }
    }
  }

  RouteContext context;
  // The context is set up before the region is added; if the setup fails, the region is not tried.
  if (context.InitForOrder(MakeOrigin(), moving_side, kFilterExisting) == 0 ||
      context.AddRegion(destination_key) == 0) {
    return CheckFailed(result);
  }
  for (DestinationCommand* command : commands) {
    ManuMgr* manager = FindManuMgr(command->GetTarget());
    if (manager == nullptr) break;
    command->Entries().Clear();
    // A manager with a run has its queued units placed at the destination one by one; one without
    // has no units to place, so only its products are judged and the target is set.
    if (manager->GetRemainingGameObjCount() != 0) {
      CheckResult verdict = CheckResult::Accepted();
      // Comes before the placing, since the units placed below are the ones this manager already
      // has.
      if (context.ReleaseManagerUnits(*manager, &verdict) == 0) return CheckFailed(result);
      if (verdict.IsRefused()) {
        *result = verdict;
        return 1;
      }
      for (const auto& [unit_key, node] : manager->GetQueueKeys().GetItems()) {
        CapacityScratch rating;
        ObjectKey carrier;
        if (context.PlaceManagedUnit(unit_key, destination_key, &verdict, &rating, &carrier) == 0) {
          return CheckFailed(result);
        }
        if (verdict.IsRefused()) {
          *result = verdict;
          return 1;
        }
        // The value is the key of the existing unit, whereas a build order stores the product type
        // here because its units do not exist yet.
        if (command->Entries().InsertPair(carrier, unit_key) == 0) return CheckFailed(result);
      }
      // The unit map is all that such a command needs from this check; the steps below are for
      // managers without a run.
      continue;
    }
    if (CheckGameObjKey(destination_key, &destination, CheckResult::General(kReasonTargetGone), &found) == 0) {
      return CheckFailed(result);
    }
    if (found.IsRefused() || destination == nullptr) {
      result->SetGeneral(kReasonTargetGone);
      return 1;
    }
    // The verdict is read from the result, which was set to accepted at the start of the check.
    CheckProductDestination(*manager, *destination, GetSide(), moving_side, result);
    if (result->IsRefused()) return 1;
    // Only the target is replaced in this copy; the rest of the origin goes back into the command
    // as it was.
    OrderOrigin origin = command->GetOrigin();
    origin.targetKey = destination_key;
    command->SetOrigin(origin);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Rename

int32_t RenameOrder215::Validate(CheckResult* result) {
  result->SetAccepted();
  // Tested before the base builds any commands. An order without objects passes this test and is
  // left to the base to judge.
  if (Objects().Size() > 1) {
    result->SetGeneral(kReasonTooManyObjects);
    return 0;
  }
  return RefuseForeignSide(*this, result) ? 0 : OrderBase::Validate(result);
}

std::unique_ptr<Command> RenameOrder215::MakeCommandPrototype() const {
  auto command = std::make_unique<ManagerRenameCommand>();
  // The commands' own checks judge the name, so it is in them from the start.
  command->SetName(GetText());
  return command;
}

int32_t RenameOrder215::CheckState(CheckResult* result) {
  if (OrderBase::CheckState(result) == 0) return 0;
  if (Commands() == nullptr) return CheckFailed(result);
  // Writes the text in again, so that the commands carry the order's present text even if it was
  // changed after they were built.
  for (ManagerRenameCommand* command : QueuedCommands<ManagerRenameCommand>(*Commands())) {
    command->SetName(GetText());
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Hold

int32_t Order216::Validate(CheckResult* result) {
  result->SetAccepted();
  return RefuseForeignSide(*this, result) ? 0 : OrderBase::Validate(result);
}

std::unique_ptr<Command> Order216::MakeCommandPrototype() const { return std::make_unique<ManagerCommand216>(); }

int32_t Order216::CheckState(CheckResult* result) {
  if (OrderBase::CheckState(result) == 0) return 0;
  // IsDone rebuilds the commands, so the values are set after it.
  const int32_t release = IsDone();
  if (Commands() == nullptr) return CheckFailed(result);
  // Collected only now, because pointers taken before IsDone would point to commands that the
  // rebuild has replaced.
  for (ManagerCommand216* command : QueuedCommands<ManagerCommand216>(*Commands())) {
    command->SetValue(release != 0 ? 0 : 1);
  }
  return 1;
}

}  // namespace qor
