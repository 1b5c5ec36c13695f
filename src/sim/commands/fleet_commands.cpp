// The fleet and system commands: the target check, then one call on the fleet, the system or a resolver.
#include "sim/commands/fleet_commands.h"

#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/assault_resolver.h"
#include "data/rules/bombardment_resolver.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {

namespace {

// Every operation starts here: no objection, then the target looked up; 0 for a key of another class,
// else 1 with (1, 0x12) in the result for a missing or destroyed target and the object otherwise.
int32_t LookUpFleet(ObjectKey key, Fleet** fleet, CheckResult* out) {
  out->SetAccepted();
  return CheckFleetKey(key, fleet, CheckResult::General(kReasonObjectGone), out);
}

int32_t LookUpSystem(ObjectKey key, System** system, CheckResult* out) {
  out->SetAccepted();
  return CheckSystemKey(key, system, CheckResult::General(kReasonObjectGone), out);
}

// The target check, then the check on the live target.
template <class T, class LookUp, class Check>
int32_t CheckTarget(ObjectKey key, LookUp look_up, CheckResult* out, Check check) {
  T* target = nullptr;
  if (look_up(key, &target, out) == 0) return 0;
  if (out->IsRefused() || target == nullptr) return 1;
  return check(*target);
}

// The target check, then the action on a live target with a copy of the command's context.
template <class T, class LookUp, class Act>
int32_t ActOnTarget(const EventBase& command, LookUp look_up, Act act) {
  CheckResult result;
  T* target = nullptr;
  if (look_up(command.GetTarget(), &target, &result) == 0) return 0;
  if (result.IsAccepted() && target != nullptr) {
    const NotifyContext ctx = command.GetContext();
    act(*target, ctx);
  }
  return 0;
}

}  // namespace

// ---- FleetCommand220 ----

int32_t FleetCommand220::Validate(CheckResult* out) {
  return CheckTarget<Fleet>(GetTarget(), LookUpFleet, out,
                            [&](const Fleet& fleet) { return fleet.CheckBombardRule(GetOrigin(), out); });
}

int32_t FleetCommand220::ValidateForExecution(CheckResult* out) {
  return CheckTarget<Fleet>(GetTarget(), LookUpFleet, out,
                            [&](const Fleet& fleet) { return fleet.CheckBombard(GetOrigin(), out); });
}

int32_t FleetCommand220::Execute() {
  return ActOnTarget<Fleet>(*this, LookUpFleet,
                            [&](Fleet& fleet, const NotifyContext& ctx) { fleet.OrderBombard(GetOrigin(), ctx); });
}

// ---- FleetCommand221 ----

int32_t FleetCommand221::Validate(CheckResult* out) {
  return CheckTarget<Fleet>(GetTarget(), LookUpFleet, out,
                            [&](const Fleet& fleet) { return fleet.CheckAssaultRule(GetOrigin(), out); });
}

int32_t FleetCommand221::ValidateForExecution(CheckResult* out) {
  return CheckTarget<Fleet>(GetTarget(), LookUpFleet, out,
                            [&](const Fleet& fleet) { return fleet.CheckAssault(GetOrigin(), out); });
}

int32_t FleetCommand221::Execute() {
  return ActOnTarget<Fleet>(*this, LookUpFleet,
                            [&](Fleet& fleet, const NotifyContext& ctx) { fleet.OrderAssault(GetOrigin(), ctx); });
}

// ---- SystemCommand224 ----

int32_t SystemCommand224::Validate(CheckResult* out) {
  return CheckTarget<System>(GetTarget(), LookUpSystem, out,
                             [&](const System& system) { return system.CheckBombardRule(GetOrigin(), out); });
}

int32_t SystemCommand224::ValidateForExecution(CheckResult* out) {
  return CheckTarget<System>(GetTarget(), LookUpSystem, out,
                             [&](const System& system) { return system.CheckBombard(GetOrigin(), out); });
}

// The fleet commands ran first, so the resolver finds the Bombard flags of the fleets still able to act.
int32_t SystemCommand224::Execute() {
  return ActOnTarget<System>(*this, LookUpSystem, [&](System& system, const NotifyContext& ctx) {
    BombardResolver resolver;
    resolver.Run(&system, GetOrigin(), ctx);
  });
}

// ---- SystemCommand225 ----

int32_t SystemCommand225::Validate(CheckResult* out) {
  return CheckTarget<System>(GetTarget(), LookUpSystem, out,
                             [&](const System& system) { return system.CheckAssaultRule(GetOrigin(), out); });
}

int32_t SystemCommand225::ValidateForExecution(CheckResult* out) {
  return CheckTarget<System>(GetTarget(), LookUpSystem, out,
                             [&](const System& system) { return system.CheckAssault(GetOrigin(), out); });
}

int32_t SystemCommand225::Execute() {
  return ActOnTarget<System>(*this, LookUpSystem, [&](System& system, const NotifyContext& ctx) {
    AssaultResolver resolver;
    resolver.Run(&system, &GetOrigin(), ctx);
  });
}

}  // namespace qor
