/*
 * Builds the dialogs of the strategy screen, choosing the class from a small kind number, and
 * reads past their saved state. The result is made but not created: the caller receives a
 * unique_ptr and must insert, create and show the window itself. OpenSubDialog differs, as it goes
 * through the sector window, which does those steps and answers a plain pointer to a child of the
 * galaxy window. A restored window gets its object from its own saved state, so MakeSavedWindow
 * passes null for it. The kinds in MakeSystemDialog, MakeSavedWindow and ReadSavedWindowState have
 * to stay in step.
 */
#include "ui/map/object_window_maker.h"

#include <utility>

#include "core/base/object_key.h"
#include "core/base/save_stream.h"
#include "sim/orders/mission_order.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/dialogs/encyclopedia_window.h"
#include "ui/dialogs/finder_window.h"
#include "ui/dialogs/fleet_finder_window.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/dialogs/mission_selection_window.h"
#include "ui/dialogs/personnel_finder_window.h"
#include "ui/dialogs/system_finder_window.h"
#include "ui/dialogs/troop_finder_window.h"
#include "ui/map/fleet_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_forces_window.h"
#include "ui/map/system_missions_window.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/child_window_state.h"

namespace qor::map {

// Two callers share this: SectorWindow::OpenIndicatorWindow passes a live system view, while
// MakeSavedWindow passes a null system because it knows only an id and a position.
std::unique_ptr<ui::QorGameWindow> MakeSystemDialog(GalaxyWindow* screen, ui::HMODULE module, int32_t x, int32_t y,
                                                    int32_t id, int32_t kind, const GameObj* system) {
  switch (kind) {
    case kFleetWindowKind:
      return std::make_unique<FleetWindow>(module, x, y, screen, id, system);
    case kSystemWindowKind:
      return std::make_unique<SystemWindow>(module, x, y, kSystemWindowWidth, kSystemWindowHeight, screen, id,
                                            system);
    case kSystemForcesKind:
      return std::make_unique<SystemForcesWindow>(module, x, y, kSystemForcesWidth, kSystemForcesHeight, screen, id,
                                                  system);
    case kSystemMissionsKind:
      return std::make_unique<SystemMissionsWindow>(module, x, y, screen, id, system);
    default:
      return nullptr;
  }
}

// Each case has to consume exactly what the matching window's LoadState consumes. A kind added to
// MakeSavedWindow needs its case here as well; the default would read nothing and leave the stream
// standing before that window's bytes.
bool ReadSavedWindowState(io::istream& in, int32_t kind, int32_t side) {
  ObjectKey key;
  int32_t id = 0;
  switch (kind) {
    case 1:
      // The key and id are read into locals and dropped. The sector range is the one
      // SectorWindow::LoadState checks, so both accept the same keys.
      return CustomDialogBox::ReadObjectState(in, kind, type_range::kSectors, &key, &id);
    case kFleetWindowKind: {
      FleetWindowState state;
      return FleetWindow::ReadSavedState(in, side, &state);
    }
    case dialogs::kBattleInProgressId:
      return dialogs::BattleInProgressWindow::ReadSavedId(in, &id);
    // The three system windows store an object key of the systems range, so one read serves them;
    // the kind tells them apart.
    case kSystemWindowKind:
    case kSystemForcesKind:
    case kSystemMissionsKind:
      return CustomDialogBox::ReadObjectState(in, kind, type_range::kSystems, &key, &id);
    default:
      return true;
  }
}

// The background argument is null because the sector window builds its own from the galaxy map in
// CreateControls.
std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeSectorWindow(GalaxyWindow& screen, int32_t x, int32_t y,
                                                                       int32_t id, Sector* sector) {
  return std::make_unique<SectorWindow>(nullptr, x, y, kSectorWindowWidth, kSectorWindowHeight, &screen, nullptr, id,
                                        sector);
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeSavedWindow(GalaxyWindow& screen,
                                                                      const ui::ChildWindowState& state) {
  // The low six bits of a window id hold its kind and the bits above them belong to the object: an
  // id ending in binary 001001 gives 9, the system window.
  switch (state.id & 0x3F) {
    case 1:
      // The sector stays null until the window's LoadState finds it by the saved key.
      // CreateControls closes a window whose sector is still null, so the state has to be loaded
      // first.
      return std::make_unique<SectorWindow>(nullptr, state.x, state.y, kSectorWindowWidth, kSectorWindowHeight,
                                            &screen, nullptr, state.id, nullptr);
    case kFleetWindowKind:
    case kSystemWindowKind:
    case kSystemForcesKind:
    case kSystemMissionsKind:
      return MakeSystemDialog(&screen, nullptr, state.x, state.y, state.id, state.id & 0x3F, nullptr);
    case dialogs::kBattleInProgressId:
      // Its id comes from its own saved state.
      return std::make_unique<dialogs::BattleInProgressWindow>(nullptr, &screen, 0);
    default:
      return nullptr;
  }
}

// The four finders share one size and start at the origin; an id that is not a finder's gives
// null.
std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeFinder(GalaxyWindow& screen, int32_t id) {
  using namespace dialogs;
  switch (id) {
    case kSystemFinderId:
      return std::make_unique<SystemFinderWindow>(nullptr, 0, 0, kFinderWidth, kFinderHeight, &screen, id);
    case kFleetFinderId:
      return std::make_unique<FleetFinderWindow>(nullptr, 0, 0, kFinderWidth, kFinderHeight, &screen, id);
    case kTroopFinderId:
      return std::make_unique<TroopFinderWindow>(nullptr, 0, 0, kFinderWidth, kFinderHeight, &screen, id);
    case kPersonnelFinderId:
      return std::make_unique<PersonnelFinderWindow>(nullptr, 0, 0, kFinderWidth, kFinderHeight, &screen, id);
    default:
      return nullptr;
  }
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeEncyclopedia(GalaxyWindow& screen, ObjectKey topic,
                                                                       TypeKey value) {
  return std::make_unique<dialogs::EncyclopediaWindow>(nullptr, 0, 0, dialogs::kEncyclopediaWidth,
                                                       dialogs::kEncyclopediaHeight, &screen, dialogs::kEncyclopediaId,
                                                       topic, value);
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeMessageIndex(GalaxyWindow& screen, int32_t mode,
                                                                       int32_t category) {
  return std::make_unique<dialogs::MessageIndexWindow>(nullptr, &screen, dialogs::kMessageIndexId, mode, category);
}

std::unique_ptr<ui::QorGameWindow> ObjectWindowMaker::MakeMissionSelection(GalaxyWindow& screen,
                                                                           std::unique_ptr<MissionOrder>& order) {
  // The order moves on to the window, so the caller must not rely on its own pointer after this
  // call.
  return std::make_unique<dialogs::MissionSelectionWindow>(nullptr, &screen, dialogs::kMissionSelectionWindowId,
                                                           std::move(order));
}

// A window that is not a sector window gives null. Otherwise the sector window reuses a dialog
// already open for this system and kind, or makes a new one.
ui::QorWindow* ObjectWindowMaker::OpenSubDialog(ui::QorGameWindow& sector_window, ObjectKey system, int32_t kind) {
  auto* sector = dynamic_cast<SectorWindow*>(&sector_window);
  return sector != nullptr ? sector->OpenIndicatorWindowForKey(system, kind) : nullptr;
}

}  // namespace qor::map
