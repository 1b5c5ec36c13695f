// The fleet orders against the system a fleet stands in: the four bombardments and the assault. Each
// queues one command per fleet and, in a second queue, one per system those fleets stand in; the system
// commands run after the fleet commands, so the resolvers find the fleets' flags set.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

// What the bombardment and the assault orders share: the second queue, built, checked and posted after
// the first. The second queue is not saved: the orders keep the order form.
class FleetSystemOrder : public OrderBase {
 public:
  ~FleetSystemOrder() override;

  // The order's validation (which builds both queues), the system commands' checks as the fleet
  // commands', then the order's own fleet check.
  int32_t Validate(CheckResult* result) override;
  // The order's execution check, then every system command's.
  int32_t ValidateForExecution(CheckResult* result) override;
  // The order's execution; when it posted the fleet commands, the system commands follow with the same
  // origin and serial.
  int32_t Execute(CheckResult* result) override;
  // The fleet commands, then one system command per place the fleets stand in (each once): a fleet that is
  // not live refuses (1, 0x12); any failure gives (1, 1).
  int32_t BuildCommands(CheckResult* result) override;

  // The system commands built by the last validation; null only when they could not be made.
  CommandQueue* SystemCommands() const { return system_commands_.get(); }

 protected:
  FleetSystemOrder();

  // A new system command of the order's kind.
  virtual std::unique_ptr<Command> MakeSystemCommandPrototype() const = 0;
  // The order's own check of its fleets, walked in key order; answers 0 when it could not be made.
  virtual int32_t CheckFleets(const ObjectKeySet& fleets, CheckResult* result) const = 0;

 private:
  std::unique_ptr<CommandQueue> system_commands_;
};

// The bombardments: a FleetCommand220 per fleet and a SystemCommand224 per system. Refused (8, 6) when no
// Usable fleet has bombardment strength.
class FleetCommandOrder : public FleetSystemOrder {
 public:
  std::unique_ptr<Command> MakeCommandPrototype() const override;

 protected:
  FleetCommandOrder() = default;

  std::unique_ptr<Command> MakeSystemCommandPrototype() const override;
  int32_t CheckFleets(const ObjectKeySet& fleets, CheckResult* result) const override;
  // Whether the strike needs a Usable battle station in a fleet with strength; without one (8, 8).
  virtual bool NeedsBattleStation() const { return false; }
};

class Order220 : public OrderOf<FleetCommandOrder, kOrder220> {};
class Order221 : public OrderOf<FleetCommandOrder, kOrder221> {};
class Order222 : public OrderOf<FleetCommandOrder, kOrder222> {};

// The battle station's strike on the system.
class Order223 : public OrderOf<FleetCommandOrder, kOrder223> {
 protected:
  bool NeedsBattleStation() const override { return true; }
};

// The assault: a FleetCommand221 per fleet and a SystemCommand225 per system. Refused (8, 7) without a
// Usable blockading fleet, (8, 5) when no such fleet carries a Usable regiment on a Usable ship.
class Order234 : public OrderOf<FleetSystemOrder, kOrder234> {
 public:
  std::unique_ptr<Command> MakeCommandPrototype() const override;

 protected:
  std::unique_ptr<Command> MakeSystemCommandPrototype() const override;
  int32_t CheckFleets(const ObjectKeySet& fleets, CheckResult* result) const override;
};

}  // namespace qor
