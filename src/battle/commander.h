// A side's battle AI: decides the side's commands each tick and keeps its own saved state, and the
// built-in commander every side gets unless the options' factory gives it another.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "battle/battle_records.h"
#include "battle/battle_setup.h"

namespace qor::battle {

class Battle;

class Commander {
 public:
  virtual ~Commander() = default;
  // Appends the side's commands for the current tick; it acts only through them.
  virtual void Decide(const Battle& battle, uint8_t side, std::vector<BattleCommand>& out) = 0;
  // Appends the commander's own state.
  virtual void SaveState(std::vector<uint8_t>& out) const = 0;
  // Reads that state back; false when the bytes are not a state it wrote.
  virtual bool RestoreState(std::span<const uint8_t> bytes) = 0;
};

// The built-in commander. It does not command yet: it decides nothing and has no state of its own.
class DefaultCommander : public Commander {
 public:
  DefaultCommander(uint8_t side, CommanderSettings settings) : side_(side), settings_(settings) {}

  void Decide(const Battle& battle, uint8_t side, std::vector<BattleCommand>& out) override;
  void SaveState(std::vector<uint8_t>& out) const override;
  // Only the empty state it writes.
  bool RestoreState(std::span<const uint8_t> bytes) override;

  uint8_t Side() const { return side_; }
  const CommanderSettings& Settings() const { return settings_; }

 private:
  uint8_t side_;
  CommanderSettings settings_;
};

}  // namespace qor::battle
