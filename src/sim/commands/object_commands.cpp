// The object commands' checks, effects and the rename command's saved form.
#include "sim/commands/object_commands.h"

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "world/role.h"

namespace qor {

namespace {

// The target check every operation starts with: accepted, then the master of the key. Answers 0 for a
// key of an object of another class; leaves *object null when the check ended in a refusal.
template <class T, class Check>
int32_t CheckTarget(ObjectKey key, Check check, T** object, CheckResult* out) {
  out->SetAccepted();
  *object = nullptr;
  if (check(key, object, CheckResult::General(kReasonObjectGone), out) == 0) return 0;
  if (out->IsRefused()) *object = nullptr;
  return 1;
}

int32_t CheckAnyTarget(ObjectKey key, GameObj** object, CheckResult* out) {
  return CheckTarget(key, CheckGameObjKey<GameObj>, object, out);
}

int32_t CheckRoleTarget(ObjectKey key, Role** object, CheckResult* out) {
  return CheckTarget(key, CheckRoleKey<Role>, object, out);
}

// The target check, then `call` on the object when the check found it: the shape of every delegating
// operation. Answers the call's answer, or the check's when it ended the operation.
template <class T, class Call>
int32_t OnTarget(int32_t (*check)(ObjectKey, T**, CheckResult*), ObjectKey key, CheckResult* out, Call call) {
  T* object = nullptr;
  const int32_t found = check(key, &object, out);
  return object == nullptr ? found : call(*object);
}

// An action's own re-check refuses silently: the result is not reported.
template <class T, class Call>
void ActOnTarget(int32_t (*check)(ObjectKey, T**, CheckResult*), ObjectKey key, Call call) {
  CheckResult result;
  OnTarget(check, key, &result, call);
}

}  // namespace

// ---- ScrapCommand ----

int32_t ScrapCommand::Validate(CheckResult* out) {
  return OnTarget(CheckAnyTarget, GetTarget(), out,
                  [&](GameObj& object) { return object.CheckScrapRule(GetOrigin(), out); });
}

int32_t ScrapCommand::ValidateForExecution(CheckResult* out) {
  return OnTarget(CheckAnyTarget, GetTarget(), out,
                  [&](GameObj& object) { return object.CheckScrap(GetOrigin(), out); });
}

int32_t ScrapCommand::Execute() {
  ActOnTarget(CheckAnyTarget, GetTarget(),
              [&](GameObj& object) { return object.RequestScrap(GetOrigin(), NotifyContext(GetContext())); });
  return 0;
}

// ---- MoveCommand ----

int32_t MoveCommand::Validate(CheckResult* out) {
  return OnTarget(CheckAnyTarget, GetTarget(), out, [&](GameObj& object) {
    if (object.CheckMoveRule(GetOrigin(), out) == 0) return 0;
    return out->IsRefused() ? 1 : CheckBlockadeEscape(object.GetKey(), out);
  });
}

int32_t MoveCommand::ValidateForExecution(CheckResult* out) {
  out->SetAccepted();
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) {
    out->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  GameObj* object = nullptr;
  const int32_t found = CheckAnyTarget(GetTarget(), &object, out);
  if (object == nullptr) return found;
  const ObjectKey destination = GetOrigin().targetKey;
  CheckResult destination_result;
  if (CheckGameObjKey<GameObj>(destination, nullptr, CheckResult::General(kReasonTargetGone),
                               &destination_result) == 0) {
    return 0;
  }
  if (destination_result.IsRefused()) {
    out->SetGeneral(kReasonTargetGone);
    return 1;
  }
  if (object->CheckMove(GetOrigin(), out) == 0) return 0;
  if (out->IsRefused()) return 1;
  if (rules->CheckCommandMove(*object, destination, GetOrigin(), out) == 0) return 0;
  if (out->IsRefused()) return 1;
  return CheckMoveDestination(object->GetKey(), destination, out);
}

int32_t MoveCommand::Execute() {
  CheckResult result;
  if (ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  MoveObjectByRules(GetTarget(), GetOrigin().targetKey, NotifyContext(GetContext()));
  return 0;
}

// ---- RenameCommand ----

int32_t RenameCommand::Load(io::istream& in) {
  Command::Load(in);
  return ReadString(in, &name_);
}

int32_t RenameCommand::Save(io::ostream& out) const {
  Command::Save(out);
  return WriteString(out, name_);
}

int32_t RenameCommand::Validate(CheckResult* out) {
  return OnTarget(CheckAnyTarget, GetTarget(), out, [&](GameObj& object) {
    if (name_.size() <= kMaxNameLength) return object.CheckRenameRule(GetOrigin(), name_, out);
    out->SetGeneral(kReasonCheckFailed);
    return 1;
  });
}

int32_t RenameCommand::ValidateForExecution(CheckResult* out) {
  return OnTarget(CheckAnyTarget, GetTarget(), out, [&](GameObj& object) {
    if (name_.size() <= kMaxNameLength) return object.CheckRename(GetOrigin(), name_, out);
    out->SetGeneral(kReasonCheckFailed);
    return 1;
  });
}

int32_t RenameCommand::Execute() {
  // A name from a saved game is bounded like one from an order.
  if (name_.size() > kMaxNameLength) return 0;
  ActOnTarget(CheckAnyTarget, GetTarget(), [&](GameObj& object) {
    return object.RequestRename(GetOrigin(), name_, NotifyContext(GetContext()));
  });
  return 0;
}

// ---- RoleActivityCommand ----

int32_t RoleActivityCommand::Validate(CheckResult* out) {
  return OnTarget(CheckRoleTarget, GetTarget(), out,
                  [&](Role& role) { return role.CheckActivityRule(GetOrigin(), out); });
}

int32_t RoleActivityCommand::ValidateForExecution(CheckResult* out) {
  return OnTarget(CheckRoleTarget, GetTarget(), out,
                  [&](Role& role) { return role.CheckActivity(GetOrigin(), out); });
}

int32_t RoleActivityCommand::Execute() {
  ActOnTarget(CheckRoleTarget, GetTarget(),
              [&](Role& role) { return role.ScrapOnCommand(GetOrigin(), NotifyContext(GetContext())); });
  return 0;
}

}  // namespace qor
