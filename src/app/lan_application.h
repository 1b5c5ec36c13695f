// What the LAN session asks of the application it runs in: the window title, the galaxy window's status
// line and indicators, the screen switch, the game flow's state and the saved-games folder. The
// application answers for itself; tests answer with a fake.
#pragma once

#include <cstdint>
#include <string>

namespace qor::app {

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
  // Lets the game session poll its players: a guest's own step loop does not run.
  virtual void LanPollPlayers() = 0;
};

// The galaxy window's speed picture in a LAN campaign: 0 while paused or without a usable link, else the
// human player's level, 2 when that is not positive.
inline int32_t LanSpeedLevel(bool paused, bool link_usable, int32_t human_level) {
  if (paused || !link_usable) return 0;
  return human_level > 0 ? human_level : 2;
}

}  // namespace qor::app
