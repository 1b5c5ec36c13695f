// The mission manager's checks of mission orders and commands: who goes, from where, whether the kind
// suits them and their target, which kinds the team may choose, and how long the team travels.
#include "missions/mission_mgr.h"

#include <memory>

#include "core/base/refusal_reasons.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "data/rules/rules_mgr.h"
#include "missions/mission_kinds.h"
#include "sim/orders/mission_order.h"
#include "world/role.h"

namespace qor {

namespace {

// The members of a set in key order with their value nodes, for the walks that stop early.
template <class Visit>
int32_t ForEachRole(const ObjectKeySet& set, CheckResult* check, Visit visit) {
  // The refusal is tested before each member, so the first one ends the walk and stays the one
  // reported. A walk cut short this way still returns 1: the refusal is an answer, and callers
  // have to read it from `check`. A key without a role or a visit that returns 0 gives 0. An empty
  // set gives 1.
  for (const auto& [key, node] : set.GetItems()) {
    if (check->IsRefused()) break;
    Role* role = FindRole(key);
    if (role == nullptr) return 0;
    if (visit(*role) == 0) return 0;
  }
  return 1;
}

// Moves the captured roles of `from` into `captives`; 0 at the first key that names no role.
int32_t SetCapturedApart(ObjectKeyValueSet* from, ObjectKeyValueSet* captives) {
  // The key is copied and the iterator moved on before Erase, because both would otherwise refer
  // to the item being removed.
  for (auto it = from->GetItems().begin(); it != from->GetItems().end();) {
    const ObjectKey key = it->first;
    ++it;
    const Role* role = FindRole(key);
    // Roles moved before this point stay in `captives`, so after a 0 the two sets are only partly
    // split and must not be used.
    if (role == nullptr) return 0;
    if (role->IsCaptured() != 0) {
      from->Erase(key);
      captives->InsertValue(key, 0);
    }
  }
  return 1;
}

// Only the keys are carried over; every entry is inserted with the value 0, whatever value it had
// in `from`.
void InsertAll(const ObjectKeySet& from, ObjectKeyValueSet* into) {
  for (const auto& [key, node] : from.GetItems()) into->InsertValue(key, 0);
}

// Membership is read from the key itself, so no object is looked up and a key that names nothing
// can still count. An empty set gives false.
bool HasSpecialForces(const ObjectKeySet& set) {
  for (const auto& [key, node] : set.GetItems()) {
    if (type_range::kSpecialForces.Contains(key)) return true;
  }
  return false;
}

// The view of the side (1 or 2) of the key's object; null for any other side.
GameObj* SideView(int32_t side, ObjectKey key) {
  return side == 1 || side == 2 ? FindGameObjView(side, key) : nullptr;
}

// What a kind's check judges for an order: the side, the kind's record and the team, without a target.
MissionCheckArgs OrderCheckArgs(int32_t side, const DatRecord* kind, const ObjectKeyValueSet& team,
                                const ObjectKeyValueSet& decoys, const ObjectKeyValueSet& captives,
                                const MissionTeamSummary& summary) {
  // The arguments hold pointers to the caller's sets and summary, so those must outlive them.
  // Setting for_order is what makes the kinds' checks examine the members as well.
  MissionCheckArgs args;
  args.for_order = 1;
  args.side = side;
  args.type_record = kind;
  args.team = &team;
  args.decoys = &decoys;
  args.captives = &captives;
  args.summary = &summary;
  return args;
}

// A team taken apart, found at one place, ready, summarised, and the target as its side sees it.
struct ReadyTeam {
  // `all` is the union of the other three sets and is what the common location is worked out from.
  // `target` stays null until the last step of PrepareTeam, so it may be used only after a return
  // of 1 with nothing refused.
  ObjectKeyValueSet team, decoys, captives, all;
  ObjectKey location;
  MissionTeamSummary summary;
  const GameObj* target = nullptr;
};

// The steps an order's target list and a command's execution check share, each only while nothing is
// refused: gathered, at one place, ready, summarised, and a target the team's side sees ((0x40, 0x21)
// otherwise). 0 when a step could not be made.
int32_t PrepareTeam(const MissionMgr& manager, const OrderOrigin& origin, const ObjectKeyValueSet& team,
                    const ObjectKeyValueSet& decoys, ReadyTeam* out, CheckResult* check) {
  // The order of the steps matters: the location needs the gathered sets, and the target needs the
  // side found by the summary. A return of 1 covers both a ready team and a refused one, so
  // callers test `check` before they touch `out`.
  if (manager.GatherTeam(origin, team, decoys, &out->team, &out->decoys, &out->captives, &out->all, check) == 0) {
    return 0;
  }
  if (check->IsRefused()) return 1;
  if (manager.FindTeamLocation(out->all, &out->location, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  if (manager.CheckTeamReady(origin, out->team, out->decoys, out->captives, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  if (SummariseMissionTeam(out->team, out->decoys, out->captives, &out->summary, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  // The side comes from the team itself, not from the origin, so the target is looked up in the
  // view of the people who would go.
  out->target = SideView(out->summary.team_side, origin.targetKey);
  if (out->target == nullptr) check->Set(kMissionDomain, kMissionObjectiveDestroyed);
  return 1;
}

}  // namespace

// Expands both lists, then moves the captured roles of either into one set of captives. With team
// {A, B}, decoys {C} and B captured, the results are team {A}, decoys {C}, captives {B} and all
// {A, B, C}. The results are cleared before the inputs are read, so an output must not be the same
// set as an input.
int32_t MissionMgr::GatherTeam(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                               const ObjectKeyValueSet& decoys, ObjectKeyValueSet* out_team,
                               ObjectKeyValueSet* out_decoys, ObjectKeyValueSet* out_captives,
                               ObjectKeyValueSet* out_all, CheckResult* check) const {
  check->SetAccepted();
  out_team->Clear();
  out_decoys->Clear();
  out_captives->Clear();
  out_all->Clear();
  int32_t ran = ExpandObjectKeys(&origin, team, out_team, check);
  if (check->IsRefused()) return ran != 0 ? 1 : 0;
  ran = ExpandObjectKeys(&origin, decoys, out_decoys, check);
  if (check->IsRefused()) return ran != 0 ? 1 : 0;
  if (SetCapturedApart(out_team, out_captives) == 0) return 0;
  if (SetCapturedApart(out_decoys, out_captives) == 0) return 0;
  // This comes after the captives are taken out, so a team made up of captives alone is refused as
  // no team, even when there are decoys.
  if (out_team->Empty()) {
    check->Set(kMissionDomain, kMissionNoTeam);
    return 1;
  }
  // The union is filled last, so a refused or failed gathering leaves `out_all` empty.
  InsertAll(*out_team, out_all);
  InsertAll(*out_decoys, out_all);
  InsertAll(*out_captives, out_all);
  return 1;
}

// Asks each role for its mission rule, a different question from the CheckMission call used by
// CheckTeamReady. Any verdict already in `check` is reset first, so callers have to act on earlier
// refusals before calling this.
int32_t MissionMgr::CheckTeamForCommand(const OrderOrigin& origin, const ObjectKeyValueSet& members,
                                        CheckResult* check) const {
  check->SetAccepted();
  return ForEachRole(members, check, [&](const Role& role) { return role.CheckMissionRule(origin, check); });
}

int32_t MissionMgr::CheckTeamReady(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                                   const ObjectKeyValueSet& decoys, const ObjectKeyValueSet& captives,
                                   CheckResult* check) const {
  check->SetAccepted();
  // The three lists share one `check`, and the flag tells each role whether it would go as a
  // decoy.
  const auto ready = [&](const ObjectKeySet& set, int32_t decoy) {
    return ForEachRole(set, check, [&](const Role& role) { return role.CheckMission(origin, decoy, check); });
  };
  // A refusal outranks a failed step: when a role both refuses and returns 0, the result is 1 with
  // the refusal in `check`. The decoys are asked only after the whole team has passed.
  if (ready(team, 0) == 0 || check->IsRefused()) return check->IsRefused() ? 1 : 0;
  if (ready(decoys, 1) == 0 || check->IsRefused()) return check->IsRefused() ? 1 : 0;
  // Captives are asked as ordinary members, even those that came from the decoy list, because the
  // split keeps no record of which list they were in.
  return ready(captives, 0);
}

// Judges a kind before a target is chosen. No target is put into the arguments, so rules that
// depend on the place or the objective are left to CheckKindAgainstTarget.
int32_t MissionMgr::CheckKindForTeam(int32_t side, const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                     const ObjectKeyValueSet& captives, const MissionTeamSummary& summary,
                                     const DatRecord* kind, CheckResult* check) const {
  check->SetAccepted();
  MissionKindEntry entry;
  if (kind == nullptr || FindKindEntry(kind->GetTypeKey(), &entry) == 0 || entry.functions.check == nullptr) {
    return 0;
  }
  const MissionCheckArgs args = OrderCheckArgs(side, kind, team, decoys, captives, summary);
  int32_t code = 0;
  // The code written by the kind's check is dropped here; the caller learns the answer from
  // `check` and the return value.
  return entry.functions.check(args, check, &code);
}

// Works in two stages: the kind first turns the ordered object into the object it acts on, then
// judges the team against both.
int32_t MissionMgr::CheckKindAgainstTarget(int32_t side, const ObjectKeyValueSet& team,
                                           const ObjectKeyValueSet& decoys, const ObjectKeyValueSet& captives,
                                           const MissionTeamSummary& summary, const GameObj* target,
                                           const DatRecord* kind, CheckResult* check) const {
  check->SetAccepted();
  MissionKindEntry entry;
  if (kind == nullptr || FindKindEntry(kind->GetTypeKey(), &entry) == 0 || entry.functions.resolve_target == nullptr ||
      entry.functions.check == nullptr) {
    return 0;
  }
  const MissionKindFunctions& functions = entry.functions;
  GameObj* resolved = nullptr;
  // A refusal while resolving is a finished answer, so the kind's check is not run and cannot
  // replace the reason.
  if (functions.resolve_target(side, target, &resolved, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  MissionCheckArgs args = OrderCheckArgs(side, kind, team, decoys, captives, summary);
  args.has_target = 1;
  // The resolved object and the ordered one are both passed on because checks compare them
  // separately. The palace check, for instance, tests the place through `target` and the person
  // through `objective`.
  args.target = resolved;
  args.objective = target;
  int32_t code = 0;
  return functions.check(args, check, &code);
}

// Runs only the resolving stage, without a team, so an accepted candidate can still be refused
// once the members are known. `*target` is null unless the kind's resolver sets it.
int32_t MissionMgr::CheckOrderTarget(int32_t side, TypeKey kind, const GameObj* candidate, GameObj** target,
                                     CheckResult* check) const {
  check->SetAccepted();
  *target = nullptr;
  MissionKindEntry entry;
  if (FindKindEntry(kind, &entry) == 0 || entry.functions.resolve_target == nullptr) return 0;
  return entry.functions.resolve_target(side, candidate, target, check);
}

// Neither the common location nor the members' readiness is checked here, so a kind in this list
// can still be refused when the order is validated.
int32_t MissionMgr::ListOrderMissionTypes(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                                          const ObjectKeyValueSet& decoys, StatusIdMap* out, CheckResult* check) const {
  out->Clear();
  ObjectKeyValueSet members, followers, captives, all;
  if (GatherTeam(origin, team, decoys, &members, &followers, &captives, &all, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  MissionTeamSummary summary;
  if (SummariseMissionTeam(members, followers, captives, &summary, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  for (const DatRecord* kind : ListTypeRecords(type_range::kMissions.lo)) {
    if (kind == nullptr || kind->GetWord(mission_word::kHidden) != 0) continue;
    // Each kind gets a verdict of its own, so one that does not suit the team leaves `check` and
    // the remaining kinds untouched.
    CheckResult verdict;
    CheckKindForTeam(summary.team_side, members, followers, captives, summary, kind, &verdict);
    if (verdict.IsAccepted() && out->AddObjectRef(ObjectKey(kind->GetTypeKey().Value())) == nullptr) return 0;
  }
  return 1;
}

// The entries are mission kinds, not targets: the order has one target, origin.targetKey, and each
// kind that is not hidden is judged against it. A failure midway returns 0 and leaves the entries
// added so far in `out`.
int32_t MissionMgr::ListOrderTargets(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                                     const ObjectKeyValueSet& decoys, StatusIdMap* out, CheckResult* check) const {
  out->Clear();
  ReadyTeam ready;
  if (PrepareTeam(*this, origin, team, decoys, &ready, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  for (const DatRecord* kind : ListTypeRecords(type_range::kMissions.lo)) {
    if (kind == nullptr || kind->GetWord(mission_word::kHidden) != 0) continue;
    CheckResult verdict;
    CheckKindAgainstTarget(ready.summary.team_side, ready.team, ready.decoys, ready.captives, ready.summary,
                           ready.target, kind, &verdict);
    if (!verdict.IsAccepted()) continue;
    // The pointer owns the node until Add succeeds, so an early return frees it. The release
    // afterwards leaves the node to the map and prevents a second delete.
    auto node = std::unique_ptr<ObjectNameNode>(new (std::nothrow) ObjectNameNode());
    if (node == nullptr || node->SetFromRecord(*kind) == 0 || out->Add(node.get()) == 0) return 0;
    node.release();
  }
  return 1;
}

// Fills `out` with every traveller, captives and decoys included, and gives each the same number
// of days, since the team travels as one.
int32_t MissionMgr::EstimateOrderArrivals(const OrderOrigin& origin, ObjectKey destination,
                                          const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                          ObjectKeyValueSet* out, CheckResult* check) const {
  ObjectKeyValueSet members, followers, captives;
  int32_t days = 0;
  // The lambda captures `days` by reference, so it writes the value held at the moment of the
  // call, which is 0 on the early exit.
  const auto give_days = [&]() {
    for (const auto& [key, node] : out->GetItems()) {
      if (auto* valued = dynamic_cast<ObjectKeyValueNode*>(node.get())) valued->SetValue(days);
    }
  };
  const int32_t gathered = GatherTeam(origin, team, decoys, &members, &followers, &captives, out, check);
  if (gathered == 0 || check->IsRefused()) {
    give_days();
    return gathered;
  }
  ObjectKey location;
  int32_t ok = FindTeamLocation(*out, &location, check);
  // The two questions cover different sets: kDoskelKey counts only among members and decoys, while
  // special forces count among the captives too.
  const bool doskel = members.Find(kDoskelKey) != nullptr || followers.Find(kDoskelKey) != nullptr;
  const bool special_forces = HasSpecialForces(members) || HasSpecialForces(followers) || HasSpecialForces(captives);
  int32_t rating = 0;
  // The call stands before `&& ok` so that it runs even after an earlier failure. The estimate
  // goes on and the failure shows only in the result.
  ok = TeamHyperdriveModifier(doskel ? 1 : 0, special_forces ? 1 : 0, &rating) && ok;
  if (FindRulesMgr() == nullptr) {
    ok = 0;
  } else if (TravelDaysBetween(rating, 0, location, destination, &days) == 0) {
    // A failed calculation may have left something in `days`, so it is set back to 0 before the
    // travellers receive it.
    days = 0;
    ok = 0;
  }
  give_days();
  return ok;
}

// Checks the people alone: neither the kind nor the target is judged, and the two unnamed numbers
// are ignored. Captives are held to the same rule as the others, because `all` is what gets passed
// on.
int32_t MissionMgr::CheckMissionCommandTeam(const OrderOrigin& origin, int32_t, int32_t,
                                            const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                            CheckResult* check) const {
  ObjectKeyValueSet members, followers, captives, all;
  if (GatherTeam(origin, team, decoys, &members, &followers, &captives, &all, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  ObjectKey location;
  if (FindTeamLocation(all, &location, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  return CheckTeamForCommand(origin, all, check);
}

int32_t MissionMgr::ValidateMissionCommand(const OrderOrigin& origin, int32_t, int32_t, TypeKey kind, ObjectKey,
                                           const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                           CheckResult* check) const {
  check->SetAccepted();
  // The order type decides which group of kinds is allowed: a team order takes the travel kinds, a
  // mission order the task kinds, and any other order type fits none.
  const bool fits = origin.orderTypeId == kMissionTeamOrder  ? kTravelMissionKinds.Contains(kind.GetTypeCode())
                    : origin.orderTypeId == kMissionOrder ? kTaskMissionKinds.Contains(kind.GetTypeCode())
                                                          : false;
  if (!fits) {
    check->SetGeneral(kReasonCheckFailed);
    return 1;
  }
  ReadyTeam ready;
  if (PrepareTeam(*this, origin, team, decoys, &ready, check) == 0) return 0;
  if (check->IsRefused()) return 1;
  // The kind was already accepted for this order type, so a missing record counts as a failed step
  // (0) and not as a refusal.
  const DatRecord* record = FindTypeRecord(kind);
  if (record == nullptr) return 0;
  return CheckKindAgainstTarget(ready.summary.team_side, ready.team, ready.decoys, ready.captives, ready.summary,
                                ready.target, record, check);
}

}  // namespace qor
