// The character manager's orders: a character given a command role (or relieved of it), and a target
// revealed to a character's side.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

// One RootCommand240 for the one character the order names; the order's type id is the role (0x260
// relieves, 0x261-0x263 give the roles 1-3).
class RootCommandOrder : public OrderBase {
 public:
  // Done only for a single command that is satisfied.
  int32_t IsDone() override;
  // The order's validation, then (1, 0x15) for more than one character.
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;

 protected:
  RootCommandOrder() = default;
};

class RootOrder260 : public OrderOf<RootCommandOrder, kRelieveOrder> {};
class RootOrder261 : public OrderOf<RootCommandOrder, kRootOrder261> {};
// The fleet command role: the character must be aboard a fleet.
class RootOrder262 : public OrderOf<RootCommandOrder, kFleetCommandOrder> {};
class RootOrder263 : public OrderOf<RootCommandOrder, kRootOrder263> {};

// One RootCommand242 per character; the order's target is what is revealed. Left out of the orders open
// to a set of objects.
class Order268 : public OrderOf<OrderBase, kOrder268> {
 public:
  int32_t IsSided() const override { return 0; }
  std::unique_ptr<Command> MakeCommandPrototype() const override;
};

}  // namespace qor
