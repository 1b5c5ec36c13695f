// A campaign run by the real game manager: the synthetic data set, the manager owned by the campaign, and
// the manager's own host services installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "sim/game_manager.h"
#include "support/synthetic_campaign.h"

namespace qor::test {

// A campaign of its own over shared static data (LoadSyntheticStaticData), whose game-loop services are a
// GameManagerServices, whose set-up stages are the new-game dispatcher's and which owns a GameManager:
// every event the game posts lands in the manager's queues and every serial, the step and the day are the
// manager's. The new game is set up by the manager itself
// (GameManager::NewGame, then GameManager::RunSetupStages until finished). Every call runs in the
// fixture's campaign, whichever is current.
class ManagedGame {
 public:
  explicit ManagedGame(std::shared_ptr<const StaticData> data);
  ~ManagedGame();
  ManagedGame(const ManagedGame&) = delete;
  ManagedGame& operator=(const ManagedGame&) = delete;

  Campaign& campaign() const { return synthetic_.campaign(); }
  GameManager& manager() const { return *manager_; }
  GameRoot* root() const { return manager_->GetRoot(); }

  // NewGame and RunSetupStages until finished (at most `max_calls`); 1 when set-up finished with every
  // stage answering 1.
  int32_t NewGame(const GameSettings& settings, int32_t max_calls = 100000);
  // The manager's share of one step of the cycle: the tick, every event and pending message due, the
  // comparison (with both sides' records taken from the own one, as two computers in step would send
  // them), the recomputation of the own checksum. Answers the number of units Step ran.
  int32_t StepOnce();
  // The own state checksum's final value as computed now (not the record's).
  uint32_t StateChecksumNow() const;
  // The whole manager saved; empty when the save failed.
  std::vector<uint8_t> Save() const;
  // GameManager::Load from the bytes; `why` says why it failed.
  int32_t Load(const std::vector<uint8_t>& bytes, std::string* why = nullptr);

 private:
  GameManagerServices host_;
  SyntheticCampaign synthetic_;
  GameManager* manager_;
};

// The game's classes filed and a ManagedGame over the shared synthetic data, with a new game of galaxy size
// 1 and seed 12345 set up and the events of its set-up run; null when the data or the set-up fails, and
// `why` says which.
std::unique_ptr<ManagedGame> NewSetUpGame(std::string* why);

// The largest synthetic campaign (200 systems) with a new game of NewSetUpGame's settings set up by the
// manager and ten steps played, made once for the whole program and kept to its end, for the benchmarks
// that time the campaign where it stands; the game's classes must be filed first. Null when the data or
// the set-up failed.
ManagedGame* LargestSteppedGame();

}  // namespace qor::test
