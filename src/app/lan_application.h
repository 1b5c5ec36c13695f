// What the LAN session asks of the application it runs in: the window title, the galaxy window's status
// line and indicators, the screen switch, the game flow's state and the saved-games folder. The
// application answers for itself; tests answer with a fake.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qor {
class BattleFlow;
class GameSettings;
}  // namespace qor

namespace qor::app {

class ReplicaNotifications;

class LanApplication {
 public:
  virtual ~LanApplication();
  virtual void LanSetTitle(const std::string& title) = 0;
  // The title the application has outside a LAN game.
  virtual std::string LanNormalTitle() = 0;
  // False when there is no galaxy window to show the line in.
  virtual bool LanSetStatusLine(const std::string& text) = 0;
  // The day-and-speed picture (speed 0 while paused or without a usable link) and the side's counters.
  virtual void LanUpdateIndicators(int32_t side, bool paused, bool link_usable, bool redraw) = 0;
  virtual void LanSwitchPhase(int32_t phase) = 0;
  // The game flow's state word; -1 without a flow.
  virtual int32_t LanFlowState() = 0;
  // True while the step driver is inside a step (a started step always finishes).
  virtual bool LanStepInProgress() = 0;
  // The application's screen phase (8: the galaxy screen).
  virtual int32_t LanUiPhase() = 0;
  // Lets the game session poll its players: a guest's own step loop does not run.
  virtual void LanPollPlayers() = 0;

  // ---- the campaign ----
  // The game flow; null without one.
  virtual BattleFlow* LanBattleFlow() = 0;
  // Host: the side's resource libraries, the mark that a LAN game for the side begins, a new game flow
  // and on it a new LAN game for the side. False when the flow refused it.
  virtual bool LanStartNewGame(int32_t side, const GameSettings& settings) = 0;
  // A campaign snapshot as this computer's game for the side: the windows closed, a new flow loaded
  // through LoadLanGame, then the galaxy screen (StartLanCampaignUi). False when it did not load.
  virtual bool LoadLanCampaign(std::span<const uint8_t> snapshot, int32_t side, bool paused, bool link_usable) = 0;
  // The side's libraries, the galaxy screen (phase 8), its status panel and indicators, the advisor.
  virtual void StartLanCampaignUi(int32_t side, bool paused, bool link_usable) = 0;
  // After a campaign update: the open object windows refresh and the galaxy window redraws.
  virtual void LanCampaignUpdated() = 0;
  // Whom an update's reconciliation tells about the local player's copies.
  virtual ReplicaNotifications& LanReplicaNotifications() = 0;
};

// A snapshot loaded into the flow: a new step driver read from the bytes to their last byte, its game
// session set up for LAN play with the local human on `side`, the flow in strategic play and the driver
// out of its set-up hold with its halt cleared. False (the flow keeps no new game) when any of it failed.
// Runs in the flow's campaign.
bool LoadLanGame(BattleFlow& flow, std::span<const uint8_t> snapshot, int32_t side);

// The galaxy window's speed picture in a LAN campaign: 0 while paused or without a usable link, else the
// human player's level, 2 when that is not positive.
inline int32_t LanSpeedLevel(bool paused, bool link_usable, int32_t human_level) {
  if (paused || !link_usable) return 0;
  return human_level > 0 ? human_level : 2;
}

}  // namespace qor::app
