// The per-master data records of units and systems, and the two cost getters on an object's type record.
#pragma once

#include <array>
#include <cstdint>

#include "core/objects/game_obj.h"
#include "core/base/timer_spec.h"

namespace qor {

// The record of every unit (regiments, ships, squadrons, facilities, characters, special forces): the
// GameObjData fields alone. The unit classes derive their own kinds from it.
class UnitObjData : public GameObjData {
 public:
  UnitObjData() = default;
  ~UnitObjData() override = default;
};

// Three int32 indexed by side 1, 2, 3 (side 3 collects the units of no side).
class SideTriple {
 public:
  static bool IsSide(int32_t side) { return side >= 1 && side <= 3; }

  // 0 for another side.
  int32_t Get(int32_t side) const { return IsSide(side) ? values_[static_cast<size_t>(side - 1)] : 0; }
  // Refuses another side (0, nothing changes).
  int32_t Set(int32_t side, int32_t value);

  friend bool operator==(const SideTriple&, const SideTriple&) = default;

 private:
  std::array<int32_t, 3> values_{};
};

// The six timer settings of a system, in the order they are saved.
enum class SystemTimer : int32_t {
  kUprisingEnd,
  kUprisingLoyalty,
  kAssaultLoyalty,
  kBlockadeLoyalty,
  kUprisingPulse,
  kInformant,
};
inline constexpr int32_t kSystemTimerCount = 6;

// The record of a system master: its six timers, the losses counted during a blockade and a battle,
// the battle outcome, the mission words and a small flag word. Every field is zero at construction.
class SystemData : public GameObjData {
 public:
  // Bits of the data flag word.
  static constexpr uint32_t kInitialStronghold = 1u << 0;
  static constexpr uint32_t kPlaced = 1u << 1;
  static constexpr uint32_t kBattleResultPresent = 1u << 2;
  static constexpr uint32_t kBattleReviewPending = 1u << 3;

  // A loss word stays within this bound either way: the blockade totals add four of them, which then
  // always fit in 32 bits.
  static constexpr int32_t kMaxLoss = INT32_MAX / 4;

  SystemData() = default;
  ~SystemData() override = default;

  // The GameObjData fields first, then the six timers, the three per-side triples side by side, the two
  // side words, the three mission words and the flag word, each as one 32-bit word. Read and Write answer
  // 0 when the stream failed; Read also answers 0 for a loss word beyond kMaxLoss or a side word its
  // setter refuses (0 stays allowed for the blockading side: a system never blockaded has none).
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  TimerSpec* GetTimer(SystemTimer timer) { return &timers_[static_cast<size_t>(timer)]; }
  const TimerSpec* GetTimer(SystemTimer timer) const { return &timers_[static_cast<size_t>(timer)]; }

  // Losses of units destroyed with DestroyedReason 14, 15 and 12.
  SideTriple& BlockadeLossesA() { return blockade_losses_a_; }
  const SideTriple& BlockadeLossesA() const { return blockade_losses_a_; }
  SideTriple& BlockadeLossesB() { return blockade_losses_b_; }
  const SideTriple& BlockadeLossesB() const { return blockade_losses_b_; }
  SideTriple& BattleLosses() { return battle_losses_; }
  const SideTriple& BattleLosses() const { return battle_losses_; }

  // The loss word plus one unit's loss, held within kMaxLoss.
  static int32_t AddLoss(int32_t losses, int64_t loss);

  int32_t GetBlockadingSide() const { return blockading_side_; }
  // Only side 1 or 2 is taken; anything else answers 0 and changes nothing.
  int32_t SetBlockadingSide(int32_t side);
  int32_t GetBattleResultSide() const { return battle_result_side_; }
  // Side 0..3; anything else answers 0 and changes nothing.
  int32_t SetBattleResultSide(int32_t side);

  int32_t GetInciteStrength() const { return incite_strength_; }
  void SetInciteStrength(int32_t value) { incite_strength_ = value; }
  int32_t GetSubdueStrength() const { return subdue_strength_; }
  void SetSubdueStrength(int32_t value) { subdue_strength_ = value; }
  int32_t GetInciteLoyaltyShift() const { return incite_loyalty_shift_; }
  void SetInciteLoyaltyShift(int32_t value) { incite_loyalty_shift_ = value; }

  uint32_t GetDataFlags() const { return data_flags_; }
  int32_t HasDataFlag(uint32_t bit) const { return (data_flags_ & bit) != 0 ? 1 : 0; }
  void SetDataFlag(uint32_t bit, int32_t on) {
    data_flags_ = on != 0 ? (data_flags_ | bit) : (data_flags_ & ~bit);
  }

 private:
  std::array<TimerSpec, kSystemTimerCount> timers_{};
  SideTriple blockade_losses_a_;
  SideTriple blockade_losses_b_;
  int32_t blockading_side_ = 0;
  int32_t battle_result_side_ = 0;
  SideTriple battle_losses_;
  int32_t incite_strength_ = 0;
  int32_t subdue_strength_ = 0;
  int32_t incite_loyalty_shift_ = 0;
  uint32_t data_flags_ = 0;
};

// The maintenance-cost word (w23) of the object's type record; 0 without a record or for a record kind
// that carries no costs (only the unit, facility and character kinds do).
int32_t GetMaintenanceCost(const GameObj& object);
// The production-point-cost word (w22) of the type record, under the same rule.
int32_t GetTypePointCost(const GameObj& object);

}  // namespace qor
