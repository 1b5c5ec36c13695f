// Fighter squadrons: combat units of identical craft whose ratings shrink as craft are lost.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "world/combat_unit.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in unit_notifs.h.
class UiNotif1a0;

// A squadron of (squad size) craft, of which SquadSizeDamage are lost. Its type record (FighterSD) gives
// per-craft ratings: each rating is the per-craft value times the squad size, and each loss the same
// value times the craft lost, so the effective rating is (size - lost) x per-craft value. It is destroyed
// when every craft is lost.
class FightSquad : public CombatUnit {
 public:
  FightSquad() = default;
  ~FightSquad() override = default;

  static constexpr uint32_t kTypeCode = type_code::kFightSquad;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The combat-unit part, then SquadSizeDamage.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeShip(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<FightSquad>(); }
  // The primary drive's rating, else the backup's, else the base factor; 0 when not Existing.
  int32_t GetTravelTimeFactor(int32_t flag) const override;
  // A squadron aboard a ship that changes hands looks for a new place instead of changing sides.
  int32_t OnParentControlChanged(const NotifyContext& ctx) override;
  int32_t GetCombatClass() const override { return kCombatClassSquadron; }

  // General parameter 4608 while FastRepair is set, else 4609 (days).
  int32_t GetRepairInterval() const override;
  int32_t GetBombardmentRating() const override { return GetBombardmentBase() - GetBombardmentLoss(); }
  int32_t GetTypeWord28() const override { return ScaleRating(TypeWord(28), GetSquadSize()); }
  int32_t GetTypeWord51() const override { return ScaleRating(TypeWord(51), GetSquadSize()); }
  int32_t GetTripleBValue(int32_t index) const override {
    return ScaleRating(CombatUnit::GetTripleBValue(index), GetSquadSize());
  }
  int32_t GetGridValue(int32_t row, int32_t column) const override {
    return ScaleRating(CombatUnit::GetGridValue(row, column), GetSquadSize());
  }
  int32_t GetShieldLoss() const override { return ScaleRating(TypeWord(28), CraftLost()); }
  int32_t GetWeaponLoss() const override { return ScaleRating(TypeWord(51), CraftLost()); }
  int32_t GetWeaponTripleLoss(int32_t index) const override {
    return ScaleRating(CombatUnit::GetTripleBValue(index), CraftLost());
  }
  int32_t GetWeaponGridLoss(int32_t row, int32_t column) const override {
    return ScaleRating(CombatUnit::GetGridValue(row, column), CraftLost());
  }
  // One craft repaired.
  int32_t RepairStep(const NotifyContext& ctx) override;

  // What one craft of the type carries, as a tactical battle counts each craft: its shield, its torpedoes
  // (word 52) and its guns by arc and weapon kind (the unscaled grid).
  int32_t GetCraftShield() const { return TypeWord(28); }
  int32_t GetCraftTorpedoes() const { return TypeWord(52); }
  int32_t GetCraftGridValue(int32_t row, int32_t column) const { return CombatUnit::GetGridValue(row, column); }
  int32_t GetWord52Total() const { return ScaleRating(TypeWord(52), GetSquadSize()); }
  int32_t GetTypeWord53() const { return TypeWord(53); }
  int32_t GetSquadSize() const { return TypeWord(54); }
  int32_t GetBombardmentBase() const { return TypeWord(55); }
  int32_t GetWord52Loss() const { return ScaleRating(TypeWord(52), CraftLost()); }
  // The squadron's combat value: its type's per-craft weapon rating times the craft it still has.
  int32_t GetStrength() const { return ScaleRating(TypeWord(51), GetSquadSize() - CraftLost()); }
  // A query every squadron answers with 0.
  int32_t GetUnusedSquadronQuery() const { return 0; }
  // The bombardment base times the share of craft lost; 0 for a squadron of size 0.
  int32_t GetBombardmentLoss() const;
  // Damaged := any craft lost.
  int32_t RecomputeDamaged(const NotifyContext& ctx);

  // Battle results. A negative n is refused; repairs stop at no damage, losses at the squad size, and
  // losing the last craft destroys the squadron with the reason.
  int32_t RepairCraft(int32_t n, const NotifyContext& ctx);
  int32_t AddCraftLosses(int32_t n, int32_t destroyed_reason, const NotifyContext& ctx);

  // Craft lost, 0..squad size.
  QOR_PROPERTIES(FightSquad);
  QOR_INT(SquadSizeDamage, int32_t, squad_size_damage_, UpTo(&FightSquad::GetSquadSize),
          Message(" Invalid SquadSizeDamage value!"), Posts<UiNotif1a0>(), Hooked());
  QOR_END_PROPERTIES();
  virtual int32_t OnSquadSizeDamageChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);

 private:

  // The craft lost held to 0..squad size: a damaged saved game must not push the rules' arithmetic out of
  // range.
  int32_t CraftLost() const { return std::clamp(squad_size_damage_, 0, std::max(GetSquadSize(), 0)); }
};

// Squadrons 0x1C-0x1F of the side under the object that pass the filter.
int32_t CountFightSquadsAt(const GameObj* object, int32_t side, StateFilter state_filter);

}  // namespace qor
