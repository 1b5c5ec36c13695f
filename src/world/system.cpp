// The system: queries, forces at the system, the data record, initialization, destruction and validation.
#include "world/system.h"

#include <algorithm>
#include <climits>

#include "core/objects/child_iterator.h"
#include "core/base/crc32.h"
#include "core/base/range_check.h"
#include "core/objects/host_hooks.h"
#include "core/base/save_stream.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "core/posting/event_posting.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/role.h"

namespace qor {

namespace {

// The cast gives null both when the object has no type record and when its record is of another
// kind, so callers test the result before reading a word from it.
const SystemSD* SystemRecordOf(const GameObj& object) {
  return dynamic_cast<const SystemSD*>(object.GetTypeRecord());
}

// The build-queue managers every system keeps for its controlling side, created in this order.
constexpr TypeKey kInitialManagers[] = {TypeKey(0xA2000006u), TypeKey(0xA4000007u), TypeKey(0xA0000005u)};
// The kinds of children a system may hold; capital ships only ever sit inside fleets.
constexpr TypeCodeRange kAllowedChildren[] = {type_range::kFleets,    type_range::kRegiments,
                                              type_range::kSquadrons, {0x20, 0x40},
                                              type_range::kMissions,  type_range::kManuMgrs};
// Validate tests children against this range to find units, which must be on the system's own
// side.
constexpr TypeCodeRange kUnits{0x10, 0x20};

// This is a whole type key rather than a type code; CountEmpireTroopsOfKind6 compares it for
// equality, so it matches one exact type of regiment.
constexpr uint32_t kEmpireTroopKind6 = 0x10000006u;

// Base delay and random spread (general parameters; 0 for none) of each timer setting, in saved order.
struct TimerSetting {
  SystemTimer timer;
  int32_t base_param;
  // With 0 here InitializeSystem leaves the timer's spread as the new data record has it, instead
  // of looking up a parameter.
  int32_t spread_param;
};
constexpr TimerSetting kTimerSettings[] = {
    {SystemTimer::kUprisingEnd, param::kUprisingEndDelay, param::kUprisingEndSpread},
    {SystemTimer::kUprisingLoyalty, param::kUprisingLoyaltyDelay, 0},
    {SystemTimer::kAssaultLoyalty, param::kAssaultLoyaltyDelay, 0},
    {SystemTimer::kBlockadeLoyalty, param::kBlockadeLoyaltyDelayFavoured, 0},
    {SystemTimer::kUprisingPulse, param::kUprisingPulseDelay, param::kUprisingPulseSpread},
    {SystemTimer::kInformant, param::kInformantDelay, param::kInformantSpread},
};

// A child fits if one of the ranges takes its code. Validate rejects the whole system over a
// single child that fits none, so a new kind of child needs its range in kAllowedChildren.
bool IsAllowedChild(uint32_t type_code) {
  for (TypeCodeRange range : kAllowedChildren) {
    if (range.Contains(type_code)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Loyalty, map and record

int32_t System::GetLoyalty(int32_t side) const {
  // One stored number serves both sides: it is side 1's share, and a side other than 1 gets the
  // rest up to 100. A stored 70 reads as 70 for side 1 and 30 for side 2.
  const auto loyalty = static_cast<uint32_t>(GetLoyalty());
  // Unsigned, so a stored value outside 0..100 cannot overflow.
  return static_cast<int32_t>(side == 1 ? loyalty : 100u - loyalty);
}

// The inverse of GetLoyalty(side): setting 30 toward side 2 stores 70, which then reads back as 30
// for that side. The value goes to SetLoyalty without being clamped here.
int32_t System::SetLoyaltyToward(int32_t value, int32_t side, const NotifyContext& ctx) {
  return SetLoyalty(side == 1 ? value : 100 - value, ctx);
}

int32_t System::GetPosition() const {
  // The position is a single packed word of the type record; a system without such a record
  // reports 0, which GetMapPosition turns into the point (0, 0).
  const SystemSD* record = SystemRecordOf(*this);
  return record != nullptr ? record->GetWord(23) : 0;
}

MapPosition System::GetMapPosition() const {
  // The low half of the word is the first coordinate and the high half the second. Shifting an
  // unsigned value keeps sign bits out of the high half, and the 16-bit casts bring the signs
  // back: 0x0020FFFE gives (-2, 32).
  const auto packed = static_cast<uint32_t>(GetPosition());
  return MapPosition{static_cast<int16_t>(packed & 0xFFFFu), static_cast<int16_t>(packed >> 16)};
}

int32_t System::GetPictureId() const {
  const SystemSD* record = SystemRecordOf(*this);
  return record != nullptr ? record->GetWord(21) : 0;
}

// A null object and an object that can't name its location both give the null key, so the caller
// can't tell the two apart and has one case to test.
ObjectKey GetObjectLocationKey(const GameObj* object) {
  ObjectKey key;
  if (object == nullptr || !object->GetLocationKey(&key)) return ObjectKey::Null();
  return key;
}

// ---------------------------------------------------------------------------------------------------------
// Forces at the system

int32_t System::HasForcesOfSide(const GameObj* object, int32_t side) {
  // Fleets are looked at first and settle the answer; squadrons directly under the object are
  // searched when the side has no usable fleet there.
  if (FleetIterator::Usable(object).Controlled(side).Any()) return 1;
  return FightSquadIterator::Usable(object).Controlled(side).Any();
}

int32_t System::CountFightSquads(int32_t side, StateFilter state_filter) const {
  return CountChildrenWithControl(this, type_range::kSquadrons, side, state_filter);
}

int32_t System::CountTroopRegs(int32_t side, StateFilter state_filter) const {
  return CountChildrenWithControl(this, type_range::kRegiments, side, state_filter);
}

namespace {

// Ships are reached through their fleets, so the walk has two levels. The side is tested on the
// fleet alone, while the state filter applies to both: a ship that passes it is still left out
// when its fleet doesn't.
int32_t CountInSideFleets(const System& system, TypeCodeRange ships, int32_t side, StateFilter state_filter) {
  int32_t count = 0;
  for (const GameObj* fleet : FleetIterator(&system, state_filter).Controlled(side)) {
    count += ChildIterator(fleet, ships, state_filter).Count();
  }
  return count;
}

}  // namespace

int32_t System::CountFleetCapShips(int32_t side, StateFilter state_filter) const {
  return CountInSideFleets(*this, {0x14, 0x1C}, side, state_filter);
}

int32_t System::CountFleetOssaraks(int32_t side, StateFilter state_filter) const {
  return CountInSideFleets(*this, type_range::kBattleStations, side, state_filter);
}

int32_t System::CountEmpireTroopsOfKind6() const {
  int32_t count = 0;
  for (const GameObj* troop : TroopRegIterator::Usable(this).Controlled(2)) {
    if (troop->GetTypeKey() == TypeKey(kEmpireTroopKind6)) ++count;
  }
  return count;
}

// The return value says whether there was a place to write the answer, not whether a blockade
// exists. The answer itself is 0 without a blockade, 3 when a blockade is flagged but no usable
// fleet is found, and otherwise the side of the first usable fleet.
int32_t System::GetBlockadingFleetSide(int32_t* side) const {
  if (side == nullptr) return 0;
  *side = 0;
  if (!GetBlockade()) return 1;
  // The first usable fleet stands for the whole blockade; later fleets aren't compared with it.
  const GameObj* fleet = FleetIterator::Usable(this).First()->GetCurrent();
  *side = fleet != nullptr ? fleet->GetControlKind() : 3;
  return 1;
}

// Tells whether the blockading fleet belongs to the side the system leans to. As in
// GetBlockadingFleetSide, a return of 0 means a null pointer, and "no" is written through the
// pointer.
int32_t System::IsBlockaderFavoured(int32_t* favoured) const {
  if (favoured == nullptr) return 0;
  *favoured = 0;
  if (!GetBlockade()) return 1;
  const GameObj* fleet = FleetIterator::Usable(this).First()->GetCurrent();
  if (fleet == nullptr) return 1;
  const int32_t loyalty = GetLoyalty(1);
  // Loyalty 62 leans to side 1 and 38 to side 2. At exactly 50 the leaning is 3, so a fleet of
  // side 1 or 2 isn't favoured at an evenly split system.
  const int32_t leaning = loyalty > 50 ? 1 : (loyalty < 50 ? 2 : 3);
  *favoured = fleet->GetControlKind() == leaning ? 1 : 0;
  return 1;
}

namespace {

constexpr TypeKey kReserveFleetType(0x08000004u);

// Finds the side's first fleet with the given flag, passed as a member function so that holding
// and spare fleets share one search. Finding none also returns 1, so callers must look at the out
// pointer to know.
int32_t FindFlaggedFleet(const System& system, int32_t side, int32_t (Fleet::*flag)() const, Fleet** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  for (Fleet* fleet : FleetIterator::AnyState(&system).Controlled(side).As<Fleet>()) {
    // The iterator passes fleets in any state, so destroyed ones are dropped here by hand; a fleet
    // that is merely not usable at the moment still counts.
    if (!fleet->GetDestroyed() && (fleet->*flag)()) {
      *out = fleet;
      return 1;
    }
  }
  return 1;
}

// Among the side's Usable fleets, the commander of the kind with the highest rating; the first wins a tie.
int32_t FindBestFleetCommander(const System& system, int32_t side, int32_t command_kind,
                               int32_t (Role::*rating)() const, Character** out) {
  // A failed lookup in one fleet makes the result 0 but doesn't stop the search, so a commander
  // may be handed back together with a failure. The out pointer must be valid and hold null on
  // entry, which both callers see to.
  int32_t ok = 1;
  int32_t best = 0;
  for (const Fleet* fleet : FleetIterator::Usable(&system).Controlled(side).As<Fleet>()) {
    Character* commander = nullptr;
    if (!fleet->FindCommander(command_kind, &commander)) ok = 0;
    if (commander == nullptr) continue;
    const int32_t value = (commander->*rating)();
    // The null test lets the first commander in whatever his rating; without it one rated 0 could
    // not beat the starting best of 0 and nobody would be found.
    if (*out == nullptr || value > best) {
      *out = commander;
      best = value;
    }
  }
  return ok;
}

}  // namespace

int32_t System::FindHoldingFleet(int32_t side, Fleet** out) const {
  return FindFlaggedFleet(*this, side, &Fleet::GetHoldingFleet, out);
}

int32_t System::FindSpareFleet(int32_t side, Fleet** out) const {
  return FindFlaggedFleet(*this, side, &Fleet::GetSpareFleet, out);
}

// Creates a fleet and marks it as holding or spare, the flags that FindHoldingFleet and
// FindSpareFleet search for. Zero for holding means spare.
int32_t System::CreateReserveFleet(int32_t side, int32_t holding, const NotifyContext& ctx) {
  auto* fleet = static_cast<Fleet*>(CreateChild(kReserveFleetType, side, ctx, 0, 0));
  if (fleet == nullptr || !type_range::kFleets.Contains(fleet->GetTypeCode())) return 0;
  // Both flags are attempted even if the first setter fails. A failure is reported, but the fleet
  // that was created stays at the system.
  int32_t ok = fleet->SetAutoDisband(0, ctx) != 0 ? 1 : 0;
  ok &= (holding != 0 ? fleet->SetHoldingFleet(1, ctx) : fleet->SetSpareFleet(1, ctx)) != 0 ? 1 : 0;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Commanders

int32_t System::FindCharacterByCommandKind(int32_t command_kind, Character** out) const {
  if (out == nullptr) return 0;
  *out = nullptr;
  // Looks among the characters directly under the system that serve its controlling side, not
  // among those aboard ships. The first match is taken without comparing ratings, and no match
  // leaves null with a return of 1.
  auto characters = CharacterIterator::Existing(this).Controlled(GetControlKind());
  for (Character* character : characters.As<Character>()) {
    if (character->GetCommandKind() == command_kind) {
      *out = character;
      return 1;
    }
  }
  return 1;
}

int32_t System::FindBestCommanderKind1(int32_t side, Character** out) const {
  if (out == nullptr) return 0;
  *out = nullptr;
  FindCharacterByCommandKind(1, out);
  // A commander at the system itself ends the search, so he goes before those in fleets even if
  // one of them has a higher combat rating.
  if (*out != nullptr) return 1;
  // The out pointer is still null here, as the fleet search requires.
  return FindBestFleetCommander(*this, side, 1, &Role::GetCombat, out);
}

int32_t System::FindBestCommanderKind2(int32_t side, Character** out) const {
  if (out == nullptr) return 0;
  *out = nullptr;
  // This kind is sought in fleets alone and ranked by leadership, where kind 1 is ranked by
  // combat.
  return FindBestFleetCommander(*this, side, 2, &Role::GetLeadership, out);
}

// ---------------------------------------------------------------------------------------------------------
// The data record

int32_t System::GetBlockadeLosses(int32_t side) const {
  // The accessors in this section cope with a system that has no data record: the number getters
  // then read 0, and the setters return 0 to report that nothing was stored.
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->BlockadeLossesA().Get(side) : 0;
}

int32_t System::GetBlockadeLossesB(int32_t side) const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->BlockadeLossesB().Get(side) : 0;
}

int32_t System::GetBattleLosses(int32_t side) const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->BattleLosses().Get(side) : 0;
}

int32_t System::SetBlockadeLosses(int32_t side, int32_t value) {
  SystemData* data = MutableSystemData();
  return data != nullptr ? data->BlockadeLossesA().Set(side, value) : 0;
}

int32_t System::SetBlockadeLossesB(int32_t side, int32_t value) {
  SystemData* data = MutableSystemData();
  return data != nullptr ? data->BlockadeLossesB().Set(side, value) : 0;
}

int32_t System::SetBattleLosses(int32_t side, int32_t value) {
  SystemData* data = MutableSystemData();
  return data != nullptr ? data->BattleLosses().Set(side, value) : 0;
}

// Adds up both loss counters of a side for the current blockade. The answer is 0 unless the
// blockading side and the side asked about are each 1 or 2.
int32_t System::GetBlockadeLossTotal(int32_t side) const {
  const int32_t blockading = GetBlockadingSide();
  if ((blockading != 1 && blockading != 2) || (side != 1 && side != 2)) return 0;
  // Summed wide and held in range, as the loyalty formula that takes the totals does.
  int64_t total = static_cast<int64_t>(GetBlockadeLosses(side)) + GetBlockadeLossesB(side);
  // Losses booked under side 3 go to the side being blockaded. With side 1 blockading, counters of
  // 4 and 1 for side 2 and of 2 and 3 for side 3 give side 2 a total of 10, while side 1 gets just
  // its own two counters.
  if (side != blockading) total += static_cast<int64_t>(GetBlockadeLosses(3)) + GetBlockadeLossesB(3);
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int32_t System::GetBlockadingSide() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->GetBlockadingSide() : 0;
}

int32_t System::SetBlockadingSide(int32_t side) {
  SystemData* data = MutableSystemData();
  return data != nullptr ? data->SetBlockadingSide(side) : 0;
}

int32_t System::GetBattleResultSide() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->GetBattleResultSide() : 0;
}

int32_t System::SetBattleResultSide(int32_t side) {
  SystemData* data = MutableSystemData();
  return data != nullptr ? data->SetBattleResultSide(side) : 0;
}

namespace {

// The result tells whether there was a record to write to, not what the flag is or whether it
// changed.
int32_t SetDataFlag(SystemData* data, uint32_t bit, int32_t flag) {
  if (data == nullptr) return 0;
  data->SetDataFlag(bit, flag);
  return 1;
}

}  // namespace

int32_t System::SetBattleResultFlag(int32_t flag) {
  return SetDataFlag(MutableSystemData(), SystemData::kBattleResultPresent, flag);
}

int32_t System::IsBattleResultPresent() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->HasDataFlag(SystemData::kBattleResultPresent) : 0;
}

int32_t System::SetBattleReviewPending(int32_t flag) {
  return SetDataFlag(MutableSystemData(), SystemData::kBattleReviewPending, flag);
}

int32_t System::IsBattleReviewPending() const {
  const SystemData* data = GetSystemData();
  // Unlike the other flags, this one reads as set when there is no data record, so a missing
  // record counts as a review still pending.
  return data != nullptr ? data->HasDataFlag(SystemData::kBattleReviewPending) : 1;
}

int32_t System::GetInciteStrength() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->GetInciteStrength() : 0;
}

int32_t System::GetSubdueStrength() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->GetSubdueStrength() : 0;
}

int32_t System::GetInciteLoyaltyShift() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->GetInciteLoyaltyShift() : 0;
}

int32_t System::SetInciteStrength(int32_t value) {
  SystemData* data = MutableSystemData();
  if (data == nullptr) return 0;
  data->SetInciteStrength(value);
  return 1;
}

int32_t System::SetSubdueStrength(int32_t value) {
  SystemData* data = MutableSystemData();
  if (data == nullptr) return 0;
  data->SetSubdueStrength(value);
  return 1;
}

int32_t System::SetInciteLoyaltyShift(int32_t value) {
  SystemData* data = MutableSystemData();
  if (data == nullptr) return 0;
  data->SetInciteLoyaltyShift(value);
  return 1;
}

int32_t System::IsInitialStronghold() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->HasDataFlag(SystemData::kInitialStronghold) : 0;
}

int32_t System::SetInitialStronghold(int32_t flag) {
  return SetDataFlag(MutableSystemData(), SystemData::kInitialStronghold, flag);
}

int32_t System::IsPlaced() const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->HasDataFlag(SystemData::kPlaced) : 0;
}

int32_t System::SetPlaced(int32_t flag) { return SetDataFlag(MutableSystemData(), SystemData::kPlaced, flag); }

// The pointer leads to the timer's settings in the data record, or is null when the system has
// none, so test it before use.
const TimerSpec* System::GetTimerSpec(SystemTimer timer) const {
  const SystemData* data = GetSystemData();
  return data != nullptr ? data->GetTimer(timer) : nullptr;
}

TimerSpec* System::MutableTimerSpec(SystemTimer timer) {
  SystemData* data = MutableSystemData();
  return data != nullptr ? data->GetTimer(timer) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// GameObj operations

int32_t System::GetLocationKey(ObjectKey* out) const {
  // A system is its own location, so it answers with its own key; GetObjectLocationKey relies on
  // this call.
  if (out == nullptr) return 0;
  *out = GetKey();
  return 1;
}

int32_t System::SetTypeRecord(const DatRecord* record) {
  if (!GameObj::SetTypeRecord(record)) return 0;
  // The system takes its id from the record it is given. A null record that the base class accepts
  // leaves the id as it was.
  if (record != nullptr) SetId(record->GetId());
  return 1;
}

std::unique_ptr<GameObjData> System::NewData() const { return std::make_unique<SystemData>(); }

// Runs one sync step on both side views with a context that shows the change to both sides. The
// context is a copy, so the caller's own sync mode and visible sides stay unchanged for later
// steps.
int32_t System::ForceIntoBothViews(int32_t (System::*sync)(const NotifyContext&), const NotifyContext& ctx) {
  NotifyContext every_copy(ctx);
  every_copy.syncMode = 1;
  every_copy.visibleSides = 3;
  int32_t ok = 1;
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    // A missing view has nothing to learn.
    if (auto* copy = static_cast<System*>(GetView(view))) ok &= (copy->*sync)(every_copy) != 0 ? 1 : 0;
  }
  return ok;
}

int32_t System::Destroy(int32_t reason, const NotifyContext& ctx) {
  NotifyContext every_copy(ctx);
  every_copy.syncMode = 1;
  every_copy.visibleSides = 3;
  // The bombard state goes to both views before the base class destroys the system, and the full
  // sync of each view comes after, so that it carries the destroyed state. The results are
  // gathered rather than returned early, so a failed step doesn't keep the later ones from
  // running.
  int32_t ok = ForceIntoBothViews(&System::SyncBombard, ctx);
  ok &= GameObj::Destroy(reason, ctx) != 0 ? 1 : 0;
  ok &= SyncViewAt(kAllianceView, every_copy) != 0 ? 1 : 0;
  ok &= SyncViewAt(kEmpireView, every_copy) != 0 ? 1 : 0;
  return ok;
}

int32_t System::InitAtUnitPlacement(const NotifyContext& ctx) {
  // Both flags are set even if the first setter fails; the result is 1 only when both succeed.
  int32_t ok = SetExplored(1, ctx) != 0 ? 1 : 0;
  ok &= SetNeverBeenControlled(1, ctx) != 0 ? 1 : 0;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Initialization and new-game seeding

int32_t System::InitializeSystem(int32_t side, const NotifyContext& ctx) {
  // The base part comes first because the controlling side is read back from the system right
  // after it and the managers are created for that side.
  if (!InitializeBase(side, ctx)) return 0;
  const int32_t controlling = GetControlKind();
  for (TypeKey manager : kInitialManagers) {
    // Validate demands exactly one manager of each of three kinds for the controlling side, so a
    // manager that can't be created fails the whole initialization. Those already created are not
    // removed here.
    if (CreateChild(manager, controlling, ctx, 1, 1) == nullptr) return 0;
  }
  SystemData* data = MutableSystemData();
  if (data == nullptr) return 0;
  for (const TimerSetting& setting : kTimerSettings) {
    TimerSpec* spec = data->GetTimer(setting.timer);
    spec->SetBase(GetGeneralParamSlot(setting.base_param));
    if (setting.spread_param != 0) spec->SetSpread(GetGeneralParamSlot(setting.spread_param));
  }
  // Starting the informant timer gets a cause serial of its own, set on a copy so that the
  // caller's context keeps its serial. The timer starts inactive for a system of side 3.
  NotifyContext fresh(ctx);
  fresh.causeSerial = NextCauseSerial();
  return SetInformantTimerActive(side != 3 ? 1 : 0, fresh);
}

// Asks the picker once for each point of system energy, so energy 5 means five rounds and at most
// five facilities. A picker that returns 0 or a failed creation stops the seeding, and the
// facilities created so far remain.
int32_t System::SeedInitialFacilities(InitialFacilityPicker pick, const NotifyContext& ctx) {
  const int32_t energy = GetSystemEnergy();
  const int32_t side = GetControlKind();
  for (int32_t i = 0; i < energy; ++i) {
    // Counted afresh in each round, because the facility created in the round before may have
    // changed the number the picker decides by.
    const int32_t mines = CountProductionFacility2C(side, kFilterUsable);
    int32_t create = 0;
    TypeKey type_key;
    if (!pick(GetSystemRawMaterial(), mines, create, type_key)) return 0;
    // A picker may succeed and still ask for nothing by leaving create at 0; that round then
    // passes without a facility.
    if (create != 0 && CreateChild(type_key, side, ctx, 1, 1) == nullptr) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Validation

int32_t System::Validate() const {
  if (!ValidateBase()) return 0;
  const int32_t side = GetControlKind();
  // A destroyed system is excused from having its managers, but the checks below still apply to
  // it.
  if (!GetDestroyed()) {
    // Managers are counted in any state, so a second one for this side fails the check even if it
    // isn't usable.
    if (CountConstructionYardManuMgr(side, kFilterAny) != 1 || CountShipyardManuMgr(side, kFilterAny) != 1 ||
        CountTrainingFacilManuMgr(side, kFilterAny) != 1) {
      return 0;
    }
  }
  // What is allocated has to stay within what the system has, so lowering the energy or raw
  // material total below its allocation makes the system invalid.
  if (!IsInRange(GetSystemEnergyAllocated(), 0, GetSystemEnergy(), "Invalid SystemEnergyAllocated value!") ||
      !IsInRange(GetSystemRawMaterialAllocated(), 0, GetSystemRawMaterial(),
                 "Invalid SystemRawMaterialAllocated value!")) {
    return 0;
  }
  // Children in any state are visited, so even a destroyed child must be of an allowed kind.
  for (const GameObj* each : GameObjIterator::AnyState(this)) {
    const GameObj& child = *each;
    const uint32_t code = child.GetTypeCode();
    if (!IsAllowedChild(code)) return 0;
    // A role away on a mission may belong to the other side.
    const bool must_share_side =
        type_range::kFacilities.Contains(code) || kUnits.Contains(code) || type_range::kManuMgrs.Contains(code) ||
        (type_range::kCharacters.Contains(code) && !static_cast<const Role&>(child).GetOnMission());
    // A child that is both destroyed and locked may keep another side than the system's; one that
    // is destroyed but not locked must still match.
    const bool retired = child.GetDestroyed() && child.GetLocked();
    if (must_share_side && !retired && child.GetControlKind() != side) return 0;
  }
  const int32_t blockaded = GetBlockade();
  for (const Fleet* fleet : FleetIterator::Existing(this).As<Fleet>()) {
    // Each fleet's blockade flag must mirror the system's: 1 for a usable fleet at a blockaded
    // system, otherwise 0. Code that changes the system's flag or a fleet's usability therefore
    // has to bring the fleet's flag along.
    if (fleet->GetBlockade() != (fleet->GetUsable() && blockaded ? 1 : 0)) return 0;
  }
  return 1;
}

namespace {

// Characters have one condition more than special forces: one who is moving between missions isn't
// ready, even though he is not on a mission.
bool CharacterReady(const Role& role) {
  return role.GetUsable() != 0 && role.GetOnMission() == 0 && role.GetMovingBetweenMissions() == 0;
}

bool SpecialForceReady(const Role& role) { return role.GetUsable() != 0 && role.GetOnMission() == 0; }

}  // namespace

// Sorts the roles into ten counters. Slots 0 to 3 are for roles directly at the system: characters
// ready and not ready, then special forces ready and not ready. Slots 4 to 9 are for roles aboard
// capital ships, and there the not-ready slot comes first in each pair.
SystemForceCounts CountSystemForces(const System& system, int32_t side) {
  SystemForceCounts counts{};
  for (const Role* role : CharacterIterator::Existing(&system).Controlled(side).As<Role>()) {
    ++counts[CharacterReady(*role) ? 0 : 1];
  }
  for (const Role* role : SpecialForceIterator::Existing(&system).Controlled(side).As<Role>()) {
    ++counts[SpecialForceReady(*role) ? 2 : 3];
  }
  // Fleets of both sides are walked, since the side is judged on the roles aboard and not on the
  // fleet.
  for (const GameObj* fleet : FleetIterator::Existing(&system)) {
    for (const GameObj* ship : CapShipIterator::Existing(fleet)) {
      for (const Role* role : CharacterIterator::Existing(ship).As<Role>()) {
        const auto* character = dynamic_cast<const Character*>(role);
        // Aboard ships a character is grouped by the side of his type, not by who controls him. A
        // ready character of the side asked about lands in slot 4 + 1 = 5, and one of another side
        // who isn't ready in slot 6.
        const bool own = character != nullptr && character->GetTypeSide() == side;
        ++counts[(own ? 4 : 6) + (CharacterReady(*role) ? 1 : 0)];
      }
      // Special forces aboard are filtered by their controlling side instead, so those of the
      // other side aren't counted at all.
      for (const Role* role : SpecialForceIterator::Existing(ship).Controlled(side).As<Role>()) {
        ++counts[SpecialForceReady(*role) ? 9 : 8];
      }
    }
  }
  return counts;
}

}  // namespace qor
