// The ready-for-delete order: a side tells the game that it has taken note of destroyed objects.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

// Builds one ReadyForDeleteCommand per object; saved in the order form, with no fields of its own.
class ReadyForDeleteOrder : public OrderOf<OrderBase, kReadyForDeleteOrder> {
 public:
  // The commands built and checked as every order's are, but it accepts destroyed objects, which are all
  // it is ever given: the general check refuses a destroyed object, so no acknowledgement could ever run.
  // Objects that no longer exist, objects of more than one allegiance, an empty order and an order that
  // could not be built are refused as by every order.
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
};

}  // namespace qor
