// The character manager's commands: a character given, or relieved of, a command role, and a target
// revealed to a character's side.
#pragma once

#include <cstdint>

#include "core/base/order_type_ids.h"
#include "sim/command.h"

namespace qor {

// The command's key names a character; the character manager judges and acts on it. The role follows from
// the order type in the origin (0x260 none, 0x261-0x263 the roles 1-3); any other type fails every check.
// Without a character manager every operation answers 0 and does nothing.
class RootCommand240 : public CommandOf<RootCommand240, kRootCommand240> {
 public:
  // 1 when the character already holds the role, and the role is not 0.
  int32_t IsSatisfied() const override;
  // Both preset (1, 1) and hand the verdict to the character manager.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // Gives the character the role (or relieves it), once the execution check accepts. Answers 0.
  int32_t Execute() override;
};

// The command's key names a character; running it reveals the order's target to that character's side.
class RootCommand242 : public CommandOf<RootCommand242, kRootCommand242> {
 public:
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // Reveals the target once the execution check accepts. Answers 0.
  int32_t Execute() override;
};

}  // namespace qor
