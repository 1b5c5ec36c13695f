// The fleet finder (FleetFinderWindow): the fleets, or in its second mode the capital ships, of the local
// side's view, filtered by the side that controls them, with type-ahead; it takes the player to the chosen
// one. Main thread only.
#pragma once

#include <cstdint>

#include "ui/dialogs/finder_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor::dialogs {

inline constexpr int32_t kFleetFinderList = 204;
inline constexpr int32_t kFleetFinderField = 205;
inline constexpr int32_t kFleetFinderModes = 250;
inline constexpr int32_t kFleetMode = 1;
inline constexpr int32_t kCapShipMode = 2;

class FleetFinderWindow : public FinderWindow {
 public:
  FleetFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                    map::GalaxyWindow* galaxy, int32_t window_id);
  ~FleetFinderWindow() override;

  void CreateControls() override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;

  // Rebuilds the list for a filter tab (1 all, 2 side 1, 3 side 2) in the current mode; nothing when that
  // filter is shown.
  void Fill(int32_t filter);
  // Fleets (1) or capital ships (2): the search text empties, the same filter is shown in the new mode.
  void SetMode(int32_t mode);

  int32_t Mode() const { return mode_; }
  ui::QorListItemList& Items() { return items_; }
  ui::QorTabControl* ModeTabs() const { return modes_; }

 private:
  void Refill() override;
  void FillForTab(int32_t tab) override { Fill(tab); }
  // The go-to button goes even to the null key (no object, and the finder closes).
  void OnGoToButton() override { GoTo(SelectedKey()); }
  void OnFieldEnter() override;
  void OnRowActivated() override { GoTo(SelectedKey()); }

  int32_t mode_ = 0;
  ui::QorTabControl* modes_ = nullptr;
  ui::QorListItemList items_{ui::kSortByName};
};

}  // namespace qor::dialogs
