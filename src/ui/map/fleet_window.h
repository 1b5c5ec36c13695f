// The object dialog of one star system's fleets (FleetWindow): the fleet list on the left (a header per
// fleet, its capital ships below it while expanded), and on the right a picture of the selection, its
// name, two tab strips (the player's side art and the other side's) and the contents of the selected ships
// for the chosen tab: the ships, their squadrons, regiments or characters. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/fleet_window_lists.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
}

namespace qor::ui {
class QorDragList;
class QorTabControl;
class QorStrobeButton;
}  // namespace qor::ui

namespace qor::map {

class GalaxyWindow;

// The kind of a fleet window's id, and the id the sector window opens a system's fleet window with.
inline constexpr int32_t kFleetWindowKind = 4;
inline constexpr int32_t FleetWindowId(uint32_t system_instance) {
  return static_cast<int32_t>(system_instance) * 64 + kFleetWindowKind;
}

// What a fleet window keeps in a saved game, in the order written.
struct FleetWindowState {
  int32_t shown_side = 0;
  int32_t player_side = 0;
  int32_t galaxy_side = 0;
  ObjectKey system;
  int32_t id = 0;
  int32_t tab = 0;
};

// Window flags.
inline constexpr uint32_t kFleetContentsUsedLast = 0x1;
inline constexpr uint32_t kFleetOwnContents = 0x4;
inline constexpr uint32_t kFleetOneShipSelected = 0x8;
inline constexpr uint32_t kFleetOwnStripShown = 0x10;
inline constexpr uint32_t kFleetOtherStripShown = 0x20;
inline constexpr uint32_t kFleetOtherContents = 0x40;
inline constexpr uint32_t kFleetStale = 0x10000000;

// Control ids.
inline constexpr int32_t kFleetContentsList = 200;
inline constexpr int32_t kFleetList = 201;
inline constexpr int32_t kFleetShipsTab = 102;
inline constexpr int32_t kFleetSquadronsTab = 103;
inline constexpr int32_t kFleetTroopsTab = 104;
inline constexpr int32_t kFleetCharactersTab = 105;
inline constexpr int32_t kFleetOwnStrip = 106;
inline constexpr int32_t kFleetOtherStrip = 107;
inline constexpr int32_t kFleetMinimiseButton = 100;
inline constexpr int32_t kFleetCloseButton = 101;
inline constexpr int32_t kFleetSectorButton = 202;

class FleetWindow : public CustomDialogBox {
 public:
  static constexpr int32_t kWidth = 235;
  static constexpr int32_t kHeight = 304;

  // A child of the galaxy window showing `system` (null when made for a restore, which loads it); the
  // caller creates the window.
  FleetWindow(ui::HMODULE module, int32_t x, int32_t y, GalaxyWindow* galaxy, int32_t window_id,
              const GameObj* system);
  ~FleetWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  int32_t OnRightClick(int32_t x, int32_t y, ui::QorWindow* source) override;
  // Shown side, player side, galaxy side, system key, window id and tab, each 4 bytes.
  void SaveState(io::ostream& out) override;
  // Before creation (ReadSavedState with the side the window's lookups use); the window id read becomes
  // the window's id. A refused state changes nothing.
  bool LoadState(io::istream& in) override;
  // The six words read whole; true when they are a fleet window's of a screen of `side` (1 or 2): its
  // galaxy side that side, its player side the same, a shown side of 0 to 3, a system's key and that
  // system's fleet window id. A tab outside the four reads as the ships tab.
  static bool ReadSavedState(io::istream& in, int32_t side, FleetWindowState* state);
  void CreateControls() override;
  void Paint(ui::HDC dc) override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) override;
  void OnChildObjectAdded(ObjectKey key, GameObj* object) override;
  void OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system) override;
  void OnObjectChanged(ObjectKey key, GameObj* object) override;
  ObjectKey ObjectKeyAt(int32_t x, int32_t y) override;
  void FocusObject(ObjectKey key) override;
  ObjectKey DropKeyAt(int32_t x, int32_t y) override;
  uint16_t IconBitmapId() override;
  ui::RECT RenameFieldRect() override;
  // Rebuilds the lists when a watched object changed since.
  void Refresh() override;

  // Fleets, ships, troops, fighters and characters make the lists stale.
  void MarkStale(ObjectKey key);
  // The fleet list brought in line with the system's fleets, then the contents.
  void RebuildFleetList();
  // The contents, label, picture panel and tabs for the fleet list's selection.
  void RebuildContents();

  ObjectKey SystemKey() const { return system_key_; }
  uint32_t Flags() const { return flags_; }
  int32_t ShownSide() const { return shown_side_; }
  int32_t PlayerSide() const { return player_side_; }
  int32_t GalaxySide() const { return galaxy_side_; }
  int32_t CurrentTab() const { return current_tab_; }
  int32_t SquadronOrTroopCount() const { return count_; }
  int32_t SquadronOrTroopCapacity() const { return capacity_; }
  ui::QorDragList* FleetList() const { return fleet_list_; }
  ui::QorDragList* ContentsList() const { return contents_list_; }
  ui::QorTabControl* OwnStrip() const { return own_strip_; }
  ui::QorTabControl* OtherStrip() const { return other_strip_; }
  const ui::DibBitmap* PicturePanel() const { return panel_.get(); }
  const ui::TextLabel& SelectionLabel() const { return label_; }
  ui::QorListItemList& FleetItems() { return fleet_items_; }
  ui::QorListItemList& ContentsItems() { return contents_items_; }
  // Whether the window was laid out with the enhancements on (read once, at creation).
  bool EnhancedLayout() const { return enhancements_; }

 private:
  // The system as the player side sees it; the window closes when it is gone.
  const GameObj* SystemView();
  void LoadTitleBars();
  void CreateTabStrip(ui::QorTabControl*& strip, int32_t id, int32_t side);
  ui::QorDragList* CreateList(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cell_height);
  void UpdateTabs();
  void AddShipContents(const GameObj& object);
  void AddContentsCell(const GameObj& object);
  void DrawTotals();
  // Toggles the expansion of the fleet's header and rebuilds its rows.
  void ToggleFleet(dialogs::FleetListItem& header);
  dialogs::FleetListItem* FleetHeader(const GameObj& fleet);
  // The key of the cell under a point of the fleet list's area; null when the point is outside it.
  bool InFleetArea(int32_t x, int32_t y) const;
  bool InContentsArea(int32_t x, int32_t y) const;
  ObjectKey CellKeyAt(ui::QorDragList* list, int32_t x, int32_t y) const;
  void PostActivation();
  FleetTree::Watch Watcher();

  ObjectKey system_key_;
  GalaxyWindow* galaxy_ = nullptr;
  uint32_t flags_ = 0;
  ui::QorStrobeButton* sector_button_ = nullptr;
  ui::QorStrobeButton* close_button_ = nullptr;
  ui::QorStrobeButton* minimise_button_ = nullptr;
  ui::QorTabControl* own_strip_ = nullptr;
  ui::QorTabControl* other_strip_ = nullptr;
  ui::QorDragList* fleet_list_ = nullptr;
  ui::QorDragList* contents_list_ = nullptr;
  std::unique_ptr<ui::DibBitmap> panel_;
  int32_t shown_side_ = 0;
  int32_t player_side_ = 1;
  int32_t galaxy_side_ = 1;
  std::unique_ptr<ui::DibBitmap> active_title_;
  std::unique_ptr<ui::DibBitmap> inactive_title_;
  std::unique_ptr<ui::DibBitmap> own_art_;
  std::unique_ptr<ui::DibBitmap> other_art_;
  ui::QorListItemList fleet_items_{4};
  ui::QorListItemList contents_items_{4};
  ui::TextLabel label_{nullptr, 100, 29, 128, 25, 0, ui::kLabelFixedWidth | ui::kLabelFixedHeight | ui::kLabelClip};
  int32_t current_tab_ = kFleetShipsTab;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  minwin::HPEN pen_ = 0;
  ui::HDC memory_dc_ = 0;
  ui::HMODULE pictures_ = nullptr;
  bool enhancements_ = true;
  std::unique_ptr<FleetTree> tree_;
};

}  // namespace qor::map
