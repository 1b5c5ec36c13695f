// The character manager's commands: each hands its character's key and the order's origin to the manager.
#include "sim/commands/root_commands.h"

#include "core/base/notify_context.h"
#include "world/character_mgr.h"

namespace qor {

namespace {

// A check of the manager's, with (1, 1) preset; 0 without a manager.
template <class Check>
int32_t AskManager(CheckResult* out, Check check) {
  out->SetGeneral(kReasonCheckFailed);
  const CharacterMgr* manager = FindCharacterMgr();
  return manager != nullptr ? check(*manager) : 0;
}

// The manager's action once the command's own execution check accepts, with a copy of its context.
// The manager's actions judge less than the checks (the role is taken from its holder before the
// character's own check runs; the reveal checks nothing), so the check comes first.
template <class Act>
int32_t ActWhenAccepted(EventBase& command, Act act) {
  CharacterMgr* manager = FindCharacterMgr();
  CheckResult result;
  if (manager == nullptr || command.ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  const NotifyContext ctx = command.GetContext();
  act(*manager, ctx);
  return 0;
}

}  // namespace

int32_t RootCommand240::IsSatisfied() const {
  const CharacterMgr* manager = FindCharacterMgr();
  if (manager == nullptr) return 0;
  int32_t held = 0;
  if (manager->IsCommandOrderSatisfied(GetTarget(), GetOrigin(), &held) == 0) return 0;
  return held != 0 ? 1 : 0;
}

int32_t RootCommand240::Validate(CheckResult* out) {
  return AskManager(out, [&](const CharacterMgr& manager) {
    return manager.CheckCommandOrder(GetTarget(), GetOrigin(), out);
  });
}

int32_t RootCommand240::ValidateForExecution(CheckResult* out) {
  return AskManager(out, [&](const CharacterMgr& manager) {
    return manager.CheckCommandOrderForExecution(GetTarget(), GetOrigin(), out);
  });
}

int32_t RootCommand240::Execute() {
  return ActWhenAccepted(*this, [&](CharacterMgr& manager, const NotifyContext& ctx) {
    manager.ExecuteCommandOrder(GetTarget(), GetOrigin(), ctx);
  });
}

int32_t RootCommand242::Validate(CheckResult* out) {
  return AskManager(out, [&](const CharacterMgr& manager) {
    return manager.CheckRevealOrder(GetTarget(), GetOrigin(), out);
  });
}

int32_t RootCommand242::ValidateForExecution(CheckResult* out) {
  return AskManager(out, [&](const CharacterMgr& manager) {
    return manager.CheckRevealOrderForExecution(GetTarget(), GetOrigin(), out);
  });
}

// The target named by the order must still be one the side may be shown when the command runs.
int32_t RootCommand242::Execute() {
  return ActWhenAccepted(*this, [&](CharacterMgr& manager, const NotifyContext& ctx) {
    manager.ExecuteRevealOrder(GetTarget(), GetOrigin(), ctx);
  });
}

}  // namespace qor
