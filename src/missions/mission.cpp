// The mission object: its saved form, checksum, view sync, queries, members, activity checks and the
// objective's lock.
#include "missions/mission.h"

#include <algorithm>
#include <cstdint>

#include "core/base/refusal_reasons.h"
#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/saved_fields.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_base.h"
#include "core/posting/event_posting.h"
#include "core/tables/dat_record.h"
#include "missions/mission_events.h"
#include "missions/mission_kinds.h"
#include "missions/mission_member_iterator.h"
#include "missions/mission_phases.h"
#include "world/role.h"

namespace qor {

namespace {

// The phases that have an encounter level, and where each sits in the level word.
constexpr int32_t kLevelPhases[] = {2, 3, 7, 9};

// What every kind starts with: phase 2 level 2, phase 3 level 1, phase 7 level 1, phase 9 level 4.
constexpr uint32_t kInitialLevels = 0x4112;

// Places a mission may start from or be carried out at: systems and role containers.
constexpr TypeCodeRange kMissionPlaces = type_range::kPlaces;

// The completion status of a mission aborted during the wait.
constexpr int32_t kAbortedStatus = 2;

// Built on the first call and shared by every mission. The list of allowed orders and the check of
// a single order both read this one table, so the two answers cannot drift apart.
const CommandCodeTable& MissionCommands() {
  static const CommandCodeTable commands{kOrder250};
  return commands;
}

// A context like `ctx` that notifies both sides: a role's mission key is news to whoever sees it.
NotifyContext NotifyingBothSides(const NotifyContext& ctx) {
  // Works on a copy, so the widened notification reaches just the call it is passed to; the
  // caller's context keeps its own sides for the setters that follow.
  NotifyContext both(ctx);
  both.SetNotifiesSide(1, 1);
  both.SetNotifiesSide(2, 1);
  return both;
}

// A copy of the list with the key added (value 0) or taken out.
ObjectKeyValueSet WithKey(const ObjectKeyValueSet& list, ObjectKey key, bool add) {
  // The lists are properties compared as a whole, so a change is built in a copy and handed to the
  // setter. Editing the stored list in place would bypass the setter and the news it sends.
  ObjectKeyValueSet changed(list);
  if (add) {
    changed.InsertValue(key, 0);
  } else {
    changed.Erase(key);
  }
  return changed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Encounter levels

int32_t MissionPhaseLevels::LevelOf(int32_t phase) const {
  // The index in kLevelPhases, not the phase number, picks the nibble. With the initial word
  // 0x4112, phase 7 sits at index 2, so the word is shifted by 8 bits to 0x41 and the mask leaves
  // 1; phase 9 at index 3 is shifted by 12 and gives 4.
  for (int32_t i = 0; i < 4; ++i) {
    if (kLevelPhases[i] == phase) return static_cast<int32_t>((word_ >> (4 * i)) & 0xFu);
  }
  return 0;
}

int32_t MissionPhaseLevels::Read(io::istream& in) {
  ReadInt32(in, &word_);
  return in.good() ? 1 : 0;
}

// Saves all 32 bits, so the upper half survives a save and load although no level is read from it.
int32_t MissionPhaseLevels::Write(io::ostream& out) const {
  WriteInt32(out, static_cast<int32_t>(word_));
  return out.good() ? 1 : 0;
}

// Each nibble enters as a number of its own, in the order of phases 2, 3, 7 and 9: the initial
// word 0x4112 adds 2, 1, 1, 4.
int32_t MissionPhaseLevels::AddToCrc(Crc32& crc) const {
  crc.AddUInt32s(word_ & 0xFu, (word_ >> 4) & 0xFu, (word_ >> 8) & 0xFu, (word_ >> 12) & 0xFu);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// The master's record

int32_t MissionData::Read(io::istream& in) {
  // The fields carry no tags, so this order must match Write exactly. The answers of the single
  // reads are not looked at; a stream that runs short stays bad, and the test at the end catches
  // it for all of them.
  if (!GameObjData::Read(in)) return 0;
  ReadInt32(in, &all_arrived_);
  ReadInt32(in, &last_phase_);
  phase_timer_.Read(in);
  removal_timer_.Read(in);
  levels_.Read(in);
  return in.good() ? 1 : 0;
}

int32_t MissionData::Write(io::ostream& out) const {
  if (!GameObjData::Write(out)) return 0;
  WriteInt32(out, all_arrived_);
  WriteInt32(out, last_phase_);
  phase_timer_.Write(out);
  removal_timer_.Write(out);
  levels_.Write(out);
  return out.good() ? 1 : 0;
}

// The sequence of values is part of the checksum: swapping two lines changes the result for the
// same state, so copies that are compared must be built with the same order.
int32_t MissionData::AddToCrc(Crc32& crc) const {
  GameObjData::AddToCrc(crc);
  crc.AddUInt32s(static_cast<uint32_t>(all_arrived_), static_cast<uint32_t>(last_phase_));
  phase_timer_.AddToCrc(crc);
  removal_timer_.AddToCrc(crc);
  return levels_.AddToCrc(crc);
}

// ---------------------------------------------------------------------------------------------------------
// The mission

// The saved form splits around the four lists, which stream in their own form.
struct Mission::SavedParts {
  using Head = SavedFields<&Mission::user_id_, &Mission::user_id2_, &Mission::task_status_,
                           &Mission::completion_status_, &Mission::phase_, &Mission::origin_location_key_,
                           &Mission::objective_key_, &Mission::target_key_, &Mission::target_location_key_,
                           &Mission::leader_key_, &Mission::leader_seed_key_>;
  using Tail = SavedFields<&Mission::mission_flags_>;
};

// Succeeds with the null key instead of failing, so a caller has to test the key and not the
// answer. `out` may be null.
int32_t Mission::GetLocationKey(ObjectKey* out) const {
  if (out != nullptr) *out = ObjectKey::Null();
  return 1;
}

// A short or failed list read fails the whole load, so a cut save never leaves a half-read mission
// behind a success.
int32_t Mission::Read(io::istream& in) {
  if (!ReadBase(in)) return 0;
  if (!SavedParts::Head::Read(in, *this)) return 0;
  for (ObjectKeyValueSet* list : {&team_, &decoys_, &captured_, &finished_}) {
    if (!list->Read(in) || !in.good()) return 0;
  }
  return SavedParts::Tail::Read(in, *this);
}

// Mirrors Read step by step: base, head fields, the lists as team, decoys, captured, finished,
// then the flag word. A list added or moved here must be added or moved in Read and in the
// checksum too.
int32_t Mission::Write(io::ostream& out) const {
  if (!WriteBase(out)) return 0;
  if (!SavedParts::Head::Write(out, *this)) return 0;
  for (const ObjectKeyValueSet* list : {&team_, &decoys_, &captured_, &finished_}) {
    if (!list->Write(out)) return 0;
  }
  return SavedParts::Tail::Write(out, *this);
}

// A list that fails turns the answer to 0 but does not stop the walk, so the remaining lists and
// the flag word still enter the checksum.
int32_t Mission::AddToCrc(Crc32& crc) const {
  int32_t result = AddToCrcBase(crc);
  SavedParts::Head::AddToCrc(crc, *this);
  for (const ObjectKeyValueSet* list : {&team_, &decoys_, &captured_, &finished_}) {
    if (!list->AddToCrc(crc)) result = 0;
  }
  SavedParts::Tail::AddToCrc(crc, *this);
  return result;
}

int32_t Mission::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Mission>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}

int32_t Mission::GetAllowedCommands(int32_t, CommandCodeMap* out) const { return MissionCommands().CopyTo(out); }

int32_t Mission::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return MissionCommands().Check(command_code, out);
}

int32_t Mission::OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  return GameObj::OnParentChanged(old_parent, new_parent, ctx) != 0 ? 1 : 0;
}

// When the base part fails or there is no record, its answer is passed on and no timer or level is
// touched.
int32_t Mission::Initialize(int32_t side, const NotifyContext& ctx) {
  const int32_t ok = InitializeBase(side, ctx);
  MissionData* data = MutableMissionData();
  if (!ok || data == nullptr) return ok;
  // The record is outside data: a negative delay or spread counts as none.
  data->GetPhaseTimer()->SetBase(std::max(KindWord(mission_word::kPhaseTimerBase), 0));
  data->GetPhaseTimer()->SetSpread(std::max(KindWord(mission_word::kPhaseTimerSpread), 0));
  // Just the settings are stored here. The removal timer is switched on by ScheduleRemovalIfEmpty,
  // once the mission is both concluded and empty.
  data->GetRemovalTimer()->SetBase(1);
  data->GetRemovalTimer()->SetSpread(0);
  data->GetLevels().SetWord(kInitialLevels);
  return ok;
}

int32_t Mission::Validate() const {
  if (!ValidateBase()) return 0;
  // The finished list is left out: its roles need not belong to this mission any longer.
  for (const ObjectKeyValueSet* list : {&team_, &decoys_, &captured_}) {
    for (const auto& item : list->GetItems()) {
      const Role* role = FindRole(item.first);
      // Being en route is accepted only together with an active hyperdrive. A key whose role
      // cannot be found fails the whole mission, as does a member whose own mission key points
      // elsewhere.
      if (role == nullptr || role->GetMissionKey() != GetKey() || role->GetControlKind() != GetControlKind() ||
          !role->GetExisting() || role->GetMissionRemoveRequest() || role->GetMissionResignRequest() ||
          (role->GetEnrouteActive() && !role->GetHyperdriveActive())) {
        return 0;
      }
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Queries

int32_t Mission::GetLastPhase() const {
  const MissionData* data = GetMissionData();
  return data != nullptr ? data->GetLastPhase() : 0;
}

GameObj* Mission::GetObjective() const { return FindGameObj(GetObjectiveKey()); }
GameObj* Mission::GetTarget() const { return FindGameObj(GetTargetKey()); }

GameObj* Mission::GetOriginSystem() const { return FindMasterInTypeRange(GetOriginLocationKey(), kMissionPlaces); }

GameObj* Mission::GetTargetLocationSystem() const {
  return FindMasterInTypeRange(GetTargetLocationKey(), kMissionPlaces);
}

GameObj* Mission::GetObjectiveView() const { return FindGameObjView(GetControlKind(), GetObjectiveKey()); }
GameObj* Mission::GetTargetView() const { return FindGameObjView(GetControlKind(), GetTargetKey()); }

int32_t Mission::KindWord(int label) const {
  const DatRecord* record = GetTypeRecord();
  return record != nullptr ? record->GetWord(label) : 0;
}

// Roles on the finished list do not count. ScheduleRemovalIfEmpty depends on that: otherwise a
// mission whose members had all left could still look occupied.
int32_t Mission::CountPersonMembers() const {
  return static_cast<int32_t>(team_.Size() + decoys_.Size() + captured_.Size());
}

// The sum is 64 bits wide so that adding the members up cannot overflow before the division. The
// division truncates: leaderships of 50 and 55 give 105 / 2 = 52.
int32_t Mission::AverageMemberLeadership() const {
  int64_t sum = 0;
  int32_t count = 0;
  MissionPersonIterator members(this);
  for (const Role* role = members.First(); role != nullptr; role = members.Next()) {
    sum += role->GetLeadership();
    ++count;
  }
  return count > 0 ? static_cast<int32_t>(sum / count) : 0;
}

// Relies on the arrival mark last stored by UpdateAllArrived and does not look at the members
// again, so the mark must be refreshed after members set off or arrive. Phases without a nibble,
// such as 5, give 0 even when everyone is there.
int32_t Mission::GetEncounterLevel() const {
  const MissionData* data = GetMissionData();
  if (data == nullptr || data->GetAllArrived() != 1) return 0;
  return data->GetLevels().LevelOf(GetPhase());
}

// ---------------------------------------------------------------------------------------------------------
// The kind's checks and the activity command

int32_t Mission::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveIdentityTarget, &CheckMissionBase};
  return 1;
}

// The phase is judged only after the order check has accepted, so a refusal from that check keeps
// its own reason. The answer is that of the order check and stays the same when the phase refuses;
// the verdict itself is in `out`.
int32_t Mission::CheckActivity(const OrderOrigin& command, CheckResult* out) const {
  const int32_t ok = CheckOrderForSide(command, out);
  if (out->IsAccepted()) {
    if (GetPhase() == mission_phase::kTravel) {
      out->Set(kMissionDomain, kMissionActivityInTransit);
    } else if (GetPhase() != mission_phase::kWaiting) {
      out->Set(kMissionDomain, kMissionActivityNotWaiting);
    }
  }
  return ok;
}

// CheckActivity is virtual, so a kind that adds its own conditions there has them applied on
// execution as well.
int32_t Mission::CheckActivityForExecution(const OrderOrigin& command, CheckResult* out) const {
  out->SetAccepted();
  return CheckActivity(command, out);
}

// ---------------------------------------------------------------------------------------------------------
// Members

int32_t Mission::IsCompatibleMember(const GameObj& role, const GameObj& other) {
  // A role whose location cannot be determined is compatible with nobody. All four values must be
  // equal, so two roles at the same place still differ when one of them is already under way.
  ObjectKey here = ObjectKey::Null();
  ObjectKey there = ObjectKey::Null();
  if (!role.GetLocationKey(&here) || !other.GetLocationKey(&there)) return 0;
  return here == there && role.GetEnrouteActive() == other.GetEnrouteActive() &&
                 role.GetHyperdriveActive() == other.GetHyperdriveActive() && role.GetETA() == other.GetETA()
             ? 1
             : 0;
}

// Every refusal comes before the first setter, so a refused role is left untouched. After that
// each setter runs even if an earlier one failed, because the call stands to the left of `&& ok`;
// the failure shows only in the answer.
int32_t Mission::AddMember(ObjectKey role_key, int32_t as_decoy, const NotifyContext& ctx) {
  if (IsView() || !type_range::kCharacters.Contains(role_key) || IsMember(role_key)) return 0;
  Role* role = FindRole(role_key);
  if (role == nullptr || role->GetControlKind() != GetControlKind()) return 0;
  const int32_t captured = role->IsCaptured() ? 1 : 0;
  if (as_decoy && captured) return 0;
  if (role->GetMissionKey().IsValid()) return 0;
  // One member stands for all: compatibility is plain equality, so a role that matches the first
  // also matches those who match it. A mission without members takes a role from any place.
  MissionPersonIterator members(this);
  if (const Role* first = members.First(); first != nullptr && !IsCompatibleMember(*role, *first)) return 0;

  // The role's own hooks on its mission key clear the other mission flags, so they come after the key.
  int32_t ok = role->SetMissionKey(GetKey(), NotifyingBothSides(ctx));
  ok = role->SetMissionSeedKey(GetSeedKey(), ctx) && ok;
  ok = role->SetOnHiddenMission(KindWord(mission_word::kHidden) != 0 ? 1 : 0, ctx) && ok;
  ok = role->SetOnMandatoryMission(GetMandatory(), ctx) && ok;
  ok = role->SetDecoy(as_decoy != 0 ? 1 : 0, ctx) && ok;
  ok = role->SetCanResignFromMission(KindWord(mission_word::kMayResign) != 0 ? 1 : 0, ctx) && ok;
  // The list changes last, when the role already carries its mission key and flags. The order of
  // the tests is free of conflict because a captured decoy was refused above.
  if (as_decoy) return SetDecoySelectList(WithKey(decoys_, role_key, true), ctx) && ok;
  if (captured) return SetCapturedSelectList(WithKey(captured_, role_key, true), ctx) && ok;
  return SetTeamSelectList(WithKey(team_, role_key, true), ctx) && ok;
}

// A key that is on none of the lists is refused: clearing its role's mission key would take the role off
// whatever mission it really is on.
int32_t Mission::RemoveMember(ObjectKey role_key, int32_t moving_between_missions, const NotifyContext& ctx) {
  if (IsView() || !type_range::kCharacters.Contains(role_key)) return 0;
  Role* role = FindRole(role_key);
  if (role == nullptr || !IsMember(role_key)) return 0;
  using ListSetter = int32_t (Mission::*)(ObjectKeyValueSet, const NotifyContext&);
  // Captured is the starting choice because IsMember has already shown that the key is on one of
  // the three lists; if it is neither in the team nor a decoy, it must be here. List and setter
  // are chosen as a pair, so the changed copy goes back where it came from.
  const ObjectKeyValueSet* list = &captured_;
  ListSetter set_list = &Mission::SetCapturedSelectList;
  if (IsInTeam(role_key)) {
    list = &team_;
    set_list = &Mission::SetTeamSelectList;
  } else if (IsDecoy(role_key)) {
    list = &decoys_;
    set_list = &Mission::SetDecoySelectList;
  }

  int32_t ok = 1;
  // Left behind on the way, a role stops travelling; one moving on to another mission keeps going.
  if (!moving_between_missions && role->GetEnrouteActive() && !role->GetHyperdriveActive()) {
    ok = role->SetEnrouteActive(0, ctx);
  }
  // Set before the mission key is cleared, so that anything reacting to the cleared key already
  // finds out whether the role is moving on.
  ok = role->SetMovingBetweenMissions(moving_between_missions != 0 ? 1 : 0, ctx) && ok;
  ok = role->SetMissionKey(ObjectKey::Null(), NotifyingBothSides(ctx)) && ok;
  ok = role->SetMissionSeedKey(TypeKey(0), ctx) && ok;
  ok = (this->*set_list)(WithKey(*list, role_key, false), ctx) && ok;

  // These steps need the shortened list and this order. The feasibility check may finish the
  // mission, for instance when the last team member left; SelectLeader then finds the break-up
  // phase and chooses nobody. The removal is tested last because it needs both the conclusion and
  // the empty lists.
  ok = CheckFeasibility(ctx) && ok;
  if (role_key == GetLeaderKey()) ok = SelectLeader(ctx) && ok;
  return ScheduleRemovalIfEmpty(ctx) && ok;
}

// Rank decides first and leadership only breaks ties. Of rank 2 with leadership 60, rank 2 with 80
// and rank 3 with 10, the second replaces the first and the third replaces both. The list is
// passed in, so a team can be judged before it is on a mission.
int32_t Mission::FindLeaderCandidate(const ObjectKeyValueSet& team, ObjectKey* leader, TypeKey* leader_seed) {
  const Role* best = nullptr;
  for (const auto& item : team.GetItems()) {
    const Role* role = FindRole(item.first);
    if (role == nullptr || role->GetMissionRemoveRequest() || role->GetMissionResignRequest() ||
        role->GetDestroyed() || role->IsCaptured()) {
      continue;
    }
    // Key order: of two equal candidates the lower key stays.
    if (best == nullptr || role->GetRoleRank() > best->GetRoleRank() ||
        (role->GetRoleRank() == best->GetRoleRank() && role->GetLeadership() > best->GetLeadership())) {
      best = role;
    }
  }
  *leader = best != nullptr ? best->GetKey() : ObjectKey::Null();
  *leader_seed = best != nullptr ? best->GetTypeKey() : TypeKey(0);
  return 1;
}

int32_t Mission::SelectLeader(const NotifyContext& ctx) {
  // No leader is chosen before the team is assembled and after it breaks up.
  if (GetPhase() == mission_phase::kGathering || GetPhase() == mission_phase::kBreakUp) return 1;
  ObjectKey leader = ObjectKey::Null();
  TypeKey seed(0);
  FindLeaderCandidate(team_, &leader, &seed);
  // The result is stored even when it is the null key, so a leader who no longer qualifies does
  // not stay on record. The answer is then 0, unless the team is implied.
  const int32_t ok = SetLeaderKey(leader, ctx) && SetLeaderSeedKey(seed, ctx);
  return ok && (GetImpliedTeam() || leader.IsValid()) ? 1 : 0;
}

// Only an active hyperdrive counts as not arrived, and a mission without members counts as
// arrived.
int32_t Mission::AllMembersArrived() {
  MissionPersonIterator members(this);
  for (const Role* role = members.First(); role != nullptr; role = members.Next()) {
    if (role->GetHyperdriveActive()) return 0;
  }
  return 1;
}

int32_t Mission::UpdateAllArrived() {
  MissionData* data = MutableMissionData();
  if (data == nullptr) return 0;
  data->SetAllArrived(AllMembersArrived());
  return 1;
}

// Called both when a member leaves and when the mission concludes, since either may come last.
// Answers 1 when it is too early for the removal, so callers can join the answer to their own
// success.
int32_t Mission::ScheduleRemovalIfEmpty(const NotifyContext& ctx) {
  if (CountPersonMembers() != 0 || !IsConcluded()) return 1;
  TimerSpec* removal = MutableRemovalTimer();
  if (removal == nullptr) return 0;
  return SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, this, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Finishing

int32_t Mission::Finish(int32_t code, const NotifyContext& ctx) {
  // Storing a nonzero status triggers OnCompletionStatusChanged, so the step to the break-up phase
  // happens inside this call. Code that runs after Finish must expect the phase to have changed.
  NotifyContext caused(ctx);
  caused.causeSerial = NextCauseSerial();
  return SetCompletionStatus(code, caused) != 0 ? 1 : 0;
}

// On a refusal the answer is whether the check could be made, not whether the mission was aborted:
// 1 can come back with the mission still running.
int32_t Mission::Abort(const OrderOrigin& command, const NotifyContext& ctx) {
  CheckResult verdict;
  const int32_t checked = CheckActivityForExecution(command, &verdict);
  if (verdict.IsRefused()) return checked;
  return AbortIfWaiting(ctx);
}

// Tests the phase itself because it can be called without the activity check that Abort makes
// first.
int32_t Mission::AbortIfWaiting(const NotifyContext& ctx) {
  return GetPhase() == mission_phase::kWaiting ? Finish(kAbortedStatus, ctx) : 0;
}

// A settled task is left alone and counts as success, so a late failure cannot overwrite a task
// that has already succeeded.
int32_t Mission::FailIfOpen(const NotifyContext& ctx) {
  return GetTaskStatus() == 0 ? SetTaskStatus(task_status::kFailed, ctx) : 1;
}

// ---------------------------------------------------------------------------------------------------------
// Master hooks

int32_t Mission::OnCompletionStatusChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  // The phase step comes first. The removal is then tried even if that step failed, as its call
  // stands first in the return. A status set back to 0 does nothing.
  if (new_value == 0) return 1;
  const int32_t stepped = StepPhase(ctx);
  return ScheduleRemovalIfEmpty(ctx) && stepped;
}

int32_t Mission::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t result = GameObj::OnDestroyedChanged(flag, ctx);
  // Going through the setter is what runs OnObjectiveKeyChanged and so releases the lock; clearing
  // the field directly would leave the objective locked by a mission that is gone. The setter's
  // success does not enter the answer.
  if (flag != 0) SetObjectiveKey(ObjectKey::Null(), ctx);
  return result;
}

// Locks are handed over in pairs: changing from A to B releases A and then locks B, a first
// objective only locks, and the null key only releases. An objective that can no longer be found
// is passed over, and the answer is still 1.
int32_t Mission::OnObjectiveKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx) {
  if (old_key.IsValid()) {
    if (GameObj* old_objective = FindObject(old_key)) old_objective->ReleaseLock(ctx);
  }
  if (new_key.IsValid()) {
    if (GameObj* new_objective = FindObject(new_key)) new_objective->AddLock(ctx);
  }
  return 1;
}

}  // namespace qor
