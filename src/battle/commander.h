// A side's battle AI: decides the side's commands each tick and keeps its own saved state, and the
// built-in commander every side gets unless the options' factory gives it another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "battle/battle_records.h"
#include "battle/battle_setup.h"
#include "battle/task_force_targets.h"

namespace qor::battle {

class Battle;
struct World;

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

// The built-in commander: sets its side's doctrines, pulls damaged ships out, recalls squadrons to
// carriers about to jump, aims the station's main weapon, sends torpedo flights against an enemy station,
// leads a general withdrawal and gives fleet signals. Every command it gives has one unit, one group or
// no addressee; a withdrawal of many units is one Withdraw command per unit.
class DefaultCommander : public Commander {
 public:
  struct Candidate {
    int32_t unit = -1;
    int64_t firstTick = 0;
    friend bool operator==(const Candidate&, const Candidate&) = default;
  };
  static constexpr uint8_t kStateVersion = 1;
  static constexpr size_t kStateHeaderSize = 25;
  static constexpr size_t kCandidateSize = 12;

  // Profile and pace above 2 are taken as 2.
  DefaultCommander(uint8_t side, CommanderSettings settings);

  void Decide(const Battle& battle, uint8_t side, std::vector<BattleCommand>& out) override;
  void SaveState(std::vector<uint8_t>& out) const override;
  // An empty span resets the state to a fresh commander's, keeping profile, pace and keepDoctrines.
  bool RestoreState(std::span<const uint8_t> bytes) override;

  uint8_t Side() const { return side_; }
  uint8_t Profile() const { return profile_; }
  uint8_t Pace() const { return pace_; }
  bool Started() const { return started_ != 0; }
  bool KeepDoctrines() const { return keepDoctrines_ != 0; }
  int64_t NextDecisionTick() const { return nextDecisionTick_; }
  int64_t WithdrawalTick() const { return withdrawalTick_; }
  const std::vector<Candidate>& WithdrawCandidates() const { return withdrawCandidates_; }

 private:
  // `strength` holds both sides' strengths, by side.
  void DecideFully(const World& world, std::span<const float> strength, uint8_t side, std::vector<BattleCommand>& out);
  void CheckDamagedShips(const World& world, uint8_t side, std::vector<BattleCommand>& out);

  uint8_t side_;
  uint8_t profile_;
  uint8_t pace_;
  uint8_t started_ = 0;
  uint8_t keepDoctrines_ = 0;
  int64_t nextDecisionTick_ = 0;
  int64_t withdrawalTick_ = -1;
  std::vector<Candidate> withdrawCandidates_;
  // An own ship or station a screen could guard, with its worth.
  struct ScreenCandidate {
    int32_t unit;
    double score;
  };

  // Working room of one decision, kept so that a decision allocates nothing.
  std::vector<SteadyDamageRates> fleetFire_;
  std::vector<ScreenCandidate> screenCandidates_;
};

}  // namespace qor::battle
