// The object dialog of the missions under way at one star system as the local player sees them
// (SystemMissionsWindow): the mission list on the left; for the chosen mission its team and decoys on two
// tabs and its target as a picture with its name. Main thread only.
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
class ObjectListItem;
class QorDragList;
class QorStrobeButton;
class QorTabControl;
}  // namespace qor::ui

namespace qor::map {

class GalaxyWindow;

inline constexpr int32_t kSystemMissionsKind = 11;
inline constexpr int32_t kSystemMissionsWidth = 235;
inline constexpr int32_t kSystemMissionsHeight = 304;

// Control ids.
inline constexpr int32_t kMissionList = 10;
inline constexpr int32_t kParticipantList = 11;
inline constexpr int32_t kMissionsClose = 20;
inline constexpr int32_t kMissionsMinimise = 21;
inline constexpr int32_t kParticipantTabs = 22;
inline constexpr int32_t kTeamTab = 23;
inline constexpr int32_t kDecoyTab = 24;
inline constexpr int32_t kMissionsSector = 202;

class SystemMissionsWindow : public CustomDialogBox {
 public:
  // `system` null when a saved game restores the window, which then reads its key.
  SystemMissionsWindow(ui::HMODULE module, int32_t x, int32_t y, GalaxyWindow* galaxy, int32_t window_id,
                       const GameObj* system);
  ~SystemMissionsWindow() override;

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

  // 1 when at least one mission is at the system.
  int32_t RebuildMissionList();
  void ShowMission();
  void ShowParticipantTab(int32_t tab, bool force);
  void ShowMissionTarget();
  void SelectMissionItem(ui::ObjectListItem* item, bool force);
  // The ControlKind of the first Existing role at the system on the selected mission; 0 for none.
  int32_t SelectedMissionSide();
  void ApplySideArt();
  // The names another part of the game knows these operations by.
  void SelectCharacterTab(int32_t tab) { ShowParticipantTab(tab, true); }
  void SelectMission(ui::ObjectListItem* item) { SelectMissionItem(item, true); }

  ObjectKey SystemKey() const { return system_key_; }
  ObjectKey TargetKey() const { return target_key_; }
  int32_t CurrentTab() const { return tab_; }
  ui::ObjectListItem* SelectedMission() const { return selected_; }
  ui::QorDragList* MissionList() const { return mission_list_; }
  ui::QorDragList* ParticipantList() const { return participant_list_; }
  ui::QorTabControl* TabStrip() const { return tabs_; }
  ui::QorListItemList& MissionItems() { return mission_items_; }
  ui::QorListItemList& ParticipantItems() { return participant_items_; }
  const ui::DibBitmap* TargetPicture() const { return target_picture_.get(); }
  const ui::TextLabel* TargetName() const { return target_name_.get(); }
  const ui::TextLabel* TargetCaption() const { return target_caption_.get(); }

 private:
  System* SystemView();
  int32_t ViewingSide() const;
  void AddMissionItem(ObjectKey mission, TypeKey seed, int32_t side, const ui::DibBitmap* frame,
                      uint8_t* last_key);
  void AddParticipantItem(const GameObj& role);
  void Unwatch(ObjectKey key);
  ui::ObjectListItem* MissionItemOf(ObjectKey mission) const;

  ObjectKey system_key_;
  GalaxyWindow* galaxy_ = nullptr;
  ui::QorTabControl* tabs_ = nullptr;
  int32_t tab_ = kTeamTab;
  int32_t title_x_ = 2;
  std::unique_ptr<ui::DibBitmap> inactive_title_;
  std::unique_ptr<ui::DibBitmap> active_title_;
  std::unique_ptr<ui::DibBitmap> target_picture_;
  int32_t target_x_ = 0;
  int32_t target_y_ = 0;
  std::unique_ptr<ui::TextLabel> target_name_;
  std::unique_ptr<ui::TextLabel> target_caption_;
  ui::HMODULE pictures_ = nullptr;
  ui::QorListItemList mission_items_{4};
  ui::QorDragList* mission_list_ = nullptr;
  ui::QorListItemList participant_items_{4};
  ui::QorDragList* participant_list_ = nullptr;
  ui::ObjectListItem* selected_ = nullptr;
  ObjectKey target_key_ = ObjectKey::Null();
};

}  // namespace qor::map
