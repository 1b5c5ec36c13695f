// What the strategic screen needs of the windows it opens but does not define: the maker of the sector,
// finder, encyclopedia, message-index, mission-selection and saved-game windows.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"

namespace qor {
class MissionOrder;
class Sector;
}  // namespace qor

namespace qor::ui {
class ChildWindowState;
class QorGameWindow;
class QorWindow;
}  // namespace qor::ui

namespace qor::map {

class GalaxyWindow;

// Each maker answers a window built but not created, or null when it has none of that kind; the screen
// files it among its children, creates and shows it. Without an installed maker nothing of these opens.
class GalaxyDialogMaker {
 public:
  virtual ~GalaxyDialogMaker() = default;
  // At (x, y), 235 x 360; a saved game's sector window comes through MakeSavedWindow.
  virtual std::unique_ptr<ui::QorGameWindow> MakeSectorWindow(GalaxyWindow& screen, int32_t x, int32_t y,
                                                              int32_t id, Sector* sector) = 0;
  // A saved kind (1 sector, 4 fleet, 7 battle in progress, 9 system, 10 system forces, 11 system missions)
  // at the saved place, already bounded to the screen, before it reads its own state.
  virtual std::unique_ptr<ui::QorGameWindow> MakeSavedWindow(GalaxyWindow& screen,
                                                             const ui::ChildWindowState& state) = 0;
  // The finders 20-23 at (0, 0), 470 x 330.
  virtual std::unique_ptr<ui::QorGameWindow> MakeFinder(GalaxyWindow& screen, int32_t id) = 0;
  virtual std::unique_ptr<ui::QorGameWindow> MakeEncyclopedia(GalaxyWindow& screen, ObjectKey topic,
                                                              TypeKey value) = 0;
  virtual std::unique_ptr<ui::QorGameWindow> MakeMessageIndex(GalaxyWindow& screen, int32_t mode,
                                                              int32_t category) = 0;
  // Null leaves the order with the caller.
  virtual std::unique_ptr<ui::QorGameWindow> MakeMissionSelection(GalaxyWindow& screen,
                                                                  std::unique_ptr<MissionOrder>& order) = 0;
  // The sector window's sub-dialog of the kind (4, 9, 10 or 11) for the system, opened when needed.
  virtual ui::QorWindow* OpenSubDialog(ui::QorGameWindow& sector_window, ObjectKey system, int32_t kind) = 0;
};

}  // namespace qor::map
