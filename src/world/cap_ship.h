// Capital ships and the battle station: hull damage, system hit counters, berths, travel and repair.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/child_iterator.h"
#include "world/combat_unit.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in unit_notifs.h.
class UiNotif1c0;
class UiNotif1c1;
class UiNotif1c2;
class UiNotif1c3;
class UiNotif1c4;
class UiNotif1c5;
class UiNotif1c6;

class Character;

// The record of a ship master: the combat-unit record, then the three accumulators the bombardment
// resolver keeps per ship (fire of type-0x22 defences, fire of type-0x23 defences, shield lost).
class CapShipData : public CombatUnitData {
 public:
  CapShipData() = default;
  ~CapShipData() override = default;

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  int32_t GetAccumulator(int32_t index) const { return accumulators_[index]; }
  void SetAccumulator(int32_t index, int32_t value) { accumulators_[index] = value; }

 private:
  int32_t accumulators_[3] = {0, 0, 0};
};

// Every capital ship and the planet-killing battle station. Ratings come from the CapitalShipSD type
// record and fall with hull damage (HullValueDamage, 0..hull value) and with six 4-bit counters of hits
// taken by ship systems; damage sets Damaged, which (with Usable) runs the repair timer. A ship carries
// troop regiments, squadrons and characters of its side.
class CapShip : public CombatUnit {
 public:
  ~CapShip() override = default;

  // The combat-unit part, then HullValueDamage and the counter word.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override;
  // The combat-unit part, then (sync mode 1) HullValueDamage and the six counters in bit order.
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeShip(side, ctx); }

  // The working hyperdrive's rating: the primary unless it is hit, else the backup unless it is hit;
  // with neither, 0 while deployed and the base factor otherwise. 0 when not Existing.
  int32_t GetTravelTimeFactor(int32_t flag) const override;
  // The combat-unit orders plus rename (515) and order 624.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code,
                              CheckResult* out) const override;
  int32_t IsShipOrFleet() const override { return 1; }
  int32_t CheckRenameRule(const OrderOrigin& request, const std::string& name,
                          CheckResult* out) const override;
  uint32_t CapacityAnswers() const override { return kAnswersRoom; }
  // Refuses (1, 0x24) another side, (1, 0x28) another second side, (1, 0x20) an unfinished ship,
  // (1, 0x22) a destroyed one, (1, 0x21) one en route.
  int32_t CheckRoomFor(int32_t side, int32_t second_side, int32_t order_type, TypeCodeRange child_range,
                       CheckResult* out) const override;
  // Troop and squadron berths (the free count may be negative); characters are unlimited; nothing else
  // applies.
  int32_t GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies, int32_t* unlimited,
                          int32_t* free_count, CheckResult* out) const override;
  std::unique_ptr<GameObjData> NewData() const override;
  // The unit part; when the ship was lost (DestroyedReason 1..16), the characters aboard roll their injuries.
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t GetCombatClass() const override { return kCombatClassShip; }

  // CapShipFastRepairDays while FastRepair is set, else CapShipRepairDays.
  int32_t GetRepairInterval() const override;
  int32_t GetBombardmentRating() const override;
  int32_t GetShieldLoss() const override;
  int32_t GetSpeedLoss() const override;
  // A hit hyperdrive loses its whole rating.
  int32_t GetPrimaryHyperdriveLoss() const override;
  int32_t GetBackupHyperdriveLoss() const override;
  int32_t GetWeaponLoss() const override;
  int32_t GetWeaponTripleLoss(int32_t index) const override;
  int32_t GetWeaponGridLoss(int32_t row, int32_t column) const override;
  // A tenth of the hull value off the hull damage, then perhaps one hit counter lowered, chosen with
  // probability proportional to the counters' values.
  int32_t RepairStep(const NotifyContext& ctx) override;

  // Squadrons and regiments aboard, Existing ones.
  int32_t CountFightersAboard() const;
  int32_t CountTroopsAboard() const;
  // The common order check.
  int32_t CheckShipOrderRule(const OrderOrigin& request, CheckResult* out) const;
  // Type record words 52..62 (0 without a record).
  int32_t GetHullMaximum() const { return TypeWord(52); }
  int32_t GetTypeWord53() const { return TypeWord(53); }
  int32_t GetTypeWord54() const { return TypeWord(54); }
  int32_t GetTypeWord55() const { return TypeWord(55); }
  int32_t GetTypeWord56() const { return TypeWord(56); }
  int32_t GetBombardmentBase() const { return TypeWord(57); }
  int32_t GetRepairChance() const { return TypeWord(58); }
  int32_t GetWeaponRechargeRate() const { return TypeWord(59); }
  int32_t GetShieldRechargeRate() const { return TypeWord(60); }
  int32_t GetFighterCapacity() const { return TypeWord(61); }
  int32_t GetTroopCapacity() const { return TypeWord(62); }
  int32_t GetTractorBeamLoss() const;
  // Three queries every ship answers with 0.
  int32_t GetUnusedShipQuery1() const { return 0; }
  int32_t GetUnusedShipQuery2() const { return 0; }
  int32_t GetUnusedShipQuery3() const { return 0; }
  // The bombardment base scaled by the hull damage; the whole base on a master while its first
  // accumulator holds defence fire.
  int32_t GetHullDamageLoss() const;
  // Asked with weapon plus tractor hits and backup hits; answers 0.
  int32_t GetRepairChancePenalty(int32_t weapon_and_tractor_hits, int32_t backup_hits) const;
  int32_t GetWeaponRechargeLoss() const;
  int32_t GetShieldRechargeLoss() const;
  // Damaged := hull damage or any hit counter.
  int32_t RecomputeDamaged(const NotifyContext& ctx);

  // Hull damage from a bombardment or a battle: a negative amount is refused; the damage stops at the hull
  // value, and reaching it destroys the ship with the reason.
  int32_t AddHullDamage(int32_t amount, int32_t destroyed_reason, const NotifyContext& ctx);
  // A negative amount is refused; the damage stops at 0.
  int32_t ReduceHullDamage(int32_t amount, const NotifyContext& ctx);
  // Run after the hull damage of a bombardment hit (the same amount): a ship with no hull left is
  // destroyed; otherwise a roll against the share of the remaining hull the hit took may hit a ship
  // system through data table 5. 0 when the table has no entry or names no known effect.
  int32_t ApplySystemHits(int32_t amount, int32_t destroyed_reason, const NotifyContext& ctx);
  int32_t HasPrimaryHyperdrive() const { return GetPrimaryHyperdriveRating() != 0 ? 1 : 0; }
  int32_t HasBackupHyperdrive() const { return GetBackupHyperdriveRating() != 0 ? 1 : 0; }
  // The first Existing character aboard of the ship's side whose CommandKind is `kind`; null when none.
  // Answers 1.
  int32_t FindCharacterByCommandKind(int32_t kind, Character** out) const;
  // The per-ship tally the fleet's validation sums; it counts no character. Answers 1.
  int32_t CountCharactersAboard(int32_t* out) const;

  // The bombardment resolver's accumulators (A: type-0x22 fire, B: type-0x23 fire, C: shield lost). The
  // setters do nothing and the getters answer 0 without a data record.
  int32_t GetBombardAccumulatorA() const;
  int32_t GetBombardAccumulatorB() const;
  void SetBombardAccumulatorA(int32_t value);
  void SetBombardAccumulatorB(int32_t value);
  void SetBombardAccumulatorC(int32_t value);

  // ---- properties ----
  QOR_PROPERTIES(CapShip);
  QOR_INT(HullValueDamage, int32_t, hull_value_damage_, UpTo(&CapShip::GetHullMaximum), Posts<UiNotif1c0>(),
          Hooked());
  QOR_FIELD(uint32_t, ch_allocated_word_);
  // Bits 0-3, 4-7, 8-11, 12-15 of the counter word, each 0..CapShipHitMaximum.
  QOR_BITS(ShieldRechargeRateCHAllocated, ch_allocated_word_, 0, 4, UpTo(&CapShip::HitCounterMaximum),
           Posts<UiNotif1c1>(), Hooked());
  QOR_BITS(WeaponRechargeRateCHAllocated, ch_allocated_word_, 4, 4, UpTo(&CapShip::HitCounterMaximum),
           Posts<UiNotif1c2>(), Hooked());
  QOR_BITS(TractorBeamPowerCHAllocated, ch_allocated_word_, 8, 4, UpTo(&CapShip::HitCounterMaximum),
           Posts<UiNotif1c3>(), Hooked());
  QOR_BITS(SpeedCHAllocated, ch_allocated_word_, 12, 4, UpTo(&CapShip::HitCounterMaximum), Posts<UiNotif1c4>(),
           Hooked());
  // Bits 16-19 and 20-23: 0..1 on a ship with that drive, else only 0.
  QOR_BITS(PrimaryHyperdriveModifierCHAllocated, ch_allocated_word_, 16, 4, UpTo(&CapShip::HasPrimaryHyperdrive),
           Posts<UiNotif1c5>(), Hooked());
  QOR_BITS(BackupHyperdriveModifierCHAllocated, ch_allocated_word_, 20, 4, UpTo(&CapShip::HasBackupHyperdrive),
           Posts<UiNotif1c6>(), Hooked());
  QOR_END_PROPERTIES();
  uint32_t GetCHAllocatedWord() const { return ch_allocated_word_; }

  virtual int32_t OnHullValueDamageChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnShieldRechargeRateCHAllocatedChanged(int32_t old_value, int32_t new_value,
                                                         const NotifyContext& ctx);
  virtual int32_t OnWeaponRechargeRateCHAllocatedChanged(int32_t old_value, int32_t new_value,
                                                         const NotifyContext& ctx);
  virtual int32_t OnTractorBeamPowerCHAllocatedChanged(int32_t old_value, int32_t new_value,
                                                       const NotifyContext& ctx);
  virtual int32_t OnSpeedCHAllocatedChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnPrimaryHyperdriveModifierCHAllocatedChanged(int32_t old_value, int32_t new_value,
                                                                const NotifyContext& ctx);
  virtual int32_t OnBackupHyperdriveModifierCHAllocatedChanged(int32_t old_value, int32_t new_value,
                                                               const NotifyContext& ctx);

 protected:
  CapShip() = default;

 private:
  // The rule bound of every hit counter.
  int32_t HitCounterMaximum() const;
  // The rating b after a counter h and the hull damage: b - b (M - h) / M (H - D) / H; 0 when M or H is 0.
  int32_t HitLoss(int32_t base, int32_t hits) const;
  const CapShipData* GetShipData() const;
  // For a write into the record: the copy is marked changed.
  CapShipData* MutableShipData();
  // The hull damage held to 0..hull value: a damaged saved game must not push the rules' arithmetic out
  // of range.
  int32_t BoundedHullDamage() const;
  int32_t HitCounterSum() const;
};

class CapitalShip final : public CapShip {
 public:
  static constexpr uint32_t kTypeCode = type_code::kCapitalShip;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<CapitalShip>(); }
};

// The battle station: a ship like the others; what sets it apart belongs to the systems and the
// bombardment rules, which recognise it by its type code.
class Ossarak final : public CapShip {
 public:
  static constexpr uint32_t kTypeCode = type_code::kOssarak;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Ossarak>(); }
};

// Children 0x14-0x1B of the parent with that control side that pass the filter.
int32_t CountCapShipsWithControl(const GameObj* parent, int32_t side, StateFilter state_filter);

}  // namespace qor
