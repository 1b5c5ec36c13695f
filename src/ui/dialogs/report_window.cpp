/*
 * Builds and runs the report window's pages: a text page, two participant pages (attacker and
 * system) and a place page, each over its own background bitmap. CreateControls settles the
 * viewing side, composes the backgrounds, then makes the tabs, list and buttons laid over them,
 * and ends on the text page. Tab clicks arrive in OnCommand and lead to ShowPage or FillForceList,
 * which rebuilds items_ from the notice's key sets for the selected page and kind. The list shows
 * items_ directly, so both must be kept in step. Once closed_ is set, further commands and keys
 * are ignored.
 */
#include "ui/dialogs/report_window.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/ui_notice.h"
#include "minwin/input_state.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/dialogs/battle_window.h"
#include "ui/dialogs/finder_window.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/map/sector_window.h"
#include "ui/player/battle_notices.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_template_engine.h"

namespace qor::dialogs {

namespace {

// Child, clip siblings and children, not yet visible.
constexpr uint16_t kClickSound = 608;
// The picture ids and sizes below belong together: the list starts at (37, 136), and a row of
// cells fills 330 of its 347 width, as 2 x 165 or 3 x 110.
constexpr uint16_t kScrollBar = 10748;
constexpr int32_t kFleetKind = 4;
constexpr int32_t kReportNoticeType = 15;
constexpr uint32_t kCentred = 1;
constexpr uint32_t kWrapped = 0x110;
constexpr int32_t kListX = 37;
constexpr int32_t kListY = 136;
// Keys under which CreateBackgrounds stores the four bitmaps; background_ holds one of them once a
// page is shown.
constexpr int32_t kTextBackground = 1;
constexpr int32_t kTwoColumnBackground = 3;
constexpr int32_t kThreeColumnBackground = 4;
constexpr int32_t kPlaceBackground = 5;
constexpr uint16_t kNoUnitsText = 34086;
constexpr uint16_t kNoneDestroyedText = 6465;
constexpr uint16_t kUnseenPlaceText = 6469;

// One kind tab and the participants it lists. images is indexed by viewing side minus one, then
// normal and pressed. The types run from first_type up to but not including end_type, and captured
// asks for a third column, so it must go with kThreeColumnBackground and the narrower cells.
struct KindRow {
  int32_t id;
  int32_t x;
  uint16_t images[2][2];
  uint16_t tooltip;
  uint32_t first_type;
  uint32_t end_type;
  int32_t cell_width;
  int32_t cell_height;
  int32_t background;
  bool captured;
};
// The type ranges do not overlap, so a key is listed under one kind at most: code 0x1C belongs to
// 152, not to 151, whose range ends there. Codes between the ranges, such as 0x20, appear under no
// kind. The last tab sits at 312 and is 49 wide, which gives the strip its width of 361.
constexpr KindRow kKindRows[] = {
    {151, 0, {{10348, 10347}, {10360, 10359}}, 6440, 0x14, 0x1C, 165, 70, kTwoColumnBackground, false},
    {152, 62, {{10354, 10353}, {10364, 10363}}, 6441, 0x1C, 0x20, 165, 70, kTwoColumnBackground, false},
    {153, 124, {{10344, 10343}, {10356, 10355}}, 6197, 0x28, 0x30, 165, 70, kTwoColumnBackground, false},
    {154, 186, {{10342, 10341}, {10342, 10341}}, 6470, 0x22, 0x28, 165, 70, kTwoColumnBackground, false},
    {155, 248, {{10352, 10351}, {10362, 10361}}, 6448, 0x10, 0x14, 165, 70, kTwoColumnBackground, false},
    {156, 312, {{10346, 10345}, {10358, 10357}}, 6449, 0x30, 0x40, 110, 50, kThreeColumnBackground, true},
};

// Null for an id outside the table, which FillForceList takes as nothing to list.
const KindRow* RowOf(int32_t kind) {
  for (const KindRow& row : kKindRows) {
    if (row.id == kind) return &row;
  }
  return nullptr;
}

// Null for a missing notice, another notice type or a failed cast. Callers use that null to treat
// the notice as a plain message without participants.
const player::Notice15* AsReport(const UiNotice* notice) {
  return notice != nullptr && notice->NoticeType() == kReportNoticeType ? dynamic_cast<const player::Notice15*>(notice)
                                                                         : nullptr;
}

// Copies the set's keys in the set's own order, keeping those whose type code lies in the filter's
// half-open range; a null filter keeps every key.
std::vector<ObjectKey> KeysOf(const ObjectKeySet& set, const KindRow* filter) {
  std::vector<ObjectKey> keys;
  for (const auto& [key, node] : set.GetItems()) {
    const ObjectKey object(key);
    const uint32_t code = object.GetTypeCode();
    if (filter == nullptr || (code >= filter->first_type && code < filter->end_type)) keys.push_back(object);
  }
  return keys;
}

// Controls can be null when their creation failed or the window was never created, so page changes
// go through this check.
void ShowControl(ui::QorWindow* control, bool on) {
  if (control != nullptr) control->Show(on ? minwin::SW_SHOW : 0);
}

}  // namespace

ReportWindow::ReportWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, UiNotice* notice)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, ui::kDialogModal, 0, 0),
      galaxy_(galaxy),
      notice_(notice),
      pictures_(map::UnitPictureLibrary()) {}

// The list control points at items_, a member that is destroyed before the base class part of the
// window. It has to let go of the items before they are cleared.
ReportWindow::~ReportWindow() {
  if (list_ != nullptr) list_->UseExternalList(nullptr);
  items_.Clear();
}

// Gives 0 when there is no notice, so callers must accept a value that is neither side.
int32_t ReportWindow::ReportSide() const {
  if (const player::Notice15* report = AsReport(notice_); report != nullptr) return report->GetAttackingSide();
  return notice_ != nullptr ? notice_->GetSide() : 0;
}

// The order matters: side_ selects the art, CreateBackgrounds must run before controls that take a
// background bitmap, and kind_ must be set before its tab is selected.
void ReportWindow::CreateControls() {
  // Any galaxy side other than 1, or no galaxy at all, counts as side 2, so side_ - 1 is always a
  // valid index of 0 or 1.
  side_ = galaxy_ != nullptr && galaxy_->Side() == 1 ? 1 : 2;
  const int32_t art = side_ - 1;
  const bool alliance = side_ == 1;
  const player::Notice15* report = AsReport(notice_);
  CreateBackgrounds();
  if (AddStrobeButton(alliance ? 423 : 426, alliance ? 25 : 21, alliance ? 10370 : 10376, alliance ? 10371 : 10377,
                      kReportClose, 0, 0, 0, 0, 0, 0, true)) {
    close_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kReportClose));
    if (close_button_ != nullptr) close_button_->SetClickSound(kClickSound);
  }
  const int32_t report_side = ReportSide();
  const int32_t side_value = report != nullptr ? report->GetSideValue() : 0;
  // Normal and pressed picture of a side's tab in the viewer's art; a value other than 1 or 2 gets
  // the third pair.
  const auto side_faces = [&](int32_t side) -> std::pair<uint16_t, uint16_t> {
    if (side == 1) return alliance ? std::pair<uint16_t, uint16_t>{10730, 10731} : std::pair<uint16_t, uint16_t>{10740, 10741};
    if (side == 2) return alliance ? std::pair<uint16_t, uint16_t>{10732, 10733} : std::pair<uint16_t, uint16_t>{10742, 10743};
    return alliance ? std::pair<uint16_t, uint16_t>{10736, 10737} : std::pair<uint16_t, uint16_t>{10746, 10747};
  };
  // The attacker tab always shows one of the two sides: a report side of 0 takes the face of side
  // 2, but its tooltip id stays 0.
  const auto attacker = side_faces(report_side == 1 ? 1 : 2);
  const auto system = side_faces(side_value);
  const uint16_t attacker_tip = report_side == 1 ? 6455 : report_side == 2 ? 6456 : 0;
  const std::vector<BattleTab> pages = {
      {kReportTextPage, 0, 0, alliance ? uint16_t{10728} : uint16_t{10738}, alliance ? uint16_t{10729} : uint16_t{10739}, 6468},
      {kReportAttackerPage, 0, alliance ? 53 : 59, attacker.first, attacker.second, attacker_tip},
      {kReportSystemPage, 0, alliance ? 108 : 118, system.first, system.second, 6467},
      {kReportPlacePage, 0, alliance ? 162 : 177, alliance ? uint16_t{10791} : uint16_t{10520},
       alliance ? uint16_t{10792} : uint16_t{10521}, 6457},
  };
  // The strip is as tall as its last tab's offset plus the tab height: 162 + 41 = 203 for side 1
  // and 177 + 41 = 218 for side 2.
  const int32_t tab_width = alliance ? 41 : 44;
  page_tabs_ = AddBattleTabStrip(*this, alliance ? 418 : 426, alliance ? 88 : 89, tab_width, alliance ? 203 : 218,
                                 kReportPageTabs, ChildBackground(), pages, tab_width, 41, kClickSound);
  std::vector<BattleTab> kinds;
  for (const KindRow& row : kKindRows) {
    kinds.push_back({row.id, row.x, 0, row.images[art][0], row.images[art][1], row.tooltip});
  }
  kind_tabs_ = AddBattleTabStrip(*this, 36, 59, 361, 41, kReportKindTabs, FindBackgroundBitmap(kTwoColumnBackground),
                                 kinds, 49, 41, 0);
  // An assault opens on troops and anything else on ships. The tabs stay hidden until ShowPage
  // reaches a participant page, which then lists this kind.
  kind_ = report != nullptr && report->GetAssaultFlag() != 0 ? kReportTroopsKind : kReportShipsKind;
  if (kind_tabs_ != nullptr) {
    kind_tabs_->SelectTab(kind_, false);
    kind_tabs_->Hide();
  }
  list_ = AddBattleForceList(*this, kListX, kListY, 347, 166, ChildBackground(), kReportForceList, 165, 70,
                             ui::kDragGrid, kScrollBar, items_);
  fleets_button_ = AddPictureButton(kReportFleets, 226, alliance ? 10765 : 10766, alliance ? 10767 : 10768);
  if (fleets_button_ != nullptr) fleets_button_->SetCaption(BattleText(6466).c_str());
  place_button_ = AddPictureButton(kReportPlace, 29, 10764, alliance ? 10767 : 10768);
  if (place_button_ != nullptr) {
    // The place is looked up in the viewer's own view of the objects, so a place that view does
    // not hold gets the substitute text instead of a name.
    const GameObj* place = notice_ != nullptr ? FindObjectView(notice_->SubjectKey(), side_) : nullptr;
    place_button_->SetCaption(place != nullptr ? place->GetNameRef().c_str() : BattleText(kUnseenPlaceText).c_str());
  }
  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
  ShowForceList(list_, false);
  background_ = kTextBackground;
  // 0 matches no page id, so the ShowPage call below is not dropped as a repeat of the current
  // page. If selecting the tab has already shown the text page, that call returns at once.
  page_ = 0;
  if (page_tabs_ != nullptr) page_tabs_->SelectTab(kReportTextPage, true);
  ShowPage(kReportTextPage);
}

// Needs side_ to be set. All text is painted into the bitmaps here, before they are moved into the
// window, so later page changes only select a finished picture.
void ReportWindow::CreateBackgrounds() {
  const int32_t art = side_ - 1;
  const uint32_t colour = BattleSideColour(ReportSide());
  const std::string title = notice_ != nullptr ? notice_->Title() : std::string();
  BattleSidePages pages(Handle(), art, title, 13, colour);
  BattleBackgroundPainter& painter = pages.Painter();
  const auto compose = [&](uint16_t picture) { return pages.Page(picture); };
  auto text = compose(notice_ != nullptr ? notice_->GetMedia().main_picture : 0);
  auto place = compose(10763);
  auto two = compose(10761);
  auto three = compose(10762);
  if (notice_ != nullptr) {
    // The same text is drawn twice, black first and then in the side's colour one unit up and
    // left, which leaves the black as a shadow. Swapping the calls would put the shadow on top.
    painter.Text(text.get(), notice_->Text(), 26, 226, 350, 6, kWrapped, kBlackText);
    painter.Text(text.get(), notice_->Text(), 25, 225, 350, 6, kWrapped, colour);
  }
  std::string summary;
  ui::ExpandTextTemplate(summary, 28691, nullptr, nullptr, nullptr, nullptr);
  painter.Text(place.get(), summary, 29, 40, 350, 6, kWrapped, colour);
  WriteForceHeadings(painter, two.get(), three.get(), 117, {38, 204}, {38, 165, 275});
  // The text page is the one shown at first; the other three are only stored under their keys for
  // SelectBackground and FindBackgroundBitmap.
  ShowBackgroundBitmap(std::move(text), kTextBackground);
  AddBackgroundBitmap(std::move(place), kPlaceBackground);
  AddBackgroundBitmap(std::move(two), kTwoColumnBackground);
  AddBackgroundBitmap(std::move(three), kThreeColumnBackground);
}

// Makes a hidden button for the place page, whose bitmap must already be stored. Returns null when
// the window does not accept the child, so callers check before setting a caption.
ui::QorStrobeButton* ReportWindow::AddPictureButton(int32_t id, int32_t x, uint16_t normal, uint16_t pressed) {
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, 182, 169, 96, this, id, normal, pressed,
                                         FindBackgroundBitmap(kPlaceBackground), 0, true);
  // A refused button is still owned here and must be deleted; an accepted one is created only
  // after it has joined the children.
  if (!Children().Insert(button)) {
    delete button;
    return nullptr;
  }
  button->Create(false);
  LayPressedOverNormal(*button, normal, pressed);
  button->SetCaptionColour(ui::kFaceNormal, kWhiteText);
  // Moves the caption 96 / 2 - 12 = 36 units vertically within the 96-high button.
  button->OffsetLabel(0, 96 / 2 - 12);
  button->Hide();
  return button;
}

void ReportWindow::UseForceControls(ui::QorDragList* list, ui::QorTabControl* page_tabs) {
  // The former list must drop items_ first, or two controls would show the same items.
  if (list_ != nullptr) list_->UseExternalList(nullptr);
  list_ = list;
  page_tabs_ = page_tabs;
  if (list_ != nullptr) list_->UseExternalList(&items_);
}

// Switches controls, focus and background together. An id that is no page changes nothing, and
// page_ keeps its value.
void ReportWindow::ShowPage(int32_t page) {
  if (page == page_) return;
  if (page == kReportAttackerPage || page == kReportSystemPage) {
    page_ = page;
    // Forced, because the kind is usually unchanged while the page, and with it the participants,
    // is different.
    FillForceList(kind_, 1);
    ShowForceList(list_, true);
    if (list_ != nullptr) minwin::SetFocus(list_->Handle());
    ShowControl(kind_tabs_, true);
    ShowControl(fleets_button_, false);
    ShowControl(place_button_, false);
  } else if (page == kReportPlacePage || page == kReportTextPage) {
    const bool place = page == kReportPlacePage;
    ShowForceList(list_, false);
    // Takes the keyboard focus away from the list that has just been hidden, so keys reach this
    // window.
    minwin::SetFocus(Handle());
    ShowControl(kind_tabs_, false);
    ShowControl(fleets_button_, place);
    ShowControl(place_button_, place);
    // Recording the new background makes the next FillForceList see a difference and bring back
    // the column background.
    background_ = place ? kPlaceBackground : kTextBackground;
    SelectBackground(background_);
  } else {
    return;
  }
  page_ = page;
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Rebuilds the rows from the notice. The page comes from the selected page tab and not from page_,
// so the tab must be selected before this is called.
void ReportWindow::FillForceList(int32_t kind, int32_t force) {
  if (force == 0 && kind == kind_) return;
  items_.Clear();
  const KindRow* row = RowOf(kind);
  if (row == nullptr) return;
  // Between kinds with the same background, such as 151 and 152, only the heading strip above the
  // kind tabs needs repainting. Going from 151 to 156 changes the bitmap and shrinks the cells
  // from 165 x 70 to 110 x 50.
  if (row->background == background_) {
    const ui::RECT heading{12, 36, 373, 59};
    minwin::InvalidateRect(Handle(), &heading, 0);
  } else {
    SelectBackground(row->background);
    background_ = row->background;
    if (list_ != nullptr) {
      // The list paints its own copy of the background beneath it, so the copy is taken after
      // SelectBackground has made the new bitmap current.
      list_->CopyBackground(CurrentBackground(), kListX, kListY);
      list_->SetItemSize(row->cell_width, row->cell_height);
    }
  }
  const ui::QorStrobeButton* selected = page_tabs_ != nullptr ? page_tabs_->SelectedTab() : nullptr;
  const int32_t page = selected != nullptr ? selected->Id() : 0;
  if (page == kReportAttackerPage || page == kReportSystemPage) {
    const player::Notice15* report = AsReport(notice_);
    // Each column carries the text to use when it has no keys; a notice that is no bombardment or
    // assault report leaves all of them empty.
    ForceColumn present{{}, side_, BattleText(kNoUnitsText)};
    ForceColumn captured{{}, side_, BattleText(kNoUnitsText)};
    ForceColumn destroyed{{}, side_, BattleText(kNoneDestroyedText)};
    if (report != nullptr) {
      const bool attacker = page == kReportAttackerPage;
      present.keys = KeysOf(attacker ? report->ListedTroopsAndShips() : report->Remaining(), row);
      captured.keys = KeysOf(attacker ? report->CapturedOfSideValue() : report->OtherCaptured(),
                             row->captured ? row : nullptr);
      destroyed.keys = KeysOf(attacker ? report->DestroyedElsewhere() : report->DestroyedAtSystem(), row);
    }
    const ForceCells cells{&items_, &item_counter_, pictures_, row->cell_width, row->cell_height,
                           kind == kReportCharactersKind ? 0 : 1};
    // The column order must match the headings painted into the bitmap: present, captured where
    // the kind has it, then destroyed.
    AddForceRows(cells, row->captured ? std::vector<ForceColumn>{present, captured, destroyed}
                                      : std::vector<ForceColumn>{present, destroyed});
  }
  if (list_ != nullptr) {
    TakeFirstPictureKey(*list_, items_);
    list_->Refresh();
  }
  label_.Invalidate(Handle(), false);
  // Set last, so an unknown kind, which returns early, does not count as the one listed.
  kind_ = kind;
}

// Text and place pages have everything in their bitmaps. Here the names come from the tooltips of
// the selected tabs, so they follow a tab change without further state.
void ReportWindow::Paint(ui::HDC dc) {
  if (page_ != kReportAttackerPage && page_ != kReportSystemPage) return;
  DrawTabTooltip(label_, dc, page_tabs_ != nullptr ? page_tabs_->SelectedTab() : nullptr, 12, 36, 347, kCentred, 6,
                 BattleSideColour(ReportSide()));
  DrawTabTooltip(label_, dc, kind_tabs_ != nullptr ? kind_tabs_->SelectedTab() : nullptr, 38, 100, 400, 0, 4,
                 kWhiteText);
}

// Opens the sector that holds the place and, for the fleets button, its fleet window there. The
// report closes even when the place cannot be found or has no parent.
void ReportWindow::GoToPlace(bool fleets) {
  GameObj* subject = notice_ != nullptr ? FindObjectView(notice_->SubjectKey(), side_) : nullptr;
  if (subject != nullptr && galaxy_ != nullptr) {
    // The sector that holds it (for a system, its own sector).
    ObjectKey sector;
    if (subject->GetParentKey(&sector) != 0) {
      auto* window = dynamic_cast<map::SectorWindow*>(galaxy_->OpenObjectWindow(sector));
      if (fleets && window != nullptr) window->OpenIndicatorWindowForKey(subject->GetKey(), kFleetKind);
    }
  }
  // The player is leaving for the map, so the message index is told to drop its return; the close
  // button instead reports back to it.
  MessageIndexCancelReturn(Id());
  closed_ = true;
  Close();
}

// The low word names the control and the high word its value: 0x660064 is control 100 with value
// 102, which shows the attacker page.
void ReportWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  if (closed_) return;
  const auto control = static_cast<int32_t>(wParam & 0xFFFF);
  const auto value = static_cast<int32_t>((wParam >> 16) & 0xFFFF);
  switch (control) {
    case kReportClose:
      // Set before Close() so that messages arriving during the closing are ignored. The id and
      // the notice are read afterwards, so this object must outlive that call.
      closed_ = true;
      Close();
      MessageIndexReturnFromReport(Id(), notice_ != nullptr ? static_cast<uint32_t>(notice_->GetId()) : 0);
      return;
    case kReportPlace:
    case kReportFleets:
      GoToPlace(control == kReportFleets);
      return;
    case kReportPageTabs:
      ShowPage(value);
      return;
    case kReportKindTabs:
      FillForceList(value, 0);
      return;
    default:
      return;
  }
}

// Escape takes the same path as the close button, including the return to the message index. The
// arrows are used up here even without kind tabs; the rest are passed to the parent.
void ReportWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (closed_) return;
  if (wParam == minwin::VK_ESCAPE) {
    OnCommand(kReportClose, 0);
    return;
  }
  if (wParam == minwin::VK_LEFT || wParam == minwin::VK_RIGHT) {
    if (kind_tabs_ != nullptr) SelectNeighbourTab(*kind_tabs_, wParam == minwin::VK_RIGHT);
    return;
  }
  if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

}  // namespace qor::dialogs
