// The orders that act on each of their objects in place: scrap, rename and dismiss.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

// One ScrapCommand per object; the objects' own scrap rules decide.
class ScrapOrder : public OrderOf<OrderBase, kScrapOrder> {
 public:
  std::unique_ptr<Command> MakeCommandPrototype() const override;
};

// Renames its one object to the order's text.
class RenameOrder : public OrderOf<TextMessage, kRenameOrder> {
 public:
  // The base validation, then (1, 0x15) when the objects expand to more than one.
  int32_t Validate(CheckResult* result) override;
  // A RenameCommand carrying the text, so that the commands' checks see the name from the start.
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  // The base check, then the text copied into every command.
  int32_t CheckState(CheckResult* result) override;
};

// Dismisses each of its characters: one RoleActivityCommand per object.
class Order242 : public OrderOf<OrderBase, kOrder242> {
 public:
  std::unique_ptr<Command> MakeCommandPrototype() const override;
};

}  // namespace qor
