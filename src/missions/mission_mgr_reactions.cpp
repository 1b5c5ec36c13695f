// The mission manager's reactions to object-change events: each finds the missions a change concerns and
// re-checks or adjusts them, and runs the story checks when a story character changed.
#include "missions/mission_mgr.h"

#include <cstdint>
#include <type_traits>

#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "world/character.h"
#include "world/role.h"

namespace qor {

namespace {

// The completion codes the reactions give: the target lost after the team reached it, and a Velari
// training ended by a bombardment or an assault of its place.
constexpr int32_t kTargetLostCode = 7;
constexpr int32_t kBombardedCode = 9;
constexpr int32_t kAssaultedCode = 10;

constexpr TypeCodeRange kPlaces = type_range::kPlaces;
// The manufacturing range 0x28 to 0x2C lies inside this one, so the loss of such a facility goes
// through both branches of OnObjectExistingChanged.
constexpr TypeCodeRange kUnitsRolesFacilities{0x10, 0x40};
constexpr TypeCodeRange kManufacturingFacilities{0x28, 0x2C};
// Companions that stand inside something else. OnCharacterStateChanged sends the character to such
// a companion's parent, while a ship or station is itself the destination.
constexpr TypeCodeRange kTroopsAndSquadrons[] = {type_range::kRegiments, type_range::kSquadrons,
                                                 type_range::kCharacters};

// The object under the key as the class its range stands for; null for a key that names none, or an
// object of another class, which the reactions pass over.
template <class T>
T* ObjectAt(ObjectKey key) {
  return dynamic_cast<T*>(FindGameObj(key));
}

// Every mission under the manager in key order (the kinds' own walks: only the usable ones); a walk may
// conclude or remove the mission it is at.
template <class Iterator, class Visit>
int32_t EachMission(const GameObj& manager, Visit&& visit) {
  // Decided at compile time: these three iterators walk missions in any state, while the research
  // and Velari training iterators see only usable ones.
  constexpr bool kEveryMission = std::is_same_v<Iterator, MissionIterator> ||
                                 std::is_same_v<Iterator, MissionTargetKindIterator> ||
                                 std::is_same_v<Iterator, CharacterTargetMissionIterator>;
  Iterator walk = kEveryMission ? Iterator::AnyState(&manager) : Iterator::Usable(&manager);
  int32_t ok = 1;
  // The visit stands left of the && so that an earlier failure never skips a later mission. One
  // failed visit still makes the whole walk answer 0.
  for (Mission* mission : walk.template LookAhead<Mission>()) ok = visit(*mission) && ok;
  return ok;
}

// A mission the predicate passes over counts as a success, so 0 means that a feasibility check
// itself failed.
int32_t RecheckWhere(const GameObj& manager, bool (*concerned)(const Mission&, ObjectKey), ObjectKey key,
                     const NotifyContext& ctx) {
  return EachMission<MissionIterator>(manager, [&](Mission& mission) {
    return concerned(mission, key) ? mission.CheckFeasibility(ctx) : 1;
  });
}

bool TargetOrObjective(const Mission& mission, ObjectKey key) {
  return mission.IsTarget(key) || mission.IsObjective(key);
}

bool Objective(const Mission& mission, ObjectKey key) { return mission.IsObjective(key) != 0; }

// The kinds with their own iterator re-check where their target location is the place.
template <class Iterator>
int32_t RecheckAtPlace(const GameObj& manager, ObjectKey place, const NotifyContext& ctx) {
  return EachMission<Iterator>(manager, [&](Mission& mission) {
    return mission.IsTargetLocation(place) ? mission.CheckFeasibility(ctx) : 1;
  });
}

// A Velari training that had reached its task ends when its place is bombarded or assaulted.
int32_t EndVelariTrainings(const GameObj& manager, ObjectKey system, int32_t flag, int32_t code,
                           const NotifyContext& ctx) {
  // Only the start of a bombardment or assault acts. A cleared flag or a key outside the system
  // range is a success with nothing done.
  if (!flag || !type_range::kSystems.Contains(system)) return 1;
  return EachMission<MissionVelariTrainingIterator>(manager, [&](Mission& mission) {
    // A training that has not passed phase 6 is left running here, and a concluded one must not be
    // finished a second time.
    if (!mission.IsTargetLocation(system) || !mission.IsPastPhase6() || mission.IsConcluded()) return 1;
    return mission.Finish(code, ctx);
  });
}

}  // namespace

// Hands each change to its handler with only the values that handler uses. On a view it does
// nothing and answers 1, so missions are adjusted by the master alone. A reaction without a case
// also answers 1.
int32_t MissionMgr::OnMissionChange(const MissionChange& change, const NotifyContext& ctx) {
  if (!IsMaster()) return 1;
  switch (change.reaction) {
    case MissionReaction::kObjectExistingChanged:
      return OnObjectExistingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kObjectUsableChanged:
      return OnObjectUsableChanged(change.key, change.new_value, ctx);
    case MissionReaction::kObjectControlChanged:
      return OnObjectControlChanged(change.key, change.old_value, change.new_value, ctx);
    case MissionReaction::kObjectParentChanged:
      return OnObjectParentChanged(change.key, change.old_parent, change.new_parent, ctx);
    case MissionReaction::kSystemUprisingChanged:
      return OnSystemUprisingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemBattlePendingChanged:
      return OnSystemBattlePendingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemBlockadeChanged:
      return OnSystemBlockadeChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemAssaultChanged:
      return OnSystemAssaultChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemBombardChanged:
      return OnSystemBombardChanged(change.key, change.new_value, ctx);
    case MissionReaction::kRoleTransitChanged:
      return OnRoleTransitChanged(change.key, change.new_value, ctx);
    case MissionReaction::kRoleRoutingChanged:
      return OnRoleRoutingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kRoleCompleted:
      return OnRoleCompleted(change.key, change.new_value, ctx);
    case MissionReaction::kCharacterStateChanged:
      return OnCharacterStateChanged(change.key, change.old_value, change.new_value, ctx);
    case MissionReaction::kStoryFlagEvent:
      return OnStoryFlagEvent(change.key, change.new_value, ctx);
    case MissionReaction::kRoleRemoveRequest:
      return OnRoleRemoveRequest(change.key, change.new_value, ctx);
    case MissionReaction::kRoleResignRequest:
      return OnRoleResignRequest(change.key, change.new_value, ctx);
    case MissionReaction::kRoleOnMissionChanged:
      return OnRoleOnMissionChanged(change.key, change.new_value, ctx);
  }
  return 1;
}

int32_t MissionMgr::OnObjectExistingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  // The story checks run whether the object appeared or vanished. Everything below concerns only
  // an object that stopped existing.
  int32_t ok = IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1;
  if (flag) return ok;
  if (kPlaces.Contains(key) || kUnitsRolesFacilities.Contains(key)) {
    ok = EachMission<MissionIterator>(*this, [&](Mission& mission) {
           // The feasibility check comes first and may conclude the mission, so IsConcluded is
           // read after it. A mission past phase 6 whose target is gone, and which the check left
           // running, then finishes with code 7. Losing an object that is only the objective never
           // leads to that finish.
           int32_t done = TargetOrObjective(mission, key) ? mission.CheckFeasibility(ctx) : 1;
           if (!mission.IsConcluded() && mission.IsTarget(key) && mission.IsPastPhase6()) {
             done = mission.Finish(kTargetLostCode, ctx) && done;
           }
           return done;
         }) &&
         ok;
  }
  if (kManufacturingFacilities.Contains(key)) {
    // The facility must still be found under its key although it no longer exists, because its
    // location tells which research missions to re-check. Without a location the answer is 0 at
    // once.
    const GameObj* facility = FindGameObj(key);
    ObjectKey place = ObjectKey::Null();
    if (facility == nullptr || !facility->GetLocationKey(&place)) return 0;
    ok = RecheckAtPlace<MissionResearchIterator>(*this, place, ctx) && ok;
  }
  return ok;
}

int32_t MissionMgr::OnObjectUsableChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  int32_t ok = IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1;
  // Places are not handled here, and only missions with the object as their objective are
  // re-checked. One that merely targets it is left alone.
  if (flag || !kUnitsRolesFacilities.Contains(key)) return ok;
  return RecheckWhere(*this, &Objective, key, ctx) && ok;
}

// The old and new values are ignored: whichever way control went, missions aimed at the object
// must be judged again.
int32_t MissionMgr::OnObjectControlChanged(ObjectKey key, int32_t, int32_t, const NotifyContext& ctx) {
  if (!kPlaces.Contains(key) && !kUnitsRolesFacilities.Contains(key)) return 1;
  return RecheckWhere(*this, &TargetOrObjective, key, ctx);
}

int32_t MissionMgr::OnObjectParentChanged(ObjectKey key, ObjectKey, ObjectKey, const NotifyContext& ctx) {
  return IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1;
}

// Both the start and the end of an uprising lead to a re-check, since the flag is not looked at.
int32_t MissionMgr::OnSystemUprisingChanged(ObjectKey key, int32_t, const NotifyContext& ctx) {
  return RecheckAtPlace<MissionTargetKindIterator>(*this, key, ctx);
}

// Acts when the pending battle is over, that is when the flag falls to 0. While it is set,
// stranded roles stay where they are.
int32_t MissionMgr::OnSystemBattlePendingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  if (flag || !type_range::kSystems.Contains(key)) return 1;
  return EvacuateStrandedRoles(key, ctx);
}

// A blockade's start and its end both cause a re-check of the research missions located in the
// system.
int32_t MissionMgr::OnSystemBlockadeChanged(ObjectKey key, int32_t, const NotifyContext& ctx) {
  if (!type_range::kSystems.Contains(key)) return 1;
  return RecheckAtPlace<MissionResearchIterator>(*this, key, ctx);
}

int32_t MissionMgr::OnSystemAssaultChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  return EndVelariTrainings(*this, key, flag, kAssaultedCode, ctx);
}

int32_t MissionMgr::OnSystemBombardChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  return EndVelariTrainings(*this, key, flag, kBombardedCode, ctx);
}

int32_t MissionMgr::OnRoleTransitChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  // Flag 0 means the journey has ended, which is when the mission can ask whether its members have
  // arrived. A role without a mission is a success, but a mission key that finds no mission
  // answers 0.
  if (flag != 0) return 1;
  Role* role = ObjectAt<Role>(key);
  if (role == nullptr || !role->GetMissionKey().IsValid()) return 1;
  Mission* mission = FindMission(role->GetMissionKey());
  return mission != nullptr ? mission->CheckArrival(ctx) : 0;
}

int32_t MissionMgr::OnRoleRoutingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  if (ObjectAt<Role>(key) == nullptr) return 1;
  // The stranded role is dealt with before the story checks, so these see the outcome. A failure
  // here does not keep them from running.
  int32_t ok = flag ? OnRoleStranded(key, ctx) : 1;
  return (IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1) && ok;
}

// A role that stops being complete has nowhere to be sent: only a completion acts.
int32_t MissionMgr::OnRoleCompleted(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  Role* role = ObjectAt<Role>(key);
  if (role == nullptr || !flag) return 1;
  // This may set the role travelling, so the en-route test must follow it. A role that did not
  // depart is held to the placement rules where it stands.
  int32_t ok = SendNewRoleToPost(*role, ctx);
  if (!role->GetEnrouteActive()) {
    const RulesMgr* rules = FindRulesMgr();
    ok = rules != nullptr && rules->EnforcePlacementRules(*role, ctx) && ok;
  }
  return ok;
}

int32_t MissionMgr::OnCharacterStateChanged(ObjectKey key, int32_t, int32_t new_state, const NotifyContext& ctx) {
  int32_t ok = IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1;
  Character* character = ObjectAt<Character>(key);
  // Only a character still marked as autorouting, and still in the state the event reports, goes
  // on. If its state has changed again since, the event is out of date and nothing but the story
  // checks is done.
  if (character == nullptr || character->GetDestroyed() || !character->GetAutorouting() ||
      character->GetState() != new_state) {
    return ok;
  }
  // Must be read before the key is cleared two lines below. Clearing both fields uses the event
  // up: a repeat finds autorouting off and stops at the test above.
  const ObjectKey defeated_by = character->GetStateSourceKey();
  ok = character->SetAutorouting(0, ctx) && ok;
  ok = character->SetStateSourceKey(ObjectKey::Null()) && ok;

  Mission* current = FindMission(character->GetMissionKey());
  const bool captured = character->IsCaptured() != 0;
  // The list has to match the new state: a captive belongs among the captives, a free character in
  // the team or decoys. A team member just captured is still on the team list, so it counts as not
  // listed and is placed anew below.
  const bool listed = current != nullptr && (captured ? current->IsCaptive(key) != 0
                                                      : current->IsInTeam(key) || current->IsDecoy(key));
  if (!listed) {
    // The companion that freed or defeated it: the character goes where it is, and along on its mission.
    const GameObj* companion = FindGameObj(defeated_by);
    ObjectKey companion_place = ObjectKey::Null();
    // A companion that is destroyed or has no valid place is dropped. The character then stays put
    // and only leaves its current mission.
    if (companion != nullptr && (companion->GetDestroyed() || !companion->GetLocationKey(&companion_place) ||
                                 !companion_place.IsValid())) {
      companion = nullptr;
    }
    Mission* join = nullptr;
    ObjectKey companion_parent_before = ObjectKey::Null();
    // Only a free role brings its mission along. A captured role, or a ship, can give a place but
    // no mission to join.
    if (const auto* role = dynamic_cast<const Role*>(companion); role != nullptr && !role->IsCaptured()) {
      join = FindMission(role->GetMissionKey());
      companion_parent_before = role->GetParentAtMissionCompletionKey();
    }
    ObjectKey place = ObjectKey::Null();
    if (companion != nullptr) {
      bool fits = false;
      for (TypeCodeRange range : kTroopsAndSquadrons) fits = fits || range.Contains(companion->GetKey());
      if (fits) {
        companion->GetParentKey(&place);
      } else if (type_range::kShipsAndStations.Contains(companion->GetKey())) {
        place = companion->GetKey();
      } else {
        // A companion of any other type gives no place. The failure is recorded, yet the mission
        // changes below still go ahead without a move.
        ok = 0;
      }
    }
    ObjectKey parent = ObjectKey::Null();
    character->GetParentKey(&parent);
    const bool move = place.IsValid() && place != parent;
    const RulesMgr* rules = FindRulesMgr();
    // The move comes before the join: a member must stand where the mission's members stand.
    if (move && (current != nullptr || join != nullptr)) {
      // With neither a mission to leave nor one to join, the character is not moved at all, even
      // when the companion stands elsewhere.
      ok = rules != nullptr && rules->MoveObject(key, place, ctx) && ok;
    }
    // Leaving comes before joining, and the 1 tells RemoveMember that a new mission follows. When
    // the companion is on the same mission, the character is taken off and added again, now
    // according to its new state.
    if (current != nullptr) ok = current->RemoveMember(key, join != nullptr ? 1 : 0, ctx) && ok;
    if (join != nullptr) {
      ok = join->AddMember(key, 0, ctx) && ok;
      // The character takes over the companion's parent for the mission's completion, so both have
      // the same place recorded for afterwards.
      ok = character->SetParentAtMissionCompletionKey(companion_parent_before, ctx) && ok;
      const GameObj* now_parent = character->GetParent();
      // A captive whose new parent is controlled by its own side is taken off the joined mission
      // again. The exception is an abduction that has this very character as its objective.
      if (character->IsCaptured() && now_parent != nullptr &&
          now_parent->GetControlKind() == character->GetControlKind() &&
          !(join->GetTypeCode() == mission_kind::kAbduction && join->IsObjective(key))) {
        ok = join->RemoveMember(key, 0, ctx) && ok;
      }
    }
  }
  // Runs for a listed character too. The walk after it comes last, so missions aimed at the
  // character are judged on its final place and membership.
  ok = character->OnParentControlChanged(ctx) && ok;
  return EachMission<CharacterTargetMissionIterator>(*this, [&](Mission& mission) {
           return mission.IsObjective(key) ? mission.CheckFeasibility(ctx) : 1;
         }) &&
         ok;
}

int32_t MissionMgr::OnStoryFlagEvent(ObjectKey key, int32_t, const NotifyContext& ctx) {
  return IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1;
}

int32_t MissionMgr::OnRoleRemoveRequest(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  Role* role = ObjectAt<Role>(key);
  // A request counts only for a role that is already destroyed and still carries a mission key.
  // Anything else is a success with nothing done.
  if (!flag || role == nullptr || !role->GetDestroyed() || !role->GetMissionKey().IsValid()) return 1;
  Mission* mission = FindMission(role->GetMissionKey());
  if (mission == nullptr) return 0;
  // The member is taken off first, so that the feasibility check judges the mission by those who
  // remain. The check runs even if the removal failed.
  const int32_t ok = mission->RemoveMember(key, 0, ctx);
  return mission->CheckFeasibility(ctx) && ok;
}

int32_t MissionMgr::OnRoleResignRequest(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  Role* role = ObjectAt<Role>(key);
  if (!flag || role == nullptr || !role->GetMissionKey().IsValid() || !role->GetMissionResignRequest()) return 1;
  Mission* mission = FindMission(role->GetMissionKey());
  if (mission == nullptr) return 0;
  int32_t ok = 1;
  bool someone_stays = false;
  for (const auto& item : mission->Team().GetItems()) {
    const Role* member = FindRole(item.first);
    // Preset to leaving, so a team key that names no role does not keep the mission staffed. An
    // empty team likewise counts as everyone leaving.
    int32_t leaves = 1;
    int32_t travels = 0;
    int32_t alone = 0;
    if (member != nullptr) ok = mission->GetMemberLeaveState(*member, &leaves, &travels, &alone) && ok;
    someone_stays = someone_stays || !leaves;
  }
  // With the whole team leaving, the captives it held go too.
  if (!someone_stays) {
    // Only the team list decided this; decoys were not asked. The captives' requests are set
    // before ProcessDepartures runs, and a captive that cannot resign is passed over.
    for (const auto& item : mission->Captured().GetItems()) {
      Role* captive = FindRole(item.first);
      if (captive != nullptr && captive->GetCanResignFromMission()) {
        ok = captive->SetMissionResignRequest(1, ctx) && ok;
      }
    }
  }
  return ProcessDepartures(*mission, ctx) && ok;
}

int32_t MissionMgr::OnRoleOnMissionChanged(ObjectKey key, int32_t, const NotifyContext& ctx) {
  Role* role = ObjectAt<Role>(key);
  if (role == nullptr) return 1;
  int32_t ok = 1;
  // All three mission flags must be clear: a role still on a hidden or mandatory mission is not
  // yet back. Once it is off every kind, the placement rules apply to it again.
  if (!role->GetOnMission() && !role->GetOnHiddenMission() && !role->GetOnMandatoryMission()) {
    const RulesMgr* rules = FindRulesMgr();
    ok = rules != nullptr && rules->EnforcePlacementRules(*role, ctx);
    // Bounty hunters exist only for their hunt, so they are scrapped once off their mission.
    // Existing is read after the placement rules have run.
    if (role->GetExisting() && role->GetTypeKey() == mission_key::kBountyHunters) {
      ok = role->SetDestroyedReason(kDestroyedScrapped, ctx) && ok;
    }
  }
  return (IsStoryCharacterKey(key) ? RunStoryChecks(ctx) : 1) && ok;
}

}  // namespace qor
