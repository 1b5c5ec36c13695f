// The character-target and object-target mission kinds: chances, member outcomes, effects and the two
// sabotage checks.
#include "missions/character_missions.h"

#include "core/base/refusal_reasons.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/rule_param_ids.h"
#include "missions/system_target_missions.h"
#include "world/character.h"
#include "world/role.h"

namespace qor {

namespace {

// What a sabotaged object is destroyed for.
constexpr int32_t kSabotagedReason = 6;

// Null both when there is no objective character and when it is not a Role; callers treat the two
// alike.
Role* TargetCharacterOf(const MissionCharacterTargetBase& mission) {
  return dynamic_cast<Role*>(mission.GetObjectiveCharacter());
}

// The duel kinds weigh the member's combat against the target's; without a target the step fails.
int32_t DuelChance(const MissionCharacterTargetBase& mission, uint32_t kind, const Role& member, int32_t* percent) {
  const Role* target = TargetCharacterOf(mission);
  // Returns before MissionKindChance, so *percent is left as the caller set it.
  if (target == nullptr) return 0;
  return MissionKindChance(kind, member.GetCombat(), target->GetCombat(), 0, percent);
}

int32_t SabotageChance(uint32_t kind, const Role& member, int32_t* percent) {
  // Both ratings are the member's own, espionage first and combat in the place where a duel puts
  // the target's, so no target is needed.
  return MissionKindChance(kind, member.GetEspionage(), member.GetCombat(), 0, percent);
}

int32_t DestroyObjective(Mission& mission, const NotifyContext& ctx) {
  return ApplyCommonEffect(mission, ctx, [&] {
    GameObj* objective = mission.GetObjective();
    // A missing objective answers 1, so having nothing to destroy does not count as a failure.
    return objective != nullptr ? objective->Destroy(kSabotagedReason, ctx) : 1;
  });
}

// The checks that only an order with its target answers, after nothing else objected.
bool JudgesOrderTarget(const MissionCheckArgs& args, const CheckResult& out) {
  // The common check must have filled `out` before this is asked, and the null test lets callers
  // pass the objective straight to IsIn.
  return args.for_order && args.has_target && out.IsAccepted() && args.objective != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Rescue, abduction, assassination

int32_t MissionRescue::GetSuccessChance(const Role& member, int32_t* percent) {
  // Combat is weighed against 0, so the captive's own rating plays no part and a missing captive
  // does not stop the step.
  return MissionKindChance(kTypeCode, member.GetCombat(), 0, 0, percent);
}

int32_t MissionRescue::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) {
  // Has to run first, since *success is read below to decide whether the captive goes free.
  int32_t ok = ApplyCommonMemberSuccess(*this, member, percent, success, MissionRating::kCombat,
                                        param::kRescueRatingGain, MissionRating::kCombat, 0, ctx);
  Role* captive = TargetCharacterOf(*this);
  // Free stands before `&& ok` so that it runs even when the common step reported a failure; the
  // other order would skip it.
  if (*success && captive != nullptr) ok = captive->Free(member.GetKey(), ctx) && ok;
  return ok;
}

int32_t MissionAbduction::GetSuccessChance(const Role& member, int32_t* percent) {
  return DuelChance(*this, kTypeCode, member, percent);
}

int32_t MissionAbduction::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                             const NotifyContext& ctx) {
  int32_t ok = ApplyCommonMemberSuccess(*this, member, percent, success, MissionRating::kCombat,
                                        param::kAbductionRatingGain, MissionRating::kCombat, 0, ctx);
  Role* target = TargetCharacterOf(*this);
  // As with a rescue, the capture is tried whatever `ok` holds. A successful roll without a target
  // changes nobody and still answers `ok`.
  if (*success && target != nullptr) ok = target->Capture(member.GetKey(), ctx) && ok;
  return ok;
}

int32_t MissionAssassination::GetSuccessChance(const Role& member, int32_t* percent) {
  return DuelChance(*this, kTypeCode, member, percent);
}

int32_t MissionAssassination::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                                 const NotifyContext& ctx) {
  *success = 0;
  // A missed roll answers 1: the return value tells whether the step worked, and *success whether
  // the member succeeded.
  if (!RollPercentChance(percent)) return 1;
  *success = 1;
  auto* target = dynamic_cast<Character*>(GetObjectiveCharacter());
  // Without a target *success stays 1, but no injury, status change or rating gain follows.
  if (target == nullptr) return 1;
  int32_t ok = target->RollAssassinationInjury(ctx);
  // A target that survives its wound leaves the task open.
  if (!target->GetDestroyed()) return ok;
  // Both calls stand before `&& ok`, so the status is set and the rating raised even if an earlier
  // step failed, and the failure still reaches the caller.
  ok = SetTaskStatus(3, ctx) && ok;
  return RaiseMemberRating(member, MissionRating::kCombat, param::kAssassinationRatingGain, ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Sabotage

int32_t CheckSabotageMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  // The common check runs first, and its return value is passed on unchanged: a refusal made here
  // shows only in `out` and `code`.
  const int32_t ok = CheckObjectTargetMission(args, out, code);
  if (!JudgesOrderTarget(args, *out)) return ok;
  if (IsIn(args.objective, type_range::kBattleStations)) {
    RefuseMission(out, code, kMissionObjectiveIsBattleStation, kMissionNoCompletion);
  } else if (IsIn(args.objective, type_range::kPersons)) {
    RefuseMission(out, code, kMissionObjectiveIsCharacter, kMissionNoCompletion);
  }
  return ok;
}

int32_t CheckOssSabotageMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckObjectTargetMission(args, out, code);
  // The mirror of the check above: a battle station, refused there, is the only objective accepted
  // here, so no separate test for persons is needed.
  if (JudgesOrderTarget(args, *out) && !IsIn(args.objective, type_range::kBattleStations)) {
    RefuseMission(out, code, kMissionObjectiveNotBattleStation, kMissionNoCompletion);
  }
  return ok;
}

// Both sabotage kinds resolve their target the same way and differ in the check they hand out.
int32_t MissionSabotage::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckSabotageMission};
  return 1;
}

int32_t MissionSabotage::GetSuccessChance(const Role& member, int32_t* percent) {
  return SabotageChance(kTypeCode, member, percent);
}

int32_t MissionSabotage::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                            const NotifyContext& ctx) {
  // Unlike the kinds above, sabotage names a gain for two ratings, espionage and combat. The
  // objective is not touched here; its destruction is left to ApplyEffects.
  return ApplyCommonMemberSuccess(*this, member, percent, success, MissionRating::kEspionage,
                                  param::kSabotageEspionageGain, MissionRating::kCombat, param::kSabotageCombatGain,
                                  ctx);
}

int32_t MissionSabotage::ApplyEffects(const NotifyContext& ctx) { return DestroyObjective(*this, ctx); }

int32_t MissionOssSabotage::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckOssSabotageMission};
  return 1;
}

int32_t MissionOssSabotage::GetSuccessChance(const Role& member, int32_t* percent) {
  // The same formula as the other sabotage kind; only the type code passed to MissionKindChance
  // can make the chances differ for the same member.
  return SabotageChance(kTypeCode, member, percent);
}

int32_t MissionOssSabotage::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                               const NotifyContext& ctx) {
  return ApplyCommonMemberSuccess(*this, member, percent, success, MissionRating::kEspionage,
                                  param::kOssSabotageEspionageGain, MissionRating::kCombat,
                                  param::kOssSabotageCombatGain, ctx);
}

// Shares DestroyObjective with the other kind, so the objective is destroyed for the same reason
// value.
int32_t MissionOssSabotage::ApplyEffects(const NotifyContext& ctx) { return DestroyObjective(*this, ctx); }

}  // namespace qor
