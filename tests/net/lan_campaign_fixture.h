// LAN campaigns in one process: each computer an application over a campaign of its own (the flow tests'
// synthetic data, no forces dealt, so no battle comes), whose shell makes the test players and the
// session's LAN player, and the two sessions over 127.0.0.1 on the hand-moved clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/lan_application.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "lan_game_fixture.h"
#include "net/lan_game.h"
#include "sim/campaign_game.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "support/flow_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"

namespace qor::test {

// The test players, with the session's LAN player for kind 6 and every player's message offered to the
// session first, as the application's shell does.
class LanTestShell final : public TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind != PlayerController::kLanKind) return TestShell::CreateController(kind, side);
    std::unique_ptr<PlayerController> made_one = game->CreateLanPlayer(side);
    made.push_back(made_one.get());
    return made_one;
  }
  int32_t IsLanGuest() override { return game->IsGuest() ? 1 : 0; }
  int32_t LanGameActive() override { return game->IsActive() ? 1 : 0; }
  bool LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) override { return game->Submit(message, side); }
  net::LanGame* game = nullptr;
};

// One computer's application: a campaign of its own whose flow is made afresh for every new or loaded
// game; it notes the galaxy screens it opened and the updates it was told of.
class CampaignLanApplication final : public FakeLanApplication {
 public:
  explicit CampaignLanApplication(net::LanGame& game) : synthetic_(FlowCampaignData()) {
    RegisterTestClasses();
    shell.game = &game;
    SetSetupStages(campaign(), &stages);
  }
  ~CampaignLanApplication() override {
    CampaignScope scope(campaign());
    flow.reset();
  }

  Campaign& campaign() const { return synthetic_.campaign(); }
  GameStepDriver* driver() const { return flow != nullptr ? flow->GetStepDriver() : nullptr; }
  GameSession* session() const { return driver() != nullptr ? driver()->GetSession() : nullptr; }

  int32_t LanFlowState() override { return flow != nullptr ? flow->GetState() : -1; }
  bool LanStepInProgress() override {
    return driver() != nullptr && driver()->GetCycleState() != GameStepDriver::kTickGate;
  }
  void LanPollPlayers() override {
    ++player_polls;
    if (session() != nullptr) session()->PollPlayers();
  }
  BattleFlow* LanBattleFlow() override { return flow.get(); }
  bool LanStartNewGame(int32_t side, const GameSettings& settings) override {
    started_sides.push_back(side);
    CampaignScope scope(campaign());
    flow = std::make_unique<BattleFlow>(campaign(), shell);
    return flow->StartNewGame(settings, kLanGameKind, side) != 0;
  }
  bool LoadLanCampaign(std::span<const uint8_t> snapshot, int32_t side, bool paused, bool link_usable) override {
    {
      CampaignScope scope(campaign());
      flow = std::make_unique<BattleFlow>(campaign(), shell);
      if (!app::LoadLanGame(*flow, snapshot, side)) return false;
    }
    StartLanCampaignUi(side, paused, link_usable);
    return true;
  }
  void StartLanCampaignUi(int32_t side, bool paused, bool link_usable) override {
    ui_starts.push_back({side, paused, link_usable, true});
  }
  void LanCampaignUpdated() override { ++updates_applied; }

  // One frame of the run loop in this computer's campaign: the poll, the flow's step when the session
  // allows it, the end of the frame. Answers whether the flow stepped.
  bool Frame(net::LanGame& game) {
    CampaignScope scope(campaign());
    game.PollFrame(*this);
    const bool step = game.CanStepGame() && flow != nullptr;
    if (step) flow->Step(nullptr);
    game.EndFrame(*this);
    return step;
  }

  LanTestShell shell;
  RecordingSetupStages stages;
  std::unique_ptr<BattleFlow> flow;
  std::vector<int32_t> started_sides;
  std::vector<Indicators> ui_starts;
  int updates_applied = 0;

 private:
  SyntheticCampaign synthetic_;
};

// One computer: its session and its application.
struct LanComputer {
  LanComputer(GameDataInstall& install, ManualLanClock& clock) {
    net::LanGameOptions options;
    options.config = &install.config;
    options.clock = &clock;
    options.savedGamesFolder = [] { return std::string("Saved"); };
    options.errorLog = [this](const std::string& line) { log.push_back(line); };
    game = std::make_unique<net::LanGame>(options);
    app = std::make_unique<CampaignLanApplication>(*game);
  }
  ~LanComputer() {
    CampaignScope scope(app->campaign());
    game.reset();
  }
  bool Frame() { return app->Frame(*game); }
  net::LanGameState& state() { return game->Record(); }

  std::vector<std::string> log;
  std::unique_ptr<net::LanGame> game;
  std::unique_ptr<CampaignLanApplication> app;
};

// A host and a guest, connected, each in its own campaign.
struct LanCampaignPair {
  GameDataInstall install;
  ManualLanClock clock;
  LanComputer host{install, clock};
  LanComputer guest{install, clock};

  void Frames() {
    host.Frame();
    guest.Frame();
  }
  bool Until(const std::function<bool()>& done) { return PollUntil([&] { Frames(); }, done); }
  bool Connect() {
    if (!host.game->Host("Pair", 0) || !guest.game->Join("127.0.0.1", host.game->GetPort())) return false;
    return Until([&] { return host.state().handshakeDone && guest.state().handshakeDone; });
  }
  // Both ready: the guest first (the host's ready state reaches it after the settings).
  bool ReadyBoth() {
    guest.game->SetReady(true);
    host.game->SetReady(true);
    return Until([&] { return host.state().peerReady && guest.state().peerReady; });
  }
  // Connected, ready, started, the snapshot loaded on the guest and acknowledged.
  bool StartCampaign(const net::LanCampaignSettings* settings = nullptr) {
    if (!Connect()) return false;
    if (settings != nullptr) host.game->SetCampaignSettings(*settings);
    if (!Until([&] { return guest.state().settings == host.state().settings; })) return false;
    if (!ReadyBoth() || !host.game->StartCampaign(*host.app)) return false;
    return Until([&] { return guest.state().campaignRunning && !host.state().awaitingSnapshotAck && host.state().campaignRunning; });
  }
};

}  // namespace qor::test
