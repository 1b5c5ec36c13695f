// The mission kind bases: team assembly, the target resolvers and feasibility checks, the rule kinds'
// resolution and their target views.
#include "missions/mission_kinds.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "missions/mission_member_iterator.h"
#include "missions/mission_phases.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {

namespace {

// Holds the rules the mission kinds share: how a team joins, which target belongs to an objective,
// whether the mission may start or go on, and what its outcome phase does. The checks are layered:
// CheckMissionBase runs inside CheckRuleMissionCommon, which runs inside the family checks, and
// GetKindFunctions pairs the fitting check with a resolver. In these checks a 0 means the check
// could not be carried out, while a refusal is left in out with its completion in code.
// OnPhaseChanged leads to ResolvePhase, which applies the members' outcomes, then the effects,
// then refreshes the views.
constexpr TypeCodeRange kTargetPlaces = type_range::kPlaces;
constexpr TypeCodeRange kStoryPlaces{0x98, 0xA0};
constexpr TypeCodeRange kObjects{0x10, 0x40};

// Detail level at which a team at its target shows its side the target system.
constexpr int32_t kTargetRevealDetail = 6;

// These completion codes go out together with a refusal. Mission::CheckFeasibility passes a code
// other than 0 to Finish, so for a running mission they end it.
constexpr int32_t kObjectiveUnfit = 6;
constexpr int32_t kTargetLost = 7;
constexpr int32_t kAllegianceUnfit = 8;
constexpr int32_t kTargetUnpopulated = 13;

// Without a type record every word reads as 0, so no member kind, side or allegiance is allowed
// and none of the optional needs applies.
int32_t Word(const MissionCheckArgs& args, int label) {
  return args.type_record != nullptr ? args.type_record->GetWord(label) : 0;
}

// Whether the team's member kinds and side suit the kind (words 20 to 23). Always carried out.
void CheckTeamSummary(const MissionCheckArgs& args, const MissionTeamSummary& summary, CheckResult* out) {
  out->SetAccepted();
  // Bits left after removing the allowed ones refuse the team: kinds 5 against an allowed 1 leave
  // 4. An empty team leaves no bits and goes on to the refusal for nothing to order.
  const bool kinds_allowed = (summary.special_forces_kinds & ~Word(args, mission_word::kSpecialForcesKinds)) == 0 &&
                             (summary.character_kinds & ~Word(args, mission_word::kCharacterKinds)) == 0;
  if (kinds_allowed) {
    if (summary.side1_seen && summary.side2_seen) {
      out->SetGeneral(kReasonMixedAllegiance);
      return;
    }
    if (summary.side1_seen && Word(args, mission_word::kSide1May) != 0) return;
    if (!summary.side1_seen && !summary.side2_seen) {
      out->SetGeneral(kReasonNothingToOrder);
      return;
    }
    if (summary.side2_seen && !summary.side1_seen && Word(args, mission_word::kSide2May) != 0) return;
  }
  // Reached when a kind is not allowed or the side's word is 0. A mixed team with a forbidden kind
  // therefore gets this reason and not the one for mixed allegiance.
  out->Set(kMissionDomain, kMissionTeamNotAllowed);
}

// The keys of a list, taken before members join: joining changes the mission's own lists.
std::vector<ObjectKey> KeysOf(const ObjectKeyValueSet& list) {
  std::vector<ObjectKey> keys;
  keys.reserve(list.Size());
  for (const auto& item : list.GetItems()) keys.push_back(item.first);
  return keys;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// What every kind's rules share

const System* AsSystem(const GameObj* object) {
  return IsIn(object, type_range::kSystems) ? dynamic_cast<const System*>(object) : nullptr;
}

// Swaps 1 and 2 and returns other values unchanged. For such a side the opposing side equals its
// own, which is why CheckMissionBase tests for its own side first.
int32_t MissionOpposingSide(int32_t side) { return side == 1 ? 2 : side == 2 ? 1 : side; }

void RefuseMission(CheckResult* out, int32_t* code, int32_t reason, int32_t completion) {
  out->Set(kMissionDomain, reason);
  *code = completion;
}

// ---------------------------------------------------------------------------------------------------------
// Target resolvers

int32_t ResolveIdentityTarget(int32_t, const GameObj* objective, GameObj** target, CheckResult* out) {
  // A null objective is passed on as a null target with the answer 1, unlike in
  // ResolveLocationTarget, which answers 0 for it.
  out->SetAccepted();
  *target = const_cast<GameObj*>(objective);
  return 1;
}

// A missing objective cannot be resolved: the answer is 0 rather than a target picked from nothing.
int32_t ResolveLocationTarget(int32_t side, const GameObj* objective, GameObj** target, CheckResult* out) {
  out->SetAccepted();
  *target = nullptr;
  // Answers 0 with out still accepted, so the caller has to look at the answer and not only at the
  // verdict.
  if (side == 3 || objective == nullptr) return 0;
  // The side is used only for the view lookup below, where a value other than 1 or 2 counts as 0.
  if (side != 1 && side != 2) side = 0;
  ObjectKey location = ObjectKey::Null();
  int32_t found = 0;
  if (objective->GetCompleted()) {
    found = objective->GetLocationKey(&location);
  } else if (const GameObj* builder = FindGameObj(objective->GetBuilderKey())) {
    // An object still being built stands where its builder is.
    found = builder->GetLocationKey(&location);
  }
  if (!found || !location.IsValid()) {
    out->Set(kMissionDomain, objective->GetDestroyed() ? kMissionObjectiveDestroyed : kMissionObjectiveAway);
    // Both cases are refused alike, but the answer tells them apart: 1 if the lookup worked and
    // gave an invalid key, 0 if there was no location to be had.
    return found;
  }
  *target = objective->IsView() ? FindGameObjView(side, location) : FindGameObj(location);
  return *target != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Feasibility checks

int32_t CheckMissionBase(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  // Clears the verdict and code first, so a caller must not put its own refusal in them before
  // this call.
  out->SetAccepted();
  *code = 0;
  // Past this line target and objective are not null whenever has_target is set; the later tests
  // use them without checking again.
  if (args.has_target && (args.target == nullptr || args.objective == nullptr)) return 0;
  if (args.for_order) {
    if (args.summary == nullptr) return 0;
    CheckTeamSummary(args, *args.summary, out);
    // An order can be judged on its team alone before a target is chosen, and then the team's
    // verdict is the whole result.
    if (!args.has_target) return 1;
    if (out->IsAccepted() && args.target->GetEnroute()) RefuseMission(out, code, kMissionTargetEnroute, kMissionNoCompletion);
  } else if (!args.has_target) {
    return 1;
  }
  // Applies to orders and running missions alike, but only for kinds whose word says they end with
  // the target.
  if (out->IsAccepted() && Word(args, mission_word::kEndsWithTarget) != 0 && args.target->GetDestroyed()) {
    RefuseMission(out, code, kMissionTargetDestroyed, kTargetLost);
  }
  if (out->IsAccepted()) {
    // With side 1, an objective of control kind 1 reads the own side word, 2 the opposing word and
    // any other value the neutral word. A 0 in the chosen word refuses the mission.
    const int32_t allegiance = args.objective->GetControlKind();
    int label = mission_word::kNeutralObjective;
    if (allegiance == args.side) {
      label = mission_word::kOwnSideObjective;
    } else if (allegiance == MissionOpposingSide(args.side)) {
      label = mission_word::kOpposingObjective;
    }
    if (Word(args, label) == 0) RefuseMission(out, code, kMissionObjectiveAllegiance, kAllegianceUnfit);
  }
  return 1;
}

int32_t CheckRuleMissionCommon(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckMissionBase(args, out, code);
  if (!args.has_target) return ok;
  if (!ok) return 0;
  // These tests are for orders only, so a running mission is not ended by them. The explored test
  // concerns systems; a target place that is not a system passes it.
  if (args.for_order && out->IsAccepted()) {
    if (!IsIn(args.target, kTargetPlaces)) {
      RefuseMission(out, code, kMissionTargetNotSystem, kMissionNoCompletion);
    } else if (Word(args, mission_word::kNeedsExplored) != 0 && AsSystem(args.target) != nullptr &&
               !AsSystem(args.target)->GetExplored()) {
      RefuseMission(out, code, kMissionTargetNotExplored, kMissionNoCompletion);
    }
  }
  if (out->IsAccepted()) {
    ObjectKey objective_at = ObjectKey::Null();
    ObjectKey target_at = ObjectKey::Null();
    // If either lookup fails, located is false and the objective counts as away, so keys that were
    // not filled in are never taken for a shared place.
    const bool located = args.objective->GetLocationKey(&objective_at) && args.target->GetLocationKey(&target_at);
    // The order picks the reason: destroyed comes before enroute, and enroute before away. All
    // three end a running mission with 6, but the player's side is told the most specific one.
    if (Word(args, mission_word::kEndsWithObjective) != 0 && args.objective->GetDestroyed()) {
      RefuseMission(out, code, kMissionObjectiveDestroyed, kObjectiveUnfit);
    } else if (args.objective->GetEnroute()) {
      RefuseMission(out, code, kMissionObjectiveEnroute, kObjectiveUnfit);
    } else if (!located || objective_at != target_at) {
      RefuseMission(out, code, kMissionObjectiveAway, kObjectiveUnfit);
    }
  }
  if (out->IsAccepted() && Word(args, mission_word::kNeedsPopulated) != 0) {
    // A target that is not a system cannot count as populated, so a kind that needs population
    // refuses it as well.
    const System* system = AsSystem(args.target);
    if (system == nullptr || !system->GetPopulated()) RefuseMission(out, code, kMissionTargetNotPopulated, kTargetUnpopulated);
  }
  return 1;
}

int32_t CheckSystemTargetMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckRuleMissionCommon(args, out, code);
  if (args.for_order && args.has_target && out->IsAccepted() && !IsIn(args.objective, type_range::kSystems)) {
    RefuseMission(out, code, kMissionObjectiveNotSystem, kMissionNoCompletion);
  }
  // Holds for running missions too, so an uprising that starts or ends on the way can end a
  // mission with 6 if the word for the new state is 0. An objective outside the systems range
  // skips this test.
  if (args.has_target && ok && out->IsAccepted()) {
    if (const System* system = AsSystem(args.objective)) {
      const int label = system->GetUprising() ? mission_word::kUprisingObjective : mission_word::kCalmObjective;
      if (Word(args, label) == 0) RefuseMission(out, code, kMissionObjectiveAway, kObjectiveUnfit);
    }
  }
  return ok;
}

int32_t CheckCharacterTargetMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckRuleMissionCommon(args, out, code);
  if (args.for_order && args.has_target && out->IsAccepted() && !IsIn(args.objective, type_range::kPersons)) {
    RefuseMission(out, code, kMissionObjectiveNotCharacter, kMissionNoCompletion);
  }
  // This test does not ask whether out is still accepted. An objective in the wrong capture state
  // therefore replaces an earlier refusal, for instance a completion of 8 for allegiance with 6.
  if (args.has_target && ok && IsIn(args.objective, type_range::kPersons)) {
    const auto* character = dynamic_cast<const Role*>(args.objective);
    // A person whose object is not a Role counts as free.
    const bool captured = character != nullptr && character->IsCaptured();
    if (Word(args, captured ? mission_word::kCapturedObjective : mission_word::kFreeObjective) == 0) {
      RefuseMission(out, code, captured ? kMissionObjectiveCaptured : kMissionObjectiveFree, kObjectiveUnfit);
    }
  }
  return ok;
}

int32_t CheckObjectTargetMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckRuleMissionCommon(args, out, code);
  // Both tests are for orders only; once the mission runs, the common rules alone decide.
  if (args.for_order && args.has_target && out->IsAccepted()) {
    if (!IsIn(args.objective, kObjects)) {
      RefuseMission(out, code, kMissionObjectiveNotObject, kMissionNoCompletion);
    } else if (!args.objective->GetCompleted()) {
      RefuseMission(out, code, kMissionObjectiveNotCompleted, kMissionNoCompletion);
    }
  }
  return ok;
}

int32_t CheckStoryMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckRuleMissionCommon(args, out, code);
  if (args.for_order && args.has_target && out->IsAccepted() && !IsIn(args.objective, kStoryPlaces)) {
    RefuseMission(out, code, kMissionObjectiveNotStoryPlace, kMissionNoCompletion);
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Team assembly

int32_t MissionTypeBase::AddTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                 const NotifyContext& ctx) {
  ObjectKey leader = ObjectKey::Null();
  TypeKey leader_seed(0);
  int32_t ok = FindLeaderCandidate(team, &leader, &leader_seed);
  // A missing leader makes the answer 0 unless the team is implied, but the members are still
  // added below.
  ok = ok && (GetImpliedTeam() || leader.IsValid()) ? 1 : 0;
  const std::vector<ObjectKey> decoy_keys = KeysOf(decoys);
  for (ObjectKey key : KeysOf(team)) {
    const Role* role = FindRole(key);
    // Once a leader is known, the rest of the team joins as decoys, except captives. With A as
    // leader, B free and C captured, A and C join with 0 and B with 1.
    const int32_t as_decoy = leader.IsValid() && key != leader && role != nullptr && !role->IsCaptured() ? 1 : 0;
    // AddMember stands left of the && so that one failed join does not keep the later members out.
    ok = AddMember(key, as_decoy, ctx) && ok;
  }
  for (ObjectKey key : decoy_keys) ok = AddMember(key, 1, ctx) && ok;
  return ok;
}

// Looks for no leader: everyone in the team joins with 0 and only the listed decoys with 1.
int32_t MissionRuleBase::AddTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                 const NotifyContext& ctx) {
  int32_t ok = 1;
  // The decoy keys are copied before the first team member joins, since the caller may have passed
  // the mission's own lists.
  const std::vector<ObjectKey> decoy_keys = KeysOf(decoys);
  for (ObjectKey key : KeysOf(team)) ok = AddMember(key, 0, ctx) && ok;
  for (ObjectKey key : decoy_keys) ok = AddMember(key, 1, ctx) && ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// The rule kinds' outcome

int32_t MissionRuleBase::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckRuleMissionCommon};
  return 1;
}

int32_t MissionRuleBase::OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) {
  const int32_t ok = Mission::OnPhaseChanged(old_phase, new_phase, ctx);
  // Runs after the base class's own step and even if that answered 0; the two answers are then
  // joined.
  return ResolvePhase(old_phase, new_phase, ctx) && ok;
}

int32_t MissionRuleBase::ResolvePhase(int32_t, int32_t new_phase, const NotifyContext& ctx) {
  // The break-up repeats only the view refresh; members' outcomes and effects belong to the
  // outcome phase alone.
  if (new_phase == mission_phase::kBreakUp) return RefreshTargetViews(ctx);
  if (new_phase != mission_phase::kOutcome) return 1;
  // Has to come before the chances, so that they are worked out on what the kind prepared.
  int32_t ok = PrepareOutcome(ctx);
  // Every chance is taken before any outcome is applied, and the least likely success goes first.
  std::vector<std::pair<int32_t, ObjectKey>> chances;
  MissionCharacterTeamIterator characters(this);
  for (const Role* member = characters.First(); member != nullptr; member = characters.Next()) {
    int32_t percent = 0;
    ok = GetSuccessChance(*member, &percent) && ok;
    chances.emplace_back(percent, member->GetKey());
  }
  // Pairs compare by percent and then by key: 40 for B, 25 for A and 40 for C give A first, then B
  // and C in key order.
  std::stable_sort(chances.begin(), chances.end());
  for (const auto& [percent, key] : chances) {
    // Each member is looked up again by key because outcomes have been applied since the list was
    // made. One that is gone makes the answer 0 and the rest carry on.
    Role* member = FindRole(key);
    if (member == nullptr) {
      ok = 0;
      continue;
    }
    int32_t success = 0;
    ok = ApplyMemberOutcome(*member, percent, &success, ctx) && ok;
  }
  // Special forces come after all characters, and here chance and outcome follow each other member
  // by member, in the iterator's order and without sorting.
  MissionSpecialForcesTeamIterator special_forces(this);
  for (Role* member = special_forces.First(); member != nullptr; member = special_forces.Next()) {
    int32_t percent = 0;
    int32_t success = 0;
    ok = GetSuccessChance(*member, &percent) && ok;
    ok = ApplyMemberOutcome(*member, percent, &success, ctx) && ok;
  }
  ok = ApplyEffects(ctx) && ok;
  // The refresh is last so that the views take in what the outcomes and effects changed, and it
  // runs even if a step before it answered 0.
  return RefreshTargetViews(ctx) && ok;
}

int32_t MissionRuleBase::RefreshTargetViews(const NotifyContext& ctx) {
  // Without master targets there is nothing to refresh, which counts as success.
  if (!UsesMasterTargets()) return 1;
  int32_t ok = 1;
  // No system at the target location is not a failure; the reveal is left out and ok stays 1.
  if (System* place = FindSystem(GetTargetLocationKey())) {
    ok = place->RevealToSide(kTargetRevealDetail, GetControlKind(), ctx);
  }
  GameObj* view = GetObjectiveView();
  const GameObj* master = GetObjective();
  // Places are shown by their own reveal.
  if (view == nullptr || master == nullptr || IsIn(view, kTargetPlaces)) return ok;
  // The settings are changed on a copy, so the caller's context keeps its own values.
  NotifyContext full(ctx);
  full.syncMode = 1;
  full.visibleSides = 3;
  ObjectKey master_at = ObjectKey::Null();
  ObjectKey view_at = ObjectKey::Null();
  // If the master is at the target, the view is synced. If only the view still places it there,
  // the next line resyncs the view instead. If neither is there, the view is left as it is.
  if (master->GetLocationKey(&master_at) && master_at == GetTargetLocationKey()) return view->SyncView(full) && ok;
  if (view->GetLocationKey(&view_at) && view_at == GetTargetLocationKey()) return view->ResyncView(full) && ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// The families

int32_t MissionSystemTargetBase::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckSystemTargetMission};
  return 1;
}

GameObj* MissionSystemTargetBase::GetObjectiveSystem() const {
  return FindMasterInTypeRange(GetObjectiveKey(), type_range::kSystems);
}

// The extra key follows the base data in the stream, so Read and Write must keep the same order. A
// failed base read stops before the key is touched.
int32_t MissionExtraKeyBase::Read(io::istream& in) {
  if (!Mission::Read(in)) return 0;
  return extra_key_.Read(in) && in.good() ? 1 : 0;
}

int32_t MissionExtraKeyBase::Write(io::ostream& out) const {
  if (!Mission::Write(out)) return 0;
  return extra_key_.Write(out) && out.good() ? 1 : 0;
}

int32_t MissionExtraKeyBase::AddToCrc(Crc32& crc) const {
  const int32_t ok = Mission::AddToCrc(crc);
  // Unlike Read and Write, this adds the key even when the base part answered 0.
  return extra_key_.AddToCrc(crc) && ok;
}

int32_t MissionCharacterTargetBase::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckCharacterTargetMission};
  return 1;
}

GameObj* MissionCharacterTargetBase::GetObjectiveCharacter() const {
  return FindMasterInTypeRange(GetObjectiveKey(), type_range::kPersons);
}

int32_t MissionObjectTargetBase::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckObjectTargetMission};
  return 1;
}

// The target is resolved as in the other families and only the check differs. Its extra test on
// the objective's place works for orders only, so a running story mission is held to the common
// rules.
int32_t MissionStoryBase::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckStoryMission};
  return 1;
}

}  // namespace qor
