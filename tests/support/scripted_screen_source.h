// A battle source for the screen's exact cases: the test writes the frame, the details and what a step
// does; the source counts steps and records every command it is handed, accepting them unless told not to.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::test {

class ScriptedScreenSource final : public battle_ui::BattleSource {
 public:
  bool SubmitCommand(const battle_ui::BattleCommand& command) override {
    commands.push_back(command);
    return accept;
  }
  void Step() override {
    ++steps;
    ++tick;
    if (onStep) onStep(*this);
  }
  void SkipAftermath() override {
    ++skips;
    if (frame.decided != 0) finished = true;
  }
  bool IsFinished() const override { return finished; }
  int64_t CurrentTick() const override { return tick; }
  void SetAiControl(uint8_t side, bool on) override { aiCalls.push_back({side, on}); }
  void Advance(float, battle_ui::ScreenFrame& out) override {
    out = frame;
    out.tick = tick;
    out.finished = finished ? 1 : 0;
  }
  battle_ui::UnitDetails& QueryUnit(battle_ui::UnitDetails& out, int32_t unit) override {
    out = battle_ui::UnitDetails{};
    for (const battle_ui::UnitDetails& d : details) {
      if (d.id == unit) out = d;
    }
    return out;
  }

  // Adds a row (and its details) to the frame and answers it.
  battle_ui::UnitFacts& AddUnit(int32_t id, uint8_t side, float x, float y, uint8_t kind = 0, int32_t typeIndex = 0) {
    battle_ui::UnitFacts row;
    row.id = id;
    row.side = side;
    row.kind = kind;
    row.typeIndex = typeIndex;
    row.position = {x, y};
    row.radius = 40;
    row.hullFraction = 1;
    frame.units.push_back(row);
    battle_ui::UnitDetails d;
    d.id = id;
    details.push_back(d);
    return frame.units.back();
  }

  struct AiCall {
    uint8_t side;
    bool on;
  };
  battle_ui::ScreenFrame frame;
  std::vector<battle_ui::UnitDetails> details;
  std::vector<battle_ui::BattleCommand> commands;
  std::vector<AiCall> aiCalls;
  std::function<void(ScriptedScreenSource&)> onStep;
  bool accept = true;
  bool finished = false;
  int64_t tick = 0;
  int32_t steps = 0;
  int32_t skips = 0;
};

}  // namespace qor::test
