// The story's mission kinds: their chances, member outcomes and effects, the Zelvoth training's reward,
// and the checks that keep each kind to its people and its place.
#include "missions/story_missions.h"

#include <algorithm>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/refusal_reasons.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "core/tables/rule_param_ids.h"
#include "missions/mission_member_iterator.h"
#include "missions/mission_mgr.h"
#include "missions/mission_phases.h"
#include "missions/system_target_missions.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/role.h"
#include "world/story_character.h"

namespace qor {

namespace {

// A chance in percent, given by the kinds whose members do not have to roll.
constexpr int32_t kSure = 100;
// The same value as mission_phase::kWaiting, so the training starts when the mission begins to
// wait at its target.
constexpr int32_t kTrainingPhase = 8;
// A training counts once the team has gone past its arrival (phase 7).
constexpr int32_t kLastPhaseBeforeTraining = 7;

// The refusals of the story kinds never finish a running mission.
void Refuse(CheckResult* out, int32_t* code, int32_t reason) { RefuseMission(out, code, reason, kMissionNoCompletion); }

// Guards every use of args.target and args.objective in the checks below. Requiring an accepted
// result also keeps an earlier refusal from being overwritten by a later one.
bool OrderWithTarget(const MissionCheckArgs& args, const CheckResult& out) {
  return args.for_order && args.has_target && out.IsAccepted();
}

// This test and the next go by type code, while IsPalaceRescuer compares whole keys and so admits
// exactly three people.
bool IsTarvoKind(ObjectKey key) { return key.GetTypeCode() == type_code::kTarvo; }
bool IsVantorKind(ObjectKey key) { return key.GetTypeCode() == type_code::kMajorChar35; }
bool IsPalaceRescuer(ObjectKey key) {
  return key == kImsaKey || key == kTarvoKey || key == mission_key::kGrummal;
}

// The members of an order, team first, each list in key order: each must be of the kind's people (else
// `reason`), a character that exists, not captured (0x40, 9) and no decoy (0x40, 8). Stops at the first
// objection; 0 for a key that names no character.
int32_t CheckStoryMembers(const MissionCheckArgs& args, bool (*of_kind)(ObjectKey), int32_t reason,
                          CheckResult* out, int32_t* code) {
  // The members are examined for orders only; a mission already running passes here without a look
  // at its people.
  if (!args.for_order) return 1;
  for (const ObjectKeyValueSet* list : {args.team, args.decoys, args.captives}) {
    if (list == nullptr) continue;
    for (const auto& item : list->GetItems()) {
      // A refusal made before this call also stops here, at the first member, so an objection to
      // the place or the objective takes precedence over one to the people.
      if (out->IsRefused()) return 1;
      // The kind is read from the key before the lookup, so the wrong sort of person is refused
      // even if the key names no character.
      if (!of_kind(item.first)) {
        Refuse(out, code, reason);
        return 1;
      }
      const auto* member = dynamic_cast<const Character*>(FindGameObj(item.first));
      if (member == nullptr || !member->GetExisting()) return 0;
      // Captivity is tested first, so a member who is both captured and a decoy is reported as
      // captured.
      if (member->IsCaptured()) {
        Refuse(out, code, kMissionStoryMemberCaptured);
      } else if (member->GetDecoy()) {
        Refuse(out, code, kMissionStoryMemberDecoy);
      }
    }
  }
  return 1;
}

// The common character-target check runs first, and its refusal stands. Without a target the check
// ends before the members, so the rescuer rule applies once a target is known.
int32_t CheckPalaceMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  if (!CheckCharacterTargetMission(args, out, code)) return 0;
  if (!OrderWithTarget(args, *out)) return 1;
  // `target` is the resolved place and `objective` the person ordered: the rescue must lead to the
  // palace container, and only then is the person looked at.
  if (args.target->GetKey() != mission_key::kPalaceContainer) {
    Refuse(out, code, kMissionPalaceTargetElsewhere);
  } else if (args.objective->GetKey() == kDoskelKey) {
    Refuse(out, code, kMissionStoryObjectiveDoskel);
  }
  return CheckStoryMembers(args, &IsPalaceRescuer, kMissionStoryMemberNotRescuer, out, code);
}

// Has its own member loop because its people are special forces, found as roles, and not the
// characters that CheckStoryMembers expects.
int32_t CheckBountyMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  if (!CheckCharacterTargetMission(args, out, code)) return 0;
  if (OrderWithTarget(args, *out) && args.objective->GetKey() == kDoskelKey) {
    Refuse(out, code, kMissionStoryObjectiveDoskel);
  }
  // The loop needs no target, so the hunter rule also applies while the kinds for a team are being
  // listed.
  if (!args.for_order) return 1;
  for (const ObjectKeyValueSet* list : {args.team, args.decoys, args.captives}) {
    if (list == nullptr) continue;
    for (const auto& item : list->GetItems()) {
      if (out->IsRefused()) return 1;
      const Role* member = FindRole(item.first);
      // A key outside the special forces is a failed step (0), whereas special forces of another
      // type get a proper refusal below.
      if (member == nullptr || !type_range::kSpecialForces.Contains(item.first.GetTypeCode())) return 0;
      if (member->GetTypeKey() != mission_key::kBountyHunters) {
        Refuse(out, code, kMissionStoryMemberNotHunter);
      } else if (member->GetDecoy()) {
        Refuse(out, code, kMissionStoryMemberDecoy);
      }
    }
  }
  return 1;
}

// The story kinds aimed at a fixed place, taken by one kind of person.
int32_t CheckFixedPlaceMission(const MissionCheckArgs& args, ObjectKey place, int32_t elsewhere,
                               bool (*of_kind)(ObjectKey), int32_t not_of_kind, CheckResult* out, int32_t* code) {
  if (!CheckStoryMission(args, out, code)) return 0;
  if (!OrderWithTarget(args, *out)) return 1;
  // These kinds are aimed at the place itself, so the ordered object is compared and not the
  // resolved one. After a refusal here the member check stops at its first member and keeps this
  // reason.
  if (args.objective->GetKey() != place) Refuse(out, code, elsewhere);
  return CheckStoryMembers(args, of_kind, not_of_kind, out, code);
}

int32_t CheckZelvothMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  // Shares the member rule and its refusal with the vacation kind; the two differ in the place and
  // in the reason given for a wrong one.
  return CheckFixedPlaceMission(args, mission_key::kZelvothContainer, kMissionZelvothObjectiveElsewhere,
                                &IsTarvoKind, kMissionStoryMemberNotTarvo, out, code);
}

int32_t CheckVacationMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  return CheckFixedPlaceMission(args, mission_key::kVacationContainer, kMissionVacationObjectiveElsewhere,
                                &IsTarvoKind, kMissionStoryMemberNotTarvo, out, code);
}

int32_t CheckPickupMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  // The place is the same container as for the palace kind, but here it must be the ordered object
  // itself.
  return CheckFixedPlaceMission(args, mission_key::kPalaceContainer, kMissionPickupObjectiveElsewhere,
                                &IsVantorKind, kMissionStoryMemberNotVantor, out, code);
}

// The member step of the kinds that cannot fail: the member succeeded without a roll.
int32_t SucceedSurely(Mission& mission, int32_t* success, const NotifyContext& ctx) {
  *success = 1;
  // The status belongs to the whole mission, so one member's step is enough to mark it as
  // succeeded.
  return mission.SetTaskStatus(task_status::kSucceeded, ctx);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The palace

int32_t MissionPalace::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckPalaceMission};
  return 1;
}

// The formula writes the chance through its reference argument, and its result is passed on as
// success or failure of the calculation.
int32_t MissionPalace::GetSuccessChance(const Role& member, int32_t* percent) {
  return PalaceMissionScore(member.GetEspionage(), member.GetCombat(), *percent);
}

int32_t MissionPalace::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                          const NotifyContext& ctx) {
  // The common step decides the member's success and works with the combat and espionage gains.
  // `*success` is valid only after it, and everything below depends on it.
  int32_t ok = ApplyCommonMemberSuccess(*this, member, percent, success, MissionRating::kCombat,
                                        param::kPalaceCombatGain, MissionRating::kEspionage,
                                        param::kPalaceEspionageGain, ctx);
  if (!*success) return ok;
  // If the objective is missing or is no role, the cast gives null and the other prisoners are
  // still freed.
  if (auto* objective = dynamic_cast<Role*>(GetObjectiveCharacter())) ok = objective->Free(member.GetKey(), ctx) && ok;
  if (const GameObj* place = GetTarget()) {
    for (Character* prisoner : CharacterIterator::Usable(place).LookAhead<Character>()) {
      // Every captured character the walk yields at the place is freed, not just the objective,
      // with the successful member named as the one who freed them.
      if (prisoner->GetCaptured()) ok = prisoner->Free(member.GetKey(), ctx) && ok;
    }
  }
  return ok;
}

int32_t MissionPalace::ApplyEffects(const NotifyContext& ctx) {
  // A status of 0 means no member has settled the outcome yet. Any other value ends the step here,
  // so a team that has succeeded is not captured.
  if (GetTaskStatus() != 0) return 1;
  int32_t ok = SetTaskStatus(task_status::kFailed, ctx);
  MissionCharacterIterator members(this);
  for (Role* member = members.First(); member != nullptr; member = members.Next()) {
    // The null key means the members are taken without a captor being named. The ban on escaping
    // that follows applies to characters only, since other roles fail the cast.
    ok = member->Capture(ObjectKey::Null(), ctx) && ok;
    if (auto* character = dynamic_cast<Character*>(member)) ok = character->SetCanEscape(0, ctx) && ok;
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// The bounty hunters

int32_t MissionBounty::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckBountyMission};
  return 1;
}

int32_t MissionBounty::GetSuccessChance(const Role&, int32_t* percent) {
  *percent = kSure;
  return 1;
}

// The member counts as successful whatever happens in the duel; the duel's result goes into the
// mission's task status instead.
int32_t MissionBounty::ApplyMemberOutcome(Role& member, int32_t, int32_t* success, const NotifyContext& ctx) {
  *success = 1;
  GameObj* objective = GetObjectiveCharacter();
  if (objective == nullptr) return 0;
  auto* doskel = dynamic_cast<Doskel*>(objective);
  if (doskel == nullptr) return 0;
  // The flag is raised just before the duel and lowered in the final return. The early returns lie
  // above this line, so none of them can leave it set.
  int32_t ok = doskel->SetBountyAttack(1, ctx);
  ok = doskel->ResolveDuel(member.GetKey(), 0, ctx) && ok;
  // Captivity is read after the duel because it is the duel's result: captured means the mission
  // succeeded, anything else that it failed.
  if (doskel->GetCaptured()) {
    ok = doskel->SetCanEscape(0, ctx) && ok;
    ok = doskel->SetCapturedByBountyHunters(1, ctx) && ok;
    ok = SetTaskStatus(task_status::kSucceeded, ctx) && ok;
  } else {
    ok = SetTaskStatus(task_status::kFailed, ctx) && ok;
  }
  // The call comes before `&& ok` so that the flag is lowered even when an earlier step failed.
  return doskel->SetBountyAttack(0, ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Zelvoth

int32_t ZelvothMission::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckZelvothMission};
  return 1;
}

int32_t ZelvothMission::GetSuccessChance(const Role&, int32_t* percent) {
  *percent = kSure;
  return 1;
}

// Settles the mission's status only; the reward for the training is given in OnPhaseChanged when
// the mission breaks up.
int32_t ZelvothMission::ApplyMemberOutcome(Role&, int32_t, int32_t* success, const NotifyContext& ctx) {
  return SucceedSurely(*this, success, ctx);
}

int32_t ZelvothMission::OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) {
  int32_t ok = MissionStoryBase::OnPhaseChanged(old_phase, new_phase, ctx);
  // Objects that are not the master stop after the base step, so they neither record the day nor
  // give the reward a second time.
  if (!IsMaster()) return ok;
  // The day stored here is the starting point for the scaled reward at break-up.
  if (new_phase == kTrainingPhase) return SetFirstTrainingDay(GetGameDay(), ctx) && ok;
  // The reward needs a mission that got beyond phase 7 and has a recorded day. A team that breaks
  // up from phase 7 gets nothing, while one from phase 8 is rewarded; a stored day of 0 counts as
  // none.
  if (new_phase != mission_phase::kBreakUp || GetLastPhase() <= kLastPhaseBeforeTraining ||
      GetFirstTrainingDay() == 0) {
    return ok;
  }
  Tarvo* tarvo = FindTarvo();
  if (tarvo == nullptr) return 0;
  const int32_t vyre = tarvo->GetVyre();
  int32_t trained = vyre;
  // A completed training gets the full boost, one cut short a boost scaled by the days spent. With
  // a first day of 120 and a break-up on day 150, the formula receives 30.
  if (GetTaskStatus() == task_status::kSucceeded) {
    ok = ZelvothTrainingBoost(vyre, trained) && ok;
  } else {
    ok = ZelvothTrainingBoostScaled(vyre, GetGameDay() - GetFirstTrainingDay(), trained) && ok;
  }
  // The gain goes into experience, not into the base value. With a base of 40, a trained value of
  // 55 and experience of 10, the new experience is 25. The sum is made in 64 bits so it cannot
  // overflow before it is clamped to the 16-bit range: 32760 plus 15 becomes 32767.
  const int64_t experience = int64_t{tarvo->GetVyreExperience()} + (int64_t{trained} - vyre);
  ok = tarvo->SetVyreExperience(static_cast<int32_t>(std::clamp<int64_t>(experience, INT16_MIN, INT16_MAX)), ctx) &&
       ok;
  // The completed mark is set after a shortened training too, not just after a successful one.
  return tarvo->SetZelvothCompleted(1, ctx) && ok;
}

// The base part is read first, as the argument, and this class's own properties follow it in the
// stream. Write keeps the same order, and the two must be changed together.
int32_t ZelvothMission::Read(io::istream& in) {
  return PropertyTable<ZelvothMission>::ReadAfter(MissionStoryBase::Read(in), in, *this);
}

int32_t ZelvothMission::Write(io::ostream& out) const {
  return PropertyTable<ZelvothMission>::WriteAfter(MissionStoryBase::Write(out), out, *this);
}

// Takes the base part before this class's own properties, in the same order as Read and Write.
int32_t ZelvothMission::AddToCrc(Crc32& crc) const {
  return PropertyTable<ZelvothMission>::AddToCrcAfter(MissionStoryBase::AddToCrc(crc), crc, *this);
}

int32_t ZelvothMission::SyncView(const NotifyContext& ctx) {
  return PropertyTable<ZelvothMission>::SyncViewAfter(MissionStoryBase::SyncView(ctx), *this, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// The retreat

int32_t MissionVacation::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckVacationMission};
  return 1;
}

int32_t MissionVacation::GetSuccessChance(const Role&, int32_t* percent) {
  *percent = kSure;
  return 1;
}

// The success of this step is certain, and the member's own values are left alone here.
int32_t MissionVacation::ApplyMemberOutcome(Role&, int32_t, int32_t* success, const NotifyContext& ctx) {
  return SucceedSurely(*this, success, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// The pickup

int32_t MissionPickup::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckPickupMission};
  return 1;
}

int32_t MissionPickup::GetSuccessChance(const Role&, int32_t* percent) {
  *percent = kSure;
  return 1;
}

// Adds captured characters to the mission so that they leave with the team. The search covers the
// target's system and is limited to characters under the mission's own control kind.
int32_t MissionPickup::ApplyMemberOutcome(Role& member, int32_t, int32_t* success, const NotifyContext& ctx) {
  const GameObj* place = GetTargetLocationSystem();
  CharacterMgr* characters = FindCharacterMgr();
  // Without the system or the character manager there is nothing to pick up: the step returns 1
  // and leaves `*success` as the caller set it.
  if (place == nullptr || characters == nullptr) return 1;
  // The mark stays set for the whole walk, and the loop has no early return, so the last line
  // always gets to clear it.
  int32_t ok = characters->SetPickupInProgress(1, ctx);
  for (Character* prisoner : CharacterIterator::Usable(place).Controlled(GetControlKind()).LookAhead<Character>()) {
    // A prisoner already on a mission is passed over, so nobody is added to a second one.
    if (!prisoner->GetCaptured() || prisoner->GetOnMission()) continue;
    ok = AddMember(prisoner->GetKey(), 0, ctx) && ok;
    // The prisoner is given the same parent for the mission's end as the member who made the
    // pickup, so both end up in the same place.
    ok = prisoner->SetParentAtMissionCompletionKey(member.GetParentAtMissionCompletionKey(), ctx) && ok;
    *success = 1;
    // Success is set inside the loop, so it takes at least one prisoner; if none is found, both
    // the flag and the task status stay as they were.
    ok = SetTaskStatus(task_status::kSucceeded, ctx) && ok;
  }
  return characters->SetPickupInProgress(0, ctx) && ok;
}

}  // namespace qor
