// The dialog that completes a mission order (MissionSelectionWindow): the mission kinds the chosen
// characters may undertake against the target, in a fixed order, and the split of the characters between
// the mission's members and its decoys; it submits the order or deletes it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
class MissionOrder;
}  // namespace qor

namespace qor::ui {
class QorDragList;
class QorSelectionBox;
class QorTabControl;
}  // namespace qor::ui

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The galaxy screen's child id for the window, its controls and its pages.
inline constexpr int32_t kMissionSelectionWindowId = 12;
inline constexpr int32_t kMissionClose = 100;
inline constexpr int32_t kMissionCancel = 101;
inline constexpr int32_t kMissionAccept = 102;
inline constexpr int32_t kMissionHelp = 103;
inline constexpr int32_t kMissionOpenKinds = 104;
inline constexpr int32_t kMissionTabs = 150;
inline constexpr int32_t kMissionKindPage = 151;
inline constexpr int32_t kMissionTeamPage = 152;
inline constexpr int32_t kMissionMembers = 200;
inline constexpr int32_t kMissionDecoys = 201;
inline constexpr int32_t kMissionToDecoys = 202;
inline constexpr int32_t kMissionToMembers = 203;

// Where a mission kind stands in the list, by its record's type code and record number: recruitment 1,
// Velari training 2, subduing 3, the research records 32, 33 and 34 at 4-6, diplomacy 7, incitement 8,
// espionage 9, recon 10, assassination 11, abduction 12, rescue 13, station sabotage 14, sabotage 15. Any
// other kind takes the next value of `others` (which starts above the table), so it follows them all in
// the order met.
int32_t MissionKindPlace(uint32_t type_code, uint32_t record, int32_t& others);

class MissionSelectionWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 259;
  static constexpr int32_t kHeight = 355;

  // Hidden until created; the window owns the order until it submits or deletes it.
  MissionSelectionWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, std::unique_ptr<MissionOrder> order);
  ~MissionSelectionWindow() override;

  void CreateControls() override;
  // 100 and 101 delete the order, 102 submits it with the kind shown, 103 opens the kind's encyclopedia
  // topic, 104 opens the kinds, 150 a page; 202 and 203 (or a double click in a list) move the selected
  // characters across. Nothing is answered after the order went.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Enter submits (from either page: the team lists leave it to the window), Escape deletes, Left and
  // Right show the other page.
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void FocusDefaultControl() override;

  void ShowPage(int32_t page);

  const MissionOrder* Order() const { return order_.get(); }
  int32_t Page() const { return page_; }
  const ui::QorListItemList& KindItems() const { return kind_items_; }
  const ui::QorListItemList& MemberItems() const { return member_items_; }
  const ui::QorListItemList& DecoyItems() const { return decoy_items_; }
  ui::QorSelectionBox* KindBox() const { return kind_box_; }
  ui::QorDragList* MemberList() const { return member_list_; }
  ui::QorDragList* DecoyList() const { return decoy_list_; }
  ui::QorTabControl* Tabs() const { return tabs_; }
  // The kind the box shows, and every kind in the box's order.
  TypeKey ShownKind() const;
  std::vector<TypeKey> ListedKinds() const;

 private:
  struct KindItem;
  void CreateBackgrounds(int32_t side);
  void AddButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, uint16_t up, uint16_t down,
                 uint16_t tooltip, const ui::DibBitmap* background);
  ui::QorDragList* AddTeamList(int32_t x, int32_t id, ui::QorListItemList& items);
  void AddKinds(int32_t side);
  void DrawTarget();
  // Adds the character's item: its picture centred in the cell, or an empty cell without one.
  void AddMemberItem(ui::QorListItemList& items, ObjectKey key, const GameObj& character, uint8_t* fill);
  void MoveSelected(bool to_decoys);
  void Submit();

  map::GalaxyWindow* galaxy_ = nullptr;
  std::unique_ptr<MissionOrder> order_;
  int32_t page_ = kMissionKindPage;
  ui::QorTabControl* tabs_ = nullptr;
  ui::QorListItemList kind_items_{1};
  ui::QorSelectionBox* kind_box_ = nullptr;
  ui::QorListItemList member_items_{4};
  ui::QorListItemList decoy_items_{4};
  ui::QorDragList* member_list_ = nullptr;
  ui::QorDragList* decoy_list_ = nullptr;
  ui::HMODULE pictures_ = nullptr;
  bool done_ = false;
};

}  // namespace qor::dialogs
