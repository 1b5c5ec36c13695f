/*
 * Lets the player choose the kind of mission for a MissionOrder and split its characters between a
 * main team and a decoy team, then submits or drops the order. The window owns the order until
 * Submit hands it on or a cancel destroys it; from then on done_ is set and commands and keys are
 * ignored. CreateControls builds the controls of both pages at once and fills them from the order,
 * and ShowPage switches between them by hiding and showing. Moving a character changes the order
 * immediately, while the chosen kind is written into it only on submitting.
 */
#include "ui/dialogs/mission_selection_window.h"

#include <utility>
#include <vector>

#include "core/base/id_map.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "sim/message_base.h"
#include "sim/orders/mission_order.h"
#include "sim/session_facade.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/map/sector_window.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_selection_box.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "world/system.h"

namespace qor::dialogs {

namespace {

// Child, clip siblings, clip children; not yet visible.
constexpr int32_t kKindBackground = 50;
constexpr int32_t kTeamBackground = 51;
// Size of the kind box and also of the picture cell each kind is centred in, so the two have to
// change together.
constexpr int32_t kKindWidth = 200;
constexpr int32_t kKindHeight = 113;
constexpr int32_t kMemberWidth = 107;
constexpr int32_t kMemberHeight = 59;
constexpr uint32_t kGrey = 0x808080;

// A team list leaves Enter to the window, which submits the order from the team page as from the kinds
// page: a drag list would take Enter as a double click and move its current character across.
class TeamList final : public ui::QorDragList {
 public:
  using QorDragList::QorDragList;
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    // Only the key press of Enter is diverted, and the list itself never sees it; a list without a
    // parent handles it like any other key.
    if (message == minwin::WM_KEYDOWN && wParam == minwin::VK_RETURN && Parent() != nullptr) {
      return Parent()->WindowProc(message, wParam, lParam);
    }
    return QorDragList::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// Gives the place that AddKinds uses as the item's id. Known kinds have the fixed places 1 to 15;
// any other raises others and takes the new value, so with the caller's start of 100 the first
// such kind gets 101 and the next 102. others stays unchanged for a known kind.
int32_t MissionKindPlace(uint32_t type_code, uint32_t record, int32_t& others) {
  switch (type_code) {
    case 0x55: return 1;
    case 0x58: return 2;
    case 0x57: return 3;
    case 0x53:
      // Records 32, 33 and 34 take places 4, 5 and 6, the gap between 3 and 7. Another record of
      // this type leaves the switch and is numbered with the unlisted kinds.
      if (record >= 32 && record <= 34) return static_cast<int32_t>(record) - 28;
      break;
    case 0x51: return 7;
    case 0x56: return 8;
    case 0x52: return 9;
    case 0x54: return 10;
    case 0x63: return 11;
    case 0x62: return 12;
    case 0x61: return 13;
    case 0x6a: return 14;
    case 0x69: return 15;
    default: break;
  }
  return ++others;
}

// A mission kind as the box lists it, with the kind it stands for.
struct MissionSelectionWindow::KindItem : ui::QorListItem {
  using QorListItem::QorListItem;
  // Set by AddKinds after construction; ShownKind and ListedKinds read it back by casting the list
  // item to this type.
  TypeKey kind;
};

// Takes over the order but builds no controls; CreateControls does that. The style has no
// WS_VISIBLE, so the window starts hidden.
MissionSelectionWindow::MissionSelectionWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id,
                                               std::unique_ptr<MissionOrder> order)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, ui::kDialogModal, 0, 0),
      galaxy_(galaxy),
      order_(std::move(order)),
      pictures_(map::UnitPictureLibrary()) {}

// The drag lists only borrow member_items_ and decoy_items_, which belong to this window, so they
// are detached before those lists are destroyed.
MissionSelectionWindow::~MissionSelectionWindow() {
  for (ui::QorDragList* list : {member_list_, decoy_list_}) {
    if (list != nullptr) list->UseExternalList(nullptr);
  }
}

void MissionSelectionWindow::CreateBackgrounds(int32_t side) {
  const auto art = LoadBattleArt(side == 1 ? 10801 : 10802);
  std::unique_ptr<ui::DibBitmap> strip;
  if (art != nullptr) {
    // The strip is the art widened by 30 pixels: with art 200 wide it is 230, the first copy fills
    // columns 0 to 199 and the second 30 to 229, so no column stays blank.
    strip = ui::DibBitmap::ConstructBlankLike(art->Width() + 30, art->AbsHeight(), art.get());
    if (ui::IsLoaded(strip.get())) {
      ui::DibBitmap::CopyTo(art.get(), strip.get(), 0, 0, 0, 0, 0, 0);
      ui::DibBitmap::CopyTo(art.get(), strip.get(), 30, 0, 0, 0, 0, 0);
    }
  }
  BattleBackgroundPainter painter(Handle());
  // Composes one page with the strip along its top and the shared title over it. The title has to
  // come after the strip, which would otherwise cover it. A page whose art does not load comes
  // back null.
  const auto page = [&](uint16_t id) {
    const auto loaded = LoadBattleArt(id);
    auto background = loaded != nullptr ? painter.Compose(loaded.get(), nullptr, nullptr) : nullptr;
    if (background == nullptr) return background;
    if (ui::IsLoaded(strip.get())) ui::DibBitmap::CopyTo(strip.get(), background.get(), 2, 2, 0, 0, 255, 16);
    painter.Text(background.get(), BattleText(34055), 5, 2, 0, 5, 0, kBlackText);
    return background;
  };
  auto kinds = page(11100);
  painter.Text(kinds.get(), BattleText(34052), 37, 195, 0, 5, 0, kWhiteText);
  auto team = page(11101);
  if (team != nullptr) {
    // The x positions 8 and 136 are those of the member and decoy lists in CreateControls, so each
    // piece stands directly above its list.
    for (const auto& [id, x] : {std::pair<uint16_t, int32_t>{side == 1 ? 11121 : 11123, 8},
                                std::pair<uint16_t, int32_t>{side == 1 ? 11122 : 11124, 136}}) {
      if (const auto piece = LoadBattleArt(id)) ui::DibBitmap::CopyTo(piece.get(), team.get(), x, 65, 0, 0, 0, 0);
    }
  }
  // The kinds page is shown at once, while the team page is only stored until ShowPage selects it
  // or a control looks it up by its id.
  ShowBackgroundBitmap(std::move(kinds), kKindBackground);
  AddBackgroundBitmap(std::move(team), kTeamBackground);
}

// Adds a button as a child of the window. It is inserted before it is created, so a refused button
// can simply be deleted. A tooltip of 0 means none; otherwise it is turned into a text reference,
// for example 34064 (0x8510) into 0x28510.
void MissionSelectionWindow::AddButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, uint16_t up,
                                       uint16_t down, uint16_t tooltip, const ui::DibBitmap* background) {
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, y, width, height, this, id, up, down,
                                         const_cast<ui::DibBitmap*>(background), 0, true);
  if (!Children().Insert(button)) {
    delete button;
    return;
  }
  button->Create(false);
  if (tooltip != 0) AddTooltipFromTextRef(button, 0x20000 | tooltip);
}

// Builds one of the two team lists, hidden because the window opens on the kinds page. Answers
// null when the window refuses the child, which is why the users of member_list_ and decoy_list_
// check for null.
ui::QorDragList* MissionSelectionWindow::AddTeamList(int32_t x, int32_t id, ui::QorListItemList& items) {
  auto* list = new TeamList(ui::StrategyScreenLibrary(), x, 93, 108, 213, this, FindBackgroundBitmap(kTeamBackground),
                            id, kMemberWidth, kMemberHeight, 10, 1, nullptr);
  if (!Children().Insert(list)) {
    delete list;
    return nullptr;
  }
  // With dragging off, characters change sides through MoveSelected, which updates the order
  // together with the lists.
  list->flags |= ui::kDragDisabled;
  list->Create(false);
  // The bar is the list's own child, at its right edge and as tall as it: as the window's it ran down the
  // window's whole right edge over the close button.
  list->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), list, ui::kStrategyScreenSlot, 10748, 213, 0, 213, 0,
                                nullptr);
  ShowForceList(list, false);
  list->SetCaptionFormat(minwin::DT_CENTER | minwin::DT_WORDBREAK);
  list->SetFont(4);
  // The list shows the window's own items rather than a copy, so MoveSelected edits the item lists
  // and then only has to refresh.
  list->UseExternalList(&items);
  return list;
}

void MissionSelectionWindow::CreateControls() {
  // Every side but 1 is folded to 2, because side - 1 indexes the tab face table below.
  const int32_t side = galaxy_ != nullptr && galaxy_->Side() == 1 ? 1 : 2;
  // Has to come first: the controls below take their backgrounds from these bitmaps, and
  // DrawTarget paints into one of them.
  CreateBackgrounds(side);
  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
  AddButton(242, 3, 14, 14, kMissionClose, 10108, 10109, 0, ChildBackground());
  AddButton(101, 174, 65, 18, kMissionOpenKinds, 10606, 10607, 34064, ChildBackground());
  AddButton(170, 320, 64, 33, kMissionCancel, 10596, 10597, 34051, ChildBackground());
  AddButton(102, 320, 64, 33, kMissionAccept, 10594, 10595, 34050, ChildBackground());
  AddButton(33, 320, 64, 33, kMissionHelp, 10592, 10593, 32817, ChildBackground());

  tabs_ = new ui::QorTabControl(ui::StrategyScreenLibrary(), 7, 20, 253, 33, kMissionTabs, this, ChildBackground());
  if (!Children().Insert(tabs_)) {
    delete tabs_;
    tabs_ = nullptr;
  } else {
    tabs_->Create(false);
    // Indexed by side, then page, then the two button states: side 2 on the team page uses 11109
    // and 11110.
    const uint16_t faces[2][2][2] = {{{11103, 11104}, {11107, 11108}}, {{11105, 11106}, {11109, 11110}}};
    for (int32_t at = 0; at < 2; ++at) {
      const uint16_t* images = faces[side - 1][at];
      // The tab ids are the page ids that ShowPage compares against, so kMissionTeamPage must
      // directly follow kMissionKindPage.
      auto* tab =
          new ui::QorStrobeButton(ui::StrategyScreenLibrary(), at * 130, 0, 116, 33, tabs_, kMissionKindPage + at,
                                  images[0], images[1], tabs_->BackgroundCopy(), 0, true);
      tab->Create(false);
      if (tabs_->AddTab(tab, at == 0, false) == nullptr) {
        // Unlike in AddButton the window handle already exists here, so it is destroyed before the
        // object.
        tab->DestroyHandle();
        delete tab;
      }
    }
  }

  kind_box_ = new ui::QorSelectionBox(ui::StrategyScreenLibrary(), this, 35, 62, kKindWidth, kKindHeight, 1, nullptr,
                                      ChildBackground(), 0, 0, ui::kStrategyScreenSlot, 10650, 1);
  if (!Children().Insert(kind_box_)) {
    delete kind_box_;
    kind_box_ = nullptr;
  } else {
    kind_box_->text_format = minwin::DT_CENTER | minwin::DT_WORDBREAK | minwin::DT_NOCLIP;
    kind_box_->text_colour = 0xFFFFFF;
    kind_box_->Create(false);
    // Kept hidden while it is empty; AddKinds shows it once it has its items.
    kind_box_->Hide();
    kind_box_->SetFont(4);
    kind_box_->SetTile(LoadBattleArt(10598));
    AddTooltipFromTextRef(kind_box_, 0x20000 | 34080);
  }

  member_list_ = AddTeamList(8, kMissionMembers, member_items_);
  decoy_list_ = AddTeamList(136, kMissionDecoys, decoy_items_);
  AddButton(120, 136, 16, 16, kMissionToDecoys, 11117, 11118, 34053, FindBackgroundBitmap(kTeamBackground));
  AddButton(120, 221, 16, 16, kMissionToMembers, 11119, 11120, 34054, FindBackgroundBitmap(kTeamBackground));
  // These belong to the team page and stay hidden until ShowPage opens it.
  for (const int32_t id : {kMissionToDecoys, kMissionToMembers}) {
    if (ui::QorWindow* button = FindControl(id)) button->Hide();
  }

  AddKinds(side);
  // Each character picture that is placed overwrites this with its key index, so both lists end up
  // with the value of the last one, or 0 when there is none.
  uint8_t fill = 0;
  if (order_ != nullptr) {
    const int32_t viewer = galaxy_ != nullptr ? galaxy_->Side() : 1;
    for (const auto& [sets, items] : {std::pair<const ObjectKeyValueSet*, ui::QorListItemList*>{&order_->Objects(), &member_items_},
                                      std::pair<const ObjectKeyValueSet*, ui::QorListItemList*>{&order_->CoLocated(), &decoy_items_}}) {
      for (const auto& [key, node] : sets->GetItems()) {
        // A character that cannot be found for this viewer gets no row, but its key stays in the
        // order and is submitted with it.
        if (const GameObj* character = FindObjectView(key, viewer)) AddMemberItem(*items, key, *character, &fill);
      }
    }
  }
  for (ui::QorDragList* list : {member_list_, decoy_list_}) {
    if (list == nullptr) continue;
    list->SetFillIndex(fill);
    list->Refresh();
  }
  DrawTarget();
  if (galaxy_ != nullptr) {
    // Posted rather than sent, so the call does not wait for the galaxy window to handle it.
    minwin::PostMessageA(galaxy_->Handle(), map::kDialogActivatedMessage, reinterpret_cast<ui::WPARAM>(Handle()), 0);
  }
}

// Turns the targets listed by the order into items of the kind box. Entries that are not
// ObjectNameNodes are skipped; a kind without a type record or a usable picture is still listed,
// by name alone.
void MissionSelectionWindow::AddKinds(int32_t side) {
  if (order_ == nullptr) return;
  StatusIdMap targets;
  order_->ListTargets(&targets);
  // Kinds outside the fixed table follow it in the order the manager lists them.
  int32_t others = 100;
  for (const auto& [id, node] : targets.GetItems()) {
    const auto* entry = dynamic_cast<const ObjectNameNode*>(node.get());
    if (entry == nullptr) continue;
    const TypeKey kind = entry->GetTypeKey();
    const DatRecord* record = FindTypeRecord(kind);
    auto item = std::make_unique<KindItem>(
        MissionKindPlace(kind.GetTypeCode(), kind.Value() & 0xFFFFFF, others));
    item->kind = kind;
    item->name = entry->GetName();
    item->own_colours = 1;
    item->normal_colour = kGrey;
    if (record != nullptr) {
      // The low 12 bits of the name's string id pick the picture, and side 2 uses the set 0x1000
      // higher: a string id of 0x2034 gives 0x034 for side 1 and 0x1034 for side 2.
      const auto picture_id =
          static_cast<uint16_t>((record->GetNameStringId() & 0xFFF) + (side == 1 ? 0 : 0x1000));
      const auto picture = ui::DibBitmap::ConstructFromResourceId(pictures_, picture_id, ui::kBitmapFromResource);
      int32_t top = 0;
      if (ui::IsLoaded(picture.get())) {
        auto cell = CentredPictureCell(*picture, kKindWidth, kKindHeight, &top);
        if (cell != nullptr) {
          // The item takes ownership of a normal and a selected bitmap, so the cell is copied
          // before it is moved away.
          auto selected = CopyOfPicture(*cell);
          item->SetBitmaps(std::move(cell), std::move(selected));
        }
      }
    }
    // The list owns the item only when Insert answers non-zero; a refused item is still held by
    // the unique_ptr and is deleted with it.
    if (kind_items_.Insert(item.get()) != 0) item.release();
  }
  if (kind_box_ == nullptr) return;
  if (const ui::QorListItem* first = kind_items_.FirstVisibleItem();
      first != nullptr && ui::IsLoaded(first->NormalBitmap())) {
    kind_box_->fill_index = first->NormalBitmap()->KeyIndex();
  }
  kind_box_->SetItems(kind_items_);
  kind_box_->Show(minwin::SW_SHOW);
}

// Adds one character's row. The item id is the instance part of the key, while the full key is
// kept in the item for MoveSelected. fill may be null and changes only when a picture was placed.
void MissionSelectionWindow::AddMemberItem(ui::QorListItemList& items, ObjectKey key, const GameObj& character,
                                           uint8_t* fill) {
  auto item = std::make_unique<ui::ObjectListItem>(static_cast<int32_t>(key.GetInstance()), key);
  item->name = character.GetNameRef();
  // Without a picture the name stands over an empty cell.
  const auto picture = map::BuildObjectListItem(pictures_, key, &character, 0, 1);
  int32_t top = 0;
  auto cell = ui::IsLoaded(picture.get()) ? CentredPictureCell(*picture, kMemberWidth, kMemberHeight, &top) : nullptr;
  if (cell != nullptr) {
    if (fill != nullptr) *fill = picture->KeyIndex();
    auto selected = CopyOfPicture(*cell);
    item->SetBitmaps(std::move(cell), std::move(selected));
    // Puts the name directly below the picture: with the picture at 9 and 40 high, the caption
    // starts at 49.
    item->caption_offset_y = top + picture->AbsHeight();
  }
  if (items.Insert(item.get()) != 0) item.release();
}

// Paints the target's picture and name into the kinds page's bitmap itself, so they need no
// control and disappear with that page. Without a usable picture the name is left out too.
void MissionSelectionWindow::DrawTarget() {
  ui::DibBitmap* background = FindBackgroundBitmap(kKindBackground);
  if (order_ == nullptr || background == nullptr) return;
  const ObjectKey key = order_->GetTarget();
  const GameObj* target = FindObjectView(key, galaxy_ != nullptr ? galaxy_->Side() : 1);
  if (target == nullptr) return;
  std::unique_ptr<ui::DibBitmap> picture;
  const uint32_t code = key.GetTypeCode();
  // Targets in this range are cast to System and use the picture of the system; other targets get
  // the same kind of picture as a list row.
  if (code >= 0x90 && code <= 0x97) {
    const auto* system = dynamic_cast<const System*>(target);
    if (system != nullptr) picture = LoadBattleArt(map::SystemPictureBitmapId(system->GetPictureId()));
  } else {
    picture = map::BuildObjectListItem(pictures_, key, target, 1, 1);
  }
  if (!ui::IsLoaded(picture.get())) return;
  // Centres the picture in an area of 165 by 79 at 51, 211: one of 65 by 39 lands at 101, 231.
  ui::DibBitmap::CopyTransparent(picture.get(), background, 51 + (165 - picture->Width()) / 2,
                                 211 + (79 - picture->AbsHeight()) / 2);
  BattleBackgroundPainter painter(Handle());
  painter.Text(background, target->GetNameRef(), 37, 294, 185, 5, minwin::DT_CENTER, kWhiteText);
}

// Ignores the page already shown and any id that is not a page, so a repeated tab command neither
// redraws nor moves the focus.
void MissionSelectionWindow::ShowPage(int32_t page) {
  if (page == page_ || (page != kMissionKindPage && page != kMissionTeamPage)) return;
  const bool team = page == kMissionTeamPage;
  SelectBackground(team ? kTeamBackground : kKindBackground);
  if (kind_box_ != nullptr) kind_box_->Show(team ? 0 : minwin::SW_SHOW);
  for (const int32_t id : {kMissionOpenKinds}) {
    if (ui::QorWindow* control = FindControl(id)) control->Show(team ? 0 : minwin::SW_SHOW);
  }
  ShowForceList(member_list_, team);
  ShowForceList(decoy_list_, team);
  for (const int32_t id : {kMissionToDecoys, kMissionToMembers}) {
    if (ui::QorWindow* control = FindControl(id)) control->Show(team ? minwin::SW_SHOW : 0);
  }
  // Must be set before the focus call, which reads page_ to choose between the member list and the
  // kind box.
  page_ = page;
  FocusDefaultControl();
}

void MissionSelectionWindow::FocusDefaultControl() {
  ui::QorWindow* focus = page_ == kMissionTeamPage ? static_cast<ui::QorWindow*>(member_list_) : kind_box_;
  if (focus != nullptr) minwin::SetFocus(focus->Handle());
}

// Moves the selected visible rows to the other list and their keys to the other set of the order.
// The sets are edited as copies and written back together after the loop.
void MissionSelectionWindow::MoveSelected(bool to_decoys) {
  if (order_ == nullptr) return;
  ui::QorListItemList& source = to_decoys ? member_items_ : decoy_items_;
  ui::QorListItemList& destination = to_decoys ? decoy_items_ : member_items_;
  ObjectKeyValueSet members = order_->Objects();
  ObjectKeyValueSet decoys = order_->CoLocated();
  ObjectKeyValueSet& from = to_decoys ? members : decoys;
  ObjectKeyValueSet& to = to_decoys ? decoys : members;
  bool moved = false;
  // Walks a copy of the pointers, because Remove below changes the list being read.
  for (ui::QorListItem* item : std::vector<ui::QorListItem*>(source.AllItems().begin(), source.AllItems().end())) {
    if (!item->IsVisible() || (item->flags & ui::kItemSelected) == 0) continue;
    const ObjectKey key = static_cast<ui::ObjectListItem*>(item)->key;
    // The key's node is moved, not recreated. If the other set refuses it, the node is deleted
    // here.
    if (std::unique_ptr<ObjectKeyNode> node = from.Extract(key); node != nullptr) {
      if (to.Insert(node.get()) != 0) node.release();
    }
    // Cleared so that the row arrives unselected; otherwise the next move the other way would take
    // it back along.
    item->flags &= ~ui::kItemSelected;
    source.Remove(item);
    // After Remove no list owns the item, so it has to be deleted when the destination refuses it.
    if (destination.Insert(item) == 0) delete item;
    moved = true;
  }
  order_->CoLocated() = decoys;
  order_->CopyObjects(members);
  if (!moved) return;
  for (ui::QorDragList* list : {member_list_, decoy_list_}) {
    if (list != nullptr) list->Refresh();
  }
}

// The box supplies only the id of the shown item; the kind is read from the KindItem with that id
// in kind_items_. With nothing shown the answer is a default TypeKey.
TypeKey MissionSelectionWindow::ShownKind() const {
  const ui::QorListItem* shown = kind_box_ != nullptr ? kind_box_->SelectedItem() : nullptr;
  const auto* item = shown != nullptr ? dynamic_cast<const KindItem*>(kind_items_.FindById(shown->item_id)) : nullptr;
  return item != nullptr ? item->kind : TypeKey();
}

std::vector<TypeKey> MissionSelectionWindow::ListedKinds() const {
  std::vector<TypeKey> kinds;
  for (const ui::QorListItem* item : kind_items_.AllItems()) {
    if (const auto* kind = dynamic_cast<const KindItem*>(item); kind != nullptr) kinds.push_back(kind->kind);
  }
  return kinds;
}

// Needs a non-null order, which both callers check first. The kind has to be set before the
// release, since order_ is null afterwards. done_ goes first so that commands arriving during the
// submit or the close are dropped.
void MissionSelectionWindow::Submit() {
  done_ = true;
  order_->SetMissionTypeKey(ShownKind());
  std::unique_ptr<MessageBase> message(order_.release());
  HumanSubmitOrder(message, 0);
  Close();
}

void MissionSelectionWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  // The window lives until the screen handles its close; the order has gone by then.
  if (done_ || order_ == nullptr) return;
  const auto control = static_cast<int32_t>(wParam & 0xFFFF);
  // The high word depends on the control: the page id from the tabs, a notification code from the
  // team lists.
  const auto value = static_cast<uint32_t>((wParam >> 16) & 0xFFFF);
  switch (control) {
    case kMissionClose:
    case kMissionCancel:
      done_ = true;
      order_.reset();
      Close();
      return;
    case kMissionAccept:
      Submit();
      return;
    case kMissionHelp:
      player::GalaxyOpenEncyclopedia(ObjectKey::Null(), ShownKind());
      return;
    case kMissionOpenKinds:
      // Opens the box as if its own arrow had been clicked, by sending it that command.
      if (kind_box_ != nullptr) kind_box_->WindowProc(minwin::WM_COMMAND, ui::kSelectionArrowClicked, 0);
      return;
    case kMissionTabs:
      ShowPage(static_cast<int32_t>(value));
      return;
    case kMissionMembers:
    case kMissionDecoys:
      // Activating a row moves all selected rows of that list, not just the activated one.
      if (value == ui::kNotifyActivate) MoveSelected(control == kMissionMembers);
      return;
    case kMissionToDecoys:
    case kMissionToMembers:
      MoveSelected(control == kMissionToDecoys);
      return;
    default:
      return;
  }
}

// Also receives Enter from the team lists, which pass it on to the window, so it submits from
// either page.
void MissionSelectionWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM) {
  if (done_ || order_ == nullptr) return;
  if (wParam == minwin::VK_RETURN) {
    Submit();
  } else if (wParam == minwin::VK_ESCAPE) {
    OnCommand(kMissionCancel, 0);
  } else if ((wParam == minwin::VK_LEFT || wParam == minwin::VK_RIGHT) && tabs_ != nullptr) {
    // With only two pages both arrows do the same: they select the other tab. page_ is left for
    // ShowPage to change.
    tabs_->SelectTab(page_ == kMissionKindPage ? kMissionTeamPage : kMissionKindPage, true);
  }
}

}  // namespace qor::dialogs
