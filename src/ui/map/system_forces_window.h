// The object dialog of the forces a star system's controlling side keeps there (SystemForcesWindow), one
// kind at a time behind five tabs: characters and special forces, troop regiments, fighter squadrons and
// the two groups of defence facilities. Roles on a visible mission belong to the missions window instead.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
class System;
}  // namespace qor

namespace qor::ui {
class QorDragList;
class QorTabControl;
}  // namespace qor::ui

namespace qor::map {

class GalaxyWindow;

inline constexpr int32_t kSystemForcesKind = 10;
inline constexpr int32_t kSystemForcesWidth = 235;
inline constexpr int32_t kSystemForcesHeight = 304;

// Control ids.
inline constexpr int32_t kForcesTabs = 100;
inline constexpr int32_t kForcesClose = 200;
inline constexpr int32_t kForcesMinimise = 201;
inline constexpr int32_t kForcesSector = 202;
inline constexpr int32_t kForcesList = 203;

// A role shows among the forces when it is on no mission or on a hidden one.
bool RoleListedAsForce(const GameObj& role);
// The force kind (1-5) of an object's key; 0 for any other.
int32_t ForceKindOfKey(ObjectKey key);

class SystemForcesWindow : public CustomDialogBox {
 public:
  // `system` null when a saved game restores the window, which then reads its key.
  SystemForcesWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, GalaxyWindow* galaxy,
                     int32_t window_id, const GameObj* system);
  ~SystemForcesWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The system key (4 bytes) and the window id (int32).
  void SaveState(io::ostream& out) override;
  bool LoadState(io::istream& in) override;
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

  // 1 when the list was rebuilt for the kind; 0 when it is shown already or the system is gone.
  int32_t ShowForceKind(int32_t kind);
  // The title bars, item frame, tab images and second text colour of the controlling side.
  void ApplySideArt();
  void AddForceItem(const GameObj& object, const ui::DibBitmap* frame);
  // The names another part of the game knows these operations by.
  void RefreshTabs() { ApplySideArt(); }
  int32_t ShowTab(int32_t kind) { return ShowForceKind(kind); }

  ObjectKey SystemKey() const { return system_key_; }
  int32_t ControllingSide() const { return side_; }
  // The side whose forces and tab art the panel shows until the system's control changes (the review of
  // both sides' tabs sets it).
  void SetControllingSide(int32_t side) { side_ = side; }
  int32_t CurrentKind() const { return kind_; }
  ui::QorTabControl* TabStrip() const { return tabs_; }
  ui::QorDragList* ForceList() const { return list_; }
  ui::QorListItemList& Items() { return items_; }
  const ui::TextLabel* TabCaption() const { return caption_.get(); }
  const ui::TextLabel* TroopLine() const { return troop_line_.get(); }

 private:
  System* SystemView();
  // The tab's normal image for the side with or without objects of its kind.
  uint16_t NormalTabImage(int32_t kind, int32_t count) const;
  int32_t CountOfKind(const GameObj& system, int32_t kind) const;
  void UpdateTroopLine(const System& system);
  // The picture and selected picture of an object's cell.
  void SetItemPictures(ui::ObjectListItem& item, const GameObj* object);

  ObjectKey system_key_;
  int32_t side_ = 0;
  GalaxyWindow* galaxy_ = nullptr;
  int32_t kind_ = 0;
  ui::HMODULE pictures_ = nullptr;
  ui::QorTabControl* tabs_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  ui::QorListItemList items_{4};
  std::unique_ptr<ui::TextLabel> caption_;
  std::unique_ptr<ui::TextLabel> troop_line_;
  std::unique_ptr<ui::DibBitmap> frame_;
  std::unique_ptr<ui::DibBitmap> active_title_;
  std::unique_ptr<ui::DibBitmap> inactive_title_;
};

}  // namespace qor::map
