// A game flow over a small campaign of its own for the flow's tests: players whose battle answers the test
// sets, a shell that notes what the flow asks of the application, an optional fake battle presentation,
// and the calls that start a game, place a battle and step the flow through the day's battles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/object_key.h"
#include "flow/battle_flow.h"
#include "sim/setup_stages.h"
#include "support/fake_battle_presentation.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"

namespace qor {
class System;
}

namespace qor::test {

// The flow tests' campaign data (a core sector of ten systems with the capital, a rim sector with side 1's
// home and the system side 1 starts from, no forces dealt), with the changes made to it; as it is when
// nothing changes it.
std::shared_ptr<const StaticData> FlowCampaignData(const std::function<void(install::CampaignData&)>& change = {});

// The new-game set-up stages, noting every stage that failed, so that a fixture knows its game was set
// up whole.
class RecordingSetupStages final : public SetupStages {
 public:
  int32_t RunStage(GameRoot& root, int32_t* result) const override;
  const std::vector<int32_t>& failed() const { return failed_; }

 private:
  mutable std::vector<int32_t> failed_;
};

// An AI and a human that confirm a battle's result with the answer they are given.
class FlowAi : public TestAi {
 public:
  using TestAi::TestAi;
  void AskBattleDone(int32_t tick, ObjectKey key, int32_t value) override;
  int32_t done_answer = kChoiceDone;
};

class FlowHuman : public TestHuman {
 public:
  using TestHuman::TestHuman;
  void AskBattleDone(int32_t tick, ObjectKey key, int32_t value) override;
  int32_t done_answer = kChoiceDone;
};

// The application as the flow's tests see it: the players' battle answers, the LAN and multiplayer
// flags, the phases the flow asked for and the screen state it saves.
class FlowShell : public TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;
  int32_t LanGameActive() override { return lan_active; }
  int32_t MultiplayerGameFlag() override { return multiplayer; }
  void QuitToPhase(int32_t phase) override { phases.push_back(phase); }
  void RefreshStatusPanel() override { ++status_refreshes; }
  // A word of screen state (`screen_word`), which a load reads (into `screen_read`) and keeps; with
  // `screen_fails` the reading fails after it was kept. A check reads the word and keeps nothing.
  int32_t SaveScreenState(io::ostream& out) override;
  int32_t LoadScreenState(io::istream& in) override;
  int32_t CheckScreenState(io::istream& in) override;

  int32_t human_answer = PlayerController::kChoiceResolve;
  // What the humans it makes answer when asked whether their introduction is still to come.
  int32_t human_introduction_to_come = 0;
  int32_t ai_answer = PlayerController::kChoiceResolve;
  int32_t lan_active = 0;
  int32_t multiplayer = 0;
  std::vector<int32_t> phases;
  int32_t status_refreshes = 0;
  int32_t screen_word = 0x5C5C;
  int32_t screen_read = 0;
  bool screen_fails = false;
};

// A fleet of `ships` ships for each side in the third system of the campaign's first sector (populated,
// explored, held by side 1), so that a battle is pending there; false when the game refused. The
// system's key goes into `system`.
bool PlaceBattleIn(Campaign& campaign, int32_t ships, ObjectKey* system);

// A campaign over a galaxy of one sector of ten systems, with a flow over it; with `presentation` a fake battle
// presentation is installed on the campaign.
class FlowGame {
 public:
  static constexpr int32_t kMaxSteps = 200000;

  explicit FlowGame(bool presentation = false, std::shared_ptr<const StaticData> data = nullptr);
  ~FlowGame();
  FlowGame(const FlowGame&) = delete;
  FlowGame& operator=(const FlowGame&) = delete;

  Campaign& campaign() const { return synthetic_.campaign(); }
  BattleFlow& flow() { return *flow_; }
  FlowShell& shell() { return *shell_; }
  // Null unless made with one.
  FakeBattlePresentation* presentation() { return presentation_.get(); }
  // The set-up stages that failed in the games started so far.
  const std::vector<int32_t>& failed_stages() const { return stages_.failed(); }

  // A new local game for the side (0: both AI), through set-up into strategic play with the tick gate
  // open, as the application does once the galaxy screen shows. 1 when it got there with every set-up
  // stage succeeding.
  int32_t Start(int32_t local_side, int32_t galaxy_size = 1, int32_t seed = 4242);
  // A fleet of the side's ships (`ships` of them) for each side in a system of the galaxy that side 1
  // holds, so that a battle is pending there; false when the game refused.
  bool PlaceBattle(int32_t ships = 1);
  // The battle system's master (after PlaceBattle).
  System* BattleSystem() const;
  // Steps until the flow left strategic play and came back to it, or stands in `stop_at`; the states it
  // went through, starting with the one it stood in.
  std::vector<int32_t> RunBattles(std::optional<int32_t> stop_at = std::nullopt);
  ObjectKey battle_system() const { return battle_system_; }

  // The flow's saved block; empty when the save answered 0.
  std::vector<uint8_t> Save();
  // Restores the flow from the bytes; answers its ok word, 0 when the restore was refused.
  uint32_t Restore(const std::vector<uint8_t>& bytes);

 private:
  std::unique_ptr<FlowShell> shell_;
  RecordingSetupStages stages_;
  SyntheticCampaign synthetic_;
  std::unique_ptr<FakeBattlePresentation> presentation_;
  std::unique_ptr<BattleFlow> flow_;
  ObjectKey battle_system_;
};

}  // namespace qor::test
