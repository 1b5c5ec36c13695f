// Characters: the property table, the saved form, derived ratings, injury, capture, escape, commands and the
// concrete major and minor character classes.
#include "world/character.h"

#include <algorithm>
#include <limits>

#include "core/base/crc32.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "core/objects/notif_payload.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "core/posting/event_posting.h"
#include "core/posting/change_events.h"
#include "world/events/world_timers.h"

namespace qor {

namespace {

// Record words of the character kinds.
constexpr int kSide1Word = 20;
constexpr int kSide2Word = 21;
// Percent chance handed to RollPercentChance in OnCreatedChanged; the outcome becomes the Vyre
// potential flag.
constexpr int kPotentialChanceWord = 42;
constexpr int kAwareAtCreationWord = 43;
// A first experience is this word plus a roll up to the spread word that follows, and
// InitVyreExperience adds the two in 64 bits.
constexpr int kFirstExperienceWord = 44;
constexpr int kFirstExperienceSpreadWord = 45;
// Any nonzero value makes ShiftLoyalty succeed without touching the base loyalty.
constexpr int kLoyaltyExemptionWord = 49;
// Must be nonzero before a character can count as discovering or pass MeetsVyreThreshold, however
// high its Vyre is.
constexpr int kDiscoveryTraitWord = 50;
// Record words of the three command traits, by command kind 1..3.
constexpr int kCommandTraitWords[] = {0, 47, 46, 48};

// These two are handed to Destroy when a wound kills, so a death in an assassination can be told
// from one by ordinary wounds.
constexpr int32_t kWoundReason = 10;
constexpr int32_t kAssassinationReason = 7;
// Missions of kind 0x50 and above keep their members from holding a command.
constexpr int32_t kFirstCommandBarringMission = 0x50000000;

// The title texts lie a fixed distance from the record's own name: none, then the three command kinds.
constexpr uint32_t kCommandTitleOffsets[] = {0, 26624, 27648, 28672};
// The mystic ranks in the strategy-text module, by Vyre (compared unsigned).
constexpr uint32_t kStrategyTextModule = 2;
// The one name code FormatName answers itself; every other code goes to the role.
constexpr int32_t kMysticRankCode = 7;
// A row covers the ratings from the previous row's limit up to, but not including, its own.
struct MysticRank {
  uint32_t below;
  uint32_t text;
};
// Rows must stay in ascending order of limit, because FormatName takes the first row that fits. A
// rating of 20 is not below 20 and so falls to the row for 80; 120 fits no row.
constexpr MysticRank kMysticRanks[] = {{10, 34644}, {20, 34633}, {80, 34640}, {100, 34641}, {120, 34642}};
constexpr uint32_t kHighestMysticRank = 34643;

// The value when it fits an int32; the caller's setter decides whether the field takes it.
bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Takes 64 bits so that callers can add or subtract two int32 values first and clamp afterwards,
// with no overflow in between.
int32_t ClampInjury(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxInjury)); }

}  // namespace

// One table, built on first use, serves both the list of allowed commands and the check of a
// single command, so the two cannot disagree.
const CommandCodeTable& CharacterCommands() {
  static const CommandCodeTable table{513, 514, 516, 576, 577, 578, 608, 609, 610, 611, 616};
  return table;
}

// ---------------------------------------------------------------------------------------------------------
// CharacterData

int32_t CharacterData::Read(io::istream& in) {
  // The fields come in exactly the order Write puts them out; moving one on one side alone shifts
  // everything read after it. The results of the single reads are not looked at, since the state
  // of the stream at the end covers them all.
  RoleData::Read(in);
  heal_timer_.Read(in);
  discovery_timer_.Read(in);
  escape_timer_.Read(in);
  state_source_key_.Read(in);
  ReadInt32(in, &encounter_serial_);
  return in.good() ? 1 : 0;
}

int32_t CharacterData::Write(io::ostream& out) const {
  RoleData::Write(out);
  heal_timer_.Write(out);
  discovery_timer_.Write(out);
  escape_timer_.Write(out);
  state_source_key_.Write(out);
  WriteInt32(out, encounter_serial_);
  return out.good() ? 1 : 0;
}

// Covers the same fields in the same order as the saved form. A new field belongs in Read, Write
// and here alike, or a difference in it goes unnoticed by the checksum.
int32_t CharacterData::AddToCrc(Crc32& crc) const {
  RoleData::AddToCrc(crc);
  heal_timer_.AddToCrc(crc);
  discovery_timer_.AddToCrc(crc);
  escape_timer_.AddToCrc(crc);
  state_source_key_.AddToCrc(crc);
  crc.AddUInt32(static_cast<uint32_t>(encounter_serial_));
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Construction, saved form, view sync, validation, initialisation

Character::Character()
    : mission_hyperdrive_modifier_(
          static_cast<int16_t>(std::clamp<int32_t>(GetGeneralParamSlot(param::kDefaultTravelFactor), 0, 0x7FFF))) {}

// The role's part precedes the property table's in the stream, and its result is passed on so that
// the table step can take it into account. Write and AddToCrc keep the same order.
int32_t Character::Read(io::istream& in) { return PropertyTable<Character>::ReadAfter(Role::Read(in), in, *this); }

int32_t Character::Write(io::ostream& out) const {
  return PropertyTable<Character>::WriteAfter(Role::Write(out), out, *this);
}

int32_t Character::AddToCrc(Crc32& crc) const {
  return PropertyTable<Character>::AddToCrcAfter(Role::AddToCrc(crc), crc, *this);
}

int32_t Character::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Character>::SyncViewAfter(Role::SyncView(ctx), *this, ctx);
}

int32_t Character::ValidateCharacter() const {
  // Capture records the captor and Free the freeing object as the state source, and every other change
  // of state clears it; so a source is sound exactly in those two states, and a captive is a valid state.
  const bool source_fits =
      !GetStateSourceKey().IsValid() || GetState() == kStateCaptured || GetState() == kStateFreed;
  // A valid encounter key fails the check by itself, whatever the state and its source are.
  return ValidateRole() && !GetEncounterKey().IsValid() && source_fits ? 1 : 0;
}

int32_t Character::InitializeTimers(int32_t side, const NotifyContext& ctx) {
  // A failure here does not stop the timers from being set up; it is kept and only shows in the
  // final result.
  int32_t ok = InitializeBase(side, ctx);
  CharacterData* data = MutableCharacterData();
  if (data == nullptr) return 0;
  // Healing runs on a fixed delay without a spread, unlike the two timers below. When the
  // fast-heal flag changes later, OnFastHealChanged puts the other delay in.
  data->GetHealTimer()->SetBase(GetGeneralParamSlot(GetFastHeal() ? param::kFastHealDelay : param::kSlowHealDelay));
  data->GetEscapeTimer()->SetBase(GetGeneralParamSlot(param::kEscapeDelay));
  data->GetEscapeTimer()->SetSpread(GetGeneralParamSlot(param::kEscapeSpread));
  data->GetDiscoveryTimer()->SetBase(GetGeneralParamSlot(param::kDiscoveryDelay));
  data->GetDiscoveryTimer()->SetSpread(GetGeneralParamSlot(param::kDiscoverySpread));
  // Comes last because a change of the discovering flag switches the discovery timer, whose base
  // and spread have to be in place by then. The call stands left of the && so that it runs even
  // after an earlier failure; the methods below that gather results in ok rely on the same order.
  return RecomputeDiscoveringVyreUser(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Operations of GameObj

int32_t Character::SetTypeRecord(const DatRecord* record) {
  if (!Role::SetTypeRecord(record)) return 0;
  // A null record clears the type but leaves the id as it was, as there is nothing to take a new
  // one from.
  if (record != nullptr) SetId(record->GetId());
  return 1;
}

int32_t Character::GetTravelTimeFactor(int32_t) const { return GetExisting() ? GetMissionHyperdriveModifier() : 0; }

int32_t Character::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return CharacterCommands().CopyTo(out);
}

int32_t Character::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return CharacterCommands().Check(command_code, out);
}

int32_t Character::CanBeControlledBy(int32_t side) const { return side == 1 || side == 2 ? 1 : 0; }

int32_t Character::OnParentControlChanged(const NotifyContext& ctx) {
  const GameObj* parent = GetParent();
  // A character on a mission, destroyed or without a parent has nothing to react to, and this
  // counts as success.
  if (GetOnMission() || GetDestroyed() || parent == nullptr) return 1;
  if (parent->GetControlKind() == GetControlKind()) return 1;
  int32_t ok = 1;
  // Release moves the state on, OnStateChanged drops the captured flag, and RecomputeControlKind
  // then returns the character to its type side. That is why the control kinds are compared a
  // second time below: a side 1 captive counts as side 2 and, once released in a place that has
  // just turned to side 1, matches it.
  if (GetCaptured()) ok = Release(ctx);
  // A released captive may be back on the parent's side; otherwise it leaves on its own.
  if (parent->GetControlKind() != GetControlKind()) ok = SetAutorouting(1, ctx) && ok;
  return ok;
}

int32_t Character::OnParentDestroyed(const NotifyContext& ctx) {
  if (GetOnMission() || GetDestroyed()) return 1;
  const GameObj* parent = GetParent();
  // Unlike in OnParentControlChanged, a missing parent is an error here, since the reason for its
  // loss cannot be read.
  if (parent == nullptr) return 0;
  // A scrapped place sends its characters elsewhere; any other loss leaves them adrift.
  if (parent->GetDestroyedReason() == kDestroyedScrapped) return SetAutorouting(1, ctx);
  return SetAdrift(1, ctx);
}

std::unique_ptr<GameObjData> Character::NewData() const { return std::make_unique<CharacterData>(); }

int32_t Character::OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  const int32_t ok = Role::OnParentChanged(old_parent, new_parent, ctx);
  // Whether a character can heal depends on the control kind of its parent, so a move to another
  // parent has to settle it anew.
  return RecomputeCanHeal(ctx) && ok;
}

// Being usable is a condition both for discovering and for escaping. An escape request made while
// the character was not usable is carried out here once it is.
int32_t Character::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = Role::OnUsableChanged(flag, ctx);
  ok = RecomputeDiscoveringVyreUser(ctx) && ok;
  return CheckEscape(ctx) && ok;
}

int32_t Character::OnCreatedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = Role::OnCreatedChanged(flag, ctx);
  if (GetTypeRecord() == nullptr) return 0;
  // Awareness and potential must be set before the first experience is worked out, since
  // InitVyreExperience grants none unless both hold. The Vyre total follows from the experience,
  // and the ratings from the Vyre.
  ok = SetVyreAware(TypeWord(kAwareAtCreationWord) != 0 ? 1 : 0, ctx) && ok;
  ok = SetVyrePotential(RollPercentChance(TypeWord(kPotentialChanceWord)), ctx) && ok;
  // The hooks of the two flags above may have granted the experience already. A nonzero value is
  // then kept, so there is no second roll.
  ok = InitVyreExperience(ctx) && ok;
  ok = RecomputeVyre(ctx) && ok;
  // OnVyreChanged skips a Vyre of 0 and covers only some of the ratings, so all eight are derived
  // here from their base values.
  for (int i = 0; i < 8; ++i) ok = RecomputeEnhanced(i, ctx) && ok;
  return ok;
}

int32_t Character::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = Role::OnDestroyedChanged(flag, ctx);
  if (flag == 0) return ok;
  // A destroyed character gives up its command, its healing, its escape timer and its state
  // source. RecomputeCanHeal fails without a parent, so a destroyed character that has none makes
  // this hook report failure, though the remaining steps still run.
  ok = CheckCommandEligibility(ctx) && ok;
  ok = RecomputeCanHeal(ctx) && ok;
  ok = SetCanEscape(0, ctx) && ok;
  return SetStateSourceKey(ObjectKey::Null()) && ok;
}

int32_t Character::OnEnrouteChanged(int32_t flag, const NotifyContext& ctx) {
  // Healing pauses while the character is en route, and this restarts it on arrival if the other
  // conditions hold.
  const int32_t ok = Role::OnEnrouteChanged(flag, ctx);
  return RecomputeHealing(ctx) && ok;
}

void Character::FormatName(std::string& out, int32_t code, uint8_t escape) const {
  if (code != kMysticRankCode) {
    Role::FormatName(out, code, escape);
    return;
  }
  // A negative rating reads as a very large one, as the ranks were always compared.
  const auto vyre = static_cast<uint32_t>(GetVyre());
  uint32_t text = kHighestMysticRank;
  // A rating of 50 is not below 10 or 20 but is below 80, which gives text 34640. A rating of -1
  // reads as 4294967295, passes every row and keeps the highest rank.
  for (const MysticRank& rank : kMysticRanks) {
    if (vyre < rank.below) {
      text = rank.text;
      break;
    }
  }
  // The module goes in the high 16 bits and the text in the low ones: 34640 in module 2 gives
  // 131072 + 34640 = 165712.
  out += LoadTextRef(text | (kStrategyTextModule << 16));
}

// ---------------------------------------------------------------------------------------------------------
// Operations of the role

int32_t Character::CheckActivityRule(const OrderOrigin& command, CheckResult* out) const {
  const int32_t ok = Role::CheckActivityRule(command, out);
  // A refusal by the role stands, so that its reason is not overwritten by a later one.
  if (out->IsRefused()) return ok;
  if (GetCommandKind() != 0) {
    out->Set(kRoleCheckDomain, kRoleBusyReason);
  } else if (GetCaptured()) {
    out->Set(kRoleCheckDomain, kCapturedReason);
  }
  return ok;
}

int32_t Character::CheckMissionRule(const OrderOrigin& order, CheckResult* out) const {
  const int32_t ok = Role::CheckMissionRule(order, out);
  // Injury and captivity bar mission orders only; for any other order type the role's answer is
  // final.
  if (out->IsRefused() || order.orderTypeId != kMissionOrder) return ok;
  if (IsInjured()) {
    out->Set(kRoleCheckDomain, kInjuredReason);
  } else if (GetCaptured()) {
    out->Set(kRoleCheckDomain, kCapturedReason);
  }
  return ok;
}

int32_t Character::OnDefeated(const NotifyContext& ctx) {
  const int32_t ok = Role::OnDefeated(ctx);
  return RollDefeatInjury(ctx) && ok;
}

int32_t Character::Capture(ObjectKey captor_key, const NotifyContext& ctx) {
  if (GetDestroyed()) return 1;
  // Being captured takes the same injury roll as a defeat, and the wound can kill. The second test
  // for destruction then ends the capture before any state is set.
  int32_t ok = RollDefeatInjury(ctx);
  if (GetDestroyed()) return ok;
  // The state must change before the captor is stored, because OnStateChanged clears the state
  // source. In the opposite order the captor would be lost at once.
  ok = SetState(kStateCaptured, ctx) && ok;
  return SetStateSourceKey(captor_key) && ok;
}

int32_t Character::Free(ObjectKey key, const NotifyContext& ctx) {
  // As in Capture, the state goes first and the source second, since the change of state clears
  // the source.
  const int32_t ok = SetState(kStateFreed, ctx);
  return SetStateSourceKey(key) && ok;
}

// No source is stored for an escape or a release: the change of state has cleared the old one, and
// ValidateCharacter accepts a source only for captured and freed characters.
int32_t Character::Escape(const NotifyContext& ctx) { return SetState(kStateEscaped, ctx); }

int32_t Character::Release(const NotifyContext& ctx) { return SetState(kStateReleased, ctx); }

// Each base rating feeds just the enhanced rating of the same name, so these hooks derive that one
// again and leave the other seven alone.
int32_t Character::OnBaseDiplomacyChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedDiplomacy(ctx);
}
int32_t Character::OnBaseEspionageChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedEspionage(ctx);
}
int32_t Character::OnBaseShipyardRDChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedShipyardRD(ctx);
}
int32_t Character::OnBaseTrainingFacilRDChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedTrainingFacilRD(ctx);
}
int32_t Character::OnBaseConstructionYardRDChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedConstructionYardRD(ctx);
}
int32_t Character::OnBaseCombatChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedCombat(ctx);
}
int32_t Character::OnBaseLeadershipChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedLeadership(ctx);
}
int32_t Character::OnBaseLoyaltyChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedLoyalty(ctx);
}

int32_t Character::OnMissionKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx) {
  const int32_t ok = Role::OnMissionKeyChanged(old_key, new_key, ctx);
  // Back from a mission, the character travels at the default speed again.
  if (!ok || new_key.IsValid()) return ok;
  return SetMissionHyperdriveModifier(GetGeneralParamSlot(param::kDefaultTravelFactor), ctx);
}

int32_t Character::OnMovingBetweenMissionsChanged(int32_t flag, const NotifyContext& ctx) {
  return Role::OnMovingBetweenMissionsChanged(flag, ctx);
}

int32_t Character::OnAdriftChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = Role::OnAdriftChanged(flag, ctx);
  // A character cut loose from its place is no longer held by anyone, so a captive is released
  // once the role has dealt with the flag.
  if (GetCaptured()) ok = Release(ctx) && ok;
  return ok;
}

int32_t Character::OnOnMissionChanged(int32_t flag, const NotifyContext& ctx) {
  // Being on a mission blocks both discovering and escaping, so leaving one may start the
  // discovery timer or carry out a waiting escape request. Entering one may cost the character its
  // command, which depends on the kind of mission.
  int32_t ok = Role::OnOnMissionChanged(flag, ctx);
  ok = RecomputeDiscoveringVyreUser(ctx) && ok;
  ok = CheckCommandEligibility(ctx) && ok;
  return CheckEscape(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Orders

int32_t Character::CheckAvailability(const OrderOrigin& order, CheckResult* out) const {
  // The tests run from side to mission, injury and captivity, and the first that fails gives the
  // reason. An injured captive who is not on a mission is thus reported as injured.
  const int32_t ok = CheckOrderForSide(order, out);
  if (out->IsRefused()) return ok;
  if (GetOnMission()) {
    out->Set(kRoleCheckDomain, kRoleBusyReason);
  } else if (IsInjured()) {
    out->Set(kRoleCheckDomain, kInjuredReason);
  } else if (GetCaptured()) {
    out->Set(kRoleCheckDomain, kCapturedReason);
  }
  return ok;
}

int32_t Character::CheckCommandRule(const OrderOrigin& order, CheckResult* out) const {
  const int32_t ok = CheckAvailability(order, out);
  int32_t kind = 0;
  // An order type that stands for no command is a failed call and not a refusal, so it returns 0
  // and adds no reason.
  if (!MapCommandIndex(order.orderTypeId, kind)) return 0;
  if (out->IsRefused()) return ok;
  // Kind 0 relieves a character and needs a command to relieve it of. Kinds 1 to 3 need a nonzero
  // trait in the type record: word 47 for kind 1, 46 for kind 2 and 48 for kind 3.
  const bool possible = kind == 0 ? GetCommandKind() != 0 : TypeWord(kCommandTraitWords[kind]) != 0;
  if (!possible) out->Set(kRoleCheckDomain, kCommandNotPossibleReason);
  return ok;
}

int32_t Character::CheckCommand(const OrderOrigin& order, CheckResult* out) const {
  // The rule's own tests only write refusals, so the result needs accepted as its starting value.
  out->SetAccepted();
  return CheckCommandRule(order, out);
}

int32_t Character::IsCommandSatisfied(const OrderOrigin& order, int32_t* flag) const {
  *flag = 0;
  // Satisfied means the order could be given and the character already holds just that command.
  // With kind 2 held, an order for kind 2 sets the flag and one for kind 3 does not; a relief
  // order leaves it at 0.
  CheckResult result;
  const int32_t ok = CheckCommand(order, &result);
  int32_t kind = 0;
  if (result.IsAccepted() && MapCommandIndex(order.orderTypeId, kind)) {
    *flag = kind != 0 && kind == GetCommandKind() ? 1 : 0;
  }
  return ok;
}

int32_t Character::CheckRevealRule(const OrderOrigin& order, CheckResult* out) const {
  const int32_t ok = CheckAvailability(order, out);
  // The Vyre test comes only after the availability tests, so a low rating does not hide that the
  // character is busy, injured or captive.
  if (out->IsAccepted() && !MeetsVyreOrderThreshold(GetVyre())) out->Set(kRoleCheckDomain, kVyreTooLowReason);
  return ok;
}

int32_t Character::CheckReveal(const OrderOrigin& order, CheckResult* out) const {
  out->SetAccepted();
  return CheckRevealRule(order, out);
}

int32_t Character::ExecuteCommandOrder(const OrderOrigin& order, ObjectKey commanding_key, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t ok = CheckCommand(order, &result);
  int32_t kind = 0;
  // A refused order changes nothing but still returns the result of the check, so the return value
  // alone does not tell whether the command was applied.
  if (result.IsRefused() || !MapCommandIndex(order.orderTypeId, kind)) return ok;
  return ApplyCommandKind(kind, commanding_key, ctx);
}

int32_t Character::ApplyCommandKind(int32_t kind, ObjectKey commanding_key, const NotifyContext& ctx) {
  // Ordering the command a character already holds relieves it.
  if (kind == GetCommandKind()) return SetCommandKind(0, ctx);
  const int32_t ok = SetCommandKind(kind, ctx);
  // A relief order ends here, as the kind is now 0 and the hook has cleared the commanding key.
  if (GetCommandKind() == 0) return ok;
  // Must follow the change of kind, whose hook sets the commanding key to null.
  return SetCommandingKey(commanding_key, ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Injury, healing, escape, loyalty

int32_t Character::RollDefeatInjury(const NotifyContext& ctx) {
  // Stays 0 when the roll causes no wound, which counts as success. The roll uses the enhanced
  // combat rating, which each wound lowers in turn through OnInjuryChanged, down to 0 at the
  // least.
  int32_t amount = 0;
  RollRatingGain1(GetEnhancedCombat(), amount);
  return amount != 0 ? AddInjury(amount, kWoundReason, ctx) : 1;
}

int32_t Character::RollShipLossInjury(const NotifyContext& ctx) {
  int32_t amount = 0;
  RollRatingGain2(GetEnhancedCombat(), amount);
  return amount != 0 ? AddInjury(amount, kWoundReason, ctx) : 1;
}

int32_t Character::RollAssassinationInjury(const NotifyContext& ctx) {
  int32_t amount = 0;
  // This roll takes no rating, so a strong fighter is no better protected from assassination than
  // a weak one.
  RollFlatRatingGain(amount);
  return amount != 0 ? AddInjury(amount, kAssassinationReason, ctx) : 1;
}

int32_t Character::AddInjury(int32_t amount, int32_t destroyed_reason, const NotifyContext& ctx) {
  if (amount == 0) return 1;
  // Only wounds come this way. Healing has its own path in HealStep, so a negative amount is an
  // error.
  if (amount < 0) return 0;
  // Wounds pile up to kMaxInjury; a major character, who never dies of them, must not wrap around.
  int32_t ok = SetInjury(ClampInjury(int64_t{GetInjury()} + amount), ctx);
  // Asked once for each wound and only after the wound is stored. For Character38 the answer is a
  // fresh random roll, so a second call could contradict the first.
  if (DiesOfInjury()) ok = Destroy(destroyed_reason, ctx) && ok;
  return ok;
}

int32_t Character::HealStep(const NotifyContext& ctx) {
  if (GetInjury() == 0) return 1;
  const int32_t heal = GetGeneralParamSlot(GetFastHeal() ? param::kFastHealAmount : param::kSlowHealAmount);
  // The clamp stops at 0 when the step heals more than is left: injury 5 less 8 gives 0, not -3.
  // The hook of the injury then decides through RecomputeHealing whether the heal timer goes on.
  return SetInjury(ClampInjury(int64_t{GetInjury()} - heal), ctx);
}

int32_t Character::EscapeStep(const NotifyContext& ctx) {
  if (!GetCanEscape()) return 1;
  // The flag is raised and dropped at once, so each step sends its change through
  // OnEscapeAttemptChanged and leaves 0 behind for the next step to raise again. The escape itself
  // comes from a request, in CheckEscape.
  const int32_t ok = SetEscapeAttempt(1, ctx);
  return SetEscapeAttempt(0, ctx) && ok;
}

int32_t Character::ShiftLoyalty(int32_t amount, int32_t side, const NotifyContext& ctx) {
  if (side != 1 && side != 2) return 0;
  if (TypeWord(kLoyaltyExemptionWord) != 0) return 1;
  // A shift in favour of one side counts against everyone whose type side differs, including those
  // with type side 0. With amount 10 for side 1, a side 1 character at 95 stops at 100 and a side
  // 2 character at 50 drops to 40. The 64-bit form also lets the lowest int32 be negated.
  const int64_t shift = GetTypeSide() == side ? int64_t{amount} : -int64_t{amount};
  return SetBaseLoyalty(static_cast<int32_t>(std::clamp<int64_t>(GetBaseLoyalty() + shift, 0, 100)), ctx);
}

// The answer is in the flag, and the return value is 1 in either case. This asks for the user
// threshold, while RecomputeDiscoveringVyreUser has a test of its own and looks at the character's
// situation too.
int32_t Character::MeetsVyreThreshold(int32_t* flag) const {
  *flag = TypeWord(kDiscoveryTraitWord) != 0 && MeetsVyreUserThreshold(GetVyre()) ? 1 : 0;
  return 1;
}

int32_t Character::GetTypeSide() const {
  const bool side_1 = TypeWord(kSide1Word) != 0;
  const bool side_2 = TypeWord(kSide2Word) != 0;
  // A type marked for both sides or for neither belongs to no single one and gives 0.
  if (side_1 == side_2) return 0;
  return side_1 ? 1 : 2;
}

// Gives null both when there is no data and when the data is of another type, so callers test the
// pointer before using it.
const CharacterData* Character::GetCharacterData() const { return dynamic_cast<const CharacterData*>(GetData()); }
CharacterData* Character::MutableCharacterData() { return dynamic_cast<CharacterData*>(MutableData()); }

ObjectKey Character::GetStateSourceKey() const {
  const CharacterData* data = GetCharacterData();
  return data != nullptr ? data->GetStateSourceKey() : ObjectKey::Null();
}

// Writes straight into the saved data and takes no context, so unlike the property setters it runs
// no hook and posts no event.
int32_t Character::SetStateSourceKey(ObjectKey key) {
  CharacterData* data = MutableCharacterData();
  if (data == nullptr) return 0;
  data->SetStateSourceKey(key);
  return 1;
}

int32_t Character::GetEncounterSerial() const {
  const CharacterData* data = GetCharacterData();
  return data != nullptr ? data->GetEncounterSerial() : 0;
}

int32_t Character::SetEncounterSerial(int32_t serial) {
  CharacterData* data = MutableCharacterData();
  if (data == nullptr) return 0;
  data->SetEncounterSerial(serial);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Derived state

int32_t Character::RecomputeEnhanced(int index, const NotifyContext& ctx) {
  using BaseGetter = int32_t (Role::*)() const;
  using Setter = int32_t (Character::*)(int32_t, const NotifyContext&);
  // Pairs the base value of a rating with the setter of its enhanced one. The position of a row is
  // the rating's index, which the switch below and the RecomputeEnhanced wrappers repeat as plain
  // numbers, so rows cannot be reordered alone.
  struct Rating {
    BaseGetter base;
    Setter set;
  };
  static constexpr Rating kRatings[] = {
      {&Role::GetBaseDiplomacy, &Character::SetEnhancedDiplomacy},
      {&Role::GetBaseEspionage, &Character::SetEnhancedEspionage},
      {&Role::GetBaseShipyardRD, &Character::SetEnhancedShipyardRD},
      {&Role::GetBaseTrainingFacilRD, &Character::SetEnhancedTrainingFacilRD},
      {&Role::GetBaseConstructionYardRD, &Character::SetEnhancedConstructionYardRD},
      {&Role::GetBaseCombat, &Character::SetEnhancedCombat},
      {&Role::GetBaseLeadership, &Character::SetEnhancedLeadership},
      {&Role::GetBaseLoyalty, &Character::SetEnhancedLoyalty},
  };
  if (index < 0 || index >= 8) return 0;
  // Held in 64 bits so that adding the percentages below cannot wrap before the range check.
  const int64_t base = (this->*kRatings[index].base)();
  int64_t value = base;
  switch (index) {
    case 0:  // diplomacy and espionage grow with the mystic power
    case 1:
      value += CheckedPercentOf(static_cast<int32_t>(base), GetVyre());
      break;
    case 5:  // so does combat, which wounds weaken
      // Combat alone subtracts the injury and stops at 0. With a base of 60 and a Vyre share of
      // 30, an injury of 20 leaves 70, while one of 100 would give -10 and is held at 0.
      value = std::max<int64_t>(0, value + CheckedPercentOf(static_cast<int32_t>(base), GetVyre()) - GetInjury());
      break;
    case 6:
      value += CheckedPercentOf(static_cast<int32_t>(base), GetLeadershipAdjustment());
      break;
    default:
      break;
  }
  // A value too large for the field is reported as a failure and the old rating stays, instead of
  // a cut-off number being stored.
  if (!FitsInt32(value)) return 0;
  return (this->*kRatings[index].set)(static_cast<int32_t>(value), ctx);
}

// The number in each wrapper is the row in kRatings.
int32_t Character::RecomputeEnhancedDiplomacy(const NotifyContext& ctx) { return RecomputeEnhanced(0, ctx); }
int32_t Character::RecomputeEnhancedEspionage(const NotifyContext& ctx) { return RecomputeEnhanced(1, ctx); }
int32_t Character::RecomputeEnhancedShipyardRD(const NotifyContext& ctx) { return RecomputeEnhanced(2, ctx); }
int32_t Character::RecomputeEnhancedTrainingFacilRD(const NotifyContext& ctx) { return RecomputeEnhanced(3, ctx); }
int32_t Character::RecomputeEnhancedConstructionYardRD(const NotifyContext& ctx) {
  return RecomputeEnhanced(4, ctx);
}
int32_t Character::RecomputeEnhancedCombat(const NotifyContext& ctx) { return RecomputeEnhanced(5, ctx); }
int32_t Character::RecomputeEnhancedLeadership(const NotifyContext& ctx) { return RecomputeEnhanced(6, ctx); }
int32_t Character::RecomputeEnhancedLoyalty(const NotifyContext& ctx) { return RecomputeEnhanced(7, ctx); }

int32_t Character::RecomputeVyre(const NotifyContext& ctx) {
  // Vyre is the sum of experience and training; the hooks of both come here, so neither changes
  // without the total following.
  return SetVyre(GetVyreExperience() + GetVyreTraining(), ctx);
}

int32_t Character::RecomputeCanHeal(const NotifyContext& ctx) {
  const GameObj* parent = GetParent();
  if (parent == nullptr) return 0;
  // A captive counts as the captor's side and so matches the captor's place. Without the separate
  // test for captivity it would heal there.
  const bool can_heal = parent->GetControlKind() == GetControlKind() && !GetCaptured() && !GetDestroyed();
  return SetCanHeal(can_heal ? 1 : 0, ctx);
}

int32_t Character::RecomputeFastHeal(const NotifyContext& ctx) {
  int32_t fast = 0;
  MeetsFastHealVyre(GetVyre(), fast);
  // The hook of this flag also gives the heal timer its new delay.
  return SetFastHeal(fast, ctx);
}

int32_t Character::RecomputeHealing(const NotifyContext& ctx) {
  // The heal timer follows this flag through OnHealingChanged. Every input has to lead back here
  // when it changes: OnCanHealChanged, OnEnrouteChanged and OnInjuryChanged do so.
  return SetHealing(GetCanHeal() && !GetEnroute() && IsInjured() ? 1 : 0, ctx);
}

int32_t Character::RecomputeDiscoveringVyreUser(const NotifyContext& ctx) {
  // The hooks for Vyre, on-mission, usable and captured all call this again. A further condition
  // needs a call from its own hook, or the discovery timer would run on an outdated answer.
  const bool discovering = TypeWord(kDiscoveryTraitWord) != 0 && MeetsVyreDiscoveryThreshold(GetVyre()) &&
                           !GetOnMission() && GetUsable() && !GetCaptured();
  return SetDiscoveringVyreUser(discovering ? 1 : 0, ctx);
}

int32_t Character::RecomputeControlKind(const NotifyContext& ctx) {
  const int32_t type_side = GetTypeSide();
  // A captive counts as the side opposite its type side: 1 becomes 2, and both 2 and 0 become 1.
  const int32_t side = GetCaptured() ? (type_side == 1 ? 2 : 1) : type_side;
  return SetControlKind(side, ctx);
}

int32_t Character::CheckCommandEligibility(const NotifyContext& ctx) {
  if (GetCommandKind() == 0) return 1;
  // The bound is inclusive: a mission key of 0x50000000 costs the character its command, while
  // 0x4FFFFFFF does not.
  const bool barred = static_cast<int32_t>(GetMissionKey().Value()) >= kFirstCommandBarringMission;
  // This only takes a command away. Once healed or freed, a character needs a new order to hold
  // one again.
  if (IsInjured() || GetCaptured() || !GetExisting() || barred) return SetCommandKind(0, ctx);
  return 1;
}

int32_t Character::CheckEscape(const NotifyContext& ctx) {
  // A request that cannot be met yet stays set, and the hooks for usable and on-mission try again
  // later. OnCapturedChanged drops it.
  if (GetCaptured() && GetUsable() && GetEscapeRequest() && !GetOnMission()) return Escape(ctx);
  return 1;
}

int32_t Character::InitVyreExperience(const NotifyContext& ctx) {
  // The first experience is granted only to a character that has none and is both aware and gifted
  // with potential. In all other cases the present value is written back unchanged.
  if (GetVyreExperience() != 0 || !GetVyreAware() || !GetVyrePotential()) {
    return SetVyreExperience(GetVyreExperience(), ctx);
  }
  const int64_t first = int64_t{TypeWord(kFirstExperienceWord)} + RollUpTo(TypeWord(kFirstExperienceSpreadWord));
  return FitsInt32(first) ? SetVyreExperience(static_cast<int32_t>(first), ctx) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Master hooks of the character properties

int32_t Character::OnVyreChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  // A rating that falls to 0 leaves everything it fed as it was.
  if (new_value == 0) return 1;
  // The chain stops at the first failure and leaves the later steps undone, unlike the hooks that
  // gather their results in ok.
  return RecomputeEnhancedDiplomacy(ctx) && RecomputeEnhancedEspionage(ctx) && RecomputeEnhancedCombat(ctx) &&
                 RecomputeFastHeal(ctx) && RecomputeDiscoveringVyreUser(ctx)
             ? 1
             : 0;
}

int32_t Character::OnVyreExperienceChanged(int32_t, int32_t, const NotifyContext& ctx) { return RecomputeVyre(ctx); }

int32_t Character::OnVyreTrainingChanged(int32_t, int32_t, const NotifyContext& ctx) { return RecomputeVyre(ctx); }

int32_t Character::OnLeadershipAdjustmentChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeEnhancedLeadership(ctx);
}

int32_t Character::OnInjuryChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  int32_t ok = RecomputeEnhancedCombat(ctx);
  ok = RecomputeHealing(ctx) && ok;
  ok = CheckCommandEligibility(ctx) && ok;
  // A wounded character asks to leave its mission if it has one and may resign. Healing back to 0
  // does not withdraw the request.
  if (new_value != 0 && GetCanResignFromMission() && GetMissionKey().IsValid()) {
    ok = SetMissionResignRequest(1, ctx) && ok;
  }
  return SetDamaged(new_value != 0 ? 1 : 0, ctx) && ok;
}

int32_t Character::OnCommandKindChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  // The kind is an index into the four title offsets, so it is checked before use.
  if (new_value < 0 || new_value > 3) return 0;
  // Starts at 0 so that a character without a type record, whose title cannot be formed, reports
  // failure. Its commanding key is still cleared.
  int32_t ok = 0;
  if (const DatRecord* record = GetTypeRecord()) {
    // The title of the command stands in the same module as the record's own name.
    const uint32_t id = (uint32_t{record->GetNameStringId()} + kCommandTitleOffsets[new_value]) & 0xFFFFu;
    // The text number is kept to 16 bits so that a large sum cannot spill into the module. A
    // record name of 5000 with kind 2 gives 5000 + 27648 = 32648 in the record's own module.
    ok = SetName(LoadTextRef(id | (uint32_t{record->GetNameModule()} << 16)), ctx);
  }
  // The caller stores the new commanding key afterwards.
  return SetCommandingKey(ObjectKey::Null(), ctx) && ok;
}

int32_t Character::OnStateChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  // Goes first because the hook of the captured flag settles control kind, healing and escape,
  // which the later steps and the event's receivers may look at.
  int32_t ok = SetCaptured(new_value == kStateCaptured ? 1 : 0, ctx);
  // A source belongs to the state it came with. Capture and Free store the new one after this hook
  // has run.
  ok = SetStateSourceKey(ObjectKey::Null()) && ok;
  ok = SetAutorouting(1, ctx) && ok;
  if (GetMissionKey().IsValid()) ok = SetMissionRemoveRequest(1, ctx) && ok;
  return Post<CharacterStateEvent>(this, old_value, new_value, ctx) && ok;
}

int32_t Character::OnEncounterKeyChanged(ObjectKey, ObjectKey, const NotifyContext& ctx) {
  // Both sides learn of an encounter, whatever the cause asked for.
  NotifyContext both(ctx);
  both.SetNotifiesSide(1, 1);
  both.SetNotifiesSide(2, 1);
  int32_t ok = 1;
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    auto* copy = dynamic_cast<Character*>(GetView(view));
    // The lookup and the sync come before the && so that a missing or failing first view does not
    // keep the second from being updated.
    ok = (copy != nullptr && copy->SyncEncounterKey(both)) && ok;
  }
  return ok;
}

int32_t Character::OnCapturedChanged(int32_t flag, const NotifyContext& ctx) {
  // The escape timer runs exactly while the character is captive, as OnCanEscapeChanged follows
  // this flag.
  int32_t ok = SetCanEscape(flag, ctx);
  // Cleared on every change, so that a request left from one captivity cannot end the next one at
  // once.
  ok = SetEscapeRequest(0, ctx) && ok;
  // Must come before RecomputeCanHeal, which compares the parent's control kind with the one set
  // here.
  ok = RecomputeControlKind(ctx) && ok;
  ok = RecomputeCanHeal(ctx) && ok;
  ok = RecomputeDiscoveringVyreUser(ctx) && ok;
  return CheckCommandEligibility(ctx) && ok;
}

int32_t Character::OnCanHealChanged(int32_t, const NotifyContext& ctx) { return RecomputeHealing(ctx); }

int32_t Character::OnFastHealChanged(int32_t flag, const NotifyContext& ctx) {
  CharacterData* data = MutableCharacterData();
  if (data == nullptr) return 0;
  const int32_t delay = GetGeneralParamSlot(flag != 0 ? param::kFastHealDelay : param::kSlowHealDelay);
  // Only the delay changes here; OnHealingChanged decides whether the timer runs.
  return SetTimerDelay(*data->GetHealTimer(), CodeOf<CharacterInjuryTimer>(), delay, this, ctx);
}

// Awareness and potential may arrive in either order. Whichever comes second finds both set and
// grants the first experience.
int32_t Character::OnVyreAwareChanged(int32_t, const NotifyContext& ctx) { return InitVyreExperience(ctx); }
int32_t Character::OnVyrePotentialChanged(int32_t, const NotifyContext& ctx) { return InitVyreExperience(ctx); }

int32_t Character::OnHealingChanged(int32_t flag, const NotifyContext& ctx) {
  CharacterData* data = MutableCharacterData();
  // Timers are switched only from the hook of their flag, here and in the two hooks below, so flag
  // and timer change together. Without character data there is no timer, which is a failure.
  return data != nullptr ? SetTimerActive(*data->GetHealTimer(), CodeOf<CharacterInjuryTimer>(), flag, this, ctx) : 0;
}

int32_t Character::OnDiscoveringVyreUserChanged(int32_t flag, const NotifyContext& ctx) {
  CharacterData* data = MutableCharacterData();
  return data != nullptr ? SetTimerActive(*data->GetDiscoveryTimer(), CodeOf<CharacterTimer389>(), flag, this, ctx) : 0;
}

int32_t Character::OnCanEscapeChanged(int32_t flag, const NotifyContext& ctx) {
  CharacterData* data = MutableCharacterData();
  return data != nullptr ? SetTimerActive(*data->GetEscapeTimer(), CodeOf<CharacterEscapeTimer>(), flag, this, ctx) : 0;
}

// A request made under the right conditions frees the character at once; otherwise it waits for
// CheckEscape to be called again.
int32_t Character::OnEscapeRequestChanged(int32_t, const NotifyContext& ctx) { return CheckEscape(ctx); }

int32_t Character::OnEscapeAttemptChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<EscapeAttemptEvent>(this, flag, ctx);
}

int32_t Character::StateNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  // Only a view posts this notification; for the master object the call returns 0.
  if (!IsView()) return 0;
  return PostIntPairNotif(StateProperty().labels.code.Get(), *this, old_value, new_value, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// The concrete classes

int32_t MajorCharacter::CheckActivityRule(const OrderOrigin&, CheckResult* out) const {
  // Refuses without asking the role, so a major character is reported busy for every activity. The
  // 1 says the check itself worked, not that the activity is allowed.
  out->Set(kRoleCheckDomain, kRoleBusyReason);
  return 1;
}

// A destroyed major character is not valid, on top of the checks common to all characters.
int32_t MajorChar30::Validate() const { return ValidateCharacter() && !GetDestroyed() ? 1 : 0; }

int32_t MajorChar34::Validate() const {
  // This class must also have a Vyre other than 0, so it passes only once its experience or
  // training has been set up.
  return ValidateCharacter() && !GetDestroyed() && GetVyre() != 0 ? 1 : 0;
}

int32_t MajorChar35::Validate() const {
  return ValidateCharacter() && !GetDestroyed() && GetVyre() != 0 ? 1 : 0;
}

int32_t Character38::DiesOfInjury() const {
  int32_t dies = 0;
  // Rolls anew on every call, so the answer holds for one wound only, and surviving one wound says
  // nothing about the next.
  RollMinorCharacterChance(dies);
  return dies;
}

}  // namespace qor
