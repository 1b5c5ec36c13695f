// The object window of one sector (SectorWindow): a dimmed lens over the galaxy map with every system of
// the sector at its map place, its name, three thin bars (energy, raw material, loyalty) and four
// indicators (facilities, forces, fleets, missions) that the player selects, drags onto targets and
// double-clicks to open the system's windows. Also the side whose missions are under way at a system.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/sector_indicator_icons.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
class Sector;
class System;
}  // namespace qor

namespace qor::ui {
class BitmapStatusBar;
class DragImage;
class QorStrobeButton;
}  // namespace qor::ui

namespace qor::map {

class GalaxyWindow;

// Indicator bits of an indicator item's id; the selection keeps them shifted down by 16.
inline constexpr uint32_t kMarkerIndicator = 0x10000;
inline constexpr uint32_t kFacilitiesIndicator = 0x40000;
inline constexpr uint32_t kForcesIndicator = 0x80000;
inline constexpr uint32_t kFleetsIndicator = 0x100000;
inline constexpr uint32_t kMissionsIndicator = 0x400000;

// Indicator state bits: selected, visible, side code (4 side 1, 8 side 2, 16 side 3).
inline constexpr uint32_t kIndicatorSelected = 0x1;
inline constexpr uint32_t kIndicatorVisible = 0x2;
inline constexpr uint32_t kIndicatorSideMask = 0x1C;

// The sector window's commands.
inline constexpr int32_t kSectorCloseCommand = 312;
inline constexpr int32_t kSectorColumnCommand = 313;

inline constexpr int32_t kSectorWindowWidth = 235;
inline constexpr int32_t kSectorWindowHeight = 360;
// The sector window magnifies its sector from the sector's corner: 1024 map units span 13 window widths
// across and 10 window heights down.
inline constexpr double kSectorWindowScaleX = 13;
inline constexpr double kSectorWindowScaleY = 10;
// trunc(extent x ((system - sector) / 1024 x scale)) of one coordinate, INT32_MIN outside the int32 range:
// where a system's picture sits in a sector window `extent` wide (or high).
int32_t SectorWindowOffset(int32_t extent, int16_t system, int16_t sector, double scale);

// Bitmap id in slot 7 of a system picture number; 0 for none.
uint16_t SystemPictureBitmapId(int32_t picture);
// The side whose missions the viewing side sees at the system: the other side's when it has any, else its
// own when it has any, else 3; 0 for no system.
int32_t MissionSideAtSystem(const GameObj* system, int32_t viewing_side);

// The open sector window of the sector that holds the system (as the screen's side sees it); null when
// none is open.
class SectorWindow;
SectorWindow* SectorWindowOfSystem(GalaxyWindow& screen, ObjectKey system);

// A system of the sector: its picture's place, its name and the picture composed with its overlays.
struct SectorSystemItem : ui::ObjectListItem {
  using ObjectListItem::ObjectListItem;
  int32_t x = 0;
  int32_t y = 0;
  ui::RECT rect{};
  int32_t name_offset = 0;
  uint32_t state_bits = 0;
  uint32_t name_colour = 0;
  // The galaxy map's overlay of the system, compared only.
  const ui::DibBitmap* map_overlay = nullptr;
  bool composed = false;
};

// An indicator beside a system's picture, or the shared marker over it.
struct SectorIndicatorItem : ui::ObjectListItem {
  using ObjectListItem::ObjectListItem;
  bool IsVisible() const override { return (state & kIndicatorVisible) != 0; }
  uint32_t Bits() const { return static_cast<uint32_t>(item_id) & 0xFFFF0000u; }
  ui::RECT rect{};
  int32_t count = 0;
  uint32_t state = 0;
};

// The first item of the list whose rectangle holds the point; the marker only where its normal image is
// opaque (or it has none); null when none.
SectorIndicatorItem* FindIndicatorItemAt(const ui::QorListItemList& list, int32_t x, int32_t y);

class SectorWindow : public CustomDialogBox {
 public:
  // `sector` is the player side's view; null when made for a restore, which loads it.
  SectorWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, GalaxyWindow* galaxy,
               const ui::DibBitmap* background, int32_t child_id, Sector* sector);
  ~SectorWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The sector key (4 bytes, null without a sector) and the child id (int32).
  void SaveState(io::ostream& out) override;
  // Before creation; a sector the player cannot see leaves the window without one, and it closes. A key
  // that is no sector's, or an id not the sector's window, is refused.
  bool LoadState(io::istream& in) override;
  void CreateControls() override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) override;
  void OnChildObjectAdded(ObjectKey key, GameObj* object) override;
  void OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey location, ObjectKey system) override;
  void OnObjectChanged(ObjectKey key, GameObj* object) override;
  ObjectKey ObjectKeyAt(int32_t x, int32_t y) override;
  ObjectKey DropKeyAt(int32_t x, int32_t y) override;

  // The window of the system's indicator for the kind (4 fleets, 9 facilities, 10 forces, 11 missions),
  // opened at the indicator's corner; null for other kinds or without the indicator.
  ui::QorWindow* OpenIndicatorWindowForKey(ObjectKey system, int32_t kind);
  // Opens or raises the indicator's window; null for the marker or when none could be made.
  ui::QorWindow* OpenIndicatorWindow(SectorIndicatorItem* indicator, int32_t x, int32_t y);
  void UpdateEnergyBar(ObjectKey system, int32_t maximum, int32_t value);
  void UpdateRawMaterialBar(ObjectKey system, int32_t maximum, int32_t value);
  void UpdateLoyaltyBar(ObjectKey system, int32_t maximum, int32_t value);
  void UpdateSystemItem(ObjectKey system, int32_t allegiance);
  void SetIndicator(SectorIndicatorItem* indicator, int32_t side, int32_t count);
  void SelectIndicator(SectorIndicatorItem* indicator);
  // Null: every indicator.
  void DeselectIndicators(SectorIndicatorItem* indicator);
  SectorSystemItem* SystemItemAt(int32_t x, int32_t y) const;

  Sector* SectorView() const { return sector_; }
  const ui::QorListItemList& SystemItems() const { return system_items_; }
  const ui::QorListItemList& IndicatorItems() const { return indicator_items_; }
  SectorIndicatorItem* Indicator(ObjectKey system, uint32_t bits) const;
  SectorIndicatorItem* Marker() const;
  SectorSystemItem* SystemItem(ObjectKey system) const;
  ui::BitmapStatusBar* Bar(ObjectKey system, int32_t which) const;
  const ObjectKeyValueSet& IndicatorSelection() const { return selection_; }
  const ui::DibBitmap* SelectionOverlay() const { return overlay_.get(); }
  const ui::DragImage* DragImageOf() const { return drag_image_.get(); }
  bool DraggingIndicators() const { return dragging_ != 0; }
  // How many indicator pictures were drawn anew since the window opened.
  int64_t IconsGenerated() const { return icons_generated_; }

 private:
  // The system as the player side sees it; null when it cannot.
  System* SystemView(ObjectKey key) const;
  int32_t PlayerSide() const;
  void AddSystem(System& system, int32_t picture_width, int32_t picture_height, int32_t cell_width,
                 int32_t cell_height);
  void UpdateIndicators(System& system);
  void LoadIndicatorImages(SectorIndicatorItem& indicator);
  void ComposePicture(SectorSystemItem& item, const System& system, uint16_t uprising);
  void PlaceMarker(const SectorSystemItem& item, ObjectKey facility);
  void DeleteMarker();
  void UpdateCountBar(ObjectKey system, int32_t which, int32_t maximum, int32_t value);
  void InvalidateRect(const ui::RECT& rect);
  void PaintWindow();
  void EndIndicatorDrag();
  void MoveToOtherColumn();
  minwin::POINT ToDragHost(int32_t x, int32_t y) const;

  Sector* sector_ = nullptr;
  int32_t dragging_ = 0;
  int32_t press_x_ = -1000;
  int32_t press_y_ = -1000;
  uint8_t erase_index_ = 0;
  std::unique_ptr<uint8_t[]> dim_table_;
  ui::HDC memory_dc_ = 0;
  ui::QorListItemList system_items_;
  ui::QorListItemList indicator_items_;
  ObjectKeyValueSet selection_;
  ui::QorStrobeButton* close_button_ = nullptr;
  ui::QorStrobeButton* column_button_ = nullptr;
  GalaxyWindow* galaxy_ = nullptr;
  std::unique_ptr<ui::DragImage> drag_image_;
  std::unique_ptr<ui::DibBitmap> overlay_;
  std::unique_ptr<ui::DibBitmap> lens_;
  SectorIndicatorItem* pressed_ = nullptr;
  int32_t picture_width_ = 0;
  int32_t picture_height_ = 0;
  int64_t icons_generated_ = 0;
  // The indicator shapes of a window made without a map screen; with one, the screen's serve.
  IndicatorIconMasks own_indicator_masks_;
};

}  // namespace qor::map
