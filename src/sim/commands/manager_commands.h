// The build-queue managers' commands: start a production run, cancel it, send the products somewhere,
// rename the shipyard's product and hold or release production.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <utility>

#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "sim/command.h"

namespace qor {

class GameObj;
class ManuMgr;

// Refusals of the build orders in the managers' domain (0xA0), beside those of the managers themselves.
// The product type is not one this manager's line builds for its side: no record, outside the units, a
// headquarters, another line's or not yet open to the side.
inline constexpr int32_t kNotBuildableReason = 2;
// A product name longer than any name the game shows.
inline constexpr int32_t kNameTooLongReason = 7;

// What every manager command shares: its target is a build-queue manager, looked up again in every
// operation, and it runs only for the orders it was made for.
class ManagerCommand : public Command {
 public:
  // More units than any carrier region holds: a run or a destination list beyond it is refused before any
  // placement, and a saved command listing more fails to load.
  static constexpr int32_t kMaxUnits = 1000;

  // The target check every operation starts with: result accepted, then the manager's master looked up
  // (null when the answer is 0 or the result refuses): 0 for a key of another kind; (1, 0x12) for a
  // missing or destroyed manager; (1, 0x17) for an origin of an order that does not build this command.
  int32_t LookUpManager(ManuMgr** manager, CheckResult* out) const;
  // The manager when the target check accepts, else null: for the effects and IsSatisfied, which report
  // nothing.
  ManuMgr* FoundManager() const;
  // The command form; answers whether the stream is still good.
  int32_t Load(io::istream& in) override;

 protected:
  ManagerCommand() = default;
  ManagerCommand(const ManagerCommand&) = default;
  // Whether an order of the type builds this command.
  virtual bool BuiltByOrder(int32_t order_type_id) const = 0;
  // The target check, then the manager's own check; 0 with (1, 1) when either could not be made.
  template <class Check>
  int32_t CheckManager(CheckResult* out, Check check) const {
    ManuMgr* manager = nullptr;
    if (LookUpManager(&manager, out) == 0) return Failed(out);
    if (manager == nullptr) return 1;
    return check(*manager) != 0 ? 1 : Failed(out);
  }
  static int32_t Failed(CheckResult* out);
  // The command form followed by the entries, for the commands that carry a set.
  int32_t LoadWithEntries(io::istream& in, ObjectKeySet& entries);
  int32_t SaveWithEntries(io::ostream& out, const ObjectKeySet& entries) const;
  int32_t ChecksumWithEntries(Crc32& crc, const ObjectKeySet& entries) const;
};

// A manager command that carries a set of entries, one per unit: saved and checksummed after the command
// form. A saved set longer than kMaxUnits fails to load.
template <class Set>
class ManagerEntriesCommand : public ManagerCommand {
 public:
  int32_t Load(io::istream& in) override { return LoadWithEntries(in, entries_); }
  int32_t Save(io::ostream& out) const override { return SaveWithEntries(out, entries_); }
  int32_t Checksum(Crc32& crc) const override { return ChecksumWithEntries(crc, entries_); }

  Set& Entries() { return entries_; }
  const Set& Entries() const { return entries_; }

 protected:
  ManagerEntriesCommand() = default;
  ManagerEntriesCommand(const ManagerEntriesCommand&) = default;

 private:
  Set entries_;
};

// Runs the manager's production of the listed units: one entry (carrier key, unit type) per unit.
class ManufactureCommand
    : public CommandOf<ManufactureCommand, kManufactureCommand, ManagerEntriesCommand<ObjectKeyIntSet>> {
 public:
  // The manager's manufacture rule.
  int32_t Validate(CheckResult* out) override;
  // The manager's manufacture check, then every entry: one type for the whole run ((1, 0x17) otherwise),
  // at most kMaxUnits ((1, 0x15)), each carrier an existing, not destroyed object ((1, 0x22)) of the
  // manager's side unless it is the place the products appear at ((1, 0x28)), loaded in that place's
  // region ((1, 0x25)) and with room for one more unit of the type; last the side's free maintenance for
  // units of types 0x10 to 0x3F ((0xF3, 1)). 0 with (1, 1) when a check could not be made.
  int32_t ValidateForExecution(CheckResult* out) override;
  // Checks again, then starts the run; answers 0.
  int32_t Execute() override;

 protected:
  bool BuiltByOrder(int32_t order_type_id) const override;
};

// Cancels the manager's production: the units in its queue are destroyed.
class ManagerCommand213 : public CommandOf<ManagerCommand213, kCancelBuildOrder, ManagerCommand> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;

 protected:
  bool BuiltByOrder(int32_t order_type_id) const override { return order_type_id == kCancelBuildOrder; }
};

// Sets where the manager's products go (the origin's target) and moves the units under construction:
// one entry (carrier key, unit key) per unit of the queue.
class DestinationCommand
    : public CommandOf<DestinationCommand, kDestinationOrder, ManagerEntriesCommand<ObjectKeyPairSet>> {
 public:
  int32_t Validate(CheckResult* out) override;
  // The destination must exist and not be destroyed ((1, 0x22)), be Completed ((1, 0x20)), not Enroute
  // ((1, 0x21)), seen by the ordering side and able to receive the manager's products (CheckDestination's
  // kind rule); every listed unit must be in the manager's queue, still being built by it and listed once,
  // and no more units listed than queued ((0xA0, 5)). A manager with no run in progress stops there; one
  // with a run places every listed unit into its carrier at the destination.
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;

 protected:
  bool BuiltByOrder(int32_t order_type_id) const override { return order_type_id == kDestinationOrder; }
};

// Renames the shipyard manager's current product.
class ManagerRenameCommand : public CommandOf<ManagerRenameCommand, kManagerRenameOrder, ManagerCommand> {
 public:
  // Longer than any name a window shows; a longer one is refused ((0xA0, 7)).
  static constexpr std::size_t kMaxNameLength = 64;

  // The command form, then the name (16-bit length and bytes). The name is not checksummed.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 protected:
  bool BuiltByOrder(int32_t order_type_id) const override { return order_type_id == kManagerRenameOrder; }

 private:
  std::string name_;
};

// Puts the manager on hold (value 1) or releases it (value 0).
class ManagerCommand216 : public CommandOf<ManagerCommand216, kHoldBuildOrder, ManagerCommand> {
 public:
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;
  // Whether the manager is on hold now (its Reserved value is not 0); 0 when the target check fails.
  int32_t IsSatisfied() const override;
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

 protected:
  bool BuiltByOrder(int32_t order_type_id) const override { return order_type_id == kHoldBuildOrder; }

 private:
  int32_t value_ = 0;
};

// The kind rule of a destination for the manager's products: a construction yard's must pass the carrier
// check for both sides and be a system ((1, 0x25)); the other managers' must be a system, a fleet, a
// capital ship or a battle station ((1, 0x25)), Completed ((1, 0x20)) and not Enroute ((1, 0x21)).
// Answers 1.
int32_t CheckProductDestination(const ManuMgr& manager, const GameObj& destination, int32_t ordering_side,
                                int32_t moving_side, CheckResult* out);

}  // namespace qor
