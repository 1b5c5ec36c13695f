// A star system of the galaxy map: properties, data record, queries and saved form; base of the two kinds.
#pragma once

#include <cstdint>
#include <memory>

#include "core/game_obj.h"
#include "core/object_type_db.h"
#include "core/property_decl.h"
#include "core/unit_obj_data.h"
#include "data/rule_formulas.h"

namespace qor {

class Character;
class Fleet;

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
  int32_t CountFightSquads(int32_t side, int32_t state_filter) const;
  int32_t CountTroopRegs(int32_t side, int32_t state_filter) const;
  // Capital ships (0x14..0x1B) / battle stations (0x18..0x1B) inside the side's fleets at the system;
  // both the fleet and the ship must pass the filter.
  int32_t CountFleetCapShips(int32_t side, int32_t state_filter) const;
  int32_t CountFleetOssaraks(int32_t side, int32_t state_filter) const;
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
  SystemData* GetSystemData() const { return static_cast<SystemData*>(GetData()); }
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
  TimerSpec* GetUprisingEndTimerSpec() const { return GetTimerSpec(SystemTimer::kUprisingEnd); }
  TimerSpec* GetUprisingLoyaltyTimerSpec() const { return GetTimerSpec(SystemTimer::kUprisingLoyalty); }
  TimerSpec* GetAssaultLoyaltyTimerSpec() const { return GetTimerSpec(SystemTimer::kAssaultLoyalty); }
  TimerSpec* GetBlockadeLoyaltyTimerSpec() const { return GetTimerSpec(SystemTimer::kBlockadeLoyalty); }
  TimerSpec* GetUprisingPulseTimerSpec() const { return GetTimerSpec(SystemTimer::kUprisingPulse); }
  TimerSpec* GetInformantIncidentTimerSpec() const { return GetTimerSpec(SystemTimer::kInformant); }
  TimerSpec* GetTimerSpec(SystemTimer timer) const;

  // ---- view refresh ----
  // Refreshes side 1's or side 2's view at a detail level 0..12. Only the argument checks are in
  // place so far: 0 for a level or side out of range, else 1.
  int32_t RevealToSide(int32_t detail_level, int32_t side, const NotifyContext& ctx);

  // ---- operations of GameObj with the system behaviour ----
  int32_t GetLocationKey(ObjectKey* out) const override;
  // Stores the SystemSD record and makes its id the system's id.
  int32_t SetTypeRecord(const DatRecord* record) override;
  int32_t IsPermanent() const override { return 1; }
  // Marks the system Destroyed and reveals its whole state to both sides.
  int32_t Destroy(int32_t reason, const NotifyContext& ctx) override;
  // The step both kinds begin with: Explored and NeverBeenControlled set.
  int32_t InitAtUnitPlacement(const NotifyContext& ctx) override;
  std::unique_ptr<GameObjData> NewData() const override;
  // State hooks: the GameObj behaviour; the derived-state rules hook in here.
  int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) override;
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnExistingChanged(int32_t flag, const NotifyContext& ctx) override;

  // ---- operations the system adds ----
  // New-game facility seeding, once per system (the kinds differ in their draw).
  virtual int32_t CreateInitialFacilities(const NotifyContext& ctx) = 0;

  // ---- properties, in the order of the property table ----
  // Loyalty is stored toward side 1 and is refused while the system is not Populated; the four
  // ControlKind fields keep the low two bits of any value.
#define QOR_SYSTEM_INT_PROPERTIES(X)                                                                        \
  X(Loyalty) X(SystemEnergy) X(SystemEnergyAllocated) X(SystemRawMaterial) X(SystemRawMaterialAllocated)     \
  X(SmugglingPercent) X(ProductionModifier) X(TroopRegWithdrawPercent) X(ControlKindBattleWon)               \
  X(ControlKindBattleWithdrew) X(ControlKindUprising) X(ControlKindBattleReady) X(TroopRegSurplus)          \
  X(TroopRegRequired)
#define QOR_SYSTEM_FLAG_PROPERTIES(X)                                                                       \
  X(Populated) X(Explored) X(Uprising) X(NeverBeenControlled) X(Battle) X(Blockade) X(Bombard) X(Assault)    \
  X(Garrisoned) X(Suppressing) X(CombatUnitFastRepair) X(OssarakNearby) X(BattlePending)                    \
  X(LoyaltyCausedCurrentControlKind) X(BattlePendingCausedCurrentBlockade) X(UprisingIncident)               \
  X(InformantIncident) X(DisasterIncident) X(ResourceIncident) X(BlockadeAndBattlePendingManagementRequired)

#define QOR_SYSTEM_DECLARE_INT_(Prop) QOR_INT_PROPERTY(Prop);
#define QOR_SYSTEM_DECLARE_FLAG_(Prop) QOR_FLAG_PROPERTY(Prop);
  QOR_SYSTEM_INT_PROPERTIES(QOR_SYSTEM_DECLARE_INT_)
  QOR_VALUE_PROPERTY(ControlData, ControlData);
  QOR_SYSTEM_FLAG_PROPERTIES(QOR_SYSTEM_DECLARE_FLAG_)
  uint32_t GetSystemFlags() const { return system_flags_; }
  uint32_t GetControlKindWord() const { return control_kind_word_; }

  // Master hooks, one per property in table order; their results do not count for the setters.
#define QOR_SYSTEM_INT_HOOK_(Prop) \
  virtual int32_t On##Prop##Changed(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
#define QOR_SYSTEM_FLAG_HOOK_(Prop) virtual int32_t On##Prop##Changed(int32_t flag, const NotifyContext& ctx);
  QOR_SYSTEM_INT_PROPERTIES(QOR_SYSTEM_INT_HOOK_)
  virtual int32_t OnControlDataChanged(ControlData old_value, ControlData new_value,
                                       const NotifyContext& ctx);
  QOR_SYSTEM_FLAG_PROPERTIES(QOR_SYSTEM_FLAG_HOOK_)

  // View notification handlers, the same order and arguments. The side-2 view reports loyalty toward
  // side 2; Bombard and Assault report (controlling side, new flag).
#define QOR_SYSTEM_INT_NOTIF_(Prop) \
  virtual int32_t Prop##Notif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
#define QOR_SYSTEM_FLAG_NOTIF_(Prop) virtual int32_t Prop##Notif(int32_t flag, const NotifyContext& ctx);
  QOR_SYSTEM_INT_PROPERTIES(QOR_SYSTEM_INT_NOTIF_)
  virtual int32_t ControlDataNotif(ControlData old_value, ControlData new_value, const NotifyContext& ctx);
  QOR_SYSTEM_FLAG_PROPERTIES(QOR_SYSTEM_FLAG_NOTIF_)
#undef QOR_SYSTEM_DECLARE_INT_
#undef QOR_SYSTEM_DECLARE_FLAG_
#undef QOR_SYSTEM_INT_HOOK_
#undef QOR_SYSTEM_FLAG_HOOK_
#undef QOR_SYSTEM_INT_NOTIF_
#undef QOR_SYSTEM_FLAG_NOTIF_

 protected:
  System() = default;

  // The bodies the concrete kinds run for their GameObj operations.
  int32_t ReadSystem(io::istream& in);
  int32_t WriteSystem(io::ostream& out) const;
  int32_t AddToCrcSystem(Crc32& crc) const;
  int32_t ValidateSystem() const;
  int32_t SyncViewSystem(const NotifyContext& ctx);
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
  // The property table and the saved-field lists.
  struct Props;

  uint32_t loyalty_ = 50;
  int32_t system_energy_ = 0;
  int32_t system_energy_allocated_ = 0;
  int32_t system_raw_material_ = 0;
  int32_t system_raw_material_allocated_ = 0;
  int32_t smuggling_percent_ = 0;
  int32_t production_modifier_ = 100;
  int32_t troop_reg_withdraw_percent_ = 100;
  // Bits 0-1 ControlKindBattleWon, 2-3 ControlKindBattleWithdrew, 4-5 ControlKindUprising, 6-7
  // ControlKindBattleReady.
  uint32_t control_kind_word_ = 0;
  int32_t troop_reg_surplus_ = 0;
  int32_t troop_reg_required_ = 0;
  ControlData control_data_;
  uint32_t system_flags_ = 0;
};

// The object's location key through GameObj::GetLocationKey (a system answers its own key); the
// null key when there is none or it cannot be determined.
ObjectKey GetObjectLocationKey(const GameObj* object);

}  // namespace qor
