// Troop regiments: ground units that may be lost when they try to get out of a blockaded system.
#pragma once

#include <cstdint>
#include <memory>

#include "world/combat_unit.h"

namespace qor {

// The DestroyedReason of a regiment lost running a blockade.
inline constexpr int32_t kDestroyedRunningBlockade = 13;

// A troop regiment. Its system hands it the chance of getting away (WithdrawPercent, lowered while the
// system is blockaded); when it starts to move, one percent roll decides, and a failed roll loses it with
// reason 13. Back to 100 whenever it becomes Usable again.
class TroopReg : public Detector {
 public:
  TroopReg() = default;
  ~TroopReg() override = default;

  static constexpr uint32_t kTypeCode = type_code::kTroopReg;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The detector part, then the troop flag word and WithdrawPercent.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  // Scrap, move, confirmed move and object move orders.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code,
                              CheckResult* out) const override;
  int32_t CheckMoveRule(const OrderOrigin& request, CheckResult* out) const override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<TroopReg>(); }
  // The unit hook; a regiment that became Usable may leave freely again.
  int32_t OnUsableChanged(int32_t flag, const NotifyContext& ctx) override;
  // The GameObj hook; a regiment that starts to move rolls against WithdrawPercent.
  int32_t OnEnrouteActiveChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t GetCombatClass() const override { return kCombatClassGround; }

  // Words 28, 29 and 30 of the TroopSD record (0 without one).
  virtual int32_t GetTypeWord28() const { return TypeWord(28); }
  virtual int32_t GetTypeWord29() const { return TypeWord(29); }
  virtual int32_t GetTypeWord30() const { return TypeWord(30); }
  // Three ratings every regiment answers with 0.
  virtual int32_t GetUnusedTroopRating1() const { return 0; }
  virtual int32_t GetUnusedTroopRating2() const { return 0; }
  virtual int32_t GetUnusedTroopRating3() const { return 0; }

  QOR_PROPERTIES(TroopReg);
  QOR_FIELD(uint32_t, troop_flags_);
  // Bit 0 of the troop flag word; setting it loses the regiment.
  QOR_FLAG(DestroyedRunningBlockade, troop_flags_, 1u << 0, PropertyName("TroopRegDestroyedRunningBlockade"),
           Hooked(), OwnNotif());
  // 0..100; written by the system.
  QOR_INT(WithdrawPercent, int32_t, withdraw_percent_, Between(0, 100),
          Message("TroopReg: Invalid WithdrawPercent value!"), Initially(100));
  QOR_END_PROPERTIES();
  uint32_t GetTroopFlagWord() const { return troop_flags_; }
  // Destroys the regiment with reason 13.
  virtual int32_t OnDestroyedRunningBlockadeChanged(int32_t flag, const NotifyContext& ctx);
  // Tells the side, when the flag became set, where the regiment was lost (0x340: parent key, null key).
  virtual int32_t DestroyedRunningBlockadeNotif(int32_t flag, const NotifyContext& ctx);
};

// Regiments 0x10-0x13 of the side under the object that pass the filter.
int32_t CountTroopRegsAt(const GameObj* object, int32_t side, StateFilter state_filter);

}  // namespace qor
