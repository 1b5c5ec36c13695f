// The result of a battle of the local side (BattleWindow): the outcome picture with its texts, each side's
// forces before and after it by kind of unit, and a page that leads to the battle's sector. Closing it is
// the player's acknowledgement of the result. The force rows are built by the free operations below, which
// the report window shares. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
class System;
}  // namespace qor

namespace qor::player {
class Notice1;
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

// The galaxy screen's child id for the window, its controls, its pages and its kinds.
inline constexpr int32_t kBattleWindowId = 8;
inline constexpr int32_t kBattleKindTabs = 100;
inline constexpr int32_t kBattlePageTabs = 110;
inline constexpr int32_t kBattleForceList = 200;
inline constexpr int32_t kBattleClose = 201;
inline constexpr int32_t kBattleFleets = 202;
inline constexpr int32_t kBattleSystem = 203;
inline constexpr int32_t kOutcomePage = 111;
inline constexpr int32_t kAlliancePage = 112;
inline constexpr int32_t kEmpirePage = 113;
inline constexpr int32_t kSummaryPage = 114;
inline constexpr int32_t kShipsKind = 101;
inline constexpr int32_t kSquadronsKind = 102;
inline constexpr int32_t kTroopsKind = 103;
inline constexpr int32_t kCharactersKind = 104;

// The outcome picture for the local side, the winner and the withdrawer (each 0, 1 or 2): 10757 the
// Alliance withdrawing, 10758 the Empire withdrawing, 10759 an Alliance victory, 10760 an Empire victory,
// 11619 a battle without an outcome; 0 for a local side that is neither.
uint16_t BattleOutcomePictureId(int32_t side, int32_t winner, int32_t withdrawer);
// The music for the outcome: 12 or 13 for side 1 (won or not), 14 or 15 for side 2.
uint32_t BattleOutcomeTrack(int32_t side, int32_t winner);

// ---- force rows: one item per column in each row of a grid list ----

// One column: its keys in order, the side whose view they are looked up in, and the text it shows in its
// first row when it holds no key.
struct ForceColumn {
  std::vector<ObjectKey> keys;
  int32_t view_side = 0;
  std::string empty_text;
};

// Where rows go: the list, its item counter (each item takes the next id), the pictures' library, the
// cell and the picture kind (1 the large pictures, 0 the small ones).
struct ForceCells {
  ui::QorListItemList* items = nullptr;
  int32_t* counter = nullptr;
  ui::HMODULE pictures = nullptr;
  int32_t cell_width = 0;
  int32_t cell_height = 0;
  int32_t large = 1;
};

// Adds the rows: each column gives its next key as an object item; one that has run out gives its text
// once when it was empty from the start, else an empty item. Rows go on until every column has run out.
void AddForceRows(const ForceCells& cells, const std::vector<ForceColumn>& columns);
// The object centred in a cell with its name below; a key not found gives an empty item, an object without
// a picture its name over an empty cell.
std::unique_ptr<ui::ObjectListItem> MakeForceObjectItem(const ForceCells& cells, ObjectKey key, int32_t view_side);
// A text centred in the cell, 10 pixels down.
std::unique_ptr<ui::ObjectListItem> MakeForceTextItem(const ForceCells& cells, const std::string& text);
// The list's transparent index becomes that of its first item with a picture (unchanged without one).
void TakeFirstPictureKey(ui::QorDragList& list, const ui::QorListItemList& items);

class BattleWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 470;
  static constexpr int32_t kHeight = 331;

  // Hidden until created; the notice stays the notice queue's.
  BattleWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, player::Notice1* notice);
  ~BattleWindow() override;

  // Stops the outcome music and plays the strategy track again, then closes.
  void Close() override;
  void CreateControls() override;
  // The outcome music at the first paint; on the side pages the kind and the side named above the list.
  void Paint(ui::HDC dc) override;
  // 100 a kind, 110 a page; 201, 202 and 203 close and acknowledge, 202 and 203 after opening the
  // battle's sector. Input after the acknowledgement is ignored, as the window lives on until the screen
  // destroys it.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Escape closes and acknowledges; Left and Right move to the neighbouring shown kind; other keys go to
  // the screen.
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  // Lists the kind (101-104) on the side page shown; without `force` a kind already listed is kept.
  void FillForceList(int32_t kind, int32_t force);
  void ShowPage(int32_t page);
  // Lists through a force list and page tabs that the caller made, in place of those that creating the
  // window makes: the rows can be checked on a window that was never created. The list shows the window's
  // items; both controls stay the caller's and must outlive the window.
  void UseForceControls(ui::QorDragList* list, ui::QorTabControl* page_tabs);

  const player::Notice1* Notice() const { return notice_; }
  int32_t Page() const { return page_; }
  int32_t Kind() const { return kind_; }
  int32_t MusicTrack() const { return music_track_; }
  bool MusicPending() const { return music_pending_ != 0; }
  bool Answered() const { return answered_; }
  ui::QorDragList* ForceList() const { return list_; }
  const ui::QorListItemList& Items() const { return items_; }
  ui::QorTabControl* PageTabs() const { return page_tabs_; }
  ui::QorTabControl* KindTabs() const { return kind_tabs_; }
  ui::QorStrobeButton* FleetsButton() const { return fleets_button_; }
  ui::QorStrobeButton* SystemButton() const { return system_button_; }
  ui::QorStrobeButton* CloseButton() const { return close_button_; }

 private:
  void CreateBackgrounds();
  void CreatePageTabs();
  void CreateForceList();
  void CreateKindTabs();
  ui::QorStrobeButton* AddPictureButton(int32_t id, int32_t x, uint16_t normal, uint16_t pressed,
                                        const std::string& caption);
  // Closes, then gives the battle-done answer once.
  void Acknowledge();
  std::vector<ForceColumn> GatherColumns(int32_t kind, int32_t side) const;

  System* system_view_ = nullptr;
  map::GalaxyWindow* galaxy_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  ui::QorListItemList items_{4};
  ui::TextLabel label_{nullptr, 0, 0, 0, 0, 0, 0};
  ui::QorTabControl* page_tabs_ = nullptr;
  ui::QorTabControl* kind_tabs_ = nullptr;
  ui::QorStrobeButton* close_button_ = nullptr;
  ui::QorStrobeButton* fleets_button_ = nullptr;
  ui::QorStrobeButton* system_button_ = nullptr;
  GameObj* fleet_holder_ = nullptr;
  player::Notice1* notice_ = nullptr;
  ui::HMODULE pictures_ = nullptr;
  int32_t side_ = 1;
  int32_t page_ = 0;
  int32_t kind_ = kShipsKind;
  int32_t item_counter_ = 0;
  int32_t music_pending_ = 0;
  uint32_t music_track_ = 0;
  int32_t background_ = 0;
  bool answered_ = false;
};

}  // namespace qor::dialogs
