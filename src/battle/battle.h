// The battle facade: the one object through which the program runs a tactical battle. It owns the world
// and both sides' commanders, takes commands, steps the battle and saves and restores it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/battle_records.h"
#include "battle/battle_setup.h"
#include "battle/commander.h"
#include "battle/screen_frame.h"
#include "battle/world.h"

namespace qor::battle {

class Battle {
 public:
  // Builds the world from the setup and options, then both commanders. None, with the reason, when the
  // setup or the options cannot make a battle.
  static std::unique_ptr<Battle> Create(const BattleSetup& setup, const BattleOptions& options,
                                        std::string* error = nullptr);
  // Rebuilds a battle from SaveState bytes under the setup and options it was saved with. On success the
  // span has been read to its end; on any failure it is left as it was and the answer is none.
  static std::unique_ptr<Battle> RestoreState(const BattleSetup& setup, const BattleOptions& options,
                                              std::span<const uint8_t>& bytes, std::string* error = nullptr);

  // The world of Create steps 1 to 4 (defaults, setup and options copies, set-up), before any commander:
  // the world RestoreState reads a saved state into. None, with the reason, as Create.
  static std::unique_ptr<World> BuildWorld(const BattleSetup& setup, const BattleOptions& options,
                                           std::string* error = nullptr);

  // Deletes commander 1, then commander 0, then the world.
  ~Battle();
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

  // Stamps the command with the current tick when it names an earlier one, checks and logs it, and
  // queues it for its tick or applies it now. False, with nothing logged, once the result is decided or
  // when the check refuses it.
  bool SubmitCommand(const BattleCommand& command);
  // Every AI-controlled side's commander decides; its commands are submitted for its side.
  void AskCommanders();
  // Applies the queued commands whose tick has come, in queue order, each checked again.
  void ApplyDueCommands();
  // One tick, with AI decisions and due commands unless the result is decided.
  void Step();
  // Up to `count` steps, stopping once finished; answers whether it is.
  bool StepTicks(int64_t count);
  // How long the world runs on after the result; a negative or NaN length is none.
  void SetAftermathSeconds(float seconds);
  // Once the result is decided, ends the aftermath at once.
  const World& SkipAftermath();
  bool IsFinished() const { return world_->finished != 0; }
  int64_t CurrentTick() const { return world_->tick; }
  const World& GetWorld() const { return *world_; }
  // Both sides' strengths as the world's SideStrengths answers them. While the commanders decide, one
  // working out serves them all until a command is applied.
  std::array<float, kSideCount> SideStrengths() const;
  const BattleOptions& GetOptions() const { return world_->options; }
  // Hands the side to a fresh commander (unless it already is AI-controlled) or takes it back.
  void SetAiControl(uint8_t side, bool on);
  const Commander* GetCommander(uint8_t side) const {
    return side < kSideCount ? commanders_[side].get() : nullptr;
  }
  std::span<const BattleCommand> GetCommandLog() const { return world_->commandLog; }
  // What became of the sides and units; the game flow reads it once the battle is finished.
  BattleOutcome BuildOutcome() const { return world_->BuildOutcome(); }

  // Fills the screen's frame from the world, `fraction` (0..1) of the current tick already shown. Keeps
  // scratch between calls, so one battle is filled from one thread at a time.
  void FillScreenFrame(float fraction, battle_ui::ScreenFrame& frame) const;
  // The details box of one unit; id -1 and the defaults for a bad index or a unit that takes no part.
  battle_ui::UnitDetails GetUnitDetails(int32_t unit) const { return battle::GetUnitDetails(*world_, unit); }

  // The world's battle state, then each side's commander state behind its 32-bit length.
  std::vector<uint8_t> SaveState() const;
  // The FNV-1a 64 hash of SaveState.
  uint64_t StateDigest() const;

 private:
  explicit Battle(std::unique_ptr<World> world);
  std::unique_ptr<Commander> MakeCommander(uint8_t side) const;
  // Makes room for what the battle's commands hold over its course, from its size, so that a battle under
  // way allocates nothing for the commands its commanders give.
  void ReserveCommandRoom();

  std::unique_ptr<World> world_;
  std::array<std::unique_ptr<Commander>, kSideCount> commanders_;
  // Only what the last fill left for the next to reuse; never part of the battle's state.
  mutable ScreenFrameScratch frameScratch_;
  // Working room of the command passes, never part of the battle's state: a commander's decision, the
  // queued commands that have come due, and the units a command addresses.
  std::vector<BattleCommand> decided_;
  std::vector<BattleCommand> due_;
  std::vector<int32_t> commandUnits_;
  // The length of the state a restored battle was read from: its saves take that room at once instead of
  // growing a byte at a time from empty. Never part of the battle's state.
  size_t restoredStateSize_ = 0;
  // The commanders' shared strengths: kept only while they decide, and none once a command is applied.
  bool asking_ = false;
  mutable std::optional<std::array<float, kSideCount>> askedStrengths_;
};

}  // namespace qor::battle
