// The object commands' checks, effects and the rename command's saved form.
#include "sim/commands/object_commands.h"

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "sim/commands/command_target.h"
#include "world/role.h"

namespace qor {

using command_target::ActOnTarget;
using command_target::CheckTarget;

namespace {

// Sets how wide the target check is: kAnyObject serves commands open to game objects in general,
// while with kRole a key of another class answers 0 before any role check runs.
constexpr command_target::KeyCheck<GameObj> kAnyObject = CheckGameObjKey<GameObj>;
constexpr command_target::KeyCheck<Role> kRole = CheckRoleKey<Role>;

}  // namespace

// ---- ScrapCommand ----

int32_t ScrapCommand::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kAnyObject, out,
                     [&](GameObj& object) { return object.CheckScrapRule(GetOrigin(), out); });
}

int32_t ScrapCommand::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kAnyObject, out,
                     [&](GameObj& object) { return object.CheckScrap(GetOrigin(), out); });
}

int32_t ScrapCommand::Execute() {
  return ActOnTarget(*this, kAnyObject,
                     [&](GameObj& object, const NotifyContext& ctx) { object.RequestScrap(GetOrigin(), ctx); });
}

// ---- MoveCommand ----

int32_t MoveCommand::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kAnyObject, out, [&](GameObj& object) {
    if (object.CheckMoveRule(GetOrigin(), out) == 0) return 0;
    // The blockade check is asked only while the result is still accepted, so it cannot replace
    // the reason the move rule gave.
    return out->IsRefused() ? 1 : CheckBlockadeEscape(object.GetKey(), out);
  });
}

int32_t MoveCommand::ValidateForExecution(CheckResult* out) {
  out->SetAccepted();
  // Looked up before the target, so without the rules manager the answer is 0 with (1, 1) whatever
  // the target is. The lambda below can then use `rules` without a null test.
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) {
    out->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return CheckTarget(GetTarget(), kAnyObject, out, [&](GameObj& object) {
    const ObjectKey destination = GetOrigin().targetKey;
    CheckResult destination_result;
    // Only the existence of the destination matters here, so no object is asked for. An answer of
    // 0 leaves `out` accepted, which is why a caller must test the answer before it reads the
    // result.
    if (CheckGameObjKey<GameObj>(destination, nullptr, CheckResult::General(kReasonTargetGone),
                                 &destination_result) == 0) {
      return 0;
    }
    if (destination_result.IsRefused()) {
      out->SetGeneral(kReasonTargetGone);
      return 1;
    }
    if (object.CheckMove(GetOrigin(), out) == 0) return 0;
    // Each refusal returns at once, since the next check writes to the same `out` and could hide
    // the reason.
    if (out->IsRefused()) return 1;
    if (rules->CheckCommandMove(object, destination, GetOrigin(), out) == 0) return 0;
    if (out->IsRefused()) return 1;
    return CheckMoveDestination(object.GetKey(), destination, out);
  });
}

int32_t MoveCommand::Execute() {
  CheckResult result;
  // Unlike the commands that use ActOnTarget, a move repeats its whole validation, so an object or
  // destination that no longer qualifies stays where it is.
  if (ValidateForExecution(&result) == 0 || result.IsRefused()) return 0;
  MoveObjectByRules(GetTarget(), GetOrigin().targetKey, NotifyContext(GetContext()));
  return 0;
}

// ---- RenameCommand ----

int32_t RenameCommand::Load(io::istream& in) {
  Command::Load(in);
  // A name of any length the stream yields is taken here; the limit is applied by the two checks
  // and by Execute.
  return ReadString(in, &name_);
}

int32_t RenameCommand::Save(io::ostream& out) const {
  Command::Save(out);
  return WriteString(out, name_);
}

int32_t RenameCommand::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kAnyObject, out, [&](GameObj& object) {
    if (name_.size() <= kMaxNameLength) return object.CheckRenameRule(GetOrigin(), name_, out);
    // The name is measured before the object sees it. One that is too long gives (1, 1) with
    // answer 1, so the answer alone does not show this refusal.
    out->SetGeneral(kReasonCheckFailed);
    return 1;
  });
}

int32_t RenameCommand::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kAnyObject, out, [&](GameObj& object) {
    if (name_.size() <= kMaxNameLength) return object.CheckRename(GetOrigin(), name_, out);
    out->SetGeneral(kReasonCheckFailed);
    return 1;
  });
}

int32_t RenameCommand::Execute() {
  // A name from a saved game is bounded like one from an order.
  if (name_.size() > kMaxNameLength) return 0;
  return ActOnTarget(*this, kAnyObject, [&](GameObj& object, const NotifyContext& ctx) {
    object.RequestRename(GetOrigin(), name_, ctx);
  });
}

// ---- RoleActivityCommand ----

int32_t RoleActivityCommand::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kRole, out,
                     [&](Role& role) { return role.CheckActivityRule(GetOrigin(), out); });
}

int32_t RoleActivityCommand::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kRole, out,
                     [&](Role& role) { return role.CheckActivity(GetOrigin(), out); });
}

int32_t RoleActivityCommand::Execute() {
  // The effect is the role's ScrapOnCommand; CheckActivity is not asked again here, only the
  // target check.
  return ActOnTarget(*this, kRole,
                     [&](Role& role, const NotifyContext& ctx) { role.ScrapOnCommand(GetOrigin(), ctx); });
}

}  // namespace qor
