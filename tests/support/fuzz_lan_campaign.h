// The LAN campaign frames for the fuzz targets of the guest's campaign: one computer (a session with no
// link and an application over a campaign of its own, the flow tests' synthetic one, whose game flow is
// made afresh for every campaign), the host's frames as the guest's dispatcher takes them, and the real
// snapshots and updates a host of that campaign sends, for the seeds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/lan_application.h"
#include "app/replica_notifications.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "minwin/config_store.h"
#include "net/lan_game.h"
#include "net/lan_session_messages.h"
#include "support/flow_game.h"
#include "support/fuzz_seeds.h"
#include "support/lan_link_fixture.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"

namespace qor::test {

// The campaign id of the host the frames come from.
inline constexpr const char* kFuzzLanCampaignId = "fuzz-campaign-0001";

// One computer of a LAN campaign: the session and the application it runs in. The application is the real
// road for a campaign (app::LoadLanGame for a guest's snapshot, BattleFlow::StartNewGame for a host's), the
// players are the test players with the session's LAN player for the other side, and nothing is shown.
class FuzzLanComputer final : public app::LanApplication {
 public:
  // A guest (the default) or a host, the session already past its hello and in the lobby.
  explicit FuzzLanComputer(bool hosting = false);
  ~FuzzLanComputer() override;
  FuzzLanComputer(const FuzzLanComputer&) = delete;
  FuzzLanComputer& operator=(const FuzzLanComputer&) = delete;

  net::LanGame& game() { return *game_; }
  net::LanGameState& state() { return game_->Record(); }
  Campaign& campaign() const { return synthetic_.campaign(); }
  BattleFlow* flow() const { return flow_.get(); }
  GameStepDriver* driver() const { return flow_ != nullptr ? flow_->GetStepDriver() : nullptr; }

  // The frame handed to the session's dispatcher, in this computer's campaign.
  void Receive(net::LanFrameType type, std::span<const uint8_t> payload);
  // Frames of the run loop, in this computer's campaign: the session's poll, the flow's step when the
  // session allows it, the end of the frame.
  void Frames(int32_t count);
  // Steps of the flow alone, as a host's frames step it while its link is up.
  void Steps(int32_t count);
  // The driver's saved game, as the host sends it; empty without a game.
  std::vector<uint8_t> SavedGame();
  // The world replica of the game as it stands, as the host sends it; empty without a game.
  std::vector<uint8_t> Replica();
  // Host: a new LAN campaign for side 1 in strategic play, as the session starts one; false when it did not.
  bool StartCampaign();

  // ---- app::LanApplication ----
  void LanSetTitle(const std::string&) override {}
  std::string LanNormalTitle() override { return "Qorvessan"; }
  bool LanSetStatusLine(const std::string&) override { return true; }
  void LanUpdateIndicators(int32_t, bool, bool, bool) override {}
  void LanSwitchPhase(int32_t) override {}
  int32_t LanFlowState() override { return flow_ != nullptr ? flow_->GetState() : -1; }
  bool LanStepInProgress() override;
  int32_t LanUiPhase() override { return 8; }
  void LanPollPlayers() override;
  BattleFlow* LanBattleFlow() override { return flow_.get(); }
  bool LanStartNewGame(int32_t side, const GameSettings& settings) override;
  bool LoadLanCampaign(std::span<const uint8_t> snapshot, int32_t side, bool paused, bool link_usable) override;
  void StartLanCampaignUi(int32_t, bool, bool) override {}
  void LanCampaignUpdated() override {}
  app::ReplicaNotifications& LanReplicaNotifications() override { return notifications_; }

 private:
  // The test players, with the session's LAN player for kind 6.
  class Shell final : public TestShell {
   public:
    std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;
    int32_t IsLanGuest() override;
    int32_t LanGameActive() override;
    bool LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) override;
    net::LanGame* game = nullptr;
  };
  // Whom an update tells of the copies it changed: nobody here.
  class Quiet final : public app::ReplicaNotifications {
   public:
    int32_t PlayerSide() override { return 2; }
    void ObjectMoved(ObjectKey, GameObj*, ObjectKey, GameObj*) override {}
    void ObjectChanged(ObjectKey, GameObj*) override {}
    void RefreshObject(ObjectKey, GameObj*) override {}
  };

  minwin::ConfigStore config_;
  ManualLanClock clock_;
  SyntheticCampaign synthetic_;
  RecordingSetupStages stages_;
  Shell shell_;
  Quiet notifications_;
  std::unique_ptr<net::LanGame> game_;
  std::unique_ptr<BattleFlow> flow_;
};

// The payload of the host's CampaignSnapshot frame for the saved game: the version, the lobby settings,
// the campaign's id and name, the pause flag, the snapshot and its hash, as the host writes them.
std::vector<uint8_t> CampaignSnapshotPayload(std::span<const uint8_t> snapshot,
                                             const net::LanCampaignSettings& settings = {});

// The snapshots and updates a host of the fuzz campaign sends: its snapshot as the campaign starts (the one
// the update target's guest loads) and some days on, and its updates after the start. Empty when the
// host's campaign did not start.
struct LanCampaignFrames {
  std::vector<uint8_t> start_snapshot;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> snapshots;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> updates;
};
LanCampaignFrames HostCampaignFrames();
// Those frames as the seeds of the lan_campaign_snapshot and lan_campaign_update targets.
std::vector<FuzzSeed> LanCampaignFuzzSeeds();

}  // namespace qor::test
