// The mission manager's services around running missions: what follows a phase change (departures,
// trips home, hyperdrive modifiers, unrest, the Zelvoth story), the evacuation of stranded roles, where
// members travel from and return to, and the story timers' actions.
#include "missions/mission_mgr.h"

#include <cstdint>
#include <vector>

#include "core/base/object_key_set.h"
#include "core/base/refusal_reasons.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "core/tables/rule_param_ids.h"
#include "data/rules/rules_mgr.h"
#include "missions/mission_member_iterator.h"
#include "missions/mission_phases.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/role.h"
#include "world/story_character.h"
#include "world/system.h"

namespace qor {

namespace {

// A mission between these phases (inclusive) stirs or calms its target system.
constexpr int32_t kFirstUnrestPhase = 8;
constexpr int32_t kLastUnrestPhase = 10;
// The encounter levels of a trip home: phase 2 none, 3 one, 7 one, 9 four; after a failure past phase 6
// the first leg meets three.
constexpr uint32_t kReturnLevels = 0x4110;
constexpr int32_t kFailedStatus = 7;
constexpr int32_t kTarvoInjuryReason = 10;
// Places a role falls back to when nothing better takes it: the home systems of the two sides.
constexpr ObjectKey kSide1Home = ObjectKey(0x92000121);
constexpr ObjectKey kSide2Home = ObjectKey(0x90000109);
constexpr TypeCodeRange kSpecialForces = type_range::kSpecialForces;
// Passes of an evacuation beyond one per role found adrift: a guard, never reached by a sound game.
constexpr int32_t kMaxEvacuationPasses = 64;

// Both ends count: phases 8, 9 and 10 are inside, 7 and 11 are outside.
bool InUnrestPhases(int32_t phase) { return phase >= kFirstUnrestPhase && phase <= kLastUnrestPhase; }

// The person members' keys in walk order (team, decoys, captives), taken before a walk that removes them.
std::vector<ObjectKey> PersonMembers(const Mission& mission) {
  std::vector<ObjectKey> keys;
  for (const ObjectKeyValueSet* list : {&mission.Team(), &mission.Decoys(), &mission.Captured()}) {
    for (const auto& item : list->GetItems()) keys.push_back(item.first);
  }
  // A key held by two of the lists comes back twice. Callers look each key up again, so a role
  // that has vanished during the walk is skipped instead of being reached through a stale pointer.
  return keys;
}

// Whether a member leaves now, and whether it travels (alone).
struct LeaveState {
  int32_t leaves = 0;
  int32_t travels = 0;
  int32_t alone = 0;
  // The result of the query itself, kept apart from the three answers so that a caller can fold it
  // into its own result.
  int32_t ok = 0;
};

LeaveState LeaveStateOf(const Mission& mission, const Role& role) {
  LeaveState state;
  state.ok = mission.GetMemberLeaveState(role, &state.leaves, &state.travels, &state.alone);
  return state;
}

ObjectKeyValueSet OneRole(ObjectKey key) {
  ObjectKeyValueSet set;
  set.InsertValue(key, 0);
  return set;
}

// The members that leave a concluded mission are remembered on it.
int32_t NoteFinished(Mission& mission, ObjectKey key, const NotifyContext& ctx) {
  // The list is read, extended and written back whole, so keys noted earlier stay on it.
  ObjectKeyValueSet finished = mission.GetMissionMemberFinishedMissionSelectList();
  finished.InsertValue(key, 0);
  return mission.SetMissionMemberFinishedMissionSelectList(finished, ctx);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// After a phase change

int32_t MissionMgr::HandlePhaseChange(ObjectKey mission_key, int32_t old_phase, int32_t new_phase,
                                      const NotifyContext& ctx) {
  Mission* mission = FindMission(mission_key);
  if (mission == nullptr) return 0;
  // The encounter runs before the departures, so whoever leaves is judged by the state the
  // encounter left behind. The results of these steps are dropped; only the closing
  // ReadyUnlessWaiting call decides what is returned.
  RunMissionEncounter(*mission, ctx);
  ProcessDepartures(*mission, ctx);
  if (new_phase == 2) SetTeamHyperdriveModifiers(*mission, ctx);
  UpdateSystemUnrest(*mission, old_phase, new_phase);
  OnZelvothMissionPhase(*mission, old_phase, new_phase, ctx);
  return mission->ReadyUnlessWaiting(ctx);
}

// The result is 1 on every path; the answers are in the three out values. A member stays unless
// the mission is concluded or the member has a remove or resign request.
int32_t Mission::GetMemberLeaveState(const Role& member, int32_t* leaves, int32_t* travels,
                                     int32_t* travels_alone) const {
  *leaves = 0;
  *travels = 0;
  *travels_alone = 0;
  if (!IsConcluded() && !member.GetMissionRemoveRequest() && !member.GetMissionResignRequest()) return 1;
  *leaves = 1;
  const int32_t mode = KindWord(mission_word::kLeaveMode);
  // Mode 2 sends the member travelling with the others. An active hyperdrive makes it travel under
  // any mode, alone unless the mode is 2. Under mode 1 without one, it travels alone if it has no
  // parent or the parent belongs to another side; otherwise it leaves on the spot. Under other
  // modes it also leaves on the spot.
  if (mode == 2 || member.GetHyperdriveActive()) {
    *travels = 1;
  } else if (mode == 1) {
    const GameObj* parent = member.GetParent();
    *travels = parent == nullptr || parent->GetControlKind() != member.GetControlKind() ? 1 : 0;
  }
  *travels_alone = *travels && mode != 2 ? 1 : 0;
  return 1;
}

// Rewrites only the low 16 bits, which hold one hex digit per level; the upper half of the word is
// kept. A mission kind without encounters gets zero there.
int32_t Mission::SetReturnEncounterLevels(MissionPhaseLevels* levels) const {
  const uint32_t upper = levels->GetWord() & 0xFFFF0000u;
  uint32_t lower = 0;
  if (KindWord(mission_word::kEncounters) != 0) {
    lower = kReturnLevels;
    if (IsPastPhase6()) {
      // Clearing the two lowest digits also drops the second one: 0x4110 becomes 0x4100 and then
      // 0x4103.
      if (GetCompletionStatus() == kFailedStatus) lower = (lower & ~0xFFu) | 0x3u;
    } else if (HasReachedTarget()) {
      // A mission that reached its target but is not past phase 6 gives 0x4100, so the two lowest
      // digits meet nothing.
      lower &= ~0xFFu;
    }
  }
  levels->SetWord(upper | lower);
  return 1;
}

// Works in two stages: members that leave without travelling are removed one by one, then those
// that travel are sent off in groups. Members with a remove request are passed over by both
// stages, although their leave state says that they leave.
int32_t MissionMgr::ProcessDepartures(Mission& mission, const NotifyContext& ctx) {
  int32_t ok = 1;
  for (ObjectKey key : PersonMembers(mission)) {
    Role* role = FindRole(key);
    if (role == nullptr) continue;
    const LeaveState state = LeaveStateOf(mission, *role);
    ok = state.ok && ok;
    if (!state.leaves || state.travels || role->GetMissionRemoveRequest()) continue;
    // Asked before the removal, because afterwards the lists no longer tell whether the key was a
    // team member or decoy. Captives are not noted as finished.
    const bool listed = mission.IsInTeam(key) || mission.IsDecoy(key);
    // The call stands before "&& ok" so that it runs even after an earlier failure; with the
    // operands swapped, one failure would skip the remaining removals. The same order is used
    // throughout these methods.
    ok = mission.RemoveMember(key, 0, ctx) && ok;
    if (listed && mission.IsConcluded()) ok = NoteFinished(mission, key, ctx) && ok;
  }
  // One destination a pass. A pass that hands nobody over, or whose removals all failed, ends the
  // repetition: going again would find the same members and do the same nothing.
  for (;;) {
    int32_t handled = 0;
    const int32_t changed = ReturnLeavingMembers(mission, &handled, ctx);
    // With nobody handed over, the return value only tells whether the lookups worked, so a zero
    // here is a failed lookup and not a failed removal.
    if (!handled) {
      ok = changed && ok;
      break;
    }
    if (!changed) {
      ok = 0;
      break;
    }
  }
  return ok;
}

// Takes the destination of the first travelling member and gathers everyone bound for the same
// place. With homes A, B, A the first pass takes the first and third member and the next pass the
// second. Returns 0 with handled set when the sending failed or the member count did not change,
// which makes ProcessDepartures stop.
int32_t MissionMgr::ReturnLeavingMembers(Mission& mission, int32_t* handled, const NotifyContext& ctx) {
  *handled = 0;
  MissionPhaseLevels levels;
  int32_t ok = mission.SetReturnEncounterLevels(&levels);
  const int32_t count_before = mission.CountPersonMembers();

  ObjectKeyValueSet group;
  bool team_group = false;
  ObjectKey destination = ObjectKey::Null();
  // A separate flag is needed because a null destination is a legitimate answer for the first
  // member. Members without any home form a group of their own, and testing the key for validity
  // would let a later member replace that destination.
  bool first = true;
  for (ObjectKey key : PersonMembers(mission)) {
    Role* role = FindRole(key);
    if (role == nullptr) continue;
    const LeaveState state = LeaveStateOf(mission, *role);
    ok = state.ok && ok;
    if (!state.leaves || !state.travels || role->GetMissionRemoveRequest()) continue;
    ObjectKey home = ObjectKey::Null();
    ok = FindMemberReturnDestination(*role, mission, state.alone, &home) && ok;
    if (first) {
      destination = home;
      first = false;
    } else if (home != destination) {
      continue;  // the next pass takes it
    }
    group.InsertValue(key, 0);
    if (mission.IsInTeam(key) || mission.IsDecoy(key)) {
      // One team member or decoy is enough to make the whole group a team group; captives with the
      // same destination then travel along instead of being released.
      team_group = true;
      if (destination.IsValid() && mission.IsConcluded()) ok = NoteFinished(mission, key, ctx) && ok;
    }
  }
  if (group.Size() == 0) return ok;

  *handled = 1;
  // Removal results are not collected here; a removal that did nothing shows in the count compared
  // at the end. From this point the earlier lookup failures in ok no longer affect the result
  // either.
  for (const auto& item : group.GetItems()) mission.RemoveMember(item.first, team_group ? 1 : 0, ctx);
  int32_t sent = 1;
  if (team_group) {
    sent = destination.IsValid() ? CreateReturnMission(mission.GetControlKind(), levels, destination, group,
                                                       mission.GetMandatory(), ctx)
                                 : StrandMembers(group, ctx);
  } else {
    // Reached only when the group holds nobody from the team or the decoys.
    sent = ReleaseCaptives(group, ctx);
  }
  if (!sent) return 0;
  return mission.CountPersonMembers() != count_before ? 1 : 0;
}

// Roles that are missing, destroyed or not captured are skipped without counting as failures.
int32_t MissionMgr::ReleaseCaptives(const ObjectKeyValueSet& roles, const NotifyContext& ctx) {
  int32_t ok = 1;
  for (const auto& item : roles.GetItems()) {
    Role* role = FindRole(item.first);
    if (role != nullptr && role->IsCaptured() && !role->GetDestroyed()) ok = role->Release(ctx) && ok;
  }
  return ok;
}

// Handles roles that have no common destination, each on its own. A living role's captivity is
// first turned round: a captive is released, a free role is captured with a null captor key. Each
// then gets an autoroute mission of its own. A destroyed role only has its autorouting flag
// cleared.
int32_t MissionMgr::StrandMembers(const ObjectKeyValueSet& roles, const NotifyContext& ctx) {
  int32_t ok = 1;
  for (const auto& item : roles.GetItems()) {
    Role* role = FindRole(item.first);
    if (role == nullptr) continue;
    if (!role->GetDestroyed()) {
      ok = (role->IsCaptured() ? role->Release(ctx) : role->Capture(ObjectKey::Null(), ctx)) && ok;
    }
    ObjectKey home = ObjectKey::Null();
    // Asked again after the change of captivity, since the answer may differ now. The result is
    // ignored on purpose of the next test: only a valid key counts as a home.
    FindReturnDestination(*role, 0, &home);
    if (!home.IsValid()) {
      // Without a home the role must end up captured before it goes to its side's container. A
      // former captive, just released above, is therefore captured again, while a role captured
      // above is left as it is.
      if (!role->GetDestroyed() && !role->IsCaptured()) ok = role->Capture(ObjectKey::Null(), ctx) && ok;
      home = role->GetControlKind() == 1 ? mission_key::kSide1RoleContainer : mission_key::kSide2RoleContainer;
    }
    ok = role->SetAutorouting(0, ctx) && ok;
    if (!role->GetDestroyed()) {
      ok = CreateAutorouteMission(role->GetControlKind(), home, OneRole(item.first), role->IsCaptured(), ctx) && ok;
    }
  }
  return ok;
}

// Gives one shared value to every character on the mission, captives included. Members that are
// not characters count towards the special forces test but receive no value.
int32_t MissionMgr::SetTeamHyperdriveModifiers(Mission& mission, const NotifyContext& ctx) {
  const Doskel* doskel = FindDoskel();
  // Membership is read from Doskel's own mission key, not from the mission's lists, and being
  // captured rules him out.
  const int32_t doskel_free = doskel != nullptr && doskel->GetMissionKey() == mission.GetKey() &&
                                      !doskel->IsCaptured()
                                  ? 1
                                  : 0;
  int32_t special_forces = 0;
  for (ObjectKey key : PersonMembers(mission)) special_forces = special_forces || kSpecialForces.Contains(key);
  int32_t value = 0;
  int32_t ok = TeamHyperdriveModifier(doskel_free, special_forces, &value);
  for (ObjectKey key : PersonMembers(mission)) {
    if (Character* character = FindCharacter(key)) ok = character->SetMissionHyperdriveModifier(value, ctx) && ok;
  }
  return ok;
}

// Recomputes the system's strengths from all waiting missions there instead of adding or
// subtracting one mission's share, so other missions at the same place keep their effect when this
// one goes.
int32_t MissionMgr::UpdateSystemUnrest(Mission& mission, int32_t old_phase, int32_t new_phase) {
  const uint32_t kind = mission.GetTypeCode();
  if (kind != mission_kind::kIncite && kind != mission_kind::kSubdue) return 1;
  // Only crossing the edge of the range matters: 7 to 8 and 10 to 11 go on, while 8 to 9 changes
  // nothing and stops here.
  if (InUnrestPhases(old_phase) == InUnrestPhases(new_phase)) return 1;
  const ObjectKey place = mission.GetTargetLocationKey();
  if (!type_range::kSystems.Contains(place)) return 1;
  System* system = FindSystem(place);
  if (system == nullptr) return 0;

  int32_t incite = 0;
  int32_t subdue = 0;
  bool any_incite = false;
  for (Mission* other : MissionInciteIterator::Usable(this).As<Mission>()) {
    if (other->GetPhase() != mission_phase::kWaiting || other->GetTargetLocationKey() != place) continue;
    incite += MissionScaled6144(other->AverageMemberLeadership());
    any_incite = true;
  }
  for (Mission* other : MissionSubdueIterator::Usable(this).As<Mission>()) {
    if (other->GetPhase() != mission_phase::kWaiting || other->GetTargetLocationKey() != place) continue;
    subdue += MissionScaledNegative6144(other->AverageMemberLeadership());
  }
  int32_t ok = system->SetInciteStrength(incite);
  ok = system->SetSubdueStrength(subdue) && ok;
  // The shift depends on whether a waiting incite mission exists, not on the sum, so it applies
  // even when the strengths add up to zero. Without one it is reset to 0.
  return system->SetInciteLoyaltyShift(any_incite ? GetMissionParam6145() : 0) && ok;
}

int32_t MissionMgr::OnZelvothMissionPhase(Mission& mission, int32_t, int32_t new_phase, const NotifyContext& ctx) {
  if (mission.GetTypeKey() != mission_key::kZelvoth) return 1;
  if (new_phase == mission_phase::kWaiting) return RunStoryChecks(ctx);
  // A Zelvoth mission that breaks up with a last phase of 7 or less leaves the requirement as it
  // was; from 8 on it is cleared.
  if (new_phase == mission_phase::kBreakUp && mission.GetLastPhase() > 7) return SetTarvoZelvothRequired(0, ctx);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Evacuation

int32_t MissionMgr::CollectAdriftRoles(GameObj& object, ObjectKeySet* roles) {
  // Only gathers keys and moves nothing, so the caller can move the roles after its walks over
  // fleets and ships are finished.
  int32_t ok = 1;
  for (GameObj* child : RoleIterator::Existing(&object)) {
    const auto* role = dynamic_cast<const Role*>(child);
    if (role != nullptr && role->GetAdrift()) ok = roles->InsertKey(role->GetKey()) && ok;
  }
  return ok;
}

// First lifts the adrift roles out of the ships and puts them directly under the place, then
// repeats SendStrandedRolesHome until a pass finds no group to send.
int32_t MissionMgr::EvacuateStrandedRoles(ObjectKey place_key, const NotifyContext& ctx) {
  GameObj* place = FindGameObj(place_key);
  if (place == nullptr) return 0;
  ObjectKeySet adrift;
  int32_t ok = CollectAdriftRoles(*place, &adrift);
  for (GameObj* fleet : FleetIterator::AnyState(place)) {
    for (GameObj* ship : CapShipIterator::AnyState(fleet)) ok = CollectAdriftRoles(*ship, &adrift) && ok;
  }
  for (const auto& item : adrift.GetItems()) {
    const ObjectKey key = item.first;
    if (GameObj* role = FindGameObj(key); role != nullptr && role->GetParent() != place) {
      ok = role->MoveTo(place_key, ctx) && ok;
    }
  }
  // While a battle is pending the roles are brought to the place but go no further. Their flags
  // are untouched, so a later call can still pick them up.
  if (const auto* system = dynamic_cast<const System*>(place); system != nullptr && system->GetBattlePending()) {
    return ok;
  }
  // Each pass clears the flags of the roles it looks at, so the passes run out; the bound is a guard.
  for (int32_t pass = 0; pass <= static_cast<int32_t>(adrift.Size()) + kMaxEvacuationPasses; ++pass) {
    int32_t handled = 0;
    ok = SendStrandedRolesHome(*place, &handled, ctx) && ok;
    if (!handled) break;
  }
  return ok;
}

// Sends one group per call. The found, side, adrift and destination values are shared by the
// collecting calls for the place and for each ship, so the first stranded role met anywhere sets
// the pattern the others must match.
int32_t MissionMgr::SendStrandedRolesHome(GameObj& place, int32_t* handled, const NotifyContext& ctx) {
  *handled = 0;
  int32_t found = 0;
  int32_t side = 0;
  int32_t adrift = 0;
  ObjectKey destination = ObjectKey::Null();
  ObjectKeyValueSet group;
  int32_t ok = CollectStrandedRoles(place, &found, &side, &adrift, &destination, &group, ctx);
  for (GameObj* fleet : FleetIterator::AnyState(&place)) {
    for (GameObj* ship : CapShipIterator::AnyState(fleet)) {
      ok = CollectStrandedRoles(*ship, &found, &side, &adrift, &destination, &group, ctx) && ok;
    }
  }
  if (group.Size() == 0) return ok;
  *handled = 1;
  // A null destination is shared by the whole group, so it is tested before the choice between
  // release and a mission.
  if (!destination.IsValid()) return StrandMembers(group, ctx) && ok;
  bool captives_only = true;
  for (const auto& item : group.GetItems()) {
    const Role* role = FindRole(item.first);
    // A role that can no longer be found makes this false, so the group is then sent on a mission
    // instead of released.
    captives_only = captives_only && role != nullptr && role->IsCaptured();
  }
  if (captives_only) return ReleaseCaptives(group, ctx) && ok;
  if (adrift) return CreateAdriftMission(side, destination, group, ctx) && ok;
  return CreateAutorouteMission(side, destination, group, 0, ctx) && ok;
}

// A role with neither flag needs nothing and counts as success. Otherwise the whole place is
// evacuated, not just this role, so others waiting there go too.
int32_t MissionMgr::OnRoleStranded(ObjectKey role_key, const NotifyContext& ctx) {
  Role* role = FindRole(role_key);
  if (role == nullptr) return 0;
  if (!role->GetAutorouting() && !role->GetAdrift()) return 1;
  ObjectKey place = ObjectKey::Null();
  if (!role->GetLocationKey(&place) || !place.IsValid()) return 0;
  return EvacuateStrandedRoles(place, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Where members travel from and return to

int32_t MissionMgr::FindTeamLocation(const ObjectKeyValueSet& members, ObjectKey* location, CheckResult* out) const {
  *location = ObjectKey::Null();
  // The verdict and the return value are separate: the verdict tells whether the team stands
  // together, the return value whether each role looked up was found. After a refusal for standing
  // apart, location still holds the first place met.
  out->SetAccepted();
  int32_t ok = 1;
  for (const auto& item : members.GetItems()) {
    if (out->IsRefused()) break;
    const Role* role = FindRole(item.first);
    if (role == nullptr) {
      ok = 0;
      continue;
    }
    ObjectKey here = ObjectKey::Null();
    // A member without a known place neither sets the location nor refuses the team.
    if (!role->GetLocationKey(&here) || !here.IsValid()) continue;
    if (!location->IsValid()) {
      *location = here;
    } else if (here != *location) {
      out->Set(kMissionDomain, kMissionTeamApart);
    }
  }
  // Covers an empty member list as well as one where no member has a place.
  if (!location->IsValid() && out->IsAccepted()) out->SetGeneral(kReasonNothingToOrder);
  return ok;
}

int32_t MissionMgr::TeamHyperdriveModifier(int32_t doskel_free_member, int32_t special_forces, int32_t* value) const {
  *value = GetGeneralParamSlot(param::kDefaultTravelFactor);
  // The default set above stands unless Doskel is a free member and no special forces are along; a
  // single special forces member cancels his factor.
  if (!doskel_free_member || special_forces) return 1;
  if (FindDoskel() == nullptr) return 0;
  // Read from the table itself: no loader keeps a slot for it.
  GetGeneralParam(param::kDoskelTravelFactor, *value);
  return 1;
}

// Success with a null key means that the rules found no place; callers must test the key, not only
// the result.
int32_t MissionMgr::FindReturnDestination(const Role& role, int32_t flag, ObjectKey* out) const {
  *out = ObjectKey::Null();
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) return 0;
  ObjectKey here = ObjectKey::Null();
  role.GetLocationKey(&here);
  const ObjectKey completed_at = role.GetLocationAtMissionCompletionKey();
  ObjectKey start = role.GetControlKind() == 1 ? kSide1Home : kSide2Home;
  // The search starts from the present system, else from the system where the last mission was
  // completed, else from the side's home. Every control kind other than 1 gets the second home.
  if (type_range::kSystems.Contains(here)) {
    start = here;
  } else if (type_range::kSystems.Contains(completed_at)) {
    start = completed_at;
  }
  const ObjectKey preferred =
      type_range::kSystems.Contains(completed_at) ? role.GetParentAtMissionCompletionKey() : ObjectKey::Null();
  CheckResult verdict;
  int32_t ok = rules->FindFallbackDestination(role, start, preferred, flag, 1, out, &verdict);
  // A refused verdict clears whatever key was written, so callers never see a refused place as a
  // destination.
  if (ok && verdict.IsRefused()) *out = ObjectKey::Null();
  const ObjectKey mission_key = role.GetMissionKey();
  // The bounty case comes last because it overrides both the place found and any failure of the
  // search.
  if (mission_key.IsValid() && mission_key.GetTypeCode() == mission_kind::kBounty) {
    *out = mission_key::kPalaceContainer;
    ok = 1;
  }
  return ok;
}

// For type codes from 0x50 up, a member with flag 0 is first offered the parent it had at mission
// completion. With the flag set, its current parent comes first and the earlier one is tried only
// if the rules refuse the current one. Whatever is still null then goes to FindReturnDestination.
int32_t MissionMgr::FindMemberReturnDestination(const Role& role, const Mission& mission, int32_t flag,
                                                ObjectKey* out) const {
  *out = ObjectKey::Null();
  int32_t ok = 1;
  const RulesMgr* rules = FindRulesMgr();
  if (mission.GetTypeCode() >= 0x50 && rules != nullptr) {
    const ObjectKey before = role.GetParentAtMissionCompletionKey();
    bool try_before = flag == 0;
    if (flag != 0) {
      CheckResult stay;
      if (!rules->CheckCurrentPlacement(role, &stay)) {
        // When the check itself fails, the earlier parent is not tried; the general search below
        // takes over.
        ok = 0;
      } else if (stay.IsAccepted()) {
        *out = ParentKeyOf(role);
      } else {
        try_before = true;
      }
    }
    if (try_before) {
      CheckResult move;
      if (rules->CheckObjectMove(role, before, &move) && move.IsAccepted()) *out = before;
    }
  }
  if (!out->IsValid()) ok = FindReturnDestination(role, flag, out) && ok;
  return ok;
}

int32_t MissionMgr::CollectStrandedRoles(GameObj& place, int32_t* found, int32_t* side, int32_t* adrift,
                                         ObjectKey* destination, ObjectKeyValueSet* out_set,
                                         const NotifyContext& ctx) {
  int32_t ok = 1;
  for (GameObj* child : RoleIterator::Existing(&place).LookAhead()) {
    // Judged by its class: an object of another class under a role's code is passed over.
    auto* role = dynamic_cast<Role*>(child);
    if (role == nullptr || (!role->GetAutorouting() && !role->GetAdrift())) continue;
    // A character with a valid state source key is left alone with its flags still set.
    if (const auto* character = dynamic_cast<const Character*>(role);
        character != nullptr && character->GetStateSourceKey().IsValid()) {
      continue;
    }
    const GameObj* parent = role->GetParent();
    // Stranded means alive under a parent that is destroyed or belongs to another side. A flagged
    // role that is not stranded just loses its flags below and is not sent anywhere.
    const bool stranded = parent != nullptr && !role->GetDestroyed() &&
                          (parent->GetDestroyed() || parent->GetControlKind() != role->GetControlKind());
    if (stranded) {
      ObjectKey home = ObjectKey::Null();
      ok = FindReturnDestination(*role, 0, &home) && ok;
      // The adrift value is saved before the flags are cleared below, because
      // SendStrandedRolesHome needs it to choose the kind of mission. If the first role is adrift
      // and the next one, same side and home, is only autorouting, the second waits for another
      // pass.
      if (!*found) {
        *found = 1;
        *side = role->GetControlKind();
        *adrift = role->GetAdrift();
        *destination = home;
      } else if (*side != role->GetControlKind() || *adrift != role->GetAdrift() || *destination != home) {
        continue;  // left for another group, flags and all
      }
      out_set->InsertValue(role->GetKey(), 0);
    }
    ok = role->SetAutorouting(0, ctx) && ok;
    ok = role->SetAdrift(0, ctx) && ok;
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// The story timers' actions

int32_t MissionMgr::AttemptBountyHunt(const NotifyContext& ctx) {
  // A missed roll is a normal outcome and returns 1, as does a Doskel who has no parent, is not
  // usable or is captured; 0 is kept for missing objects and failed calls.
  if (!RollPercentChance(GetGeneralParamSlot(param::kBountyHuntPercent))) return 1;
  Doskel* doskel = FindDoskel();
  if (doskel == nullptr) return 0;
  if (!ParentKeyOf(*doskel).IsValid() || !doskel->GetUsable() || doskel->IsCaptured()) return 1;
  GameObj* container = GetRoleContainer1153();
  if (container == nullptr) return 0;
  GameObj* hunters = container->CreateChild(mission_key::kBountyHunters, container->GetControlKind(), ctx, 1, 1);
  int32_t ok = RevealObjectToSide(doskel->GetKey(), 2, ctx);
  if (hunters == nullptr) return 0;
  // A failed reveal does not hold back the mission; it only lowers the result.
  return StartStoryMission(doskel->GetKey(), mission_key::kBounty, hunters->GetKey(), ctx) && ok;
}

int32_t MissionMgr::InjureTarvoAfterDefeat(const NotifyContext& ctx) {
  Tarvo* tarvo = FindTarvo();
  // A Tarvo without a parent counts as a failure here, and no injury is rolled.
  if (tarvo == nullptr || tarvo->GetParent() == nullptr) return 0;
  int32_t injury = 0;
  RollMissionDuration6152(injury);
  return tarvo->AddInjury(injury, kTarvoInjuryReason, ctx);
}

}  // namespace qor
