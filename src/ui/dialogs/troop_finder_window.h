// The troop finder (TroopFinderWindow): the systems and fleets that hold troop regiments of the side its
// two side tabs choose, each row with the regiment counts by troop type; it takes the player to a regiment
// there. Keys it does not use go nowhere. Main thread only.
#pragma once

#include <cstdint>

#include "ui/dialogs/finder_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor::dialogs {

// The troop types of each side in display order (record type 0x10, record ids).
inline constexpr uint32_t kTroopTypes[2][5] = {{2, 1, 5, 3, 4}, {8, 10, 7, 6, 9}};

// The counts of the side's regiments at the place drawn into the row's DC.
void DrawTroopCounts(const FinderBrushes& brushes, const GameObj& location, int32_t side, ui::HDC dc);
// A fleet's key becomes its first regiment's aboard the first Existing ship that carries one (either side),
// a system's the first Existing regiment directly there; other keys and places without one stay.
ObjectKey ResolveTroopTarget(ObjectKey key, const GameObj& location);

class TroopFinderWindow : public FinderWindow {
 public:
  TroopFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                    map::GalaxyWindow* galaxy, int32_t window_id);
  ~TroopFinderWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void CreateControls() override;
  // After a tab change the focus goes to the list.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;

  // Rebuilds the list for side tab 1 or 2; nothing when that tab is shown.
  void Fill(int32_t tab);
  ui::VisibleItemList& Items() { return items_; }

 private:
  void Refill() override;
  // The go-to of button 201 and Enter: a place with a regiment directly under it resolves to a regiment.
  void GoToDirect();
  void FillForTab(int32_t tab) override { Fill(tab); }
  void OnGoToButton() override;
  void OnFieldEnter() override;
  // A double click resolves any place to a regiment.
  void OnRowActivated() override;

  ui::VisibleItemList items_;
  FinderBrushes brushes_{};
  ui::HMODULE pictures_ = nullptr;
};

}  // namespace qor::dialogs
