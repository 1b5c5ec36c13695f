// A notice shown as a full report on the galaxy screen (ReportWindow): its picture, title and text, and for
// a bombardment or assault report both sides' participants by kind (present, captured, destroyed) and two
// buttons to the event's place. It reuses the battle window's rows. The notice stays its holder's. Main
// thread only.
#pragma once

#include <cstdint>

#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class UiNotice;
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
inline constexpr int32_t kReportWindowId = 28;
inline constexpr int32_t kReportForceList = 6;
inline constexpr int32_t kReportClose = 10;
inline constexpr int32_t kReportPlace = 11;
inline constexpr int32_t kReportFleets = 12;
inline constexpr int32_t kReportPageTabs = 100;
inline constexpr int32_t kReportKindTabs = 150;
inline constexpr int32_t kReportTextPage = 101;
inline constexpr int32_t kReportAttackerPage = 102;
inline constexpr int32_t kReportSystemPage = 103;
inline constexpr int32_t kReportPlacePage = 104;
inline constexpr int32_t kReportShipsKind = 151;
inline constexpr int32_t kReportTroopsKind = 155;
inline constexpr int32_t kReportCharactersKind = 156;

class ReportWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 470;
  static constexpr int32_t kHeight = 331;

  ReportWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, UiNotice* notice);
  ~ReportWindow() override;

  void CreateControls() override;
  // On the participant pages: the page and the kind named above the list.
  void Paint(ui::HDC dc) override;
  // 10 closes (and the message index may reopen on the notice); 11 and 12 go to the event's place and
  // close; 100 a page; 150 a kind.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Escape as 10; Left and Right the neighbouring shown kind; other keys go to the screen.
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  // Lists the kind (151-156) on a participant page; without `force` a kind already listed is kept.
  void FillForceList(int32_t kind, int32_t force);
  void ShowPage(int32_t page);
  // Lists through a force list and page tabs that the caller made, in place of those that creating the
  // window makes: the rows can be checked on a window that was never created. The list shows the window's
  // items; both controls stay the caller's and must outlive the window.
  void UseForceControls(ui::QorDragList* list, ui::QorTabControl* page_tabs);

  // The attacking side of a bombardment or assault, else the notice's side.
  int32_t ReportSide() const;
  const UiNotice* Notice() const { return notice_; }
  int32_t Page() const { return page_; }
  int32_t Kind() const { return kind_; }
  const ui::QorListItemList& Items() const { return items_; }
  ui::QorDragList* ForceList() const { return list_; }
  ui::QorTabControl* PageTabs() const { return page_tabs_; }
  ui::QorTabControl* KindTabs() const { return kind_tabs_; }
  ui::QorStrobeButton* PlaceButton() const { return place_button_; }
  ui::QorStrobeButton* FleetsButton() const { return fleets_button_; }

 private:
  void CreateBackgrounds();
  ui::QorStrobeButton* AddPictureButton(int32_t id, int32_t x, uint16_t normal, uint16_t pressed);
  void GoToPlace(bool fleets);

  map::GalaxyWindow* galaxy_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  ui::QorListItemList items_{4};
  ui::TextLabel label_{nullptr, 0, 0, 0, 0, 0, 0};
  ui::QorTabControl* page_tabs_ = nullptr;
  ui::QorTabControl* kind_tabs_ = nullptr;
  ui::QorStrobeButton* close_button_ = nullptr;
  ui::QorStrobeButton* fleets_button_ = nullptr;
  ui::QorStrobeButton* place_button_ = nullptr;
  UiNotice* notice_ = nullptr;
  ui::HMODULE pictures_ = nullptr;
  int32_t side_ = 1;
  int32_t page_ = 0;
  int32_t kind_ = 0;
  int32_t item_counter_ = 1;
  int32_t background_ = 0;
  bool closed_ = false;
};

}  // namespace qor::dialogs
