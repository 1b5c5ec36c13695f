// The panel that stands over the galaxy map while an answered battle is fought (BattleInProgressWindow): a
// picture with one line of text in the local side's colour, no controls; saved games keep it open. Main
// thread only.
#pragma once

#include <cstdint>

#include "ui/toolkit/qor_game_window.h"

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The galaxy screen's child id for the panel.
inline constexpr int32_t kBattleInProgressId = 7;

class BattleInProgressWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 380;
  static constexpr int32_t kHeight = 200;

  // Hidden until created; a saved game's panel is made with id 0 and takes its id from LoadState.
  BattleInProgressWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id);
  ~BattleInProgressWindow() override;

  // The window id, as one int32.
  void SaveState(io::ostream& out) override;
  // Reads the id back (ReadSavedId): the panel's id is 7 whatever was saved.
  bool LoadState(io::istream& in) override;
  // The saved id's word, read whole; any other than 7 (a damaged save) gives the panel's own id 7, so the
  // battle result still finds and closes it: the panel is modal and has no close of its own. False only
  // for a short record.
  static bool ReadSavedId(io::istream& in, int32_t* id);
  void CreateControls() override;

  // The line shown: the start-up text when built-in texts are in use, else the strategy text.
  static std::string PanelText();

 private:
  map::GalaxyWindow* galaxy_ = nullptr;
};

}  // namespace qor::dialogs
