// LAN campaigns in one process: each computer an application over a campaign of its own (the flow tests'
// synthetic data, no forces dealt, so no battle comes), whose shell makes the test players and the
// session's LAN player, and the two sessions over 127.0.0.1 on the hand-moved clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/lan_application.h"
#include "core/base/campaign.h"
#include "core/objects/notif_payload.h"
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

// The local human of a LAN test: it answers each battle question with what the test set (0: not yet)
// and notes every question it was asked, by phase (0 how to fight, 1 confirm the result).
class LanTestHuman final : public TestHuman {
 public:
  using TestHuman::TestHuman;
  void AskBattleChoice(int32_t tick, ObjectKey key, int32_t) override {
    asked.push_back(0);
    if (journal != nullptr) journal->push_back("ask 0");
    SetBattleRequest(tick, key);
    SetChoice(choose_answer, weight);
  }
  void AskBattleDone(int32_t tick, ObjectKey key, int32_t) override {
    asked.push_back(1);
    if (journal != nullptr) journal->push_back("ask 1");
    SetBattleRequest(tick, key);
    SetChoice(done_answer, 0.0f);
  }
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override {
    if (journal != nullptr) journal->push_back("notification");
    TestHuman::ReceiveNotification(std::move(payload));
  }
  // The player decides later, as a dialog's button would.
  void Decide(int32_t choice, float choice_weight) { SetChoice(choice, choice_weight); }

  int32_t choose_answer = kChoiceResolve;
  int32_t done_answer = kChoiceDone;
  float weight = 0.5f;
  std::vector<int32_t> asked;
  // Where the questions and notifications are noted in order with the computer's updates; may be null.
  std::vector<std::string>* journal = nullptr;
};

// The test players, with the session's LAN player for kind 6 and every player's message offered to the
// session first, as the application's shell does.
class LanTestShell final : public TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kHumanKind) {
      auto human = std::make_unique<LanTestHuman>(side);
      human->choose_answer = choose_answer;
      human->done_answer = done_answer;
      human->journal = &journal;
      made.push_back(human.get());
      return human;
    }
    if (kind != PlayerController::kLanKind) return TestShell::CreateController(kind, side);
    std::unique_ptr<PlayerController> made_one = game->CreateLanPlayer(side);
    made.push_back(made_one.get());
    return made_one;
  }
  int32_t IsLanGuest() override { return game->IsGuest() ? 1 : 0; }
  int32_t LanGameActive() override { return game->IsActive() ? 1 : 0; }
  bool LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) override { return game->Submit(message, side); }
  net::LanGame* game = nullptr;
  // What the humans made from here on answer.
  int32_t choose_answer = PlayerController::kChoiceResolve;
  int32_t done_answer = PlayerController::kChoiceDone;
  // The humans' questions and notifications and the application's updates, in order.
  std::vector<std::string> journal;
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
  void LanCampaignUpdated() override {
    ++updates_applied;
    shell.journal.push_back("update");
  }
  // The local human, when it is a LAN test human.
  LanTestHuman* human() const {
    return session() != nullptr ? dynamic_cast<LanTestHuman*>(session()->GetLocalHuman()) : nullptr;
  }
  // Steps the flow (in this computer's campaign) until it stands in `state`; false when it never did.
  bool StepUntilState(int32_t state) {
    CampaignScope scope(campaign());
    for (int32_t i = 0; i < 200000 && flow != nullptr && flow->GetState() != state; ++i) flow->Step(nullptr);
    return flow != nullptr && flow->GetState() == state;
  }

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

// One computer: its session and its application, its checkpoints in a folder of its own under the
// installation (the two share the game data).
struct LanComputer {
  LanComputer(GameDataInstall& install, ManualLanClock& clock, const std::string& saves = "saves")
      : config(install.config) {
    config.Set("multiplayer_save_dir", (install.dir.path() / saves).string());
    net::LanGameOptions options;
    options.config = &config;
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

  minwin::ConfigStore config;
  std::vector<std::string> log;
  std::unique_ptr<net::LanGame> game;
  std::unique_ptr<CampaignLanApplication> app;
};

inline uint32_t TickOf(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  return GameStepDriverCurrentTick();
}

// A frame as the session's dispatcher takes it, in the computer's campaign.
inline void Deliver(LanComputer& computer, net::LanFrameType type, const net::Bytes& payload) {
  CampaignScope scope(computer.app->campaign());
  computer.game->HandleFrame(static_cast<uint32_t>(type), payload);
}

// A notification of an IntPair code for the side's view.
inline std::unique_ptr<NotifPayload> Notification(int32_t side, int32_t value = 7) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(0x100);
  auto* pair = dynamic_cast<IntPairPayload*>(payload.get());
  if (pair == nullptr) return nullptr;
  pair->SetViewIndex(side);
  pair->SetValues(value, value + 1);
  return payload;
}

// A host and a guest, connected, each in its own campaign.
struct LanCampaignPair {
  GameDataInstall install;
  ManualLanClock clock;
  LanComputer host{install, clock, "host-saves"};
  LanComputer guest{install, clock, "guest-saves"};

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
