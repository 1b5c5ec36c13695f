// A step driver over a campaign of its own (on shared static data) with the test players: a new game set up
// through the driver's own loop, whole steps, and the state checksum, for tests that run games side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "sim/game_step_driver.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"

namespace qor::test {

class DriverGame {
 public:
  // Bounds a set-up or a step that never finishes.
  static constexpr int32_t kMaxCalls = 1000000;

  // The campaign (with the game's own registrations and the mission manager's stand-in) owns the driver;
  // the players are the shell's (a TestShell when none is given).
  explicit DriverGame(std::shared_ptr<const StaticData> data, std::unique_ptr<TestShell> shell = nullptr);
  ~DriverGame();
  DriverGame(const DriverGame&) = delete;
  DriverGame& operator=(const DriverGame&) = delete;

  // A session of the game kind and local side, then StartNewGame and SetUpStep until set-up is complete
  // (the start allowed at once), then Resume. 1 when set-up completed.
  int32_t NewGame(uint32_t game_kind, int32_t local_side, const GameSettings& settings);
  // Calls CycleStep until the cycle has gone round once (left state 0 and come back). 1 when it did.
  int32_t RunStep();
  // The game manager's state checksum, freshly computed; 0 without a manager.
  uint32_t StateChecksum();
  // The driver's saved form; empty when the save failed.
  std::vector<uint8_t> Save();
  // The driver's saved form, written into storage the game keeps for it: valid until the next call,
  // empty when the save failed. For a save that is only compared, it costs no fresh block per save.
  std::span<const uint8_t> SaveInPlace();
  // The session's saved form alone (its players, their queues and ids, its generator); empty without a
  // session or when the save failed.
  std::vector<uint8_t> SessionBytes();
  // A fresh driver in place of the campaign's, reading the bytes; 1 when the load succeeded.
  int32_t Load(const std::vector<uint8_t>& bytes);

  Campaign& campaign() const { return synthetic_.campaign(); }
  TestShell& shell() { return *shell_; }
  GameStepDriver& driver() const { return *driver_; }
  GameRoot* root() const { return ObjectsOf(campaign()).running_root; }

 private:
  std::unique_ptr<TestShell> shell_;
  SyntheticCampaign synthetic_;
  GameStepDriver* driver_;
  // The size of the last saved form, the room the next save starts with.
  size_t last_save_bytes_ = 0;
  io::MemoryWriter in_place_writer_{io::MemoryWriter::kMaxLimit};
};

}  // namespace qor::test
