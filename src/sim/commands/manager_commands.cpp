// The build-queue managers' commands: their checks, their effects and their saved forms.
#include "sim/commands/manager_commands.h"

#include <set>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/route_context.h"
#include "world/manu_mgr.h"
#include "world/side.h"

namespace qor {

namespace {

// A rule or check that could not be made is a general refusal with answer 0.
int32_t CheckFailed(CheckResult* out) {
  // Overwrites whatever reason the failed check may have left, so an answer of 0 goes out with (1,
  // 1) and not with a half-made verdict.
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

// The manager's answer carried through: 0 turns into (1, 1).
int32_t Carried(int32_t answer, CheckResult* out) { return answer != 0 ? 1 : CheckFailed(out); }

// A loaded set longer than any command builds is as broken as a short one.
int32_t LoadEntries(io::istream& in, ObjectKeySet& entries) {
  entries.Read(in);
  // The size counts only after a good read. A set of 1000 entries passes; one of 1001 is emptied
  // and the stream marked failed, so the answer below is 0 and later reads from the stream fail
  // too.
  if (io::IsStreamGood(in) && entries.Size() > static_cast<std::size_t>(ManagerCommand::kMaxUnits)) {
    entries.Clear();
    in.setstate(io::ios::failbit);
  }
  return io::IsStreamGood(in);
}

// Created but not Completed, alive, and built by this manager: a unit it may still send elsewhere.
bool BeingBuiltBy(const GameObj& unit, const ManuMgr& manager) {
  // All four conditions must hold: a completed unit has left production, and a unit with another
  // builder's key is not this manager's to redirect.
  return unit.GetCreated() && !unit.GetCompleted() && !unit.GetDestroyed() && unit.GetBuilderKey() == manager.GetKey();
}

}  // namespace

// The verdict is in `out`, not in the answer, which is 1 on every path. `out` is reset first, so a
// caller must have dealt with an earlier refusal before calling.
int32_t CheckProductDestination(const ManuMgr& manager, const GameObj& destination, int32_t ordering_side,
                                int32_t moving_side, CheckResult* out) {
  out->SetAccepted();
  const uint32_t code = destination.GetTypeCode();
  const bool system = type_range::kSystems.Contains(code);
  if (manager.GetManufacturingKind() == 1) {
    // Facilities are built into a system of the side itself.
    destination.CheckCarrierState(ordering_side, moving_side, true, true, out);
    // The class test runs only on an accepted result, so a refusal from the carrier check keeps
    // its own reason.
    if (out->IsAccepted() && !system) out->SetGeneral(kReasonNoRoom);
    return 1;
  }
  // The first failing test names the reason: a fleet both not Completed and Enroute is refused as
  // not Completed. Systems are exempt from the Destroyed test and from the class test.
  if (!destination.GetCompleted()) {
    out->SetGeneral(kReasonCarrierNotCompleted);
  } else if (destination.GetEnroute()) {
    out->SetGeneral(kReasonCarrierEnroute);
  } else if (destination.GetDestroyed() && !system) {
    out->SetGeneral(kReasonTargetGone);
  } else if (!system && !type_range::kFleets.Contains(code) && !type_range::kShipsAndStations.Contains(code)) {
    out->SetGeneral(kReasonNoRoom);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// The target check

int32_t ManagerCommand::LookUpManager(ManuMgr** manager, CheckResult* out) const {
  out->SetAccepted();
  *manager = nullptr;
  // The lookup fills a local pointer, and `*manager` is set only after the order test. Callers can
  // therefore take a non-null pointer as proof that everything passed, and a null one with answer
  // 1 as a refusal already written to `out`.
  ManuMgr* found = nullptr;
  if (CheckManuMgrKey(GetTarget(), &found, CheckResult::General(kReasonObjectGone), out) == 0) return 0;
  if (out->IsRefused()) return 1;
  // A command loaded or built for another order would run that order's effect unchecked.
  if (!BuiltByOrder(GetOrigin().orderTypeId)) {
    // Tested after the lookup, so a missing manager is reported as gone even when the order type
    // is wrong as well.
    out->SetGeneral(kReasonCommandNotAccepted);
    return 1;
  }
  *manager = found;
  return 1;
}

// The answer and the reason are dropped: a key of another kind, a missing manager and a wrong
// order type all come back as null. The lookup is made afresh on each call, so no pointer is kept
// between operations.
ManuMgr* ManagerCommand::FoundManager() const {
  CheckResult result;
  ManuMgr* manager = nullptr;
  LookUpManager(&manager, &result);
  return manager;
}

int32_t ManagerCommand::Load(io::istream& in) {
  // The base answer is dropped because the stream's state decides: a failed read leaves the stream
  // failed, and the next line reports it.
  Command::Load(in);
  return io::IsStreamGood(in);
}

// Gives the CheckManager template in the header a way to reach CheckFailed, which is local to this
// file.
int32_t ManagerCommand::Failed(CheckResult* out) { return CheckFailed(out); }

int32_t ManagerCommand::LoadWithEntries(io::istream& in, ObjectKeySet& entries) {
  ManagerCommand::Load(in);
  return LoadEntries(in, entries);
}

// Must write in the order LoadWithEntries reads, the command form and then the entries; swapping
// them on one side alone would make saved commands unreadable.
int32_t ManagerCommand::SaveWithEntries(io::ostream& out, const ObjectKeySet& entries) const {
  Command::Save(out);
  entries.Write(out);
  return io::IsStreamGood(out);
}

int32_t ManagerCommand::ChecksumWithEntries(Crc32& crc, const ObjectKeySet& entries) const {
  Command::Checksum(crc);
  entries.AddToCrc(crc);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// ManufactureCommand

bool ManufactureCommand::BuiltByOrder(int32_t order_type_id) const {
  // An inclusive range test, so it relies on the order type ids between the two ends all belonging
  // to manufacture orders.
  return order_type_id >= kManufactureOrder210 && order_type_id <= kManufactureOrder212;
}

int32_t ManufactureCommand::Validate(CheckResult* out) {
  // Asks only the manager's rule. The entries are not looked at until ValidateForExecution.
  return CheckManager(out, [&](const ManuMgr& manager) { return manager.CheckManufactureRule(GetOrigin(), out); });
}

// Runs from the plain tests to the costly ones: the manager, the entry count, the single type,
// then each carrier in a route context, and last the maintenance. The first refusal ends it, and
// `out` keeps that reason. An answer of 0 means a check could not be made, not that the order was
// refused.
int32_t ManufactureCommand::ValidateForExecution(CheckResult* out) {
  ManuMgr* manager = nullptr;
  if (LookUpManager(&manager, out) == 0) return CheckFailed(out);
  if (manager == nullptr) return 1;
  const OrderOrigin& origin = GetOrigin();
  if (manager->CheckManufacture(origin, out) == 0) return CheckFailed(out);
  if (out->IsRefused()) return 1;
  if (Entries().Size() > static_cast<std::size_t>(kMaxUnits)) {
    out->SetGeneral(kReasonTooManyObjects);
    return 1;
  }
  // An order builds one type per run; the maintenance check below counts the run as that type.
  TypeKey type;
  // The first entry sets the type and the others must equal it: entries of types T, T, U are
  // refused at the third. With no entries the type stays unset.
  for (const auto& [carrier, node] : Entries().GetItems()) {
    const TypeKey entry_type(static_cast<uint32_t>(static_cast<const IntPairNode&>(*node).GetValue()));
    if (!type.IsSet()) type = entry_type;
    if (entry_type != type) {
      out->SetGeneral(kReasonCommandNotAccepted);
      return 1;
    }
  }

  // The side that owns the manager, which is kept apart from the ordering side in the origin;
  // carriers are compared with this one.
  const int32_t moving_side = manager->GetControlKind();
  const ObjectKey place = manager->GetTargetKey();
  RouteContext context;
  CheckResult released = CheckResult::Accepted();
  // The calls run from left to right and stop at the first 0, so the manager's units are released
  // only in a context that has been set up and holds the region of `place`.
  if (context.InitForOrder(origin, moving_side, kFilterExisting) == 0 || context.AddRegion(place) == 0 ||
      context.ReleaseManagerUnits(*manager, &released) == 0) {
    return CheckFailed(out);
  }
  // The release reports into its own result, which replaces `out` only when it refuses.
  if (released.IsRefused()) {
    *out = released;
    return 1;
  }
  for (const auto& [carrier_key, node] : Entries().GetItems()) {
    const GameObj* carrier = FindObject(carrier_key);
    if (carrier == nullptr || carrier->GetDestroyed()) {
      out->SetGeneral(kReasonTargetGone);
      return 1;
    }
    // Only the place itself may belong to another side (a ship built at an enemy system).
    if (carrier_key != place && carrier->GetControlKind() != moving_side) {
      out->SetGeneral(kReasonNotMovingSide);
      return 1;
    }
    // Only the region of `place` was added, so a carrier that exists elsewhere has no leg here and
    // is refused.
    if (context.FindLeg(carrier_key) == nullptr) {
      out->SetGeneral(kReasonNoRoom);
      return 1;
    }
    CapacityScratch rating;
    if (context.CheckNewUnitInto(type, carrier_key, out, &rating) == 0) return CheckFailed(out);
    if (out->IsRefused()) return 1;
  }

  const uint32_t code = type.GetTypeCode();
  // An empty run stops here, still accepted, before its unset type could reach the maintenance
  // check. Codes 0x10 and 0x3F are both inside the range; 0x0F and 0x40 skip the check.
  if (Entries().Empty() || code < 0x10 || code > 0x3F) return 1;
  const auto* side = dynamic_cast<const Side*>(GetSide(moving_side));
  // Null both when the side is missing and when the object found is not a Side.
  if (side == nullptr) return CheckFailed(out);
  // The side's own check compares in 64 bits, so a side already short of maintenance builds nothing.
  return Carried(side->CheckMaintenanceRoom(type, static_cast<int32_t>(Entries().Size()), *out), out);
}

// Repeats the full validation, as the carriers may have changed since the command was checked. A
// refusal ends the command silently, because `result` is local.
int32_t ManufactureCommand::Execute() {
  CheckResult result;
  if (ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  ManuMgr* manager = FoundManager();
  if (manager == nullptr) return 0;
  std::vector<ManufactureEntry> run;
  run.reserve(Entries().Size());
  for (const auto& [carrier_key, node] : Entries().GetItems()) {
    // One element per unit, not per carrier: three units for the same carrier give three elements
    // with the same key.
    run.push_back({carrier_key, TypeKey(static_cast<uint32_t>(static_cast<const IntPairNode&>(*node).GetValue()))});
  }
  const NotifyContext ctx = GetContext();
  manager->Manufacture(GetOrigin(), run, ctx);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// ManagerCommand213

int32_t ManagerCommand213::Validate(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) { return manager.CheckCancelRule(GetOrigin(), out); });
}

int32_t ManagerCommand213::ValidateForExecution(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) { return manager.CheckCancel(GetOrigin(), out); });
}

int32_t ManagerCommand213::Execute() {
  // Repeats the target check alone; CheckCancel is not asked again here. A manager gone since, or
  // an origin of another order type, ends the command without effect.
  ManuMgr* manager = FoundManager();
  if (manager == nullptr) return 0;
  const NotifyContext ctx = GetContext();
  manager->CancelProduction(GetOrigin(), ctx);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// DestinationCommand

int32_t DestinationCommand::Validate(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) { return manager.CheckDestinationRule(GetOrigin(), out); });
}

int32_t DestinationCommand::ValidateForExecution(CheckResult* out) {
  ManuMgr* manager = nullptr;
  if (LookUpManager(&manager, out) == 0) return CheckFailed(out);
  if (manager == nullptr) return 1;
  const OrderOrigin& origin = GetOrigin();
  GameObj* destination = nullptr;
  // Kept apart from `out`, so the reason of a refused lookup is not passed on as it stands; `out`
  // gets the target-gone reason below.
  CheckResult found = CheckResult::Accepted();
  if (CheckGameObjKey(origin.targetKey, &destination, CheckResult::General(kReasonTargetGone), &found) == 0) {
    return CheckFailed(out);
  }
  if (found.IsRefused() || destination == nullptr) {
    out->SetGeneral(kReasonTargetGone);
    return 1;
  }
  // This test and the Enroute test apply to managers of every kind; CheckProductDestination makes
  // its own only for kinds other than 1.
  if (!destination->GetCompleted()) {
    out->SetGeneral(kReasonCarrierNotCompleted);
    return 1;
  }
  if (destination->GetEnroute()) {
    out->SetGeneral(kReasonCarrierEnroute);
    return 1;
  }
  const int32_t moving_side = manager->GetControlKind();
  CheckProductDestination(*manager, *destination, origin.side, moving_side, out);
  if (out->IsRefused()) return 1;
  // The ordering side must see the destination.
  if (manager->CheckDestination(origin, out) == 0) return CheckFailed(out);
  if (out->IsRefused()) return 1;

  // Only the units this manager is building move, each once.
  if (Entries().Size() > manager->GetQueueKeys().Size()) {
    // Four listed units against a queue of three must repeat a unit or name one not queued, so the
    // list is refused without looking any of them up.
    out->Set(kManuMgrDomain, kNotQueuedReason);
    return 1;
  }
  // Entries are keyed by carrier, so the same unit can stand under two carriers; this set catches
  // the second mention.
  std::set<ObjectKey> listed;
  for (const auto& [carrier_key, node] : Entries().GetItems()) {
    const ObjectKey unit_key = static_cast<const ObjectKeyPairNode&>(*node).GetSecondKey();
    const GameObj* unit = FindObject(unit_key);
    // The null test must come before BeingBuiltBy, which takes the unit by reference.
    if (!listed.insert(unit_key).second || manager->QueueHasKey(unit_key) == 0 || unit == nullptr ||
        !BeingBuiltBy(*unit, *manager)) {
      out->Set(kManuMgrDomain, kNotQueuedReason);
      return 1;
    }
  }
  if (manager->GetRemainingGameObjCount() == 0) return 1;

  RouteContext context;
  CheckResult released = CheckResult::Accepted();
  if (context.InitForOrder(origin, moving_side, kFilterExisting) == 0 || context.AddRegion(origin.targetKey) == 0 ||
      context.ReleaseManagerUnits(*manager, &released) == 0) {
    return CheckFailed(out);
  }
  if (released.IsRefused()) {
    *out = released;
    return 1;
  }
  // A second pass, so that placement starts only when the whole list has proved to be queued units
  // of this manager.
  for (const auto& [carrier_key, node] : Entries().GetItems()) {
    const ObjectKey unit_key = static_cast<const ObjectKeyPairNode&>(*node).GetSecondKey();
    CapacityScratch rating;
    if (context.CheckUnitInto(unit_key, carrier_key, out, &rating) == 0) return CheckFailed(out);
    if (out->IsRefused()) return 1;
  }
  return 1;
}

int32_t DestinationCommand::Execute() {
  CheckResult result;
  if (ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  ManuMgr* manager = FoundManager();
  if (manager == nullptr) return 0;
  std::vector<DestinationEntry> moves;
  moves.reserve(Entries().Size());
  for (const auto& [carrier_key, node] : Entries().GetItems()) {
    // The order turns round here: the set is keyed by carrier with the unit second, while
    // DestinationEntry takes the unit first and the carrier after it.
    moves.push_back({static_cast<const ObjectKeyPairNode&>(*node).GetSecondKey(), carrier_key});
  }
  const NotifyContext ctx = GetContext();
  manager->SetDestination(GetOrigin(), moves, ctx);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// ManagerRenameCommand

int32_t ManagerRenameCommand::Load(io::istream& in) {
  ManagerCommand::Load(in);
  // The length is not tested on loading: a name of 65 characters loads, and the checks and Execute
  // then turn it away.
  ReadString(in, &name_);
  return io::IsStreamGood(in);
}

int32_t ManagerRenameCommand::Save(io::ostream& out) const {
  Command::Save(out);
  WriteString(out, name_);
  return io::IsStreamGood(out);
}

int32_t ManagerRenameCommand::Validate(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) {
    // A name of 64 characters goes on to the manager's rule; one of 65 is refused with answer 1,
    // since the check was made and gave a verdict.
    if (name_.size() <= kMaxNameLength) return manager.CheckRenameProductRule(GetOrigin(), name_, out);
    out->Set(kManuMgrDomain, kNameTooLongReason);
    return 1;
  });
}

int32_t ManagerRenameCommand::ValidateForExecution(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) {
    if (name_.size() <= kMaxNameLength) return manager.CheckRenameProduct(GetOrigin(), name_, out);
    out->Set(kManuMgrDomain, kNameTooLongReason);
    return 1;
  });
}

int32_t ManagerRenameCommand::Execute() {
  ManuMgr* manager = FoundManager();
  if (manager == nullptr || name_.size() > kMaxNameLength) return 0;
  const NotifyContext ctx = GetContext();
  manager->RenameProduct(GetOrigin(), name_, ctx);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// ManagerCommand216

int32_t ManagerCommand216::Load(io::istream& in) {
  ManagerCommand::Load(in);
  ReadInt32(in, &value_);
  return io::IsStreamGood(in);
}

int32_t ManagerCommand216::Save(io::ostream& out) const {
  Command::Save(out);
  WriteInt32(out, value_);
  return io::IsStreamGood(out);
}

int32_t ManagerCommand216::Checksum(Crc32& crc) const {
  Command::Checksum(crc);
  // The cast keeps the bits, so a value of -1 enters the checksum as 0xFFFFFFFF.
  crc.AddUInt32(static_cast<uint32_t>(value_));
  return 1;
}

int32_t ManagerCommand216::IsSatisfied() const {
  ManuMgr* manager = FoundManager();
  if (manager == nullptr) return 0;
  // Folds the stored value to 0 or 1: a Reserved value of 5 would also answer 1.
  return manager->GetReserved() != 0 ? 1 : 0;
}

int32_t ManagerCommand216::Validate(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) { return manager.CheckReserveRule(GetOrigin(), value_, out); });
}

int32_t ManagerCommand216::ValidateForExecution(CheckResult* out) {
  return CheckManager(out, [&](const ManuMgr& manager) { return manager.CheckReserve(GetOrigin(), value_, out); });
}

int32_t ManagerCommand216::Execute() {
  ManuMgr* manager = FoundManager();
  if (manager == nullptr) return 0;
  const NotifyContext ctx = GetContext();
  manager->Reserve(GetOrigin(), value_, ctx);
  return 0;
}

}  // namespace qor
