// The commands that act on one game object each: scrap, move, rename, and the role activity that
// dismisses a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/base/order_type_ids.h"
#include "sim/command.h"

namespace qor {

class GameObj;

// Every check starts alike: accepted, then the target looked up (gone or destroyed: (1, 0x12)); a key of
// an object of another class answers 0. Execute re-checks and acts only when nothing objects; it never
// reports, and answers 0 so that the queue deletes the command.

// Scraps its object when the object's own scrap rule accepts the ordering side.
class ScrapCommand : public CommandOf<ScrapCommand, kScrapOrder> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;
};

// Moves its object into the origin's target (a destination place or the carrier an order chose there).
class MoveCommand : public CommandOf<MoveCommand, kMoveCommand> {
 public:
  // The object's move rule, then the blockade escape from where it stands.
  int32_t Validate(CheckResult* out) override;
  // Needs the rules manager; a gone or destroyed destination refuses (1, 0x22); then the object's move
  // check, the route and capacity into the destination, and the destination rule.
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;
};

// Gives its object a new name. The name is saved (16-bit length and bytes) but kept out of the checksum,
// which covers only what the game decides.
class RenameCommand : public CommandOf<RenameCommand, kRenameCommand> {
 public:
  // Longer names are refused (1, 1): a name is shown in lists and notices, and one from a peer or a
  // saved game must not grow the state without bound.
  static constexpr std::size_t kMaxNameLength = 255;

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

// Dismisses its role (a character or special forces): the role's activity rule decides, and running it
// scraps the role.
class RoleActivityCommand : public CommandOf<RoleActivityCommand, kRoleActivityCommand> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  int32_t Execute() override;
};

}  // namespace qor
