#include "ui/map/object_window_maker.h"

#include "ui/map/fleet_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/child_window_state.h"

namespace qor::map {

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeSectorWindow(GalaxyWindow& screen, int32_t x, int32_t y,
                                                                       int32_t id, Sector* sector) {
  return std::make_unique<SectorWindow>(nullptr, x, y, kSectorWindowWidth, kSectorWindowHeight, &screen, nullptr, id,
                                        sector);
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeSavedWindow(GalaxyWindow& screen,
                                                                      const ui::ChildWindowState& state) {
  switch (state.id & 0x3F) {
    case 1:
      return std::make_unique<SectorWindow>(nullptr, state.x, state.y, kSectorWindowWidth, kSectorWindowHeight,
                                            &screen, nullptr, state.id, nullptr);
    case 4:
      return std::make_unique<FleetWindow>(nullptr, state.x, state.y, &screen, state.id, nullptr);
    case kSystemWindowKind:
      return std::make_unique<SystemWindow>(nullptr, state.x, state.y, kSystemWindowWidth, kSystemWindowHeight,
                                            &screen, state.id, nullptr);
    default:
      return nullptr;
  }
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeFinder(GalaxyWindow&, int32_t) { return nullptr; }

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeEncyclopedia(GalaxyWindow&, ObjectKey, TypeKey) {
  return nullptr;
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeMessageIndex(GalaxyWindow&, int32_t, int32_t) {
  return nullptr;
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeMissionSelection(GalaxyWindow&,
                                                                           std::unique_ptr<MissionOrder>&) {
  return nullptr;
}

ui::QorWindow* ObjectWindowMaker::OpenSubDialog(ui::QorGameWindow& sector_window, ObjectKey system, int32_t kind) {
  auto* sector = dynamic_cast<SectorWindow*>(&sector_window);
  return sector != nullptr ? sector->OpenIndicatorWindowForKey(system, kind) : nullptr;
}

}  // namespace qor::map
