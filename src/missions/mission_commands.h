// The mission commands: the team a mission order sends becomes a mission under the mission manager, and a
// running mission's wait at its target is ended by the mission activity order.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/order_type_ids.h"
#include "sim/command.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"

namespace qor {

// Aimed at the mission manager, which judges the team and, at execution, the kind and target again before
// it creates the mission: phase 1, the parameters, the team and the co-located characters as decoys.
class MissionOrderCommand
    : public CommandOf<MissionOrderCommand, kMissionOrderCommand, MissionOrderCommandBase> {
 public:
  // The team: one place, each member free to join.
  int32_t Validate(CheckResult* out) override;
  // The kind for the order type, the team ready, the target seen and the kind's checks; and the side the
  // order stamped must be the origin's, 1 or 2, since a command also arrives from a saved game.
  int32_t ValidateForExecution(CheckResult* out) override;
  // Creates the mission once the execution check accepts. Answers 0.
  int32_t Execute() override;
};

// Aimed at a running mission: the mission's own activity checks, then its abort while it waits at the
// target.
class MissionActivityCommand : public CommandOf<MissionActivityCommand, kMissionActivityCommand> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // Aborts the mission once its own check accepts. Answers 0.
  int32_t Execute() override;
};

// One MissionActivityCommand per mission named.
class Order250 : public OrderOf<OrderBase, kOrder250> {
 public:
  std::unique_ptr<Command> MakeCommandPrototype() const override;
};

}  // namespace qor
