// The role: its property table, saved form, order checks, mission-membership hooks and rating roll.
#include "world/role.h"

#include <limits>

#include "core/base/crc32.h"
#include "core/objects/character_notifs.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/g_data_tables.h"
#include "core/posting/event_posting.h"
#include "core/posting/change_events.h"

namespace qor {

namespace {

// Words 26-41 of the type record: (base, spread) per rating, in the order of the rating fields.
constexpr int kFirstRatingWord = 26;

}  // namespace

// The table is built on the first call and shared from then on. GetAllowedCommands copies from it
// and CheckCommandAllowed tests against it, so the list of commands and the check of a single one
// cannot disagree.
const CommandCodeTable& RoleCommands() {
  static const CommandCodeTable table{513, 514, 516, 576, 577, 578};
  return table;
}

// ---------------------------------------------------------------------------------------------------------
// Saved form, view sync, validation

int32_t Role::Read(io::istream& in) { return PropertyTable<Role>::ReadAfter(ReadBase(in), in, *this); }

// The base part is written while the arguments are evaluated, so it precedes the properties in the
// stream. Read consumes them in the same order, and a change to one side needs the same change to
// the other.
int32_t Role::Write(io::ostream& out) const {
  return PropertyTable<Role>::WriteAfter(WriteBase(out), out, *this);
}

int32_t Role::AddToCrc(Crc32& crc) const {
  return PropertyTable<Role>::AddToCrcAfter(AddToCrcBase(crc), crc, *this);
}

int32_t Role::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Role>::SyncViewAfter(UnitObjBase::SyncViewBase(ctx), *this, ctx);
}

// The mission test comes before the look at the parent's Destroyed flag, so a role on a mission
// stays valid although the parent it left has been destroyed.
int32_t Role::ValidateRole() const {
  if (!ValidateBase() || GetAdrift()) return 0;
  const GameObj* parent = GetParent();
  if (parent == nullptr) return 0;
  if (GetOnMission()) return 1;
  if (!parent->GetDestroyed()) return 1;
  return GetDestroyed() && GetLocked() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Operations of GameObj

int32_t Role::GetTravelTimeFactor(int32_t) const { return UnitObjBase::GetTravelTimeFactor(1); }

int32_t Role::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return RoleCommands().CopyTo(out);
}

int32_t Role::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return RoleCommands().Check(command_code, out);
}

int32_t Role::CheckMoveRule(const OrderOrigin&, CheckResult* out) const {
  out->SetAccepted();
  return 1;
}

int32_t Role::CheckMove(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  // A refusal counts as a check carried out and answers 1, so callers must read `out` as well as
  // the result. Once the rule refuses, the order check is skipped and the rule's reason stays in
  // place.
  if (CheckMoveRule(request, out) && (out->IsRefused() || CheckOrderForSide(request, out))) return 1;
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

int32_t Role::OnDestroyedInView(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  auto* master = dynamic_cast<Role*>(GetView(kMasterView));
  if (master == nullptr) return 0;
  int32_t ok = 1;
  // The master's key has to go first, because the sync below brings this view into line with the
  // master.
  if (master->GetMissionKey().IsValid()) ok = master->SetMissionKey(ObjectKey::Null(), ctx);
  // A copy of the context, so the caller's own notification settings stay as they were.
  NotifyContext both(ctx);
  both.SetNotifiesSide(1, 1);
  both.SetNotifiesSide(2, 1);
  // The sync stands first in the expression, so it runs even if clearing the master's key failed.
  return SyncMissionKey(both) && ok;
}

std::unique_ptr<GameObjData> Role::NewData() const { return std::make_unique<RoleData>(); }

int32_t Role::OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  const int32_t ok = UnitObjBase::OnParentChanged(old_parent, new_parent, ctx);
  // The base step has already run, so a 0 here reports the move but does not undo it. The test is
  // on MissionKey and not on OnMission: a role with only MovingBetweenMissions set also answers 0.
  if (GetCompleted() && GetExisting() && !GetAdrift()) return ok && GetMissionKey().IsValid();
  return ok;
}

int32_t Role::OnCreatedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = UnitObjBase::OnCreatedChanged(flag, ctx);
  // Without a record TypeWord would give 0 for every word, so leaving here keeps the ratings from
  // being overwritten with rolls on zeros.
  if (GetTypeRecord() == nullptr) return 0;
  using Setter = int32_t (Role::*)(int32_t, const NotifyContext&);
  // The position in this array selects the word pair: entry 0 takes words 26 and 27, entry 3
  // (training) words 32 and 33, entry 7 words 40 and 41. Training stands before construction yard
  // here, the reverse of the kResearch line numbers.
  static constexpr Setter kSetters[] = {&Role::SetBaseDiplomacy,       &Role::SetBaseEspionage,
                                        &Role::SetBaseShipyardRD,      &Role::SetBaseTrainingFacilRD,
                                        &Role::SetBaseConstructionYardRD, &Role::SetBaseCombat,
                                        &Role::SetBaseLeadership,      &Role::SetBaseLoyalty};
  // Every rating is attempted, one spread draw each in field order; a sum the field cannot hold is refused.
  for (int i = 0; i < 8; ++i) {
    // The sum is formed in 64 bits so that a large base plus its roll cannot overflow before the
    // range test.
    const int64_t value =
        int64_t{TypeWord(kFirstRatingWord + 2 * i)} + RollUpTo(TypeWord(kFirstRatingWord + 2 * i + 1));
    const bool fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    // The setter call stands left of `ok`, so an earlier failure does not stop the later ratings
    // from being set.
    ok = (fits && (this->*kSetters[i])(static_cast<int32_t>(value), ctx)) && ok;
  }
  return ok;
}

int32_t Role::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = UnitObjBase::OnDestroyedChanged(flag, ctx);
  if (flag != 0) {
    // Only the request is raised here; MissionKey itself stays. The request is dropped again in
    // OnMissionKeyChanged once the key becomes null.
    if (GetMissionKey().IsValid()) ok = SetMissionRemoveRequest(1, ctx) && ok;
    ok = SetAdrift(0, ctx) && ok;
  }
  return ok;
}

int32_t Role::EnrouteActiveNotif(int32_t flag, const NotifyContext& ctx) {
  static constexpr PropertyNotif kLabels{"RoleEnrouteActiveNotif", "EnrouteActive",
                                         NotifCode::Of<UiNotif200Base>()};
  // Only the new flag is passed in, so the old value is rebuilt as its opposite: flag 1 is traced
  // as 0 to 1.
  if (!TracePropertyNotif(*this, kLabels, {.old_value = flag == 0 ? 1 : 0, .new_value = flag}, ctx)) return 0;
  return PostFlagNotif(kLabels.code.Get(), *this, flag, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Operations of the role

int32_t Role::CheckActivityRule(const OrderOrigin& command, CheckResult* out) const {
  const int32_t ok = CheckOrderForSide(command, out);
  // The mission objection is set only if the order check had none, so an earlier reason is not
  // overwritten. `ok` is left alone: a busy role can answer 1 and still be refused.
  if (out->IsAccepted() && GetOnMission()) out->Set(kRoleCheckDomain, kRoleBusyReason);
  return ok;
}

int32_t Role::CheckActivity(const OrderOrigin& command, CheckResult* out) const {
  out->SetAccepted();
  return CheckActivityRule(command, out);
}

int32_t Role::CheckMissionRule(const OrderOrigin& order, CheckResult* out) const {
  // The qualified call bypasses virtual dispatch, so a derived class that overrides
  // CheckActivityRule does not change its mission check by doing so.
  return Role::CheckActivityRule(order, out);
}

int32_t Role::CheckMission(const OrderOrigin& order, int32_t, CheckResult* out) const {
  out->SetAccepted();
  return CheckMissionRule(order, out);
}

int32_t Role::ScrapOnCommand(const OrderOrigin& command, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckActivity(command, &result);
  // A refused order can return 1 with nothing scrapped, since the answer is that of the check.
  if (result.IsRefused()) return checked;
  return ScrapRole(ctx);
}

int32_t Role::ScrapRole(const NotifyContext& ctx) { return Scrap(ctx); }

int32_t Role::OnDefeated(const NotifyContext& ctx) {
  if (GetCanResignFromMission() && GetMissionKey().IsValid()) return SetMissionResignRequest(1, ctx);
  return 1;
}

int32_t Role::ResolveDuel(ObjectKey opponent_key, int32_t opponent_combat, const NotifyContext& ctx) {
  int32_t withstood = 0;
  // Without a roll neither outcome is applied.
  if (!RollDuelTableChance(GetCombat(), opponent_combat, withstood)) return 0;
  return withstood ? OnDefeated(ctx) : Capture(opponent_key, ctx);
}

// These four report success and change nothing, so a lost duel has no effect on a class that does
// not override Capture.
int32_t Role::Capture(ObjectKey, const NotifyContext&) { return 1; }
int32_t Role::Free(ObjectKey, const NotifyContext&) { return 1; }
int32_t Role::Escape(const NotifyContext&) { return 1; }
int32_t Role::Release(const NotifyContext&) { return 1; }

int32_t Role::GetResearchRating(int32_t line, int32_t* out) const {
  switch (line) {
    case kResearchShipyard: *out = GetShipyardRD(); return 1;
    case kResearchConstructionYard: *out = GetConstructionYardRD(); return 1;
    case kResearchTrainingFacil: *out = GetTrainingFacilRD(); return 1;
    default: *out = 0; return 0;
  }
}

int32_t Role::GetBaseResearchRating(int32_t line, int32_t* out) const {
  switch (line) {
    case kResearchShipyard: *out = GetBaseShipyardRD(); return 1;
    case kResearchConstructionYard: *out = GetBaseConstructionYardRD(); return 1;
    case kResearchTrainingFacil: *out = GetBaseTrainingFacilRD(); return 1;
    default: *out = 0; return 0;
  }
}

int32_t Role::SetBaseResearchRating(int32_t line, int32_t value, const NotifyContext& ctx) {
  switch (line) {
    case kResearchShipyard: return SetBaseShipyardRD(value, ctx);
    case kResearchConstructionYard: return SetBaseConstructionYardRD(value, ctx);
    case kResearchTrainingFacil: return SetBaseTrainingFacilRD(value, ctx);
    default: return 0;
  }
}

int32_t Role::RecomputeOnMission(const NotifyContext& ctx) {
  // MissionKey and MovingBetweenMissions both reach this through their hooks. With a null key and
  // the moving flag at 1 the result is still 1.
  return SetOnMission(GetMissionKey().IsValid() || GetMovingBetweenMissions() ? 1 : 0, ctx);
}

int32_t Role::TypeWord(int label) const {
  const DatRecord* record = GetTypeRecord();
  return record != nullptr ? record->GetWord(label) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Master hooks

int32_t Role::OnMissionKeyChanged(ObjectKey, ObjectKey new_key, const NotifyContext& ctx) {
  // On joining, this runs while MovingBetweenMissions may still be set, and the flag is cleared
  // only afterwards, when the valid key already keeps OnMission at 1. Between two missions
  // OnMission therefore never drops, and the recorded departure parent survives.
  int32_t ok = RecomputeOnMission(ctx);
  if (new_key.IsValid()) return SetMovingBetweenMissions(0, ctx) && ok;
  ok = SetDecoy(0, ctx) && ok;
  ok = SetMissionRemoveRequest(0, ctx) && ok;
  ok = SetMissionResignRequest(0, ctx) && ok;
  ok = SetCanResignFromMission(0, ctx) && ok;
  ok = SetIsDecoying(0, ctx) && ok;
  return ok;
}

int32_t Role::OnParentAtMissionCompletionKeyChanged(ObjectKey, ObjectKey new_key, const NotifyContext& ctx) {
  // The location stays null when the key finds no object, so clearing the parent key also clears
  // the location.
  ObjectKey location = ObjectKey::Null();
  if (const GameObj* place = FindGameObj(new_key)) place->GetLocationKey(&location);
  return SetLocationAtMissionCompletionKey(location, ctx);
}

int32_t Role::OnMovingBetweenMissionsChanged(int32_t, const NotifyContext& ctx) { return RecomputeOnMission(ctx); }

int32_t Role::OnMissionRemoveRequestChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = 1;
  // A removal request replaces a pending resignation, which is withdrawn before the removal event
  // is posted. Clearing the removal request leaves the resignation as it is.
  if (flag != 0) ok = SetMissionResignRequest(0, ctx);
  return PostFlag<RemoveRequestEvent>(this, flag, ctx) && ok;
}

int32_t Role::OnMissionResignRequestChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<ResignRequestEvent>(this, flag, ctx);
}

int32_t Role::OnAdriftChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<RoleStateEvent>(this, flag, ctx);
}

int32_t Role::OnOnMissionChanged(int32_t flag, const NotifyContext& ctx) {
  ObjectKey departure = ObjectKey::Null();
  // Leaving stores a null key, which erases the recorded parent.
  if (flag != 0) GetParentKey(&departure);
  int32_t ok = SetParentAtMissionCompletionKey(departure, ctx);
  // Both flags are reset on joining as well as on leaving, so code that marks a mission hidden or
  // mandatory must do it after OnMission has changed.
  ok = SetOnHiddenMission(0, ctx) && ok;
  ok = SetOnMandatoryMission(0, ctx) && ok;
  return PostFlag<PersonRemovedEvent>(this, flag, ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// View handlers with a body of their own

int32_t Role::MissionKeyNotif(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx) {
  // If the property's own notification fails, the lock event is not posted.
  if (!MissionKeyProperty().Notify(*this, old_key, new_key, ctx)) return 0;
  // The lock of the mission moves with the role: the mission code counts it from this event.
  return Post<LockTransferEvent>(this, old_key, new_key, ctx);
}

}  // namespace qor
