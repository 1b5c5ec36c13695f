// The build-queue managers' orders: build a number of units, cancel the run, send the products somewhere,
// rename the shipyard's product and hold or release production.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

class ManuMgr;

// The three build orders differ only in their type id, which is the one kind of manager that accepts
// each. The order carries the product type and the count; where each unit is to be built is worked out
// here, on the computer that runs the order, and handed to one ManufactureCommand per manager.
class ManufactureOrderBase : public OrderBase {
 public:
  // The order form, then product type and count.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // The order's checks, then the product: a count of 1 to ManagerCommand::kMaxUnits ((1, 0x16) below,
  // (1, 0x15) above), and a type with a record, of the units (0x10 to 0x3F) but no headquarters
  // (0x20, 0x21), of the managers' research line and open to their side ((0xA0, 2) otherwise).
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  // The managers' places must be the moving side's unless the products are ships or stations ((1, 0x28));
  // the side must have maintenance room for the whole run ((0xF3, 1)); the count is shared out over the
  // managers in proportion to their facilities and every unit is placed into a carrier at its manager's
  // place, which fills the commands' unit maps.
  int32_t CheckState(CheckResult* result) override;

  // Replaces the list by the types the managers' side may build on their line; 0 when a key of the
  // managers' range names no manager or the objects could not be expanded (a refusal is answered as is).
  int32_t ListBuildableTypes(StatusIdMap* list, CheckResult* result);
  // The run's maintenance and point totals and the longest build and delivery days over the managers,
  // after the order's check for execution (the verdict). 1 when the product has a type record and a rules
  // manager exists. May throw where the travel-day estimates do.
  int32_t Estimate(int32_t* maintenance, int32_t* points, int32_t* build_days, int32_t* delivery_days,
                   CheckResult* verdict);

  TypeKey GetProductType() const { return product_type_; }
  void SetProductType(TypeKey type) { product_type_ = type; }
  int32_t GetCount() const { return count_; }
  void SetCount(int32_t count) { count_ = count; }

 protected:
  ManufactureOrderBase() = default;

 private:
  // The product rule of Validate against the first manager of the built commands.
  int32_t CheckProduct(CheckResult* result) const;

  TypeKey product_type_;
  int32_t count_ = 0;
};

class ManufactureOrder210 : public OrderOf<ManufactureOrderBase, kManufactureOrder210> {};

class ManufactureOrder211 : public OrderOf<ManufactureOrderBase, kManufactureOrder211> {};

class ManufactureOrder212 : public OrderOf<ManufactureOrderBase, kManufactureOrder212> {};

// Cancels the managers' runs.
class Order213 : public OrderOf<OrderBase, kCancelBuildOrder> {
 public:
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
};

// Sends the managers' products to the order's target: the units now being built go there, and so will
// every later product.
class DestinationOrder : public OrderOf<OrderBase, kDestinationOrder> {
 public:
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  // The destination must exist ((1, 0x22)); another side's destination takes only ships and stations
  // ((1, 0x28)); a manager with a run places its queued units at the destination, one without must find
  // the destination fit for its products.
  int32_t CheckState(CheckResult* result) override;
  // Every manager already sends its products to the target.
  bool ChangesNothing() const override;
};

// Renames the product of one shipyard manager.
class RenameOrder215 : public OrderOf<TextMessage, kManagerRenameOrder> {
 public:
  // More than one object is (1, 0x15); then the order's checks with the text in every command.
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  int32_t CheckState(CheckResult* result) override;
};

// Puts every manager on hold, or releases them all when any of them is on hold.
class Order216 : public OrderOf<OrderBase, kHoldBuildOrder> {
 public:
  int32_t Validate(CheckResult* result) override;
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  int32_t CheckState(CheckResult* result) override;
  // Done when any manager is on hold.
  int32_t RequiresAllCommands() const override { return 0; }
};

}  // namespace qor
