// The mission manager's object part: its saved form, checksum, view sync and validation, the kind table,
// the story flags' storage, the two story timers and mission creation.
#include "missions/mission_mgr.h"

#include <cstdint>
#include <utility>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_base.h"
#include "core/posting/event_posting.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_param_ids.h"
#include "world/role.h"

namespace qor {

namespace {

// The type code of the mission family's seed list.
constexpr uint32_t kMissionFamily = 0x40;
// Below this key, taken signed, no mission kind lies (type bytes below 0x40, and from 0x80 up).
constexpr int32_t kFirstKindKey = 0x40000000;

// Built on the first call and shared by both command methods, so the codes handed out and the
// codes checked come from the same table.
const CommandCodeTable& MissionMgrCommands() {
  static const CommandCodeTable commands{};
  return commands;
}

// Works on a copy: the caller's context keeps its own serial, while everything done with the
// returned one shares a single new cause.
NotifyContext WithFreshCause(const NotifyContext& ctx) {
  NotifyContext caused(ctx);
  caused.causeSerial = NextCauseSerial();
  return caused;
}

}  // namespace

// The result is null both when no manager is set and when the object is of another class, so
// callers have to test it.
MissionMgr* FindMissionMgr() { return dynamic_cast<MissionMgr*>(GetMissionMgr()); }

MissionMgr::MissionMgr() { SetId(kInstance); }

MissionMgr::~MissionMgr() = default;

// ---------------------------------------------------------------------------------------------------------
// The object part

int32_t MissionMgr::GetLocationKey(ObjectKey* out) const {
  if (out != nullptr) *out = ObjectKey::Null();
  return 1;
}

// Reads in the order Write uses: base, properties, Zelvoth timer, bounty timer. A change to one of
// the two methods needs the same change in the other, or the stream gets out of step. The kind
// table is not saved, so a master rebuilds it here.
int32_t MissionMgr::Read(io::istream& in) {
  if (!PropertyTable<MissionMgr>::ReadAfter(ReadBase(in), in, *this)) return 0;
  zelvoth_timer_.Read(in);
  bounty_timer_.Read(in);
  if (!in.good()) return 0;
  if (IsMaster()) BuildKindTable();
  return 1;
}

int32_t MissionMgr::Write(io::ostream& out) const {
  if (!PropertyTable<MissionMgr>::WriteAfter(WriteBase(out), out, *this)) return 0;
  zelvoth_timer_.Write(out);
  bounty_timer_.Write(out);
  return out.good() ? 1 : 0;
}

// Both timers are summed even when the property part reports failure; the return value speaks for
// that part alone.
int32_t MissionMgr::AddToCrc(Crc32& crc) const {
  const int32_t ok = PropertyTable<MissionMgr>::AddToCrcAfter(AddToCrcBase(crc), crc, *this);
  zelvoth_timer_.AddToCrc(crc);
  bounty_timer_.AddToCrc(crc);
  return ok;
}

// Checks the link from the role's side: a role that names a mission must find it, and that mission
// must list the role as a member. Roles without a mission are skipped, and the first broken link
// ends the check with 0.
int32_t MissionMgr::Validate() const {
  if (!ValidateBase()) return 0;
  for (Role* role = FirstRole(); role != nullptr;
       role = NextObjectInTypeRange<Role>(role, lookup_range::kRole, 1)) {
    const ObjectKey mission_key = role->GetMissionKey();
    if (!mission_key.IsValid()) continue;
    const Mission* mission = FindMission(mission_key);
    if (mission == nullptr || !mission->IsMember(role->GetKey())) return 0;
  }
  return 1;
}

int32_t MissionMgr::SyncView(const NotifyContext& ctx) {
  return PropertyTable<MissionMgr>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}

int32_t MissionMgr::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return MissionMgrCommands().CopyTo(out);
}

int32_t MissionMgr::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return MissionMgrCommands().Check(command_code, out);
}

// A master is marked as observed without looking at anything else, and a view answers 0 and stays
// unchanged. The Empire's method below works the same way.
int32_t MissionMgr::RecomputeObservedByAlliance(const NotifyContext& ctx) {
  return IsView() ? 0 : SetObservedByAlliance(1, ctx);
}

int32_t MissionMgr::RecomputeObservedByEmpire(const NotifyContext& ctx) {
  return IsView() ? 0 : SetObservedByEmpire(1, ctx);
}

// A failed base step does not stop the rest: the timers are still set up and the failure shows
// only in the result. A manager that is not a master also returns 0, although its Zelvoth timer
// has been handled.
int32_t MissionMgr::Initialize(int32_t side, const NotifyContext& ctx) {
  const int32_t base = InitializeBase(side, ctx);
  if (IsMaster()) BuildKindTable();
  zelvoth_timer_.SetBase(GetGeneralParamSlot(param::kZelvothTimerBase));
  zelvoth_timer_.SetSpread(GetGeneralParamSlot(param::kZelvothTimerSpread));
  const int32_t started = SetTimerActive(zelvoth_timer_, CodeOf<MissionMgrStatATimer>(), 1, this, WithFreshCause(ctx));
  // The bounty timer's base and spread have to be in place before the flag is set below, because
  // the flag's hook starts the timer.
  bounty_timer_.SetBase(GetGeneralParamSlot(param::kBountyTimerBase));
  bounty_timer_.SetSpread(GetGeneralParamSlot(param::kBountyTimerSpread));
  // Setting the flag starts the bounty timer through its hook.
  if (IsMaster()) SetBountyHuntersActive(1, WithFreshCause(ctx));
  return base && started && IsMaster() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The kind table

int32_t MissionMgr::BuildKindTable() {
  // Starting from an empty table makes a repeated build harmless, as when both Initialize and Read
  // run on the same manager.
  kind_table_.clear();
  const std::vector<const DatRecord*> records = ListTypeRecords(kMissionFamily);
  kind_table_.resize(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TypeKey key = records[i]->GetTypeKey();
    // The object exists only to be asked for its functions through the virtual call, and is freed
    // at the end of each round. What the table keeps are plain function pointers, which do not
    // depend on it.
    std::unique_ptr<GameObj> object = CreateObjectFromKey(key);
    const auto* mission = dynamic_cast<const Mission*>(object.get());
    // A record that yields no mission leaves its slot as resize made it, so the table's size still
    // equals the number of records.
    if (mission == nullptr) continue;
    kind_table_[i].key = key;
    mission->GetKindFunctions(&kind_table_[i].functions);
  }
  return 1;
}

int32_t MissionMgr::FindKindEntry(TypeKey key, MissionKindEntry* out) const {
  // The output is blanked before any test, so a caller that gets 0 never sees an entry left from
  // an earlier lookup.
  if (out != nullptr) *out = MissionKindEntry{};
  // The signed comparison drops both ends at once: 0x3F000000 is too small, and 0x90000000 turns
  // into -1879048192 and fails too, while 0x41000000 goes on to the search.
  if (kind_table_.empty() || static_cast<int32_t>(key.Value()) < kFirstKindKey) return 0;
  for (const MissionKindEntry& entry : kind_table_) {
    if (entry.key == key) {
      if (out != nullptr) *out = entry;
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// The story timers

int32_t MissionMgr::OnBountyHuntersActiveChanged(int32_t flag, const NotifyContext& ctx) {
  // The flag is handed through as it is, so this one hook serves both switching on and switching
  // off.
  return SetTimerActive(bounty_timer_, CodeOf<MissionMgrStatBTimer>(), flag, this, ctx);
}

int32_t MissionMgr::RequireZelvoth(const NotifyContext& ctx) { return SetTarvoZelvothRequired(1, ctx); }

// ---------------------------------------------------------------------------------------------------------
// Mission creation

int32_t MissionMgr::CreateMission(int32_t user_id, int32_t user_id2, int32_t side, ObjectKey objective_key,
                                  TypeKey kind, ObjectKey target_key, ObjectKey origin_key,
                                  const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                  const MissionPhaseLevels* levels, int32_t implied_team, int32_t mandatory,
                                  const NotifyContext& ctx) {
  if (!IsMaster()) return 0;
  const NotifyContext caused = WithFreshCause(ctx);
  // Everything that could stop the mission is checked before it is made: a mission left half-built
  // would stay in the tree, saved and summed, for ever.
  if ((side != 1 && side != 2) || GetRulesMgr() == nullptr || team.Size() == 0) return 0;
  // The range is defined over object keys, so the kind's value is wrapped in one just for this
  // test.
  if (!lookup_range::kMission.Contains(ObjectKey(kind.Value()))) return 0;
  if (!type_range::kPlaces.Contains(origin_key)) return 0;
  // The objective is looked up as the side's view, so the target location is the place this side
  // has for it. It is resolved before the mission is made because a missing view or a location
  // that is no place must stop the creation.
  GameObj* objective_view = FindGameObjView(side, objective_key);
  ObjectKey target_location = ObjectKey::Null();
  if (objective_view == nullptr || !objective_view->GetLocationKey(&target_location) ||
      !type_range::kPlaces.Contains(target_location)) {
    return 0;
  }

  GameObj* made = CreateChild(kind, side, caused, 1, 1);
  auto* mission = dynamic_cast<Mission*>(made);
  if (mission == nullptr) {
    // An object of another class is already a child of the manager by now, so it has to be
    // destroyed rather than merely dropped.
    if (made != nullptr) made->Destroy(kDestroyedScrapped, caused);
    return 0;
  }
  mission->SetPhase(1, caused);
  mission->SetUserID(user_id, caused);
  mission->SetUserID2(user_id2, caused);
  mission->SetOriginLocationKey(origin_key, caused);
  mission->SetObjectiveKey(objective_key, caused);
  // From here on the results are gathered. The setter stands before "&& ok" so that it runs even
  // after an earlier one failed; the other way round, short-circuiting would skip it.
  int32_t ok = mission->SetTargetKey(target_key, caused);
  ok = mission->SetTargetLocationKey(target_location, caused) && ok;
  ok = mission->SetImpliedTeam(implied_team != 0 ? 1 : 0, caused) && ok;
  ok = mission->SetMandatory(mandatory != 0 ? 1 : 0, caused) && ok;
  // Null levels leave the new mission with those it was made with; otherwise the whole set is
  // copied as one word, so the caller's object need not outlive the call.
  if (levels != nullptr) {
    MissionData* data = mission->MutableMissionData();
    if (data != nullptr) {
      data->GetLevels().SetWord(levels->GetWord());
    } else {
      ok = 0;
    }
  }
  // AddTeam runs whatever ok holds, since it stands first. A 0 returned here does not mean that no
  // mission exists: the one made above stays.
  return mission->AddTeam(team, decoys, caused) && ok;
}

int32_t MissionMgr::CreateMissionForTeam(const OrderOrigin& origin, int32_t param1, int32_t param2, int32_t side,
                                         TypeKey kind, ObjectKey carrier_key, const ObjectKeyValueSet& team,
                                         const ObjectKeyValueSet& decoys, const NotifyContext& ctx) {
  ObjectKey location = ObjectKey::Null();
  CheckResult verdict;
  const int32_t found = FindTeamLocation(team, &location, &verdict);
  // The location decides whether to go on, not the return value. Without one, the search's own
  // result is passed back and no mission is made.
  if (!location.IsValid()) return found;
  // The order's target becomes the mission's objective, while the carrier is what the team travels
  // to.
  const int32_t created = CreateMission(param1, param2, side, origin.targetKey, kind, carrier_key, location, team,
                                        decoys, nullptr, 0, 0, ctx);
  return found && created ? 1 : 0;
}

int32_t MissionMgr::StartStoryMission(ObjectKey target_key, TypeKey kind, ObjectKey member_key,
                                      const NotifyContext& ctx) {
  Role* member = FindRole(member_key);
  if (member == nullptr) return 0;
  const int32_t side = member->GetControlKind();
  ObjectKey origin = ObjectKey::Null();
  member->GetLocationKey(&origin);
  GameObj* target_view = FindGameObjView(side, target_key);
  ObjectKey target_location = ObjectKey::Null();
  // When the side has no view of the target the location stays null, and CreateMission, which
  // repeats the same lookup, then refuses.
  if (target_view != nullptr) target_view->GetLocationKey(&target_location);
  ObjectKeyValueSet team;
  // The team is this one member, and the call below marks the mission as mandatory with no implied
  // team.
  team.InsertValue(member_key, 0);
  return CreateMission(0, 0, side, target_key, kind, target_location, origin, team, ObjectKeyValueSet(), nullptr,
                       0, 1, ctx);
}

namespace {

// The travel kinds' common form: from the team's common place to the destination, mandatory.
int32_t SendTeam(MissionMgr& manager, TypeKey kind, int32_t side, ObjectKey destination,
                 const ObjectKeyValueSet& team, const MissionPhaseLevels* levels, int32_t implied,
                 int32_t mandatory, const NotifyContext& ctx) {
  ObjectKey location = ObjectKey::Null();
  CheckResult verdict;
  // The search can fail in two ways, by returning 0 or by succeeding with a refusal in the
  // verdict, and both must stop the team here. The destination then serves as objective and target
  // alike.
  if (!manager.FindTeamLocation(team, &location, &verdict)) return 0;
  if (verdict.IsRefused()) return 0;
  return manager.CreateMission(0, 0, side, destination, kind, destination, location, team, ObjectKeyValueSet(),
                               levels, implied, mandatory, ctx);
}

}  // namespace

int32_t MissionMgr::SendTeamTo(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                               const NotifyContext& ctx) {
  return SendTeam(*this, mission_key::kTravel, side, destination, team, nullptr, 0, 1, ctx);
}

int32_t MissionMgr::SendTeamHome(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                                 const NotifyContext& ctx) {
  // A levels object of zero is not the same as passing null, as SendTeamTo does: CreateMission
  // overwrites the mission's levels with this one and leaves them alone for null.
  const MissionPhaseLevels none(0);
  return SendTeam(*this, mission_key::kTravel, side, destination, team, &none, 0, 1, ctx);
}

int32_t MissionMgr::SendNewRoleToPost(Role& role, const NotifyContext& ctx) {
  const ObjectKey builder_key = role.GetBuilderKey();
  // A role without a builder has no trip to make, which counts as success. A builder key whose
  // object is gone or has no location is a failure.
  if (!builder_key.IsValid()) return 1;
  GameObj* builder = FindGameObj(builder_key);
  ObjectKey origin = ObjectKey::Null();
  if (builder == nullptr || !builder->GetLocationKey(&origin)) return 0;
  // The role's parent is already its post, so the trip runs from the builder's location to that
  // parent, which is both objective and target.
  ObjectKey post = ObjectKey::Null();
  role.GetParentKey(&post);
  ObjectKeyValueSet team;
  team.InsertValue(role.GetKey(), 0);
  return CreateMission(0, 0, role.GetControlKind(), post, mission_key::kTravel, post, origin, team,
                       ObjectKeyValueSet(), nullptr, 0, 1, ctx);
}

int32_t MissionMgr::CreateReturnMission(int32_t side, const MissionPhaseLevels& levels, ObjectKey destination,
                                        const ObjectKeyValueSet& team, int32_t mandatory,
                                        const NotifyContext& ctx) {
  // Of the SendTeam callers, this is the one that leaves both the levels and the mandatory flag to
  // its own caller.
  return SendTeam(*this, mission_key::kReturnTrip, side, destination, team, &levels, 0, mandatory, ctx);
}

int32_t MissionMgr::CreateAutorouteMission(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                                           int32_t implied, const NotifyContext& ctx) {
  // The implied flag matters to the travel kinds' AddTeam, which accepts a team without a leader
  // only when it is set.
  return SendTeam(*this, mission_key::kAutoroute, side, destination, team, nullptr, implied, 1, ctx);
}

int32_t MissionMgr::CreateAdriftMission(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                                        const NotifyContext& ctx) {
  // Differs from SendTeamTo in the mission kind alone.
  return SendTeam(*this, mission_key::kAdrift, side, destination, team, nullptr, 0, 1, ctx);
}

}  // namespace qor
