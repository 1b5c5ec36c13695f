// LAN session fixtures: an application that records what the session shows, a synthetic game-data
// installation, and sessions and raw peers over 127.0.0.1 on the hand-moved clock.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/lan_application.h"
#include "minwin/config_store.h"
#include "net/lan_game.h"
#include "support/lan_link_fixture.h"
#include "world_replica_fixture.h"
#include "support/temp_dir.h"

namespace qor::test {

class FakeLanApplication : public app::LanApplication {
 public:
  void LanSetTitle(const std::string& title) override { titles.push_back(title); }
  std::string LanNormalTitle() override { return normal_title; }
  bool LanSetStatusLine(const std::string& text) override {
    status_line = text;
    return true;
  }
  void LanUpdateIndicators(int32_t side, bool paused, bool link_usable, bool redraw) override {
    indicators.push_back({side, paused, link_usable, redraw});
  }
  void LanSwitchPhase(int32_t phase) override { phases.push_back(phase); }
  int32_t LanFlowState() override { return flow_state; }
  bool LanStepInProgress() override { return step_in_progress; }
  int32_t LanUiPhase() override { return ui_phase; }
  void LanPollPlayers() override { ++player_polls; }
  // The lobby's application has no campaign: nothing starts or loads.
  BattleFlow* LanBattleFlow() override { return nullptr; }
  bool LanStartNewGame(int32_t, const GameSettings&) override { return false; }
  bool LoadLanCampaign(std::span<const uint8_t>, int32_t, bool, bool) override { return false; }
  void StartLanCampaignUi(int32_t, bool, bool) override {}
  void LanCampaignUpdated() override {}
  app::ReplicaNotifications& LanReplicaNotifications() override { return notifications; }

  struct Indicators {
    int32_t side;
    bool paused;
    bool link_usable;
    bool redraw;
  };
  std::vector<std::string> titles;
  std::string normal_title = "Normal title";
  std::string status_line;
  std::vector<Indicators> indicators;
  std::vector<int32_t> phases;
  int32_t flow_state = 2;
  bool step_in_progress = false;
  // The galaxy screen.
  int32_t ui_phase = 8;
  int player_polls = 0;
  RecordingReplicaNotifications notifications;
};

// An installation with GData and EData folders of a few files, and a settings store naming it.
struct GameDataInstall {
  TempDir dir;
  minwin::ConfigStore config;
  GameDataInstall() {
    std::filesystem::create_directories(dir.path() / "GData");
    std::filesystem::create_directories(dir.path() / "EData");
    dir.Write("GData/RULES.DAT", std::string("rules"));
    dir.Write("GData/Ships.dat", std::string("ships"));
    dir.Write("EData/EVENTS.DAT", std::string("events"));
    config.Set("install_dir", dir.path().string());
    config.Set("multiplayer_save_dir", (dir.path() / "saves").string());
  }
};

// A session on the fixture's clock and installation, answering to its own fake application.
struct SessionUnderTest {
  explicit SessionUnderTest(GameDataInstall& install, ManualLanClock& clock) {
    net::LanGameOptions options;
    options.config = &install.config;
    options.clock = &clock;
    options.savedGamesFolder = [] { return std::string("Saved"); };
    game = std::make_unique<net::LanGame>(options);
  }
  void Poll() { game->PollFrame(app); }
  FakeLanApplication app;
  std::unique_ptr<net::LanGame> game;
};

}  // namespace qor::test
