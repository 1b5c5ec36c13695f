// The fleet and system commands: the target check, then one call on the fleet, the system or a resolver.
#include "sim/commands/fleet_commands.h"

#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/assault_resolver.h"
#include "data/rules/bombardment_resolver.h"
#include "sim/commands/command_target.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {

using command_target::ActOnTarget;
using command_target::CheckTarget;

namespace {

// The pointer type fixes the class that CheckTarget and ActOnTarget deduce, so each lambda below
// receives a live Fleet or System and needs no cast or null test.
constexpr command_target::KeyCheck<Fleet> kFleet = CheckFleetKey<Fleet>;
constexpr command_target::KeyCheck<System> kSystem = CheckSystemKey<System>;

}  // namespace

// ---- FleetCommand220 ----

int32_t FleetCommand220::Validate(CheckResult* out) {
  // The lambda writes into the same `out` that CheckTarget has just accepted, and its answer goes
  // back unchanged: a 0 from the fleet's rule stays a 0, with no refusal added here.
  return CheckTarget(GetTarget(), kFleet, out,
                     [&](const Fleet& fleet) { return fleet.CheckBombardRule(GetOrigin(), out); });
}

int32_t FleetCommand220::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kFleet, out,
                     [&](const Fleet& fleet) { return fleet.CheckBombard(GetOrigin(), out); });
}

int32_t FleetCommand220::Execute() {
  // Only the target check is repeated here; CheckBombard is not asked again, and any further
  // re-check is OrderBombard's own. A fleet destroyed since the validation is skipped, and the
  // answer is still 0.
  return ActOnTarget(*this, kFleet,
                     [&](Fleet& fleet, const NotifyContext& ctx) { fleet.OrderBombard(GetOrigin(), ctx); });
}

// ---- FleetCommand221 ----

int32_t FleetCommand221::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kFleet, out,
                     [&](const Fleet& fleet) { return fleet.CheckAssaultRule(GetOrigin(), out); });
}

int32_t FleetCommand221::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kFleet, out,
                     [&](const Fleet& fleet) { return fleet.CheckAssault(GetOrigin(), out); });
}

int32_t FleetCommand221::Execute() {
  return ActOnTarget(*this, kFleet,
                     [&](Fleet& fleet, const NotifyContext& ctx) { fleet.OrderAssault(GetOrigin(), ctx); });
}

// ---- SystemCommand224 ----

int32_t SystemCommand224::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kSystem, out,
                     [&](const System& system) { return system.CheckBombardRule(GetOrigin(), out); });
}

int32_t SystemCommand224::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kSystem, out,
                     [&](const System& system) { return system.CheckBombard(GetOrigin(), out); });
}

// The fleet commands ran first, so the resolver finds the Bombard flags of the fleets still able to act.
int32_t SystemCommand224::Execute() {
  return ActOnTarget(*this, kSystem, [&](System& system, const NotifyContext& ctx) {
    // A resolver is built for each execution and is gone when the lambda returns, so its members
    // carry nothing from one system's bombardment to the next.
    BombardResolver resolver;
    resolver.Run(&system, GetOrigin(), ctx);
  });
}

// ---- SystemCommand225 ----

int32_t SystemCommand225::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kSystem, out,
                     [&](const System& system) { return system.CheckAssaultRule(GetOrigin(), out); });
}

int32_t SystemCommand225::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kSystem, out,
                     [&](const System& system) { return system.CheckAssault(GetOrigin(), out); });
}

int32_t SystemCommand225::Execute() {
  return ActOnTarget(*this, kSystem, [&](System& system, const NotifyContext& ctx) {
    AssaultResolver resolver;
    // This resolver takes the origin by address, pointing into the command itself. That address
    // holds only while the command lives; the resolver is gone before Execute answers 0 and the
    // queue deletes the command.
    resolver.Run(&system, &GetOrigin(), ctx);
  });
}

}  // namespace qor
