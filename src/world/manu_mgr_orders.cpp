// The build-queue manager's orders: the accepted order codes, the order checks and the commands.
#include <vector>

#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_base.h"
#include "core/base/order_origin.h"
#include "world/manu_mgr.h"

namespace qor {

namespace {

// Cancel, destination and hold for every kind, and the kind's own build order; the shipyard's products
// may also be renamed. Indexed by manufacturing kind.
const CommandCodeTable& CommandsOfKind(int32_t kind) {
  // The tables are function-local statics, built once on first use and handed out by reference, so
  // the enumerating and the checking method read the same list for a kind.
  static const CommandCodeTable kShipyard{kCancelBuildOrder, kDestinationOrder, kHoldBuildOrder, kManagerRenameOrder,
                                          kManufactureOrder211};
  static const CommandCodeTable kConstructionYard{kCancelBuildOrder, kDestinationOrder, kHoldBuildOrder,
                                                  kManufactureOrder210};
  static const CommandCodeTable kTrainingFacility{kCancelBuildOrder, kDestinationOrder, kHoldBuildOrder,
                                                  kManufactureOrder212};
  static const CommandCodeTable kNone{};
  switch (kind) {
    case 0:
      return kShipyard;
    case 1:
      return kConstructionYard;
    case 2:
      return kTrainingFacility;
    default:
      // A kind outside 0 to 2 gets the empty table instead of an error, so callers need no check
      // of their own.
      return kNone;
  }
}

// The plain form of a rule: no objection first, and a rule that could not be checked is a general
// refusal.
int32_t AsPlainCheck(int32_t rule_answer, CheckResult* out) {
  // A nonzero answer only means the rule could be judged; the verdict, accepted or refused, is
  // already in out and stays untouched. Zero means it could not be judged, and whatever out held
  // is replaced by the general refusal.
  if (rule_answer) return 1;
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

}  // namespace

int32_t ManuMgr::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return CommandsOfKind(GetManufacturingKind()).CopyTo(out);
}

int32_t ManuMgr::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return CommandsOfKind(GetManufacturingKind()).Check(command_code, out);
}

// ---------------------------------------------------------------------------------------------------------
// Order checks

int32_t ManuMgr::CheckManufactureRule(const OrderOrigin& origin, CheckResult* out) const {
  // The side check comes first and ends the rule when it refuses, so its reason is not overwritten
  // by the facility reason below.
  if (!CheckOrderForSide(origin, out)) return 0;
  if (out->IsRefused()) return 1;
  if (GetParent() == nullptr) {
    out->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // Having no facility is a verdict, not a failed check: the reason goes into out and the answer
  // is still 1.
  if (CountFacilities(0) == 0) out->Set(kManuMgrDomain, kNoFacilityReason);
  return 1;
}

int32_t ManuMgr::CheckManufacture(const OrderOrigin& origin, CheckResult* out) const {
  // The rules write only refusals and some test out first, so the verdict has to start as
  // accepted; a leftover refusal would otherwise stand as the answer.
  out->SetAccepted();
  return AsPlainCheck(CheckManufactureRule(origin, out), out);
}

int32_t ManuMgr::CheckRenameProductRule(const OrderOrigin& origin, const std::string& name,
                                        CheckResult* out) const {
  if (!CheckOrderForSide(origin, out)) return 0;
  if (out->IsRefused()) return 1;
  // No product key is an ordinary refusal with answer 1, while a valid key whose product cannot be
  // found counts as a check that could not be made and answers 0.
  if (!product_key_.IsValid()) {
    out->Set(kManuMgrDomain, kNoProductReason);
    return 1;
  }
  const GameObj* product = FindProduct();
  if (product == nullptr) {
    out->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // The product judges the rename as a rename order of its own.
  OrderOrigin as_rename = origin;
  as_rename.orderTypeId = kRenameOrder;
  return product->CheckRenameRule(as_rename, name, out);
}

int32_t ManuMgr::CheckRenameProduct(const OrderOrigin& origin, const std::string& name, CheckResult* out) const {
  out->SetAccepted();
  return AsPlainCheck(CheckRenameProductRule(origin, name, out), out);
}

// Judges a rename without a given order by building one from the manager's own control kind and
// key. It goes to the rule directly, so the caller must set out to accepted beforehand and handle
// a 0 answer itself.
int32_t ManuMgr::CheckRenameOrderOnProduct(const std::string& name, CheckResult* out) const {
  OrderOrigin prototype;
  prototype.side = GetControlKind();
  prototype.targetKey = GetKey();
  prototype.orderTypeId = kManagerRenameOrder;
  return CheckRenameProductRule(prototype, name, out);
}

int32_t ManuMgr::CheckCancelRule(const OrderOrigin& origin, CheckResult* out) const {
  if (!CheckOrderForSide(origin, out)) return 0;
  // The missing product is reported only when the side check left the order accepted, which keeps
  // an earlier refusal reason in place.
  if (out->IsAccepted() && !product_key_.IsValid()) out->Set(kManuMgrDomain, kNoProductReason);
  return 1;
}

int32_t ManuMgr::CheckCancel(const OrderOrigin& origin, CheckResult* out) const {
  out->SetAccepted();
  return AsPlainCheck(CheckCancelRule(origin, out), out);
}

int32_t ManuMgr::CheckReserveRule(const OrderOrigin& origin, int32_t, CheckResult* out) const {
  return CheckOrderForSide(origin, out);
}

int32_t ManuMgr::CheckReserve(const OrderOrigin& origin, int32_t value, CheckResult* out) const {
  out->SetAccepted();
  return AsPlainCheck(CheckReserveRule(origin, value, out), out);
}

int32_t ManuMgr::CheckDestinationRule(const OrderOrigin& origin, CheckResult* out) const {
  // The order is offered before its target is picked, so only the manager is judged here.
  return CheckOrderForSide(origin, out);
}

int32_t ManuMgr::CheckDestination(const OrderOrigin& origin, CheckResult* out) const {
  out->SetAccepted();
  if (AsPlainCheck(CheckDestinationRule(origin, out), out) == 0) return 0;
  // The target is looked up in the ordering side's view, so an object that side has no view of
  // refuses the order. The answer stays 1 because the check itself was made.
  if (out->IsAccepted() && FindGameObjView(origin.side, origin.targetKey) == nullptr) out->SetGeneral(kReasonCheckFailed);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

int32_t ManuMgr::Manufacture(const OrderOrigin&, std::span<const ManufactureEntry> entries,
                             const NotifyContext& ctx) {
  // A new run replaces the old one.
  int32_t ok = CancelQueue(ctx);
  // The bitwise form runs both steps whatever the first one answers: new products are created even
  // if the cancel reported failure, and the result is 1 only if both succeeded.
  ok &= CreateProducts(entries, ctx);
  return ok;
}

int32_t ManuMgr::RenameProduct(const OrderOrigin& origin, const std::string& name, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckRenameProduct(origin, name, &result);
  // A refused order returns the check's own answer, which is 1 when a rule refused it and 0 when
  // it could not be judged. A return of 1 therefore does not prove that the name was changed.
  if (result.IsRefused() || !product_key_.IsValid()) return checked;
  return SetProductName(name, ctx);
}

int32_t ManuMgr::CancelProduction(const OrderOrigin& origin, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckCancel(origin, &result);
  // As with the rename, a refusal leaves the queue alone and passes on the check's answer, so 1
  // can also mean refused.
  if (result.IsRefused()) return checked;
  return CancelQueue(ctx);
}

int32_t ManuMgr::Reserve(const OrderOrigin& origin, int32_t value, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckReserve(origin, value, &result);
  if (result.IsRefused()) return checked;
  return SetReserved(value, ctx);
}

int32_t ManuMgr::SetDestination(const OrderOrigin& origin, std::span<const DestinationEntry> entries,
                                const NotifyContext& ctx) {
  return MoveToDestination(origin.targetKey, entries, ctx);
}

int32_t ManuMgr::RestoreDestination(const ObjectKeyPairSet& parents, ObjectKey target, const NotifyContext& ctx) {
  std::vector<DestinationEntry> entries;
  entries.reserve(parents.Size());
  // Turns each stored pair into an entry for the common move: the node's second key is the object
  // to move, the item's key the parent it goes to.
  for (const auto& [parent, node] : parents.GetItems()) {
    entries.push_back({static_cast<const ObjectKeyPairNode&>(*node).GetSecondKey(), parent});
  }
  return MoveToDestination(target, entries, ctx);
}

int32_t ManuMgr::MoveToDestination(ObjectKey target, std::span<const DestinationEntry> entries,
                                   const NotifyContext& ctx) {
  // The target key is set before anything moves, and with no entries that is the whole effect. The
  // loop stops at the first object that is missing or will not move, without undoing earlier
  // steps: if the third of five fails, two have moved, two were not tried and the new target
  // stays.
  if (!SetTargetKey(target, ctx)) return 0;
  for (const DestinationEntry& entry : entries) {
    GameObj* object = FindObject(entry.object);
    if (object == nullptr || !object->MoveTo(entry.destination, ctx)) return 0;
  }
  return 1;
}

}  // namespace qor
