// The battle behind the screen in a campaign battle: the engine's Battle as a BattleSource. The engine
// refuses what the screen must not do (any command once decided or over, one naming a unit or group that
// is missing or not of its side, one its checks for the kind refuse) and raises an older tick to its own.
#pragma once

#include <cstdint>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle {
class Battle;
}

namespace qor::battle_ui {

class LiveBattle final : public BattleSource {
 public:
  // Over the battle, which outlives the source.
  explicit LiveBattle(battle::Battle& battle) : battle_(battle) {}

  bool SubmitCommand(const BattleCommand& command) override;
  void Step() override;
  // Before the outcome is decided this changes nothing.
  void SkipAftermath() override;
  bool IsFinished() const override;
  int64_t CurrentTick() const override;
  void SetAiControl(uint8_t side, bool on) override;
  void Advance(float fraction, ScreenFrame& out) override;
  UnitDetails& QueryUnit(UnitDetails& out, int32_t unit) override;

  battle::Battle& GetBattle() const { return battle_; }

 private:
  battle::Battle& battle_;
};

}  // namespace qor::battle_ui
