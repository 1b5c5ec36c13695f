// The strategic screen's maker of the object windows this folder defines: the sector window, and the saved
// sector, fleet and system windows of a restored game; it opens a sector window's sub-dialogs through the sector
// window. Kinds it has no window for yet answer null. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/map/galaxy_dialog_maker.h"

namespace qor::map {

class ObjectWindowMaker : public GalaxyDialogMaker {
 public:
  std::unique_ptr<ui::QorGameWindow> MakeSectorWindow(GalaxyWindow& screen, int32_t x, int32_t y, int32_t id,
                                                      Sector* sector) override;
  std::unique_ptr<ui::QorGameWindow> MakeSavedWindow(GalaxyWindow& screen, const ui::ChildWindowState& state) override;
  std::unique_ptr<ui::QorGameWindow> MakeFinder(GalaxyWindow& screen, int32_t id) override;
  std::unique_ptr<ui::QorGameWindow> MakeEncyclopedia(GalaxyWindow& screen, ObjectKey topic, TypeKey value) override;
  std::unique_ptr<ui::QorGameWindow> MakeMessageIndex(GalaxyWindow& screen, int32_t mode, int32_t category) override;
  std::unique_ptr<ui::QorGameWindow> MakeMissionSelection(GalaxyWindow& screen,
                                                          std::unique_ptr<MissionOrder>& order) override;
  ui::QorWindow* OpenSubDialog(ui::QorGameWindow& sector_window, ObjectKey system, int32_t kind) override;
};

}  // namespace qor::map
