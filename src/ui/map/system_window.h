// The object window of one star system (SystemWindow): its three build queues as production rows on the
// first tab, each with the counts of the facilities that work it, and the system's facilities of one kind
// per further tab as a list of icons. Rows and icons are selected and dragged onto targets, a row's product
// is named through the rename field, and the sector button opens the system's sector window. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
class ManuMgr;
class OrderBase;
class System;
}  // namespace qor

namespace qor::ui {
class BitmapStatusBar;
class DragImage;
class QorDragList;
class QorStringField;
class QorStrobeButton;
class QorTabControl;
}  // namespace qor::ui

namespace qor::map {

class GalaxyWindow;

inline constexpr int32_t kSystemWindowWidth = 226;
inline constexpr int32_t kSystemWindowHeight = 304;
inline constexpr int32_t kSystemWindowKind = 9;

// Tabs: the production rows, then one per facility kind.
inline constexpr int32_t kRowsTab = 103;
inline constexpr int32_t kShipyardsTab = 104;
inline constexpr int32_t kTrainingTab = 105;
inline constexpr int32_t kConstructionTab = 106;
inline constexpr int32_t kProduction2DTab = 107;
inline constexpr int32_t kProduction2CTab = 108;

// The child id of a system's window: (key & 0xFFFF) x 64 + 9, cut to 16 bits.
int32_t SystemWindowId(ObjectKey system);

// A new picture of the facility's icon (slot 7), or null when it has none.
std::unique_ptr<ui::DibBitmap> MakeFacilityIcon(const GameObj& facility);
inline std::unique_ptr<ui::DibBitmap> SystemFacilityPicture(const GameObj& facility) {
  return MakeFacilityIcon(facility);
}

// A facility icon of a list tab; a placeholder stands for an unused raw-material slot and has no key.
struct FacilityItem : ui::ObjectListItem {
  using ObjectListItem::ObjectListItem;
  bool placeholder = false;
};

// One build queue shown on the first tab.
struct ProductionRow {
  ui::RECT rect{};
  ObjectKey product;
  ObjectKey manager;
  ObjectKey deployment;
  std::unique_ptr<ui::DibBitmap> picture;
  std::unique_ptr<ui::TextLabel> title;
  std::unique_ptr<ui::TextLabel> name;
  std::unique_ptr<ui::TextLabel> status;
  std::unique_ptr<ui::TextLabel> deployment_label;
  uint32_t flags = 0;
  ui::BitmapStatusBar* progress = nullptr;
};

class SystemWindow : public CustomDialogBox {
 public:
  // `system` is the player side's view; null when made for a restore, which loads it. The caller creates
  // the window.
  SystemWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, GalaxyWindow* galaxy,
               int32_t child_id, const GameObj* system);
  ~SystemWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The system key (4 bytes, null when the system is gone, which also closes the window) and the child id.
  void SaveState(io::ostream& out) override;
  bool LoadState(io::istream& in) override;
  void CreateControls() override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void Paint(ui::HDC dc) override;
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) override;
  void OnChildObjectAdded(ObjectKey key, GameObj* object) override;
  void OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system) override;
  void OnObjectChanged(ObjectKey key, GameObj* object) override;
  ObjectKey ObjectKeyAt(int32_t x, int32_t y) override;
  void FocusObject(ObjectKey key) override;
  ObjectKey DropKeyAt(int32_t x, int32_t y) override;
  uint16_t IconBitmapId() override;
  // A rename order names the product of the focused row.
  void BeginRename(std::unique_ptr<OrderBase> order) override;

  // The player side's view of the system; the window closes itself when there is none.
  System* GetSystem();
  // 1 when it switched; 0 when the system is gone or the tab is already shown.
  int32_t ShowTab(int32_t tab);

  // Rows are numbered 1 to 3; 0 when no row works the manager.
  int32_t RowOfManager(ObjectKey manager) const;
  void ResetRow(int32_t row, const ManuMgr& manager);
  void SetRowDeployment(int32_t row, ObjectKey key);
  void SetRowProductName(int32_t row, const char* text);
  void RefreshRowProduct(int32_t row, const ManuMgr& manager);
  void SetRowProgress(int32_t row, const ManuMgr& manager, int32_t value, int32_t maximum);
  void UpdateManufacturingRow(int32_t row, const ManuMgr& manager, int32_t value, int32_t maximum) {
    SetRowProgress(row, manager, value, maximum);
  }
  void RefreshAllRowProgress();
  void SelectRow(int32_t row);
  // 0: every row.
  void DeselectRows(int32_t row);
  // The order waits for the name typed into the field opened on the focused row.
  void BeginRenameForOrder(std::unique_ptr<OrderBase> order);
  void OpenProductRenameField(int32_t row);
  void CommitProductRename(int32_t row);
  // The expected day or why the queue waits, with enhancements on and on the player's own queues only.
  void AppendEtaText(std::string& text, const ManuMgr& manager) const;
  void AppendManufacturingEta(std::string& text, const ManuMgr& manager) const { AppendEtaText(text, manager); }

  ObjectKey SystemKey() const { return system_key_; }
  int32_t Allegiance() const { return allegiance_; }
  int32_t CurrentTab() const { return current_tab_; }
  int32_t SelectedRows() const { return selected_rows_; }
  int32_t FocusedRow() const { return focused_row_; }
  bool Dragging() const { return (state_ & kDraggingBit) != 0; }
  const ProductionRow& Row(int32_t row) const { return rows_[row - 1]; }
  ui::QorTabControl* Tabs() const { return tabs_; }
  ui::QorDragList* FacilityList() const { return facility_list_; }
  const ui::QorListItemList& FacilityItems() const { return facility_items_; }
  bool HasDragImages() const { return drag_images_[0] != nullptr; }
  const OrderBase* PendingOrder() const { return pending_order_.get(); }
  ui::QorStringField* ProductRenameField() const { return rename_field_.get(); }

 private:
  static constexpr int32_t kDraggingBit = 1 << 1;
  static constexpr int32_t kRenameOpenBit = 1 << 3;

  int32_t PlayerSide() const;
  void LoadSideBitmaps();
  // Every node of the key leaves the watched set.
  void Unwatch(ObjectKey key);
  void AddFacilityItem(const GameObj& facility);
  std::unique_ptr<FacilityItem> MakePlaceholder();
  void AddPlaceholder();
  // The item after `item` in the facility list; null at the end.
  ui::QorListItem* NextItem(const ui::QorListItem* item) const;
  void DrawItemBitmaps(FacilityItem& item, const ui::DibBitmap& icon);
  void ClearFacilityItems();
  void UpdateTabImage(uint32_t type);
  void CountSelectedRows();
  void InvalidateRow(int32_t row);
  void PaintContents(ui::HDC dc, const ui::RECT& update);
  void ComposeRow(ProductionRow& row, ui::HDC dc);
  void EndDrag(int32_t x, int32_t y);
  int32_t RowAt(int32_t x, int32_t y) const;
  ProductionRow& RowRef(int32_t row) { return rows_[row - 1]; }

  ObjectKey system_key_;
  int32_t allegiance_ = 0;
  GalaxyWindow* galaxy_ = nullptr;
  ui::QorStrobeButton* close_button_ = nullptr;
  ui::QorStrobeButton* tray_button_ = nullptr;
  ui::QorStrobeButton* sector_button_ = nullptr;
  std::unique_ptr<ui::DibBitmap> icon_overlay_;
  int32_t current_tab_ = kRowsTab;
  int32_t state_ = 0;
  ui::HMODULE pictures_ = nullptr;
  ui::QorTabControl* tabs_ = nullptr;
  std::unique_ptr<ui::QorStringField> rename_field_;
  ui::QorDragList* facility_list_ = nullptr;
  ui::QorListItemList facility_items_{4};
  std::unique_ptr<ui::TextLabel> tab_caption_;
  std::unique_ptr<ui::DibBitmap> active_title_;
  std::unique_ptr<ui::DibBitmap> inactive_title_;
  std::unique_ptr<ui::DibBitmap> row_frame_;
  std::unique_ptr<ui::DibBitmap> row_selected_;
  std::unique_ptr<ui::DibBitmap> row_unselected_;
  std::unique_ptr<ui::DibBitmap> row_buffer_;
  std::unique_ptr<ui::DibBitmap> counts_panel_;
  std::unique_ptr<ui::TextLabel> count_label_;
  ProductionRow rows_[3];
  int32_t focused_row_ = 0;
  int32_t drag_x_ = 0;
  int32_t drag_y_ = 0;
  std::unique_ptr<ui::DibBitmap> drag_images_[3];
  int32_t selected_rows_ = 0;
  std::unique_ptr<ui::DragImage> drag_image_;
  std::unique_ptr<OrderBase> pending_order_;
  ui::HDC memory_dc_ = 0;
};

}  // namespace qor::map
