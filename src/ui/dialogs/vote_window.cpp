/*
 * Asks the player how a battle is to be fought, and shows its description and the forces present
 * until the answer comes. CreateControls composes two backgrounds and builds the list, the tabs
 * and the three buttons; ShowTab then switches between the backgrounds and has FillForces refill
 * items_, the row list lent to the control. OnCommand receives both tab changes and the answer.
 * The answer is passed on once, after which notice_ is null and the battle-in-progress panel
 * opens, so code that reads the notice has to accept null.
 */
#include "ui/dialogs/vote_window.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "media/music_tracks.h"
#include "minwin/text_draw.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "sim/session_facade.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/player/battle_notices.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "world/system.h"

namespace qor::dialogs {

namespace {

// Child, clip siblings, clip children; not yet visible.
constexpr int32_t kDescriptionBackground = 50;
constexpr int32_t kForcesBackground = 51;
constexpr uint16_t kClickSound = 608;
constexpr uint16_t kScrollBar = 10748;
constexpr int32_t kIndent = 20;
constexpr uint32_t kCentred = 1;
constexpr uint32_t kWrapped = 0x110;
constexpr const char* kLanCommandTooltip = "Tactical battles resolve automatically in LAN multiplayer.";

// Values by side: index 0 for side 1, 1 for the other.
constexpr uint16_t kFrame[2] = {10710, 10711};
constexpr uint16_t kDescriptionPicture[2] = {10712, 10713};
constexpr uint16_t kForcesPicture[2] = {10714, 10715};
constexpr uint32_t kMusic[2] = {10, 11};

// One tab of the strip. The arrays are indexed by art side first, 0 for side 1, and images holds
// two faces for each side.
struct TabRow {
  int32_t id;
  int32_t y[2];
  uint16_t images[2][2];
  uint16_t tooltip;
};
constexpr TabRow kTabRows[4] = {{1, {0, 0}, {{10728, 10729}, {10738, 10739}}, 6434},
                                {2, {60, 63}, {{10730, 10731}, {10740, 10741}}, 6435},
                                {3, {122, 126}, {{10732, 10733}, {10742, 10743}}, 6436},
                                {4, {184, 189}, {{10734, 10735}, {10744, 10745}}, 6437}};

// One answer button. Of the three images for each art side, the first two go to the button's
// constructor and the third becomes its disabled face.
struct ChoiceRow {
  int32_t id;
  int32_t x;
  uint16_t images[2][3];
  uint16_t tooltip;
};
constexpr ChoiceRow kChoiceRows[3] = {{kVoteRetreat, 12, {{10974, 10975, 10976}, {10971, 10972, 10973}}, 6474},
                                      {kVoteAuto, 146, {{10722, 10723, 10724}, {10716, 10717, 10718}}, 6438},
                                      {kVoteCommand, 280, {{10725, 10726, 10727}, {10719, 10720, 10721}}, 6439}};

// The heading of each list: side 0 (the system), 1, 2.
constexpr uint16_t kHeadingText[3] = {6437, 6435, 6436};

}  // namespace

VoteWindow::VoteWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, player::Notice2* notice)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, ui::kDialogModal, 0, 0),
      notice_(notice),
      galaxy_(galaxy),
      pictures_(map::UnitPictureLibrary()) {}

VoteWindow::~VoteWindow() {
  // The control lets go of the list before the rows are removed, so it does not read rows that are
  // gone.
  if (list_ != nullptr) list_->UseExternalList(nullptr);
  items_.Clear();
}

ui::QorStrobeButton* VoteWindow::Button(int32_t id) const {
  // The cast gives null for an unknown id as well as for a control of another type, which is why
  // the cached button pointers are tested before use.
  return dynamic_cast<ui::QorStrobeButton*>(FindControl(id));
}

bool VoteWindow::LanGameActive() const {
  player::LanGame* lan = player::CurrentLanGame();
  return lan != nullptr && lan->IsActive() != 0;
}

void VoteWindow::CreateControls() {
  // Without a galaxy window the second art set is used. BattleSideColour counts sides from 1, so
  // art side 1 asks for the colour of side 2.
  const int32_t art_side = galaxy_ != nullptr && galaxy_->Side() == 1 ? 0 : 1;
  const uint32_t colour = BattleSideColour(art_side + 1);
  const std::string title = notice_ != nullptr ? notice_->Title() : std::string();
  {
    BattleBackgroundPainter painter(Handle());
    const auto frame = LoadBattleArt(kFrame[art_side]);
    // Both backgrounds are built on the same frame and get the same title, so a tab change appears
    // to swap just the inner picture.
    auto description = painter.Compose(frame.get(), LoadBattleArt(kDescriptionPicture[art_side]).get(), nullptr);
    auto forces = painter.Compose(frame.get(), LoadBattleArt(kForcesPicture[art_side]).get(), nullptr);
    for (ui::DibBitmap* background : {description.get(), forces.get()}) {
      painter.Text(background, title, 0, 16, 400, 11, kCentred, colour);
    }
    const std::string text = notice_ != nullptr ? notice_->Text() : std::string();
    // The text is drawn twice: a black copy at (37, 217), then the coloured one at (36, 216). The
    // order matters, as the black copy has to end up beneath as a shadow.
    painter.Text(description.get(), text, 37, 217, 328, 6, kWrapped, kBlackText);
    painter.Text(description.get(), text, 36, 216, 328, 6, kWrapped, colour);
    ShowBackgroundBitmap(std::move(description), kDescriptionBackground);
    AddBackgroundBitmap(std::move(forces), kForcesBackground);
  }

  // The list looks its background up by id, so the forces bitmap must have been added to the
  // window before this call.
  list_ = AddBattleForceList(*this, 83, 40, 256, 234, FindBackgroundBitmap(kForcesBackground), kVoteForceList, 240, 40,
                             0, kScrollBar, items_);
  std::vector<BattleTab> faces;
  // Takes the side's column from each row: for art side 1 the third tab sits at y 126 with images
  // 10742 and 10743.
  for (const TabRow& row : kTabRows) {
    faces.push_back({row.id, 0, row.y[art_side], row.images[art_side][0], row.images[art_side][1], row.tooltip});
  }
  const int32_t tab_width = art_side == 0 ? 41 : 44;
  tabs_ = AddBattleTabStrip(*this, art_side == 0 ? 418 : 426, art_side == 0 ? 21 : 17, tab_width, art_side == 0 ? 225 : 233,
                            kVoteTabs, ChildBackground(), faces, tab_width, art_side == 0 ? 41 : 45, kClickSound);

  for (const ChoiceRow& row : kChoiceRows) AddChoiceButton(row.x, row.id, row.images[art_side], row.tooltip);
  // Kept for UpdateChoices. A button that could not be inserted leaves its pointer null.
  auto_button_ = Button(kVoteAuto);
  command_button_ = Button(kVoteCommand);
  retreat_button_ = Button(kVoteRetreat);
  // This has to follow AddChoiceButton, which sets the ordinary tooltip that is replaced here by
  // the reason for the disabled button.
  if (LanGameActive() && command_button_ != nullptr) {
    command_button_->Disable();
    UpdateTooltip(command_button_, kLanCommandTooltip);
  }
  if (retreat_button_ != nullptr) {
    // A choice value other than 0 is the notice's permit to retreat; without a notice there is no
    // retreat.
    if (notice_ != nullptr && notice_->GetChoiceValue() != 0) {
      retreat_button_->Enable();
    } else {
      retreat_button_->Disable();
    }
  }
  // tab_ starts at 0, which is no tab, so the first call comes in here and opens the window on the
  // description with the list hidden.
  if (tab_ != kVoteDescriptionTab) {
    items_.Clear();
    ShowForceList(list_, false);
    SelectBackground(kDescriptionBackground);
    tab_ = kVoteDescriptionTab;
  }
  media::SwitchMusicTrack(kMusic[art_side]);
  if (galaxy_ != nullptr) {
    // The window is centred on the map area and not on the whole galaxy window. Without a galaxy
    // window it stays at the constructor's position 0, 0.
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
}

void VoteWindow::AddChoiceButton(int32_t x, int32_t id, const uint16_t* images, uint16_t tooltip) {
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, 296, 134, 27, this, id, images[0], images[1],
                                         ChildBackground(), 0, true);
  // The children take ownership on success alone. A refused button has no window yet, so deleting
  // the object is enough.
  if (!Children().Insert(button)) {
    delete button;
    return;
  }
  button->Create(false);
  button->SetStateImage(ui::kFaceDisabled, images[2]);
  // A text reference carries 2 above the 16-bit text id: 6438 is 0x1926, which gives 0x21926.
  AddTooltipFromTextRef(button, 0x20000 | tooltip);
}

void VoteWindow::UpdateChoices(int32_t which, int32_t disable) {
  ui::QorStrobeButton* button = which == 0 ? auto_button_ : command_button_;
  if (disable != 0) {
    // Disabling touches the named button and retreat; the other answer button keeps its state.
    if (button != nullptr) button->Disable();
    if (retreat_button_ != nullptr) retreat_button_->Disable();
    return;
  }
  if (button != nullptr && !(button == command_button_ && LanGameActive())) button->Enable();
  if (retreat_button_ != nullptr) {
    // The permit is read afresh each time, and once the question is answered notice_ is null and
    // retreat goes off.
    if (notice_ != nullptr && notice_->GetChoiceValue() != 0) {
      retreat_button_->Enable();
    } else {
      retreat_button_->Disable();
    }
  }
}

void VoteWindow::ShowTab(int32_t tab) {
  if (tab == tab_) return;
  // The three force tabs share one list, so the old tab's rows must go before new ones are added.
  items_.Clear();
  if (tab >= 2 && tab <= 4) {
    SelectBackground(kForcesBackground);
    // Tab 2 becomes side 1 and tab 3 side 2, while tab 4 becomes 0, the system itself.
    FillForces(tab == kVoteSystemTab ? 0 : tab - 1);
    // The control shows items_ directly and has to be refreshed after the refill, before it comes
    // into view.
    if (list_ != nullptr) list_->Refresh();
    ShowForceList(list_, true);
  } else if (tab == kVoteDescriptionTab) {
    // Even though the list is about to be hidden, it is refreshed so that it drops the rows just
    // removed.
    if (list_ != nullptr) list_->Refresh();
    ShowForceList(list_, false);
    SelectBackground(kDescriptionBackground);
  }
  tab_ = tab;
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void VoteWindow::AddHeadingRow(const char* text, int32_t font) {
  // Ids start at 1 and the counter is not reset when the rows are cleared, so a row on a later tab
  // does not reuse an earlier id. The null key marks a row that stands for no object.
  auto* item = new ui::ObjectListItem(++next_item_id_, ObjectKey::Null());
  item->name = text != nullptr ? text : "";
  item->font_slot = font;
  item->caption_format = static_cast<int32_t>(kCentred);
  // A result of 0 means the list did not take the row, which then still belongs to this method.
  if (items_.Insert(item) == 0) delete item;
}

void VoteWindow::AddObjectRow(const GameObj& object, int32_t font, bool indent, bool picture) {
  auto* item = new ui::ObjectListItem(++next_item_id_, object.GetKey());
  item->name = object.GetNameRef();
  item->font_slot = font;
  if (!picture) {
    item->caption_format = static_cast<int32_t>(kCentred);
  } else {
    // An indented name starts at 90 instead of 70, the same 20 pixels by which its picture is
    // shifted, so the gap between the two stays equal.
    item->caption_offset_x = indent ? 90 : 70;
    std::unique_ptr<ui::DibBitmap> image = map::BuildObjectListItem(pictures_, object.GetKey(), &object, 0, 1);
    // Without a picture the row keeps its text over an empty cell.
    if (image != nullptr && image->IsLoaded() && indent) {
      // The indent is built into the bitmap: a picture 50 wide becomes one 70 wide, filled with
      // the key colour, with the original copied in at x 20. The wide bitmap then needs the same
      // key index, or the strip on the left would not count as transparent.
      auto wide = ui::DibBitmap::ConstructBlankLike(image->Width() + kIndent, image->AbsHeight(), image.get());
      if (wide != nullptr && wide->IsLoaded()) {
        ui::DibBitmap::FillRect(wide.get(), 0, 0, wide->Width(), wide->AbsHeight(), image->KeyIndex());
        ui::DibBitmap::CopyTransparent(image.get(), wide.get(), kIndent, 0);
        wide->SetKeyIndex(image->KeyIndex());
        image = std::move(wide);
      } else {
        // When the wide copy cannot be made the picture is dropped, so it is not shown without its
        // indent.
        image.reset();
      }
    }
    if (image != nullptr && image->IsLoaded()) item->SetBitmaps(std::move(image), nullptr);
  }
  if (items_.Insert(item) == 0) delete item;
}

void VoteWindow::FillForces(int32_t side) {
  const int32_t viewer = galaxy_ != nullptr ? galaxy_->Side() : 1;
  // The system is looked up in the viewer's view on each of the force tabs, so the other side's
  // forces are also listed from what the local side sees.
  System* system = notice_ != nullptr ? FindSystemView(viewer, notice_->GetSystemKey()) : nullptr;
  // The heading goes in before the system is tested, so a tab without a known system still shows
  // its title.
  AddHeadingRow(BattleText(kHeadingText[side == 1 || side == 2 ? side : 0]).c_str(), 11);
  if (system == nullptr) return;
  if (side == 0) {
    // No side filter applies on the system's tab: facilities, troops and roles directly at the
    // system are listed in that order, whoever controls them.
    for (GameObj* facility : FacilityIterator::Usable(system)) AddObjectRow(*facility, 4, false, true);
    for (GameObj* troop : TroopRegIterator::Usable(system)) AddObjectRow(*troop, 4, false, true);
    for (GameObj* role : RoleIterator::Usable(system)) AddObjectRow(*role, 4, false, true);
    return;
  }
  // The side is tested on the fleet alone, and its ships and what they carry follow from it. Each
  // fleet opens with a centred name without a picture; squadrons, troops and roles are indented
  // beneath their ship.
  for (GameObj* fleet : FleetIterator::Usable(system).Controlled(side)) {
    AddObjectRow(*fleet, 5, false, false);
    for (GameObj* ship : CapShipIterator::Usable(fleet)) {
      AddObjectRow(*ship, 5, false, true);
      for (GameObj* squadron : FightSquadIterator::Usable(ship)) AddObjectRow(*squadron, 4, true, true);
      for (GameObj* troop : TroopRegIterator::Usable(ship)) AddObjectRow(*troop, 4, true, true);
      for (GameObj* role : RoleIterator::Usable(ship)) AddObjectRow(*role, 4, true, true);
    }
  }
  // Squadrons directly at the system, not aboard a ship, form a block of their own, left out when
  // the side has none. Its heading carries the system's key, unlike the null key of AddHeadingRow.
  if (FightSquadIterator::Usable(system).Controlled(side).Any()) {
    auto* heading = new ui::ObjectListItem(++next_item_id_, system->GetKey());
    heading->name = system->GetNameRef();
    heading->font_slot = 5;
    heading->caption_format = static_cast<int32_t>(kCentred);
    if (items_.Insert(heading) == 0) delete heading;
    for (GameObj* squadron : FightSquadIterator::Usable(system).Controlled(side)) {
      AddObjectRow(*squadron, 4, false, true);
    }
  }
}

void VoteWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  const auto control = static_cast<int32_t>(wParam & 0xFFFF);
  // Tested ahead of the switch, so tab changes are ignored after the answer too.
  if (answered_) return;
  switch (control) {
    case kVoteAuto:
    case kVoteCommand:
    case kVoteRetreat: {
      // The window lives until the screen handles its close, and a second answer would open a second panel.
      answered_ = true;
      // Command passes 0 and 0, automatic 1 and 0, retreat 1 and 1: a retreat also counts as a
      // battle not commanded by the player.
      HumanChooseBattleType(control == kVoteCommand ? 0 : 1, control == kVoteRetreat ? 1 : 0, notice_);
      notice_ = nullptr;
      media::StopMusic();
      Close();
      OpenBattleInProgress();
      return;
    }
    case kVoteTabs:
      ShowTab(static_cast<int32_t>((wParam >> 16) & 0xFFFF));
      return;
    default:
      return;
  }
}

void VoteWindow::OpenBattleInProgress() {
  // This window still exists at this point although it has been closed, so it leaves the modal
  // stack before the panel is shown as a dialog.
  RemoveFromModalStack();
  if (galaxy_ == nullptr) return;
  auto panel = std::make_unique<BattleInProgressWindow>(nullptr, galaxy_, kBattleInProgressId);
  if (!panel->Create(false)) return;
  // Until the insert succeeds the unique_ptr owns the panel, and each early return frees it. The
  // window handle already exists here and is destroyed first.
  if (!galaxy_->Children().Insert(panel.get())) {
    panel->DestroyHandle();
    return;
  }
  // The children own the panel from here on, so the pointer is released; keeping it would delete
  // the panel a second time.
  panel.release()->ShowDialog(minwin::SW_SHOW);
}

}  // namespace qor::dialogs
