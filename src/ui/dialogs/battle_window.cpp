/*
 * Shows the outcome of a battle on four pages and passes on the player's acknowledgement.
 * CreateControls writes the notice's texts into four backgrounds, then makes the tabs, list and
 * buttons that stand on them. Tab choices return through OnCommand: ShowPage swaps backgrounds and
 * controls, and FillForceList rebuilds the list from GatherColumns and AddForceRows. page_, kind_
 * and background_ record what is on show, so unchanged parts can be skipped. The items belong to
 * the window and are lent to the list, which must let go of them first. Acknowledge closes the
 * window and then gives up the notice.
 */
#include "ui/dialogs/battle_window.h"

#include <algorithm>
#include <utility>

#include "app/app_globals.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "media/music_tracks.h"
#include "minwin/input_state.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "sim/session_facade.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/dialogs/finder_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/map/sector_window.h"
#include "ui/player/battle_notices.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "world/character.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::dialogs {

namespace {

// Child, clip siblings, clip children; not yet visible.
constexpr uint16_t kClickSound = 608;
constexpr uint16_t kScrollBar = 10653;
constexpr int32_t kFleetKind = 4;
constexpr uint32_t kCentred = 1;
// DrawText flags: DT_WORDBREAK (0x10) with DT_NOCLIP (0x100), as Text() is given a width but no
// height.
constexpr uint32_t kWrapped = 0x110;
constexpr uint32_t kCentredUnclipped = 0x101;
// CreateForceList places the list here and FillForceList copies the page background from the same
// point; if the two differed, the list's backdrop would not line up with the page.
constexpr int32_t kListX = 37;
constexpr int32_t kListY = 136;

// The backgrounds by id.
constexpr int32_t kOutcomeBackground = 1;
constexpr int32_t kTwoColumnBackground = 2;
constexpr int32_t kThreeColumnBackground = 3;
constexpr int32_t kSummaryBackground = 4;


// One tab in both sides' versions. The first index of value and images is the art, 0 for side 1
// and 1 for side 2; the second index of images is 0 for normal and 1 for pressed. The summary tab
// of side 2 thus sits at y 177 with images 10520 and 10521.
struct TabRow {
  int32_t id;
  int32_t value[2];
  uint16_t images[2][2];
  uint16_t tooltip;
};
// Page tabs (value: y) and kind tabs (value: x).
constexpr TabRow kPageRows[4] = {{kOutcomePage, {0, 0}, {{10728, 10729}, {10738, 10739}}, 6434},
                                 {kAlliancePage, {54, 59}, {{10730, 10731}, {10740, 10741}}, 6455},
                                 {kEmpirePage, {108, 118}, {{10732, 10733}, {10742, 10743}}, 6456},
                                 {kSummaryPage, {162, 177}, {{10791, 10792}, {10520, 10521}}, 6457}};
constexpr TabRow kKindRows[4] = {{kShipsKind, {0, 0}, {{10348, 10347}, {10360, 10359}}, 6440},
                                 {kSquadronsKind, {49, 49}, {{10354, 10353}, {10364, 10363}}, 6441},
                                 {kTroopsKind, {98, 98}, {{10352, 10351}, {10362, 10361}}, 6448},
                                 {kCharactersKind, {147, 147}, {{10346, 10345}, {10358, 10357}}, 6449}};

// What each kind lists and how.
struct KindRow {
  // Filters the losses by type code; surviving units are found by walking the fleets instead.
  TypeCodeRange range;
  // Two cells of 165 or three of 110 make 330, within the list's 347. The width has to go with the
  // number of columns GatherColumns returns for the kind.
  int32_t cell_width;
  int32_t cell_height;
  int32_t background;
  bool characters;
};
// Relies on the four kind ids being consecutive, in the order of the rows. A kind outside them is
// clamped to the nearest row instead of reading past the table.
const KindRow& RowOf(int32_t kind) {
  static constexpr KindRow kRows[4] = {{{0x14, 0x1C}, 165, 70, kTwoColumnBackground, false},
                                       {{0x1C, 0x20}, 165, 70, kTwoColumnBackground, false},
                                       {{0x10, 0x14}, 165, 70, kTwoColumnBackground, false},
                                       {{0x30, 0x40}, 110, 50, kThreeColumnBackground, true}};
  return kRows[std::clamp(kind, kShipsKind, kCharactersKind) - kShipsKind];
}

constexpr uint16_t kNoUnitsText = 34086;
constexpr uint16_t kNoSurvivorsText = 6464;
constexpr uint16_t kNoneDestroyedText = 6465;

// Half-open, so neighbouring ranges do not overlap: code 0x1C counts as a squadron and not as a
// ship.
bool InRange(ObjectKey key, TypeCodeRange range) {
  const uint32_t code = key.GetTypeCode();
  return code >= range.lo && code < range.hi;
}

// The code test comes first because it guards the cast to Role. Roles with codes 0x3C to 0x3F
// count as not captured, though the characters' loss range includes them.
bool IsCapturedCharacter(const GameObj& role) {
  const uint32_t code = role.GetKey().GetTypeCode();
  return code >= 0x30 && code <= 0x3B && static_cast<const Role&>(role).IsCaptured() != 0;
}

}  // namespace

// Both sides get the same picture for the same result, although the branches are written from the
// viewer's side. With winner 2 and withdrawer 1, side 1 reaches 10757 through its own withdrawal
// and side 2 through the other's. With winner 1 and no withdrawal, both get 10759. No winner and
// no withdrawer gives 11619.
uint16_t BattleOutcomePictureId(int32_t side, int32_t winner, int32_t withdrawer) {
  if (winner == 0 && withdrawer == 0) return 11619;
  if (winner == side) {
    if (side == 2) return withdrawer == 1 ? 10757 : 10760;
    if (side == 1) return withdrawer == 2 ? 10758 : 10759;
    return 0;
  }
  if (withdrawer == side) return side == 1 ? 10757 : side == 2 ? 10758 : 0;
  return side == 1 ? 10760 : side == 2 ? 10759 : 0;
}

// Side 1 chooses between 12 and 13, any other side between 14 and 15, the lower one for a win. For
// side 0, which is passed without a galaxy window, winner 0 counts as the win.
uint32_t BattleOutcomeTrack(int32_t side, int32_t winner) {
  if (side == 1) return winner == 1 ? 12 : 13;
  return winner == (side == 2 ? 2 : 0) ? 14 : 15;
}

// ---- force rows ----

std::unique_ptr<ui::ObjectListItem> MakeForceTextItem(const ForceCells& cells, const std::string& text) {
  auto item = std::make_unique<ui::ObjectListItem>(++*cells.counter, ObjectKey::Null());
  item->name = text;
  item->caption_offset_y = 10;
  item->font_slot = 6;
  item->caption_format = static_cast<int32_t>(minwin::DT_CENTER | minwin::DT_VCENTER);
  return item;
}

// Looks the object up as view_side sees it. When that side has no view of it, a blank item comes
// back instead of null, so the cell is still taken and later items keep their columns.
std::unique_ptr<ui::ObjectListItem> MakeForceObjectItem(const ForceCells& cells, ObjectKey key, int32_t view_side) {
  const GameObj* object = FindObjectView(key, view_side);
  if (object == nullptr) return std::make_unique<ui::ObjectListItem>(++*cells.counter, ObjectKey::Null());
  auto item = std::make_unique<ui::ObjectListItem>(++*cells.counter, key);
  item->name = object->GetNameRef();
  item->font_slot = 10;
  item->caption_format = static_cast<int32_t>(kCentred);
  const auto picture = map::BuildObjectListItem(cells.pictures, key, object, cells.large, 1);
  // Without a picture the name stands over an empty cell.
  if (!ui::IsLoaded(picture.get())) return item;
  int32_t top = 0;
  auto cell = CentredPictureCell(*picture, cells.cell_width, cells.cell_height, &top);
  if (cell == nullptr) return item;
  // Puts the name directly under the picture: a picture 50 high with its top at 10 gets its
  // caption at 60.
  item->caption_offset_y = top + picture->AbsHeight();
  item->SetBitmaps(std::move(cell), nullptr);
  return item;
}

// Fills the grid row by row, one item per column in each pass, because the list takes items in
// reading order. Columns that run out are padded with blank items. With three survivors and no
// losses the order is unit, text, unit, blank, unit, blank: the empty column's text appears once,
// in the first row. Without the padding, later units would slide into the wrong column.
void AddForceRows(const ForceCells& cells, const std::vector<ForceColumn>& columns) {
  if (cells.items == nullptr || cells.counter == nullptr) return;
  std::vector<size_t> next(columns.size(), 0);
  std::vector<bool> text_due(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) text_due[c] = columns[c].keys.empty();
  const auto more = [&] {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (text_due[c] || next[c] < columns[c].keys.size()) return true;
    }
    return false;
  };
  while (more()) {
    for (size_t c = 0; c < columns.size(); ++c) {
      std::unique_ptr<ui::ObjectListItem> item;
      if (next[c] < columns[c].keys.size()) {
        item = MakeForceObjectItem(cells, columns[c].keys[next[c]++], columns[c].view_side);
      } else if (text_due[c]) {
        text_due[c] = false;
        item = MakeForceTextItem(cells, columns[c].empty_text);
      } else {
        item = std::make_unique<ui::ObjectListItem>(++*cells.counter, ObjectKey::Null());
      }
      // A nonzero result means the list took the item over; otherwise the unique_ptr still owns
      // and deletes it.
      if (cells.items->Insert(item.get()) != 0) item.release();
    }
  }
}

// Gives the list the key index of the first loaded picture as its fill index. When no item has a
// picture, the previous fill index stays.
void TakeFirstPictureKey(ui::QorDragList& list, const ui::QorListItemList& items) {
  for (const ui::QorListItem* item : items.AllItems()) {
    if (ui::IsLoaded(item->NormalBitmap())) {
      list.SetFillIndex(item->NormalBitmap()->KeyIndex());
      return;
    }
  }
}

// ---- the window ----

BattleWindow::BattleWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, player::Notice1* notice)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, ui::kDialogModal, 0, 0),
      galaxy_(galaxy),
      notice_(notice),
      pictures_(map::UnitPictureLibrary()) {}

BattleWindow::~BattleWindow() {
  // The list is detached before the items are cleared, so it is not left using items that are
  // gone.
  if (list_ != nullptr) list_->UseExternalList(nullptr);
  items_.Clear();
}

void BattleWindow::CreateControls() {
  side_ = galaxy_ != nullptr && galaxy_->Side() == 1 ? 1 : 2;
  system_view_ = notice_ != nullptr ? FindSystemView(side_, notice_->GetSystemKey()) : nullptr;
  // Uses the galaxy's own side, 0 without a galaxy window, whereas side_ turns everything but 1
  // into 2.
  music_track_ = BattleOutcomeTrack(galaxy_ != nullptr ? galaxy_->Side() : 0, notice_ != nullptr ? notice_->GetWinner() : 0);
  music_pending_ = 1;
  // Must come first: the tab strips, the list and the picture buttons are given these backgrounds
  // when they are made.
  CreateBackgrounds();
  CreatePageTabs();
  CreateForceList();
  CreateKindTabs();

  const bool alliance = side_ == 1;
  if (AddStrobeButton(alliance ? 423 : 426, alliance ? 25 : 17, alliance ? 10370 : 10376, alliance ? 10371 : 10377,
                      kBattleClose, 0, 0, 0, 0, 0, 0, true)) {
    close_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kBattleClose));
    if (close_button_ != nullptr) close_button_->SetClickSound(kClickSound);
  }
  const Fleet* fleet = notice_ != nullptr ? FindFleetView(side_, notice_->GetFirstOwnFleetKey()) : nullptr;
  // The fleets button exists only if the first own fleet is found in this side's view. The fleet's
  // parent is kept, as the button's command opens a window on it.
  if (fleet != nullptr) {
    fleet_holder_ = fleet->GetParent();
    fleets_button_ = AddPictureButton(kBattleFleets, 229, alliance ? 10765 : 10766, alliance ? 10767 : 10768,
                                      BattleText(6466));
  }
  system_button_ = AddPictureButton(kBattleSystem, 29, 10764, alliance ? 10767 : 10768,
                                    system_view_ != nullptr ? system_view_->GetNameRef() : std::string());

  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
  // A page_ of 0 means that no page has been shown yet, so the outcome page is set up directly.
  if (page_ == 0) {
    minwin::SetFocus(Handle());
    for (ui::QorWindow* control : std::initializer_list<ui::QorWindow*>{fleets_button_, system_button_, kind_tabs_}) {
      if (control != nullptr) control->Hide();
    }
    ShowForceList(list_, false);
    SelectBackground(kOutcomeBackground);
    background_ = kOutcomeBackground;
    page_ = kOutcomePage;
  }
}

void BattleWindow::CreateBackgrounds() {
  const int32_t art = side_ == 1 ? 0 : 1;
  const uint32_t colour = BattleSideColour(side_);
  const std::string title = notice_ != nullptr ? notice_->Title() : std::string();
  BattleSidePages pages(Handle(), art, title, 18, colour);
  BattleBackgroundPainter& painter = pages.Painter();
  const auto compose = [&](uint16_t picture) { return pages.Page(picture); };
  const uint16_t outcome = BattleOutcomePictureId(galaxy_ != nullptr ? galaxy_->Side() : 0,
                                                  notice_ != nullptr ? notice_->GetWinner() : 0,
                                                  notice_ != nullptr ? notice_->GetWithdrawer() : 0);
  auto first = compose(outcome);
  auto summary = compose(10763);
  auto two = compose(10761);
  auto three = compose(10762);
  if (notice_ != nullptr) {
    painter.Text(first.get(), notice_->Headline(), 12, 225, 400, 11, kCentred, colour);
    // The black copy, one pixel lower and to the right, is the shadow and has to be drawn before
    // the coloured text that covers it.
    painter.Text(first.get(), notice_->Text(), 25, 256, 352, 6, kWrapped, kBlackText);
    painter.Text(first.get(), notice_->Text(), 24, 255, 352, 6, kWrapped, colour);
    painter.Text(summary.get(), notice_->Summary(), 24, 40, 328, 6, kWrapped, colour);
    painter.Text(summary.get(), notice_->Closing(), 24, 130, 328, 7, kWrapped, colour);
  }
  WriteForceHeadings(painter, two.get(), three.get(), 118, {37, 204}, {37, 149, 260});
  for (ui::DibBitmap* background : {two.get(), three.get()}) {
    painter.Text(background, BattleText(6482), 86, 70, 0, 4, 0, kWhiteText);
  }
  ShowBackgroundBitmap(std::move(first), kOutcomeBackground);
  AddBackgroundBitmap(std::move(two), kTwoColumnBackground);
  AddBackgroundBitmap(std::move(three), kThreeColumnBackground);
  AddBackgroundBitmap(std::move(summary), kSummaryBackground);
}

void BattleWindow::CreatePageTabs() {
  const int32_t art = side_ == 1 ? 0 : 1;
  const int32_t width = art == 0 ? 41 : 44;
  std::vector<BattleTab> faces;
  for (const TabRow& row : kPageRows) {
    faces.push_back({row.id, 0, row.value[art], row.images[art][0], row.images[art][1], row.tooltip});
  }
  // The strip's height is the last tab's y plus its height of 41: 162 + 41 = 203 for side 1 and
  // 177 + 41 = 218 for side 2.
  page_tabs_ = AddBattleTabStrip(*this, art == 0 ? 418 : 426, art == 0 ? 88 : 89, width, art == 0 ? 203 : 218,
                                 kBattlePageTabs, ChildBackground(), faces, width, 41, kClickSound);
}

void BattleWindow::CreateForceList() {
  list_ = AddBattleForceList(*this, kListX, kListY, 347, 166, ChildBackground(), kBattleForceList, 165, 70,
                             ui::kDragGrid, kScrollBar, items_);
}

void BattleWindow::CreateKindTabs() {
  const int32_t art = side_ == 1 ? 0 : 1;
  std::vector<BattleTab> faces;
  for (const TabRow& row : kKindRows) {
    faces.push_back({row.id, row.value[art], 0, row.images[art][0], row.images[art][1], row.tooltip});
  }
  // The strip appears on the force pages, so its backdrop comes from the two-column page and not
  // from the outcome page shown at this point.
  kind_tabs_ = AddBattleTabStrip(*this, 130, 59, 196, 42, kBattleKindTabs, FindBackgroundBitmap(kTwoColumnBackground),
                                 faces, art == 0 ? 49 : 44, art == 0 ? 42 : 41, 0);
  if (kind_tabs_ != nullptr) kind_tabs_->Hide();
}

// Makes a hidden button for the summary page and returns null if the window does not accept it as
// a child. The caption is painted into the summary background at y 278, which is the button's top
// of 182 plus its height of 96, so it shows with that page and needs no drawing later.
ui::QorStrobeButton* BattleWindow::AddPictureButton(int32_t id, int32_t x, uint16_t normal, uint16_t pressed,
                                                    const std::string& caption) {
  ui::DibBitmap* summary = FindBackgroundBitmap(kSummaryBackground);
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, 182, 169, 96, this, id, normal, pressed,
                                         summary, 0, true);
  if (!Children().Insert(button)) {
    delete button;
    return nullptr;
  }
  button->Create(false);
  LayPressedOverNormal(*button, normal, pressed);
  button->OffsetLabel(0, 96);
  button->Hide();
  BattleBackgroundPainter painter(Handle());
  painter.Text(summary, caption, x, 278, 169, 4, kCentredUnclipped, kWhiteText);
  return button;
}

void BattleWindow::Close() {
  media::StopMusic();
  media::PlayMusicTrack(static_cast<uint32_t>(HumanChooseMusicTrack()));
  QorGameWindow::Close();
}

void BattleWindow::Acknowledge() {
  // Set before closing, because OnCommand and OnKeyDown test it: input that still arrives cannot
  // answer the notice a second time.
  answered_ = true;
  Close();
  player::Notice1* notice = notice_;
  // The notice queue deletes the notice once it has the answer.
  notice_ = nullptr;
  fleet_holder_ = nullptr;
  system_view_ = nullptr;
  HumanConfirmBattleDone(notice);
  app::AppAnswerVote();
}

// Swaps in another list and tab strip, either of which may be null. The old list is detached
// first, so two lists do not share the window's items.
void BattleWindow::UseForceControls(ui::QorDragList* list, ui::QorTabControl* page_tabs) {
  if (list_ != nullptr) list_->UseExternalList(nullptr);
  list_ = list;
  page_tabs_ = page_tabs;
  if (list_ != nullptr) list_->UseExternalList(&items_);
}

// Shows the controls of the page and hides the others'. Keyboard focus goes to the list on the
// force pages and to the window itself on the other two, where the list is hidden.
void BattleWindow::ShowPage(int32_t page) {
  if (page == page_) return;
  const auto show = [](ui::QorWindow* control, bool on) {
    if (control != nullptr) control->Show(on ? minwin::SW_SHOW : 0);
  };
  if (page == kAlliancePage || page == kEmpirePage) {
    show(fleets_button_, false);
    show(system_button_, false);
    // Set ahead of the calls below because Paint tests it to decide whether to draw the headings.
    // The fill is forced, since the kind may be unchanged while the side is not.
    page_ = page;
    FillForceList(kind_, 1);
    ShowForceList(list_, true);
    if (list_ != nullptr) minwin::SetFocus(list_->Handle());
    show(kind_tabs_, true);
  } else if (page == kSummaryPage) {
    minwin::SetFocus(Handle());
    ShowForceList(list_, false);
    show(kind_tabs_, false);
    SelectBackground(kSummaryBackground);
    background_ = kSummaryBackground;
    show(fleets_button_, true);
    show(system_button_, true);
  } else if (page == kOutcomePage) {
    minwin::SetFocus(Handle());
    show(fleets_button_, false);
    show(system_button_, false);
    ShowForceList(list_, false);
    show(kind_tabs_, false);
    SelectBackground(kOutcomeBackground);
    background_ = kOutcomeBackground;
  }
  page_ = page;
}

// Collects one force's units of a kind: those on withdrawn fleets, those on fleets still in the
// system, then squadrons and characters that withdrew by themselves, and last the losses. `side`
// is the force being listed and side_ the viewer. Survivors are later looked up in their own
// side's view, captured and destroyed units in the viewer's.
std::vector<ForceColumn> BattleWindow::GatherColumns(int32_t kind, int32_t side) const {
  const KindRow& row = RowOf(kind);
  ForceColumn present{{}, side, {}};
  ForceColumn captured{{}, side_, BattleText(kNoUnitsText)};
  ForceColumn destroyed{{}, side_, BattleText(kNoneDestroyedText)};
  const auto take_fleet = [&](const GameObj& fleet) {
    for (GameObj* ship : CapShipIterator::Existing(&fleet)) {
      // Ships that are unfinished or under way are skipped together with everything aboard them.
      if (ship->GetCompleted() == 0 || ship->GetEnrouteActive() != 0) continue;
      switch (kind) {
        case kShipsKind:
          present.keys.push_back(ship->GetKey());
          break;
        case kSquadronsKind:
          for (GameObj* squadron : FightSquadIterator::Existing(ship)) {
            if (squadron->GetCompleted() != 0) present.keys.push_back(squadron->GetKey());
          }
          break;
        case kTroopsKind:
          for (GameObj* troop : TroopRegIterator::Existing(ship)) {
            if (troop->GetCompleted() != 0) present.keys.push_back(troop->GetKey());
          }
          break;
        default:
          for (GameObj* role : RoleIterator::Existing(ship)) {
            (IsCapturedCharacter(*role) ? captured : present).keys.push_back(role->GetKey());
          }
          break;
      }
    }
  };
  // A withdrawn key counts only if the side's view still has the object and the side still
  // controls it.
  const auto own = [side](const GameObj* object) { return object != nullptr && object->GetControlKind() == side; };
  if (notice_ != nullptr) {
    for (const auto& [key, node] : notice_->WithdrawnFleets().GetItems()) {
      if (const Fleet* fleet = FindFleetView(side, key); own(fleet)) take_fleet(*fleet);
    }
  }
  if (system_view_ != nullptr) {
    for (GameObj* fleet : FleetIterator::Usable(system_view_).Controlled(side)) take_fleet(*fleet);
  }
  if (kind == kSquadronsKind) {
    if (system_view_ != nullptr) {
      for (GameObj* squadron : FightSquadIterator::Usable(system_view_).Controlled(side)) {
        if (squadron->GetCompleted() != 0) present.keys.push_back(squadron->GetKey());
      }
    }
    if (notice_ != nullptr) {
      for (const auto& [key, node] : notice_->WithdrawnSquadrons().GetItems()) {
        if (own(FindFightSquadView(side, key))) present.keys.push_back(key);
      }
    }
  }
  if (kind == kCharactersKind && notice_ != nullptr) {
    for (const auto& [key, node] : notice_->WithdrawnCharacters().GetItems()) {
      if (own(FindCharacterView(side, key))) present.keys.push_back(key);
    }
  }
  if (notice_ != nullptr) {
    for (const auto& [key, node] : (side == 1 ? notice_->Side1Losses() : notice_->Side2Losses()).GetItems()) {
      if (InRange(key, row.range)) destroyed.keys.push_back(key);
    }
  }
  // Can be chosen only after the other columns are filled. If two ships were lost and none is
  // left, the column says kNoSurvivorsText; if nothing was lost or captured either, it says
  // kNoUnitsText.
  present.empty_text =
      BattleText(captured.keys.empty() && destroyed.keys.empty() ? kNoUnitsText : kNoSurvivorsText);
  if (row.characters) return {present, captured, destroyed};
  return {present, destroyed};
}

// Rebuilds the list for a kind; a nonzero `force` does so even when the kind is unchanged. The
// side comes from the selected page tab, not from page_, and on a page without forces nothing
// happens and kind_ keeps its value.
void BattleWindow::FillForceList(int32_t kind, int32_t force) {
  if (force == 0 && kind == kind_) return;
  const ui::QorStrobeButton* selected = page_tabs_ != nullptr ? page_tabs_->SelectedTab() : nullptr;
  const int32_t page = selected != nullptr ? selected->Id() : 0;
  if (page != kAlliancePage && page != kEmpirePage) return;
  const int32_t side = page == kAlliancePage ? 1 : 2;
  items_.Clear();
  const KindRow& row = RowOf(kind);
  // Cell size and background change together, so both are left alone when the background is
  // already right. The new one must be selected before the list copies its part from
  // CurrentBackground().
  if (row.background != background_) {
    SelectBackground(row.background);
    background_ = row.background;
    if (list_ != nullptr) {
      list_->CopyBackground(CurrentBackground(), kListX, kListY);
      list_->SetItemSize(row.cell_width, row.cell_height);
    }
  }
  const ForceCells cells{&items_, &item_counter_, pictures_, row.cell_width, row.cell_height,
                         kind == kCharactersKind ? 0 : 1};
  AddForceRows(cells, GatherColumns(kind, side));
  if (list_ != nullptr) {
    TakeFirstPictureKey(*list_, items_);
    list_->Refresh();
  }
  // The band above the list, down to its top at y 136, where Paint draws the tooltips of the
  // selected tabs.
  const ui::RECT heading{12, 40, 359, 136};
  minwin::InvalidateRect(Handle(), &heading, 0);
  kind_ = kind;
}

void BattleWindow::Paint(ui::HDC dc) {
  // The outcome music starts with the first paint and not again on later ones.
  if (music_pending_ != 0) {
    media::SwitchMusicTrack(music_track_);
    music_pending_ = 0;
  }
  if (page_ != kAlliancePage && page_ != kEmpirePage) return;
  const ui::QorStrobeButton* kind_tab = kind_tabs_ != nullptr ? kind_tabs_->SelectedTab() : nullptr;
  const ui::QorStrobeButton* page_tab = page_tabs_ != nullptr ? page_tabs_->SelectedTab() : nullptr;
  DrawTabTooltip(label_, dc, kind_tab, 37, 99, 347, 0, 4, kWhiteText);
  const int32_t shown = page_tab != nullptr ? page_tab->Id() : 0;
  DrawTabTooltip(label_, dc, page_tab, 12, 40, 400, kCentred, 6,
                 shown == kAlliancePage ? kSideOneText : shown == kEmpirePage ? kSideTwoText : kWhiteText);
}

void BattleWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  if (answered_) return;
  const auto control = static_cast<int32_t>(wParam & 0xFFFF);
  // The low word is the control's id and the high word its value, for the strips the id of the
  // chosen tab: 0x00020005 is control 5 with value 2.
  const auto value = static_cast<int32_t>((wParam >> 16) & 0xFFFF);
  switch (control) {
    case kBattleKindTabs:
      FillForceList(value, 0);
      return;
    case kBattlePageTabs:
      ShowPage(value);
      return;
    case kBattleClose:
      Acknowledge();
      return;
    case kBattleFleets:
      if (fleet_holder_ == nullptr || notice_ == nullptr) return;
      if (galaxy_ != nullptr) {
        ObjectKey sector;
        // The windows are opened before Acknowledge, which clears fleet_holder_ and notice_. The
        // battle is acknowledged even if no sector window opens.
        if (fleet_holder_->GetParentKey(&sector) != 0) {
          auto* window = dynamic_cast<map::SectorWindow*>(galaxy_->OpenObjectWindow(sector));
          if (window != nullptr) window->OpenIndicatorWindowForKey(fleet_holder_->GetKey(), kFleetKind);
        }
      }
      Acknowledge();
      return;
    case kBattleSystem:
      if (notice_ == nullptr) return;
      if (galaxy_ != nullptr) {
        const System* system = FindSystemView(side_, notice_->GetSystemKey());
        ObjectKey sector;
        if (system != nullptr && system->GetParentKey(&sector) != 0) galaxy_->OpenObjectWindow(sector);
      }
      Acknowledge();
      return;
    default:
      return;
  }
}

// Escape acknowledges just as the close button does, and the left and right arrows step through
// the kind tabs. Other keys go on to the parent window.
void BattleWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (answered_) return;
  if (wParam == minwin::VK_ESCAPE) {
    Acknowledge();
    return;
  }
  if (wParam == minwin::VK_LEFT || wParam == minwin::VK_RIGHT) {
    if (kind_tabs_ != nullptr) SelectNeighbourTab(*kind_tabs_, wParam == minwin::VK_RIGHT);
    return;
  }
  if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

}  // namespace qor::dialogs
