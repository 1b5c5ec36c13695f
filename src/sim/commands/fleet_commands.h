// The commands of the fleet orders: one per fleet sets its Bombard or Assault flag, then one per system
// those fleets stand in runs the bombardment or the assault there.
#pragma once

#include <cstdint>

#include "core/base/order_type_ids.h"
#include "sim/command.h"

namespace qor {

// Targets a fleet: checked with the fleet's bombardment checks under the order's origin (so the fleet
// must be the ordering side's); running it sets the fleet's Bombard flag.
class FleetCommand220 : public CommandOf<FleetCommand220, kFleetCommand220> {
 public:
  // 0 for a key of another class; (1, 0x12) for a missing or destroyed fleet; else the fleet's rule.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // Answers 0: the queue deletes the command.
  int32_t Execute() override;
};

// As FleetCommand220, with the fleet's assault checks and its Assault flag.
class FleetCommand221 : public CommandOf<FleetCommand221, kFleetCommand221> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;
};

// Targets a system the ordering fleets stand in: checked with the system's bombardment checks; running it
// re-checks only the target and then resolves the bombardment of the order's kind there.
class SystemCommand224 : public CommandOf<SystemCommand224, kSystemCommand224> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;
};

// As SystemCommand224, with the system's assault checks and the assault resolver.
class SystemCommand225 : public CommandOf<SystemCommand225, kSystemCommand225> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;
};

}  // namespace qor
