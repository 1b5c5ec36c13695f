// A star system of the galaxy map: properties, data record, queries and saved form; base of the two kinds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"
#include "core/objects/object_type_db.h"
#include "core/objects/property.h"
#include "core/objects/unit_obj_data.h"
#include "core/tables/rule_formulas.h"

namespace qor {

class Character;
class Fleet;

// What the property lines post, declared only (see ui_notif.h); the rows are in system_notifs.h.
class UiNotif140;
class UiNotif141;
class UiNotif142;
class UiNotif143;
class UiNotif144;
class UiNotif145;
class UiNotif146;
class UiNotif147;
class UiNotif148;
class UiNotif149;
class UiNotif14a;
class UiNotif14b;
class UiNotif14c;
class UiNotif14d;
class UiNotif14e;
class UiNotif14f;
class UiNotif150;
class UiNotif151;
class UiNotif152;
class UiNotif153;
class UiNotif154;
class UiNotif155;
class UiNotif156;

// Bits of the system flag word; bit 15 and bits 21-31 are never set.
struct SystemFlags {
  static constexpr uint32_t Populated = 1u << 0;
  static constexpr uint32_t Explored = 1u << 1;
  static constexpr uint32_t Uprising = 1u << 2;
  static constexpr uint32_t NeverBeenControlled = 1u << 3;
  static constexpr uint32_t Battle = 1u << 4;
  static constexpr uint32_t Blockade = 1u << 5;
  static constexpr uint32_t Bombard = 1u << 6;
  static constexpr uint32_t Assault = 1u << 7;
  static constexpr uint32_t Garrisoned = 1u << 8;
  static constexpr uint32_t Suppressing = 1u << 9;
  static constexpr uint32_t CombatUnitFastRepair = 1u << 10;
  static constexpr uint32_t OssarakNearby = 1u << 11;
  static constexpr uint32_t BattlePending = 1u << 12;
  static constexpr uint32_t LoyaltyCausedCurrentControlKind = 1u << 13;
  static constexpr uint32_t BattlePendingCausedCurrentBlockade = 1u << 14;
  static constexpr uint32_t UprisingIncident = 1u << 16;
  static constexpr uint32_t InformantIncident = 1u << 17;
  static constexpr uint32_t DisasterIncident = 1u << 18;
  static constexpr uint32_t ResourceIncident = 1u << 19;
  static constexpr uint32_t BlockadeAndBattlePendingManagementRequired = 1u << 20;
};

// The four 2-bit side codes of the ControlKind word (0 none, 1 Alliance, 2 Empire, 3 both or
// neutral), by their shift in the word.
struct SystemControlKindShift {
  static constexpr int BattleWon = 0;
  static constexpr int BattleWithdrew = 2;
  static constexpr int Uprising = 4;
  static constexpr int BattleReady = 6;
};

// The capital system (side 2's headquarters) and side 1's home system have rules of their own.
inline constexpr ObjectKey kCapitalSystemKey{0x90000109u};
inline constexpr ObjectKey kSide1HomeSystemKey{0x92000121u};

// A system takes its SystemSD record's id (100..299 in the galaxy) as instance number, so its key
// is its type code over that id. Systems are permanent: destroying one marks it and reveals it to
// both sides. Loyalty is one value 0..100 stored toward side 1; side 2 sees 100 minus it. Only the
// master holds the SystemData record: on a view the data-record getters answer neutral values and
// the data-record setters answer 0.
class System : public GameObj {
 public:
  static constexpr uint32_t kFirstGalaxyInstance = 100;
  static constexpr uint32_t kLastGalaxyInstance = 299;

  ~System() override = default;

  // ---- loyalty, map and record ----
  // Loyalty toward side 1 for side 1, 100 minus it for any other side.
  int32_t GetLoyalty(int32_t side) const;
  // Stores the value toward the side (side 1 as it is, other sides 100 - value) through SetLoyalty.
  int32_t SetLoyaltyToward(int32_t value, int32_t side, const NotifyContext& ctx);
  // The record's map position: x in the low 16 bits, y in the high ones; 0 without a record.
  int32_t GetPosition() const;
  MapPosition GetMapPosition() const;
  int32_t GetPictureId() const;

  // ---- forces at the system ----
  // A Usable fleet or a Usable fighter squadron of the side directly under the object.
  static int32_t HasForcesOfSide(const GameObj* object, int32_t side);
  // Fighter squadrons / troop regiments of the side directly at the system that pass the filter.
  int32_t CountFightSquads(int32_t side, StateFilter state_filter) const;
  int32_t CountTroopRegs(int32_t side, StateFilter state_filter) const;
  // Capital ships (0x14..0x1B) / battle stations (0x18..0x1B) inside the side's fleets at the system;
  // both the fleet and the ship must pass the filter.
  int32_t CountFleetCapShips(int32_t side, StateFilter state_filter) const;
  int32_t CountFleetOssaraks(int32_t side, StateFilter state_filter) const;
  // Usable side-2 troop regiments of the type record 0x10000006.
  int32_t CountEmpireTroopsOfKind6() const;
  // While blockaded: the control side of the first Usable fleet (3 when none); 0 when not. Answers 1.
  int32_t GetBlockadingFleetSide(int32_t* side) const;
  // While blockaded and a Usable fleet is present: whether that fleet's side is the side the system
  // leans to (1 above loyalty 50, 2 below, 3 at 50); else 0. Answers 1.
  int32_t IsBlockaderFavoured(int32_t* favoured) const;

  // The first fleet of the side (any state, not Destroyed) flagged as its holding / spare fleet; null
  // when none. Answer 1.
  int32_t FindHoldingFleet(int32_t side, Fleet** out) const;
  int32_t FindSpareFleet(int32_t side, Fleet** out) const;
  // A new reserve fleet (type record 0x08000004) of the side at the system, neither Created nor
  // Completed, without AutoDisband, flagged HoldingFleet (holding 1) or SpareFleet (holding 0).
  int32_t CreateReserveFleet(int32_t side, int32_t holding, const NotifyContext& ctx);

  // ---- commanders ----
  // The first Existing character of the controlling side directly at the system with that
  // CommandKind; null when none. Answers 1.
  int32_t FindCharacterByCommandKind(int32_t command_kind, Character** out) const;
  // A CommandKind-1 character directly at the system, else the CommandKind-1 commander of the side's
  // Usable fleets with the highest combat rating (the first found wins a tie). 0 when a fleet's
  // search fails.
  int32_t FindBestCommanderKind1(int32_t side, Character** out) const;
  // The CommandKind-2 commander of the side's Usable fleets with the highest leadership rating.
  int32_t FindBestCommanderKind2(int32_t side, Character** out) const;

  // ---- the data record (master only) ----
  const SystemData* GetSystemData() const { return static_cast<const SystemData*>(GetData()); }
  SystemData* MutableSystemData() { return static_cast<SystemData*>(MutableData()); }
  // Sides 1..3; 0 for another side. The setters refuse another side (0).
  int32_t GetBlockadeLosses(int32_t side) const;
  int32_t GetBlockadeLossesB(int32_t side) const;
  int32_t GetBattleLosses(int32_t side) const;
  int32_t SetBlockadeLosses(int32_t side, int32_t value);
  int32_t SetBlockadeLossesB(int32_t side, int32_t value);
  int32_t SetBattleLosses(int32_t side, int32_t value);
  // For side 1 or 2 while the blockading side is 1 or 2: the side's A and B losses, and for the side
  // that is not blockading also side 3's; else 0.
  int32_t GetBlockadeLossTotal(int32_t side) const;
  int32_t GetBlockadingSide() const;
  // Side 1 or 2 only.
  int32_t SetBlockadingSide(int32_t side);
  int32_t GetBattleResultSide() const;
  // Side 0..3 only.
  int32_t SetBattleResultSide(int32_t side);
  int32_t SetBattleResultFlag(int32_t flag);
  int32_t IsBattleResultPresent() const;
  int32_t SetBattleReviewPending(int32_t flag);
  // 1 without a record.
  int32_t IsBattleReviewPending() const;
  int32_t GetInciteStrength() const;
  int32_t GetSubdueStrength() const;
  int32_t GetInciteLoyaltyShift() const;
  int32_t SetInciteStrength(int32_t value);
  int32_t SetSubdueStrength(int32_t value);
  int32_t SetInciteLoyaltyShift(int32_t value);
  // New-game setup records whether the system starts as a stronghold and when it has been placed.
  int32_t IsInitialStronghold() const;
  int32_t SetInitialStronghold(int32_t flag);
  int32_t IsPlaced() const;
  int32_t SetPlaced(int32_t flag);
  // The six timer settings; null without a record.
  const TimerSpec* GetUprisingEndTimerSpec() const { return GetTimerSpec(SystemTimer::kUprisingEnd); }
  const TimerSpec* GetUprisingLoyaltyTimerSpec() const { return GetTimerSpec(SystemTimer::kUprisingLoyalty); }
  const TimerSpec* GetAssaultLoyaltyTimerSpec() const { return GetTimerSpec(SystemTimer::kAssaultLoyalty); }
  const TimerSpec* GetBlockadeLoyaltyTimerSpec() const { return GetTimerSpec(SystemTimer::kBlockadeLoyalty); }
  const TimerSpec* GetUprisingPulseTimerSpec() const { return GetTimerSpec(SystemTimer::kUprisingPulse); }
  const TimerSpec* GetInformantIncidentTimerSpec() const { return GetTimerSpec(SystemTimer::kInformant); }
  const TimerSpec* GetTimerSpec(SystemTimer timer) const;
  // Marks the copy changed.
  TimerSpec* MutableTimerSpec(SystemTimer timer);

  // ---- derived state (each writes through the setters, so the hooks cascade; answers 1 when every
  // step succeeded) ----
  // Loyalty side, garrison side and current side into ControlData.
  int32_t RecomputeControlData(const NotifyContext& ctx);
  int32_t RecomputeTroopRegRequired(const NotifyContext& ctx);
  int32_t RecomputeTroopRegSurplus(const NotifyContext& ctx);
  // An uprising begins when the surplus turns negative on a populated system of side 1 or 2 and stays
  // until something clears it.
  int32_t RecomputeUprising(const NotifyContext& ctx);
  int32_t RecomputeControlKindUprising(const NotifyContext& ctx);
  int32_t RecomputeSuppressing(const NotifyContext& ctx);
  int32_t RecomputeGarrisoned(const NotifyContext& ctx);
  int32_t RecomputeSmuggling(const NotifyContext& ctx);
  int32_t RecomputeProductionModifier(const NotifyContext& ctx);
  int32_t RecomputeTroopRegWithdrawPercent(const NotifyContext& ctx);
  int32_t RecomputeObservation(const NotifyContext& ctx);
  int32_t RecomputePopulatedFromFacilities(const NotifyContext& ctx);
  int32_t RecomputeNeverBeenControlled(const NotifyContext& ctx);
  int32_t RecomputeRawMaterialCap(const NotifyContext& ctx);
  // Facilities beyond SystemEnergy are removed at random; the headquarters goes last.
  int32_t RecomputeEnergyAllocation(const NotifyContext& ctx);
  // Production facilities beyond SystemRawMaterial are removed first in key order.
  int32_t RecomputeRawMaterialAllocation(const NotifyContext& ctx);
  // 0 without a shipyard manager.
  int32_t RecomputeFastRepair(const NotifyContext& ctx);
  int32_t RecomputeCombatUnitRepair(const NotifyContext& ctx);
  int32_t RecomputeCombatUnitRepairOf(GameObj* unit, const NotifyContext& ctx);
  int32_t RecomputeFleetBattleFlags(const NotifyContext& ctx);
  int32_t RecomputeFleetBlockadeFlags(const NotifyContext& ctx);
  int32_t RefreshProcessingFacilities(const NotifyContext& ctx);
  // ManuMgr::AdjustFacilities on the manager of the kind; 0 without one.
  int32_t RefreshManuMgrKind0(const NotifyContext& ctx);
  int32_t RefreshManuMgrKind1(const NotifyContext& ctx);
  int32_t RefreshManuMgrKind2(const NotifyContext& ctx);
  int32_t ApplyProductionModifier(const NotifyContext& ctx);
  int32_t ApplyProductionModifierTo(GameObj* facility, const NotifyContext& ctx);
  int32_t ApplyWithdrawPercentToTroops(const NotifyContext& ctx);
  int32_t ApplyWithdrawPercentToTroop(GameObj* troop, const NotifyContext& ctx);
  // One holding fleet and one empty spare fleet per side; 0 for a broken set of reserve fleets.
  int32_t EnsureHoldingFleets(const NotifyContext& ctx);
  int32_t EnsureSpareFleets(const NotifyContext& ctx);
  // Blockade, BattlePending and BattlePendingCausedCurrentBlockade from the forces present. Runs from
  // event 0x311, once per queue step, never inside the move that caused it.
  int32_t RecomputeBattleFlags(const NotifyContext& ctx);
  // A fleet or squadron that leaves while a battle is pending marks its side as having withdrawn.
  int32_t NoteBattleWithdrawal(GameObj* child, int32_t arrived, const NotifyContext& ctx);
  // Loyalty toward side s changes by the damped change, within 0..100. Success without change for a
  // side outside 1..3 or an unpopulated system; 0 for side 3.
  int32_t AdjustLoyalty(int32_t change, int32_t side, const NotifyContext& ctx);
  int32_t SetInformantTimerActive(int32_t flag, const NotifyContext& ctx);

  // ---- timers and incidents ----
  // What the six system timers do when they fire.
  int32_t OnUprisingEndTimer(const NotifyContext& ctx);
  int32_t OnUprisingLoyaltyTimer(const NotifyContext& ctx);
  int32_t OnAssaultLoyaltyTimer(const NotifyContext& ctx);
  int32_t OnBlockadeLoyaltyTimer(const NotifyContext& ctx);
  int32_t OnUprisingPulseTimer(const NotifyContext& ctx);
  int32_t OnInformantIncidentTimer(const NotifyContext& ctx);
  // The unrest roll of an uprising incident (also run by the incite missions).
  int32_t ResolveUprisingIncident(const NotifyContext& ctx);
  // 0 outcome nothing, 1 a facility and 2 a regiment destroyed, 3 a character injured, 4 one and 5 every
  // captive escapes; above 5 fails. Candidates are Usable objects of the side directly at the system.
  int32_t ApplyIncidentOutcome(int32_t outcome, int32_t side, const NotifyContext& ctx);
  // Reveals the system to the side that does not control it at a rolled detail level.
  int32_t ResolveInformantIncident(const NotifyContext& ctx);
  // Run by the subdue missions: ends the uprising when the garrison covers the plain requirement.
  int32_t CheckUprisingSuppressed(const NotifyContext& ctx);
  // The rules' random disaster: pulses DisasterIncident when the system has any slot.
  int32_t PulseDisasterIncident(const NotifyContext& ctx);
  // Lost slots, then facilities destroyed at random (reason 11).
  int32_t RunDisaster(const NotifyContext& ctx);
  // The rules' random resource change: one slot more or less.
  int32_t ApplyResourceDrift(const NotifyContext& ctx);

  // ---- order checks and view refresh ----
  // Selection modes are single bits (bit 0 ignored): 4 facilities, 8 units, 16 fleets, 64 missions;
  // modes 0 and 1 mean the system itself. The command sets of modes 4, 8, 16 and 64; 0 for another mode.
  static int32_t GetAllowedCommandsForMode(int32_t mode, CommandCodeMap* out);
  // (1, 0x17) unless the mode's set holds the order type id; 0 for a mode without a set.
  static int32_t CheckCommandAllowedForMode(int32_t mode, int32_t order_type, CheckResult* out);
  // Bombardment needs a system that is not Destroyed; an assault also needs a blockade ((0x90, 6)) and
  // fewer Usable type-0x24 defences than the rule limit ((0x90, 5)). The second forms preset no
  // objection and, when the rule cannot be carried out, leave no objection and answer 0.
  int32_t CheckAssaultRule(const OrderOrigin& request, CheckResult* out) const;
  int32_t CheckAssault(const OrderOrigin& request, CheckResult* out) const;
  int32_t CheckBombardRule(const OrderOrigin& request, CheckResult* out) const;
  int32_t CheckBombard(const OrderOrigin& request, CheckResult* out) const;
  // Refreshes side 1's or side 2's view at a detail level 0..12, whatever the side sees of the system;
  // another level, another side or a missing view change nothing (1).
  int32_t RevealToSide(int32_t detail_level, int32_t side, const NotifyContext& ctx);

  // ---- operations of GameObj with the system behaviour (both kinds share them) ----
  // The GameObj part, then the system's saved fields and ControlData as one word; a value no setter
  // could have stored fails the read.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override;
  // On a view only: the GameObj part, then the system's own steps (sync mode 1) or where the system is
  // and whether it exists (sync mode 2).
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeSystem(side, ctx); }
  int32_t GetLocationKey(ObjectKey* out) const override;
  // Stores the SystemSD record and makes its id the system's id.
  int32_t SetTypeRecord(const DatRecord* record) override;
  int32_t TakesRecordId() const override { return 1; }
  int32_t IsPermanent() const override { return 1; }
  // Marks the system Destroyed and reveals its whole state to both sides.
  int32_t Destroy(int32_t reason, const NotifyContext& ctx) override;
  // The step both kinds begin with: Explored and NeverBeenControlled set.
  int32_t InitAtUnitPlacement(const NotifyContext& ctx) override;
  // Every derived property, once, at the end of new-game setup.
  int32_t InitAtSetupEnd(const NotifyContext& ctx) override;
  std::unique_ptr<GameObjData> NewData() const override;
  // Order targets: the system itself for modes 0 and 1, else Existing children of the ordering side.
  int32_t CollectKeys(const OrderOrigin* origin, int32_t mode, ObjectKeySet* out) override;
  // The system's command sets are chosen by selection mode, which an order origin does not carry: these
  // forms answer as for mode 0 (the system itself takes no command).
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  // An unpopulated neutral system lets troop regiments of either side in.
  int32_t CheckMayEnter(const GameObj* other, CheckResult* out) const override;
  uint32_t CapacityAnswers() const override { return kAnswersRoom | kAnswersNestedRoom; }
  int32_t CheckRoomFor(int32_t side, int32_t second_side, int32_t order_type, TypeCodeRange child_range,
                       CheckResult* out) const override;
  // Facility slots and raw-material slots are limited (the free count may be negative); fleets, units,
  // roles, missions and managers are not.
  int32_t GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies, int32_t* unlimited,
                          int32_t* free_count, CheckResult* out) const override;
  // At most one battle station in all the fleets at the system ((0x90, 3)).
  int32_t GetNestedFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                int32_t* unlimited, int32_t* free_count, CheckResult* out) const override;
  // Content hooks: a child arrived or left, or changed in place.
  int32_t OnExistingContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) override;
  int32_t OnUsableContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) override;
  int32_t OnExistingContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext& ctx) override;
  int32_t OnUsableContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext& ctx) override;
  // State hooks: the GameObj behaviour, then the derived-state rules.
  int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) override;
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnExistingChanged(int32_t flag, const NotifyContext& ctx) override;
  // The uprising-loyalty and the assault-loyalty timer settings; null without a record.
  const TimerSpec* GetStatATimerSpec() const override { return GetTimerSpec(SystemTimer::kUprisingLoyalty); }
  const TimerSpec* GetStatBTimerSpec() const override { return GetTimerSpec(SystemTimer::kAssaultLoyalty); }

  // ---- operations the system adds ----
  // New-game facility seeding, once per system (the kinds differ in their draw).
  virtual int32_t CreateInitialFacilities(const NotifyContext& ctx) = 0;
  // The build-queue manager of a manufacturing kind (0 shipyard, 1 construction yard, 2 training
  // facility) among this copy's children, in any state, first in key order; null when there is none.
  class ManuMgr* FindManuMgr(int32_t kind) const;
  // On a view: brings the side's copies of the system's build-queue managers up to date.
  int32_t SyncManuMgrViews(const NotifyContext& ctx);
  // On a view: brings the side's copies of the system's facilities (0x20..0x2F) up to date.
  int32_t SyncFacilityViews(const NotifyContext& ctx);

  // ---- facility and manager counts: children of the kind with that control side passing the filter ----
  int32_t CountAllFacility(int32_t side, StateFilter state_filter) const;
  int32_t CountDefenseFacilities(int32_t side, StateFilter state_filter) const;
  int32_t CountDefenseFacility22(int32_t side, StateFilter state_filter) const;
  int32_t CountDefenseFacility23(int32_t side, StateFilter state_filter) const;
  int32_t CountDefenseFacility24(int32_t side, StateFilter state_filter) const;
  int32_t CountDefenseFacility25(int32_t side, StateFilter state_filter) const;
  int32_t CountManufacturingFacilities(int32_t side, StateFilter state_filter) const;
  int32_t CountManufacturingFacility28(int32_t side, StateFilter state_filter) const;
  int32_t CountManufacturingFacility29(int32_t side, StateFilter state_filter) const;
  int32_t CountManufacturingFacility2A(int32_t side, StateFilter state_filter) const;
  int32_t CountProductionFacility2C(int32_t side, StateFilter state_filter) const;
  int32_t CountProductionFacility2D(int32_t side, StateFilter state_filter) const;
  int32_t CountConstructionYardManuMgr(int32_t side, StateFilter state_filter) const;
  int32_t CountShipyardManuMgr(int32_t side, StateFilter state_filter) const;
  int32_t CountTrainingFacilManuMgr(int32_t side, StateFilter state_filter) const;

  // ---- properties, in the order of the property table ----
  // Loyalty is stored toward side 1 and is refused while the system is not Populated; the four
  // ControlKind fields keep the low two bits of any value. The saved form: the eight integers, the flag
  // word, the ControlKind word and the two troop counts, then ControlData as one word.
  QOR_PROPERTIES(System);
  // Each side's view reports loyalty toward its own side.
  QOR_INT(Loyalty, uint32_t, loyalty_, Between(0, 100), NoMessage(), Initially(50), OnlyWhile(&System::GetPopulated),
          Posts<UiNotif140>(), Hooked(), OwnNotif());
  QOR_INT(SystemEnergy, int32_t, system_energy_, AtLeastZero(), Posts<UiNotif141>(), Hooked());
  QOR_INT(SystemEnergyAllocated, int32_t, system_energy_allocated_, AtLeastZero(), Posts<UiNotif142>());
  QOR_INT(SystemRawMaterial, int32_t, system_raw_material_, AtLeastZero(), Posts<UiNotif143>(), Hooked());
  QOR_INT(SystemRawMaterialAllocated, int32_t, system_raw_material_allocated_, AtLeastZero(), Posts<UiNotif144>());
  QOR_INT(SmugglingPercent, int32_t, smuggling_percent_, Between(-100, 100), Posts<UiNotif145>());
  QOR_INT(ProductionModifier, int32_t, production_modifier_, AtLeastZero(), Initially(100), Posts<UiNotif146>(),
          Hooked());
  QOR_INT(TroopRegWithdrawPercent, int32_t, troop_reg_withdraw_percent_, Between(0, 100), Initially(100),
          Posts<UiNotif147>(), Hooked());
  QOR_FIELD(uint32_t, system_flags_);
  QOR_FIELD(uint32_t, control_kind_word_);
  QOR_BITS(ControlKindBattleWon, control_kind_word_, SystemControlKindShift::BattleWon, 2, Masked(), Hooked());
  QOR_BITS(ControlKindBattleWithdrew, control_kind_word_, SystemControlKindShift::BattleWithdrew, 2, Masked(),
           Hooked());
  QOR_BITS(ControlKindUprising, control_kind_word_, SystemControlKindShift::Uprising, 2, Masked(),
           Posts<UiNotif151>());
  QOR_BITS(ControlKindBattleReady, control_kind_word_, SystemControlKindShift::BattleReady, 2, Masked());
  QOR_INT(TroopRegSurplus, int32_t, troop_reg_surplus_, Posts<UiNotif148>(), Hooked());
  QOR_INT(TroopRegRequired, int32_t, troop_reg_required_, Posts<UiNotif156>(), Hooked());
  QOR_VALUE(ControlData, ControlData, control_data_, NotSaved(), Hooked());
  // Bombard and Assault report (controlling side, new flag).
  QOR_FLAG(Populated, system_flags_, SystemFlags::Populated, Posts<UiNotif149>(), Hooked());
  QOR_FLAG(Explored, system_flags_, SystemFlags::Explored, Posts<UiNotif14a>());
  QOR_FLAG(Uprising, system_flags_, SystemFlags::Uprising, Posts<UiNotif14b>(), Hooked());
  QOR_FLAG(NeverBeenControlled, system_flags_, SystemFlags::NeverBeenControlled, Posts<UiNotif14c>());
  QOR_FLAG(Battle, system_flags_, SystemFlags::Battle, Posts<UiNotif14d>(), Hooked());
  QOR_FLAG(Blockade, system_flags_, SystemFlags::Blockade, Posts<UiNotif14e>(), Hooked());
  QOR_FLAG(Bombard, system_flags_, SystemFlags::Bombard, Posts<UiNotif14f>(), Hooked(), OwnNotif());
  QOR_FLAG(Assault, system_flags_, SystemFlags::Assault, Posts<UiNotif150>(), Hooked(), OwnNotif());
  QOR_FLAG(Garrisoned, system_flags_, SystemFlags::Garrisoned, Hooked());
  QOR_FLAG(Suppressing, system_flags_, SystemFlags::Suppressing, Hooked());
  QOR_FLAG(CombatUnitFastRepair, system_flags_, SystemFlags::CombatUnitFastRepair, Hooked());
  QOR_FLAG(OssarakNearby, system_flags_, SystemFlags::OssarakNearby, Hooked());
  QOR_FLAG(BattlePending, system_flags_, SystemFlags::BattlePending, Hooked());
  QOR_FLAG(LoyaltyCausedCurrentControlKind, system_flags_, SystemFlags::LoyaltyCausedCurrentControlKind);
  QOR_FLAG(BattlePendingCausedCurrentBlockade, system_flags_, SystemFlags::BattlePendingCausedCurrentBlockade,
           NotifName("SystemBattlePendingCausedCurrentBlockade"));
  QOR_FLAG(UprisingIncident, system_flags_, SystemFlags::UprisingIncident, Posts<UiNotif152>(), Hooked());
  QOR_FLAG(InformantIncident, system_flags_, SystemFlags::InformantIncident, Posts<UiNotif153>(), Hooked());
  QOR_FLAG(DisasterIncident, system_flags_, SystemFlags::DisasterIncident, Posts<UiNotif154>(), Hooked());
  QOR_FLAG(ResourceIncident, system_flags_, SystemFlags::ResourceIncident, Posts<UiNotif155>());
  QOR_FLAG(BlockadeAndBattlePendingManagementRequired, system_flags_,
           SystemFlags::BlockadeAndBattlePendingManagementRequired, Hooked());
  QOR_END_PROPERTIES();
  uint32_t GetSystemFlags() const { return system_flags_; }
  uint32_t GetControlKindWord() const { return control_kind_word_; }

  // Master hooks; their results do not count for the setters.
  virtual int32_t OnLoyaltyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnSystemEnergyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnSystemRawMaterialChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnProductionModifierChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnTroopRegWithdrawPercentChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnControlKindBattleWonChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnControlKindBattleWithdrewChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnTroopRegSurplusChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnTroopRegRequiredChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnControlDataChanged(ControlData old_value, ControlData new_value, const NotifyContext& ctx);
  virtual int32_t OnPopulatedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnUprisingChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnBattleChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnBlockadeChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnBombardChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnAssaultChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnGarrisonedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnSuppressingChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnCombatUnitFastRepairChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnOssarakNearbyChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnBattlePendingChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnUprisingIncidentChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnInformantIncidentChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnDisasterIncidentChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnBlockadeAndBattlePendingManagementRequiredChanged(int32_t flag, const NotifyContext& ctx);

  virtual int32_t LoyaltyNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t BombardNotif(int32_t flag, const NotifyContext& ctx);
  virtual int32_t AssaultNotif(int32_t flag, const NotifyContext& ctx);

 protected:
  System() = default;

  // Views, registration and name, the three build-queue managers of the controlling side and the
  // six timer settings; the informant timer runs unless the system starts neutral.
  int32_t InitializeSystem(int32_t side, const NotifyContext& ctx);
  // One facility draw per unit of SystemEnergy through the kind's picker; the first failed draw or
  // creation ends the seeding with 0.
  using InitialFacilityPicker = int (*)(int32_t raw_material, int32_t facilities_present, int32_t& create,
                                        TypeKey& type_key);
  int32_t SeedInitialFacilities(InitialFacilityPicker pick, const NotifyContext& ctx);
  // Runs the sync step on the side-1 and the side-2 view with a copy of the context that reaches
  // every copy (sync mode 1, visible sides 3), so both sides learn the value whatever they observe.
  int32_t ForceIntoBothViews(int32_t (System::*sync)(const NotifyContext&), const NotifyContext& ctx);

 private:
  // The checksum's runs of saved fields.
  struct CheckedParts;
};

// The object's location key through GameObj::GetLocationKey (a system answers its own key); the
// null key when there is none or it cannot be determined.
ObjectKey GetObjectLocationKey(const GameObj* object);

// On a view: syncs the side's copies of the object's characters that hold a command (nonzero
// CommandKind) and re-homes a character copy whose parent no longer matches its master's. 0 on a master.
int32_t RefreshCommanderViews(GameObj* view, const NotifyContext& ctx);

// When the object sits inside a fleet, ship or container at a system, the side learns that system
// (detail level 5); then the side's view of the object is brought up to date. 0 for a key of no object.
int32_t RevealObjectToSide(ObjectKey object_key, int32_t side, const NotifyContext& ctx);

// The side's people at a system, counted over Existing roles, each pair ready then not ready reversed as
// marked: [0]/[1] its characters at the system, ready / not; [2]/[3] its special forces there, ready /
// not; aboard the capital ships of every fleet at the system, characters whose type belongs to the side
// [5] ready / [4] not, other characters [7] ready / [6] not, and the side's special forces [9] ready / [8]
// not; [10] and [11] stay 0 (other sides' special forces aboard, which a walk of the side never meets).
// A character is ready when Usable and neither on a mission nor between two; a special force when Usable
// and not on a mission.
using SystemForceCounts = std::array<int32_t, 12>;
SystemForceCounts CountSystemForces(const System& system, int32_t side);

}  // namespace qor
