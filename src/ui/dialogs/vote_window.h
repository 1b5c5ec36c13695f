// The question the galaxy screen asks before a battle of the local side is fought (VoteWindow): resolve it
// automatically, take command on the battle screen, or retreat; with the battle's description and, on three
// more tabs, each side's forces and what the system itself holds. Main thread only.
#pragma once

#include <cstdint>

#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
}

namespace qor::player {
class Notice2;
}

namespace qor::ui {
class QorDragList;
class QorStrobeButton;
class QorTabControl;
}  // namespace qor::ui

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The galaxy screen's child id for the window, its controls and its tabs.
inline constexpr int32_t kVoteWindowId = 6;
inline constexpr int32_t kVoteForceList = 100;
inline constexpr int32_t kVoteAuto = 101;
inline constexpr int32_t kVoteCommand = 102;
inline constexpr int32_t kVoteRetreat = 103;
inline constexpr int32_t kVoteTabs = 200;
inline constexpr int32_t kVoteDescriptionTab = 1;
inline constexpr int32_t kVoteSystemTab = 4;

class VoteWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 470;
  static constexpr int32_t kHeight = 331;

  // Hidden until created; the notice stays the notice queue's.
  VoteWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, player::Notice2* notice);
  ~VoteWindow() override;

  void CreateControls() override;
  // 101, 102 and 103 answer the question once: the music stops, the window closes and the
  // battle-in-progress panel takes its place. Input after the answer is ignored, as the window lives on
  // until the screen destroys it. 200 shows a tab.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;

  // The other player's answer: `which` 0 the resolve button, else the command button. Disabling also
  // disables retreat; enabling keeps the command button off in a LAN game and retreat off without the
  // notice's permit.
  void UpdateChoices(int32_t which, int32_t disable);
  // Tab 1 the description, 2 and 3 a side's forces, 4 the system's own; the shown tab again does nothing.
  void ShowTab(int32_t tab);

  const player::Notice2* Notice() const { return notice_; }
  int32_t Tab() const { return tab_; }
  ui::QorDragList* ForceList() const { return list_; }
  const ui::QorListItemList& Items() const { return items_; }
  ui::QorStrobeButton* Button(int32_t id) const;
  ui::QorTabControl* Tabs() const { return tabs_; }
  bool Answered() const { return answered_; }

 private:
  void AddChoiceButton(int32_t x, int32_t id, const uint16_t* images, uint16_t tooltip);
  void FillForces(int32_t side);
  // One row for the object: its picture (indented 20 pixels when asked) and its name.
  void AddObjectRow(const GameObj& object, int32_t font, bool indent, bool picture);
  void AddHeadingRow(const char* text, int32_t font);
  void OpenBattleInProgress();
  bool LanGameActive() const;

  player::Notice2* notice_ = nullptr;
  map::GalaxyWindow* galaxy_ = nullptr;
  ui::QorStrobeButton* auto_button_ = nullptr;
  ui::QorStrobeButton* command_button_ = nullptr;
  ui::QorStrobeButton* retreat_button_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  ui::QorListItemList items_{4};
  ui::QorTabControl* tabs_ = nullptr;
  ui::HMODULE pictures_ = nullptr;
  int32_t tab_ = 0;
  int32_t next_item_id_ = 0;
  bool answered_ = false;
};

}  // namespace qor::dialogs
