// The character manager's commands: each hands its character's key and the order's origin to the manager.
#include "sim/commands/root_commands.h"

#include "core/base/notify_context.h"
#include "world/character_mgr.h"

namespace qor {

std::unique_ptr<EventBase> RootCommand240::Clone() const { return std::make_unique<RootCommand240>(*this); }

int32_t RootCommand240::IsSatisfied() const {
  const CharacterMgr* manager = FindCharacterMgr();
  if (manager == nullptr) return 0;
  int32_t held = 0;
  if (manager->IsCommandOrderSatisfied(GetTarget(), GetOrigin(), &held) == 0) return 0;
  return held != 0 ? 1 : 0;
}

int32_t RootCommand240::Validate(CheckResult* out) {
  out->SetGeneral(kReasonCheckFailed);
  const CharacterMgr* manager = FindCharacterMgr();
  return manager != nullptr ? manager->CheckCommandOrder(GetTarget(), GetOrigin(), out) : 0;
}

int32_t RootCommand240::ValidateForExecution(CheckResult* out) {
  out->SetGeneral(kReasonCheckFailed);
  const CharacterMgr* manager = FindCharacterMgr();
  return manager != nullptr ? manager->CheckCommandOrderForExecution(GetTarget(), GetOrigin(), out) : 0;
}

// The manager takes the role from its holder before the character's own check runs, so the check comes
// first here: a character that can no longer take the role leaves the holder as it is.
int32_t RootCommand240::Execute() {
  CharacterMgr* manager = FindCharacterMgr();
  CheckResult result;
  if (manager == nullptr || ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  const NotifyContext ctx = GetContext();
  manager->ExecuteCommandOrder(GetTarget(), GetOrigin(), ctx);
  return 0;
}

std::unique_ptr<EventBase> RootCommand242::Clone() const { return std::make_unique<RootCommand242>(*this); }

int32_t RootCommand242::Validate(CheckResult* out) {
  out->SetGeneral(kReasonCheckFailed);
  const CharacterMgr* manager = FindCharacterMgr();
  return manager != nullptr ? manager->CheckRevealOrder(GetTarget(), GetOrigin(), out) : 0;
}

int32_t RootCommand242::ValidateForExecution(CheckResult* out) {
  out->SetGeneral(kReasonCheckFailed);
  const CharacterMgr* manager = FindCharacterMgr();
  return manager != nullptr ? manager->CheckRevealOrderForExecution(GetTarget(), GetOrigin(), out) : 0;
}

// The reveal itself checks nothing, and the target named by the order must still be one the side may be
// shown when the command runs.
int32_t RootCommand242::Execute() {
  CharacterMgr* manager = FindCharacterMgr();
  CheckResult result;
  if (manager == nullptr || ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  const NotifyContext ctx = GetContext();
  manager->ExecuteRevealOrder(GetTarget(), GetOrigin(), ctx);
  return 0;
}

}  // namespace qor
