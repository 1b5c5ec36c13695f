// The strategic screen's maker of its object windows and finders: the sector window, a system's fleet,
// system, forces and missions windows, the saved ones of a restored game, and the four finders; it opens a
// sector window's sub-dialogs through the sector window. Kinds it has no window for yet answer null. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/map/galaxy_dialog_maker.h"
#include "ui/toolkit/qor_window.h"

namespace qor::io {
class istream;
}

namespace qor {
class GameObj;
}

namespace qor::map {

// A system's dialog of the kind (4 fleets, 9 system, 10 forces, 11 missions) at (x, y) under the id, made
// but not created; null for another kind.
std::unique_ptr<ui::QorGameWindow> MakeSystemDialog(GalaxyWindow* screen, ui::HMODULE module, int32_t x, int32_t y,
                                                    int32_t id, int32_t kind, const GameObj* system);

// Reads the saved state of a window of the kind (1, 4, 7, 9, 10, 11) of a screen of `side` as the window
// MakeSavedWindow makes would read it (its LoadState), making nothing: the same bytes and the same answer,
// true when the window would take it. Other kinds keep no state: nothing is read, true.
bool ReadSavedWindowState(io::istream& in, int32_t kind, int32_t side);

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
