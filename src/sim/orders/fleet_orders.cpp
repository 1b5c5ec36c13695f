// The fleet orders: both queues built and checked, the fleets' own checks, and the posting of both.
#include "sim/orders/fleet_orders.h"

#include <new>

#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "sim/commands/fleet_commands.h"
#include "sim/event_queue.h"
#include "world/fleet.h"

namespace qor {

// The base constructor has already tried to make the fleet command queue. Failing to make either
// queue clears the ok flag, and the base validation then refuses the order before building
// anything.
FleetSystemOrder::FleetSystemOrder() : system_commands_(new (std::nothrow) CommandQueue()) {
  if (system_commands_ == nullptr) SetOk(0);
}

FleetSystemOrder::~FleetSystemOrder() = default;

// Reached through the virtual call in OrderBase::Validate, so every validation, the one in IsDone
// included, rebuilds both queues together.
int32_t FleetSystemOrder::BuildCommands(CheckResult* result) {
  if (system_commands_ == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // A refusal leaves no system command of an earlier validation behind.
  system_commands_->Clear();
  if (OrderBase::BuildCommands(result) == 0) return 0;
  // Answering 1 here keeps the specific refusal: on a 0 the base Validate would replace it with
  // kReasonCheckFailed.
  if (result->IsRefused()) return 1;
  std::unique_ptr<Command> prototype = MakeSystemCommandPrototype();
  if (prototype == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  const OrderOrigin origin = MakeOrigin();
  // This serial is provisional. PostOrderCommands overwrites it in each command with the one
  // Execute draws.
  prototype->SetOrigin(origin);
  // The places come from where the fleets stand on this computer, never from the order.
  ObjectKeySet systems;
  if (CollectFleetLocations(origin, Objects(), &systems, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 1;
  return prototype->CloneEach(systems, system_commands_.get(), result);
}

// The base call has already filled the system queue through BuildCommands, so it is only checked
// here, before the fleets themselves.
int32_t FleetSystemOrder::Validate(CheckResult* result) {
  if (OrderBase::Validate(result) == 0) return 0;
  if (system_commands_ == nullptr || ValidateCommands(MakeOrigin(), *system_commands_, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // ValidateCommands can answer 1 and still refuse: an empty queue gives 1 with
  // kReasonNothingToOrder. The result therefore needs its own test.
  if (result->IsRefused()) return 0;
  ObjectKeySet fleets;
  if (ExpandObjects(&fleets, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 0;
  if (CheckFleets(fleets, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return result->IsAccepted() ? 1 : 0;
}

// The base version calls the virtual Validate, so the rebuild and the fleet checks have run by the
// time the system commands are checked for execution.
int32_t FleetSystemOrder::ValidateForExecution(CheckResult* result) {
  if (OrderBase::ValidateForExecution(result) == 0) return 0;
  if (system_commands_ == nullptr ||
      ValidateCommandsForExecution(MakeOrigin(), *system_commands_, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return result->IsAccepted() ? 1 : 0;
}

// Both queues pass ValidateForExecution before anything is posted. Fleet commands go first, then
// system commands under the same serial.
int32_t FleetSystemOrder::Execute(CheckResult* result) {
  OrderBase::Execute(result);
  // The base posts the fleet commands only when everything accepted; the serial is drawn by then.
  if (result->IsAccepted() && system_commands_ != nullptr) PostOrderCommands(MakeOrigin(), *system_commands_);
  return 1;
}

// ---- the bombardments ----

std::unique_ptr<Command> FleetCommandOrder::MakeCommandPrototype() const {
  return std::make_unique<FleetCommand220>();
}

std::unique_ptr<Command> FleetCommandOrder::MakeSystemCommandPrototype() const {
  return std::make_unique<SystemCommand224>();
}

int32_t FleetCommandOrder::CheckFleets(const ObjectKeySet& fleets, CheckResult* result) const {
  // The verdict follows the last Usable fleet looked at: the first that can strike ends the walk.
  bool strength = false;
  bool station = false;
  // Both flags are overwritten per fleet, so strength and station must come from one fleet. With a
  // station needed, a first fleet of strength 5 without one and a second of strength 0 with one
  // end in kFleetNoBombardStrength.
  for (const auto& [key, node] : fleets.GetItems()) {
    const Fleet* fleet = FindFleet(key);
    if (fleet == nullptr || !fleet->GetUsable()) continue;
    strength = fleet->GetBombardmentStrength() > 0;
    station = OssarakIterator::Usable(fleet).Any();
    if (strength && (station || !NeedsBattleStation())) break;
  }
  if (!strength) {
    result->Set(kFleetDomain, kFleetNoBombardStrength);
  } else if (NeedsBattleStation() && !station) {
    result->Set(kFleetDomain, kFleetNoBattleStation);
  }
  return 1;
}

// ---- the assault ----

std::unique_ptr<Command> Order234::MakeCommandPrototype() const { return std::make_unique<FleetCommand221>(); }

std::unique_ptr<Command> Order234::MakeSystemCommandPrototype() const {
  return std::make_unique<SystemCommand225>();
}

// One Usable blockading fleet with a Usable regiment aboard a Usable capital ship is enough, and
// the result stays as accepted by the earlier checks. Troops in a fleet that is not blockading
// don't count: beside an empty blockading fleet the reason is kFleetNoTroopsToLand.
int32_t Order234::CheckFleets(const ObjectKeySet& fleets, CheckResult* result) const {
  bool blockading = false;
  for (const auto& [key, node] : fleets.GetItems()) {
    const Fleet* fleet = FindFleet(key);
    if (fleet == nullptr || !fleet->GetUsable() || !fleet->GetBlockade()) continue;
    blockading = true;
    for (const GameObj* ship : CapShipIterator::Usable(fleet)) {
      if (TroopRegIterator::Usable(ship).Any()) return 1;
    }
  }
  result->Set(kFleetDomain, blockading ? kFleetNoTroopsToLand : kFleetNotBlockading);
  return 1;
}

}  // namespace qor
