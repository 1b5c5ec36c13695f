/*
 * Lists the visible missions at one star system, with the participants and target of the selected
 * one. RebuildMissionList derives the missions from the roles present, since a mission is listed
 * only through a role that is on it. A new selection reaches OnCommand, then SelectMissionItem and
 * ShowMission, which fills the participant tab and the target box. Object notifications come back
 * through the same methods. The window keeps the system's key and looks the object up again when
 * needed, while selected_ points into mission_items_ and must be cleared before its item is
 * deleted.
 */
#include "ui/map/system_missions_window.h"

#include <map>
#include <string>
#include <utility>

#include "app/native_settings.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "media/sound_request.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "missions/mission.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/map/sector_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr uint8_t kTitleLoad = 10;
constexpr uint16_t kBackground = 11165;
constexpr int32_t kBackgroundId = 15;
constexpr uint16_t kScrollBar = 10748;
constexpr uint16_t kOpeningSound = 606;
// Tested as a bit in the galaxy window's mouse mode, not as a whole value.
constexpr int32_t kLoadingMode = 4;
constexpr TextRef kTitlePrefix = 0x20000 | 34085;
constexpr TextRef kTargetCaption = 0x20000 | 34081;
constexpr TextRef kNoTarget = 0x20000 | 34087;
constexpr TextRef kTeamTooltip = 0x20000 | 34048;
constexpr TextRef kDecoyTooltip = 0x20000 | 34049;
constexpr int32_t kParticipantWidth = 122;
constexpr int32_t kParticipantHeight = 43;
// The list's origin is used twice: to place the control and, in ObjectKeyAt, to turn window points
// into list points. Both must use the same values.
constexpr int32_t kParticipantX = 107;
constexpr int32_t kParticipantY = 145;
// The target box is 122 wide and 50 high. ShowMissionTarget centres the picture with the literals
// 108, 37, 122 and 50, so a change here has to be made there too.
constexpr ui::RECT kTargetArea{108, 37, 230, 87};

// The minimised icon by the side of the missions at the system.
uint16_t IconOf(int32_t side) { return side == 1 ? 11539 : side == 2 ? 11540 : 11541; }

std::unique_ptr<ui::DibBitmap> LoadArt(uint16_t id, uint8_t mode = ui::kBitmapFromResource) {
  return ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), id, mode);
}

// Decides which roles make a mission appear here: the mission key must be valid and the hidden
// flag zero.
bool OnVisibleMission(const Role& role) {
  return role.GetMissionKey().IsValid() && role.GetOnHiddenMission() == 0;
}

// Returns null when the parent refuses the button, which is then deleted here. Otherwise the
// button stays registered with the parent and the caller must not delete it.
ui::QorStrobeButton* MakeButton(ui::QorWindow& parent, int32_t x, int32_t y, int32_t id, uint16_t normal,
                                uint16_t pressed, ui::DibBitmap* background) {
  // This copy of the normal face is loaded only for its size; a missing picture gives a 1 by 1
  // button instead of a failure.
  const auto face = LoadArt(normal);
  const int32_t width = ui::IsLoaded(face.get()) ? face->Width() : 1;
  const int32_t height = ui::IsLoaded(face.get()) ? face->AbsHeight() : 1;
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, y, width, height, &parent, id, normal, pressed,
                                         background, 0, true);
  if (!parent.Children().Insert(button)) {
    delete button;
    return nullptr;
  }
  button->Create(false);
  return button;
}

}  // namespace

// A null system leaves the key null. LoadState then has to supply it before CreateControls runs,
// because SystemView closes the window when the key is not valid.
SystemMissionsWindow::SystemMissionsWindow(ui::HMODULE module, int32_t x, int32_t y, GalaxyWindow* galaxy,
                                           int32_t window_id, const GameObj* system)
    : CustomDialogBox(module, x, y, kSystemMissionsWidth, kSystemMissionsHeight, galaxy, window_id, nullptr),
      system_key_(system != nullptr ? system->GetKey() : ObjectKey::Null()),
      galaxy_(galaxy),
      pictures_(UnitPictureLibrary()) {
  SetDialogFlags(DialogFlags() | ui::kDialogMovable);
}

// The list controls work on item lists that belong to this window, so they are detached before the
// items are cleared. In the other order they would still refer to deleted items.
SystemMissionsWindow::~SystemMissionsWindow() {
  if (mission_list_ != nullptr) mission_list_->UseExternalList(nullptr);
  if (participant_list_ != nullptr) participant_list_->UseExternalList(nullptr);
  selected_ = nullptr;
  mission_items_.Clear();
  participant_items_.Clear();
}

// Looks the system up in the viewing side's objects; a neutral viewer, side 0, gets side 1's view.
// A null result comes with the window already told to close, so the methods that draw or rebuild
// stop there.
System* SystemMissionsWindow::SystemView() {
  System* system = system_key_.IsValid() ? FindSystemView(ViewingSide() == 0 ? 1 : ViewingSide(), system_key_)
                                         : nullptr;
  if (system == nullptr) Close();
  return system;
}

// Folds each side other than 1 or 2 into 0. Without a galaxy window the player's own side is used.
int32_t SystemMissionsWindow::ViewingSide() const {
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : player::AppGetPlayerSide();
  return side == 1 || side == 2 ? side : 0;
}

void SystemMissionsWindow::SaveState(io::ostream& out) { SaveObjectState(out, system_key_); }

bool SystemMissionsWindow::LoadState(io::istream& in) {
  return LoadObjectState(in, kSystemMissionsKind, type_range::kSystems, &system_key_);
}

// Removes every node of the key, however often it was watched. A key that is still needed for
// another reason must therefore not be passed here; ShowMissionTarget spares the system's own key
// for that.
void SystemMissionsWindow::Unwatch(ObjectKey key) {
  while (ui::ObjectKeyIdNode* node = Watched().FindIds(key)) Watched().RemoveNode(node);
}

// Works because AddMissionItem uses the mission's instance number as the item id. Gives null when
// the mission has no item yet.
ui::ObjectListItem* SystemMissionsWindow::MissionItemOf(ObjectKey mission) const {
  return static_cast<ui::ObjectListItem*>(mission_items_.FindById(static_cast<int32_t>(mission.GetInstance())));
}

void SystemMissionsWindow::CreateControls() {
  System* system = SystemView();
  if (system == nullptr) return;
  if (galaxy_ != nullptr) SetDragArea(galaxy_->MapRect(), galaxy_->Handle());
  SetDragStyle(2);
  ShowBackgroundBitmap(LoadArt(kBackground), kBackgroundId);
  ApplySideArt();
  // Room for the title text, widened when the sector button exists. With a 16-pixel face it
  // becomes 21, and Paint then starts the text at x 23 with a width of 235 - 63 = 172.
  title_x_ = 2;
  if (MakeButton(*this, 3, 3, kMissionsSector, 10209, 10208, ChildBackground()) != nullptr) {
    const auto face = LoadArt(10209);
    if (ui::IsLoaded(face.get())) title_x_ = face->Width() + 5;
  }
  const auto close_face = LoadArt(10108);
  // Buttons are placed from the right edge inwards. With a client width of 235 and faces 16 wide,
  // close stands at 216 and minimise directly to its left at 200.
  const int32_t close_x = ClientWidth() - (ui::IsLoaded(close_face.get()) ? close_face->Width() : 0) - 3;
  MakeButton(*this, close_x, 3, kMissionsClose, 10108, 10109, ChildBackground());
  const auto minimise_face = LoadArt(10253);
  MakeButton(*this, close_x - (ui::IsLoaded(minimise_face.get()) ? minimise_face->Width() : 0), 3, kMissionsMinimise,
             10253, 10254, ChildBackground());

  mission_list_ = new ui::QorDragList(nullptr, 5, 24, 94, 275, this, CurrentBackground(), kMissionList, 90, 50, 10, 1,
                                      nullptr);
  if (!Children().Insert(mission_list_)) {
    delete mission_list_;
    mission_list_ = nullptr;
  } else {
    mission_list_->flags |= ui::kDragDisabled;
    mission_list_->Create(false);
    // Stays hidden until the rebuild at the end of this method reports at least one mission.
    mission_list_->Show(minwin::SW_HIDE);
    mission_list_->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), mission_list_, ui::kStrategyScreenSlot, kScrollBar, 275,
                                           0, 275, 0, nullptr);
    mission_list_->SetItemTextColour(0xFFFFFF);
    mission_list_->SetCaptionFormat(minwin::DT_WORDBREAK);
    mission_list_->SetFont(10);
    // The control shows mission_items_ itself, so RebuildMissionList changes the items and then
    // has to call Refresh.
    mission_list_->UseExternalList(&mission_items_);
  }
  // With enhancements the cell is 27 pixels higher than the 43-pixel picture, which leaves room
  // for a caption wrapped over several lines.
  const int32_t cell_height = app::EnhancementsEnabled() ? 70 : 43;
  participant_list_ = new ui::QorDragList(nullptr, kParticipantX, kParticipantY, 117, 147, this, CurrentBackground(),
                                          kParticipantList, 115, cell_height, 10, 1, nullptr);
  if (!Children().Insert(participant_list_)) {
    delete participant_list_;
    participant_list_ = nullptr;
  } else {
    participant_list_->flags |= 0xA0000;
    participant_list_->Create(false);
    participant_list_->Show(minwin::SW_HIDE);
    participant_list_->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), participant_list_, ui::kStrategyScreenSlot, kScrollBar,
                                               147, 0, 147, 0, nullptr);
    participant_list_->SetItemTextColour(0xFFFFFF);
    participant_list_->SetCaptionFormat(minwin::DT_CENTER);
    participant_list_->UseExternalList(&participant_items_);
  }

  tabs_ =
      new ui::QorTabControl(ui::StrategyScreenLibrary(), 105, 127, 122, 16, kParticipantTabs, this, ChildBackground());
  if (!Children().Insert(tabs_)) {
    delete tabs_;
    tabs_ = nullptr;
  } else {
    tabs_->Create(false);
    // Two tabs of 61 pixels, at 0 and 61, fill the strip's width of 122. The images here are only
    // the starting ones; ShowMission sets those of the mission's side.
    const struct {
      int32_t id, x;
      uint16_t normal, pressed;
      TextRef tooltip;
    } kTabs[2] = {{kTeamTab, 0, 11560, 11561, kTeamTooltip}, {kDecoyTab, 61, 11562, 11563, kDecoyTooltip}};
    for (const auto& spec : kTabs) {
      auto* tab = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), spec.x, 0, 61, 43, tabs_, spec.id, spec.normal,
                                          spec.pressed, tabs_->BackgroundCopy(), 0, true);
      tab->Create(false);
      if (tabs_->AddTab(tab, spec.id == kTeamTab, false) == nullptr) {
        // The tab's window was already created above, so a tab the strip refuses loses its handle
        // first and is then deleted. The other tab is still tried.
        tab->DestroyHandle();
        delete tab;
        continue;
      }
      tabs_->AddTooltipFromTextRef(tab, spec.tooltip);
    }
    tabs_->Show(minwin::SW_HIDE);
  }

  const uint32_t fixed = ui::kLabelFixedWidth | ui::kLabelFixedHeight;
  // Both labels must exist before the first mission is selected below, because ShowMissionTarget
  // and Paint use them without a null check. They start hidden, as no target is known yet.
  target_name_ = std::make_unique<ui::TextLabel>(nullptr, 109, 91, 113, 32, minwin::DT_CENTER | minwin::DT_WORDBREAK,
                                                 fixed);
  target_caption_ = std::make_unique<ui::TextLabel>(nullptr, 109, 25, 113, 16, minwin::DT_CENTER, fixed);
  for (ui::TextLabel* label : {target_name_.get(), target_caption_.get()}) {
    label->SetColour(0xFFFFFF, 0);
    label->SetFont(5);
    label->SetHidden(true);
  }
  Title().SetFont(5);
  Title().SetColour(0, 0);

  // This watch on the system is meant to last, which is why ShowMissionTarget does not drop it
  // when the system was also the target.
  Watch(system_key_);
  if (RebuildMissionList() != 0 && mission_list_ != nullptr) {
    mission_list_->Show(minwin::SW_SHOW);
    if (ui::QorListItem* first = mission_list_->FirstVisibleItem(); first != nullptr) {
      mission_list_->SelectById(first->item_id, true);
    }
  }
  if (mission_list_ != nullptr) minwin::SetFocus(mission_list_->Handle());
  // The opening sound is left out while the galaxy window has its loading bit set; without a
  // galaxy window it plays.
  if (galaxy_ == nullptr || (galaxy_->MouseMode() & kLoadingMode) == 0) {
    media::SoundRequest(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, kOpeningSound).Play();
  }
}

// Picks the title bars by the side of the missions here, not by the side that controls the system.
// RebuildMissionList calls it each time, since missions that come or go can change that side.
void SystemMissionsWindow::ApplySideArt() {
  System* system = SystemView();
  if (system == nullptr) return;
  const DialogTitleBars bars = TitleBarsOfSide(MissionSideAtSystem(system, ViewingSide()));
  inactive_title_ = LoadArt(bars.inactive, kTitleLoad);
  active_title_ = LoadArt(bars.active, kTitleLoad);
  const int32_t width = ui::IsLoaded(inactive_title_.get()) ? inactive_title_->Width() : 0;
  const int32_t height = ui::IsLoaded(active_title_.get()) ? active_title_->AbsHeight() : 0;
  SetTitleRect(ui::RECT{2, 2, width + 2, height + 2});
  // The art can be set before the window has a handle, and then there is nothing to repaint.
  if (Handle() != 0) minwin::InvalidateRect(Handle(), &TitleRect(), 0);
}

// The seed must have a type record: it is used here unchecked, and RebuildMissionList skips
// missions without one. Through last_key the caller receives the picture's key index, which stays
// unchanged when the picture cannot be loaded.
void SystemMissionsWindow::AddMissionItem(ObjectKey mission, TypeKey seed, int32_t side, const ui::DibBitmap* frame,
                                          uint8_t* last_key) {
  const DatRecord* record = FindTypeRecord(seed);
  auto* item = new ui::ObjectListItem(static_cast<int32_t>(mission.GetInstance()), mission);
  // The low 12 bits of the name text number choose the picture and the side chooses the block. A
  // name text of 0x1234 gives 0x4234 for side 1 and 0x5234 for any other side.
  const auto picture_id = static_cast<uint16_t>(0x4000 + (side != 1 ? 0x1000 : 0) + (record->GetNameText() & 0xFFF));
  auto picture = ui::DibBitmap::ConstructFromResourceId(pictures_, picture_id, ui::kBitmapFromResource);
  if (ui::IsLoaded(picture.get())) {
    // The selected picture is a copy of the normal one with the frame laid over it, so the normal
    // one stays unframed.
    auto selected = ui::DibBitmap::ConstructBlankLike(picture->Width(), picture->AbsHeight(), picture.get());
    ui::DibBitmap::CopyTo(picture.get(), selected.get(), 0, 0, 0, 0, 0, 0);
    if (ui::IsLoaded(frame)) ui::DibBitmap::CopyTransparent(frame, selected.get(), 0, 0);
    *last_key = picture->KeyIndex();
    item->SetBitmaps(std::move(picture), std::move(selected));
  }
  item->name = dialogs::TypeRecordName(record);
  // A result of 0 means the list did not take the item, so it is still owned here.
  if (mission_items_.Insert(item) == 0) delete item;
}

// Brings the list into line with the roles now present, without rebuilding items that remain, so
// their selection and the pointer in selected_ stay valid. Returns 1 when there is at least one
// mission; 0 when there is none or the system is gone.
int32_t SystemMissionsWindow::RebuildMissionList() {
  System* system = SystemView();
  if (system == nullptr) return 0;
  const auto frame = LoadArt(ViewingSide() == 1 ? 11127 : 11128);
  struct Found {
    TypeKey seed;
    int32_t side;
  };
  // Keyed by the mission's key value, so a mission with several roles is collected once.
  // try_emplace keeps the seed and side of the first role found and ignores the later ones.
  std::map<uint32_t, std::pair<ObjectKey, Found>> collected;
  for (Role* role : RoleIterator::Existing(system).As<Role>()) {
    if (!OnVisibleMission(*role)) continue;
    const ObjectKey mission = role->GetMissionKey();
    collected.try_emplace(mission.Value(), mission, Found{role->GetMissionSeedKey(), role->GetControlKind()});
  }
  for (auto it = mission_items_.AllItems().begin(); it != mission_items_.AllItems().end();) {
    auto* item = static_cast<ui::ObjectListItem*>(*it);
    // The iterator moves on before the item can be removed, so it does not stand on an element
    // that is taken out of the list.
    ++it;
    if (collected.count(item->key.Value()) != 0) continue;
    // The selection is cleared and the participants and target hidden while the item still exists;
    // after the delete, selected_ would dangle.
    if (item == selected_) {
      selected_ = nullptr;
      ShowMission();
    }
    mission_items_.Remove(item);
    delete item;
    if (mission_list_ != nullptr) mission_list_->Refresh();
  }
  uint8_t last_key = 0;
  for (const auto& [value, entry] : collected) {
    const auto& [mission, found] = entry;
    // Skips missions that already have an item, which makes repeated rebuilds harmless to the
    // list.
    if (FindTypeRecord(found.seed) == nullptr || MissionItemOf(mission) != nullptr) continue;
    Watch(mission);
    AddMissionItem(mission, found.seed, found.side, frame.get(), &last_key);
  }
  ApplySideArt();
  if (collected.empty()) return 0;
  if (mission_list_ != nullptr) {
    mission_list_->SetFillIndex(last_key);
    mission_list_->Refresh();
  }
  return 1;
}

// A mission's side is read from the first role at the system that is on it. The result is 0 when
// nothing is selected or no such role is left.
int32_t SystemMissionsWindow::SelectedMissionSide() {
  if (selected_ == nullptr) return 0;
  const GameObj* system = FindObjectView(system_key_, ViewingSide() == 0 ? 1 : ViewingSide());
  if (system == nullptr) return 0;
  for (Role* role : RoleIterator::Existing(system).As<Role>()) {
    if (role->GetMissionKey() == selected_->key) return role->GetControlKind();
  }
  return 0;
}

// Compares item ids, with 0 for no item, so that choosing the same mission again does not rebuild
// the participants and throw the user back to the team tab. Passing force skips that comparison.
void SystemMissionsWindow::SelectMissionItem(ui::ObjectListItem* item, bool force) {
  const int32_t wanted = item != nullptr ? item->item_id : 0;
  const int32_t current = selected_ != nullptr ? selected_->item_id : 0;
  if (!force && wanted == current) return;
  selected_ = item;
  ShowMission();
}

// Redraws all that depends on selected_, and can be called again for the same mission to refresh
// it. With no selection it hides the participant list but leaves its items in place, so other
// methods check the control's visibility before using them.
void SystemMissionsWindow::ShowMission() {
  if (selected_ != nullptr) {
    int32_t side = SelectedMissionSide();
    if (side == 0) side = ViewingSide();
    if (tabs_ != nullptr) {
      ui::QorStrobeButton* team = tabs_->Tab(kTeamTab);
      ui::QorStrobeButton* decoy = tabs_->Tab(kDecoyTab);
      // Four consecutive images per side: team normal, team pressed, decoy normal, decoy pressed.
      // For side 2 these are 11565 to 11568. An unknown side has base 0 and keeps the images
      // already set.
      const uint16_t base = side == 1 ? 11560 : side == 2 ? 11565 : 0;
      if (base != 0 && team != nullptr && decoy != nullptr) {
        team->SetStateImage(ui::kFaceNormal, base);
        team->SetStateImage(ui::kFacePressed, static_cast<uint16_t>(base + 1));
        decoy->SetStateImage(ui::kFaceNormal, static_cast<uint16_t>(base + 2));
        decoy->SetStateImage(ui::kFacePressed, static_cast<uint16_t>(base + 3));
      }
      for (ui::QorStrobeButton* tab : {team, decoy}) {
        // The latched face repeats the pressed one, so it has to be set after the pressed image
        // was changed.
        if (tab != nullptr) tab->SetStateImage(ui::kFaceLatched, tab->StateImageId(ui::kFacePressed));
      }
      tabs_->Show(minwin::SW_SHOW);
      minwin::InvalidateRect(tabs_->Handle(), nullptr, 0);
    }
    if (participant_list_ != nullptr) participant_list_->Show(minwin::SW_SHOW);
    // Forced because the team tab may already be current while the mission behind it is a
    // different one.
    ShowParticipantTab(kTeamTab, true);
  } else {
    if (participant_list_ != nullptr) participant_list_->Show(minwin::SW_HIDE);
    if (tabs_ != nullptr) tabs_->Show(minwin::SW_HIDE);
  }
  ShowMissionTarget();
}

void SystemMissionsWindow::AddParticipantItem(const GameObj& role) {
  const ObjectKey key = role.GetKey();
  auto* item = new ui::ObjectListItem(static_cast<int32_t>(key.GetInstance()), key);
  const std::unique_ptr<ui::DibBitmap> picture = BuildObjectListItem(pictures_, key, &role, 0, 1);
  // A picture that cannot be made leaves the cell empty, filled with index 0.
  const ui::DibBitmap* model = ui::IsLoaded(picture.get()) ? picture.get() : CurrentBackground();
  auto cell = ui::DibBitmap::ConstructBlankLike(kParticipantWidth, kParticipantHeight, model);
  const uint8_t key_index = ui::IsLoaded(picture.get()) ? picture->KeyIndex() : 0;
  int32_t bottom = kParticipantHeight;
  if (ui::IsLoaded(cell.get())) {
    ui::DibBitmap::FillRect(cell.get(), 0, 0, kParticipantWidth, kParticipantHeight, key_index);
    if (ui::IsLoaded(picture.get())) {
      // Centres the picture in the cell and starts the caption under it. A picture 37 high gets
      // top 3 and bottom 40; without a picture the caption starts at 43.
      const int32_t top = (kParticipantHeight - picture->AbsHeight()) / 2;
      ui::DibBitmap::CopyTo(picture.get(), cell.get(), (kParticipantWidth - picture->Width()) / 2, top, 0, 0, 0, 0);
      bottom = top + picture->AbsHeight();
    }
    item->SetBitmaps(std::move(cell), nullptr);
  }
  item->name = dialogs::DescribeFleet(role);
  item->font_slot = 10;
  item->caption_offset_y = bottom;
  item->caption_format = app::EnhancementsEnabled() ? minwin::DT_CENTER | minwin::DT_WORDBREAK
                                                    : minwin::DT_CENTER | minwin::DT_SINGLELINE;
  // The list's own fill takes the same index as the cell's margin, so the two match.
  if (participant_list_ != nullptr) participant_list_->SetFillIndex(key_index);
  if (participant_items_.Insert(item) == 0) delete item;
}

// Fills the participant list from the roles on the selected mission that belong to the tab. Does
// nothing without a selected mission, or when the tab is already shown and force is false.
void SystemMissionsWindow::ShowParticipantTab(int32_t tab, bool force) {
  System* system = SystemView();
  if (system == nullptr || (!force && tab == tab_) || selected_ == nullptr) return;
  tab_ = tab;
  if (tabs_ != nullptr) tabs_->SelectTab(tab, true);
  // The keys to unwatch are read from the items, so this has to come before Clear.
  for (ui::QorListItem* item : participant_items_.AllItems()) Unwatch(static_cast<ui::ObjectListItem*>(item)->key);
  participant_items_.Clear();
  for (Role* role : RoleIterator::Existing(system).As<Role>()) {
    if (role->GetMissionKey() != selected_->key) continue;
    Watch(role->GetKey());
    // Keeps a role only when tab and decoy flag agree: a decoy on the decoy tab compares true with
    // true and stays, while on the team tab false meets true and it is skipped. The watch above
    // covers roles of both tabs.
    if ((tab == kDecoyTab) != (role->GetDecoy() != 0)) continue;
    const GameObj* view = FindObjectView(role->GetKey(), ViewingSide() == 0 ? 1 : ViewingSide());
    if (view != nullptr) AddParticipantItem(*view);
  }
  if (participant_list_ != nullptr) participant_list_->Refresh();
}

// Works out what the viewer may know of the target, then composes its picture and name. With no
// selection the labels are hidden and the target picture is dropped.
void SystemMissionsWindow::ShowMissionTarget() {
  System* system = SystemView();
  if (system == nullptr) return;
  // The old target's watch goes before the new key is set. The system is the exception, as Unwatch
  // would also remove the watch made in CreateControls.
  if (target_key_.IsValid() && target_key_ != system_key_) Unwatch(target_key_);
  target_key_ = ObjectKey::Null();
  target_picture_.reset();
  const int32_t viewing = ViewingSide();
  if (selected_ == nullptr) {
    target_name_->SetHidden(true);
    target_caption_->SetHidden(true);
  } else {
    // The objective is read from the mission itself only when the viewer's side runs it. For
    // another side's mission, type codes 0x50 to 0x5F show this system as the target, and other
    // codes leave the key null, which leads to the no-target text.
    if (viewing == SelectedMissionSide()) {
      if (const Mission* mission = FindMissionView(viewing, selected_->key); mission != nullptr) {
        target_key_ = mission->GetObjectiveKey();
      }
    } else if (const uint32_t code = selected_->key.GetTypeCode(); code >= 0x50 && code <= 0x5F) {
      target_key_ = system_key_;
    }
    const GameObj* object = target_key_.IsValid() ? FindObjectView(target_key_, viewing == 0 ? 1 : viewing) : nullptr;
    if (target_key_.IsValid()) Watch(target_key_);
    target_name_->SetHidden(false);
    target_caption_->SetHidden(false);
    if (object != nullptr) {
      std::unique_ptr<ui::DibBitmap> picture;
      if (lookup_range::kSystem.Contains(target_key_)) {
        picture = LoadArt(SystemPictureBitmapId(static_cast<const System*>(object)->GetPictureId()));
      } else {
        const int32_t large = lookup_range::kRole.Contains(target_key_) ? 0 : 1;
        picture = BuildObjectListItem(pictures_, target_key_, object, large, 1);
      }
      if (ui::IsLoaded(picture.get()) && ui::IsLoaded(CurrentBackground())) {
        // Centres the picture in the target box: one of 80 by 40 goes to x 108 + 21 = 129 and y 37
        // + 5 = 42. ObjectKeyAt uses the same position for its hit test.
        target_x_ = 108 + (122 - picture->Width()) / 2;
        target_y_ = 37 + (50 - picture->AbsHeight()) / 2;
        target_picture_ = ui::DibBitmap::ConstructBlankLike(picture->Width(), picture->AbsHeight(), CurrentBackground());
        // The piece of background under the picture is copied first, so the transparent parts show
        // it and Paint can draw the result as a plain opaque block.
        ui::DibBitmap::CopyTo(CurrentBackground(), target_picture_.get(), 0, 0, target_x_, target_y_, picture->Width(),
                              picture->AbsHeight());
        ui::DibBitmap::CopyTransparent(picture.get(), target_picture_.get(), 0, 0);
      }
      target_name_->SetText(object->GetNameRef().c_str());
    } else {
      target_name_->SetText(ui::LoadAppTextRef(kNoTarget).c_str());
    }
    target_caption_->SetText(ui::LoadAppTextRef(kTargetCaption).c_str());
    target_caption_->SetColour(0xFFFFFF, 0);
  }
  if (Handle() != 0) {
    minwin::InvalidateRect(Handle(), &kTargetArea, 0);
    target_name_->Invalidate(Handle(), false);
    target_caption_->Invalidate(Handle(), false);
  }
}

// A role whose mission has no item yet causes a rebuild, after which the item is looked up again.
// The details are redrawn only if that mission is the selected one, so a role joining another
// mission does not disturb the view.
void SystemMissionsWindow::OnChildObjectAdded(ObjectKey key, GameObj* object) {
  if (!lookup_range::kRole.Contains(key)) return;
  if (object == nullptr) object = FindObjectView(key, ViewingSide() == 0 ? 1 : ViewingSide());
  if (object == nullptr) return;
  const auto& role = static_cast<const Role&>(*object);
  if (!OnVisibleMission(role)) return;
  ui::ObjectListItem* item = MissionItemOf(role.GetMissionKey());
  if (item == nullptr) {
    RebuildMissionList();
    item = MissionItemOf(role.GetMissionKey());
  }
  if (item != nullptr && (item->flags & ui::kItemSelected) != 0) {
    selected_ = item;
    ShowMission();
  }
}

void SystemMissionsWindow::OnObjectMoved(ObjectKey key, GameObj*, ObjectKey other, ObjectKey) {
  System* system = SystemView();
  if (system == nullptr || !lookup_range::kRole.Contains(key) || !lookup_range::kMission.Contains(other)) return;
  ui::ObjectListItem* item = MissionItemOf(other);
  if (item == nullptr) return;
  if ((item->flags & ui::kItemSelected) != 0) ShowMission();
  // As long as one role here is still on the mission, its item stays. Only when the last is gone
  // does the rebuild remove it.
  for (Role* role : RoleIterator::Existing(system).As<Role>()) {
    if (role->GetMissionKey() == other) return;
  }
  RebuildMissionList();
}

void SystemMissionsWindow::OnObjectChanged(ObjectKey key, GameObj* object) {
  if (!lookup_range::kRole.Contains(key)) return;
  if (object == nullptr) object = FindObjectView(key, ViewingSide() == 0 ? 1 : ViewingSide());
  if (object == nullptr || !OnVisibleMission(static_cast<const Role&>(*object))) return;
  // Only roles with a cell on the current tab matter; a change to any other role would needlessly
  // reset the view.
  if (participant_items_.FindById(static_cast<int32_t>(key.GetInstance())) == nullptr) return;
  // The participants are built again on the team tab, with the changed one's new picture and text.
  if (participant_list_ != nullptr) participant_list_->Refresh();
  ShowMission();
}

// Adds the keys of the selected items of whichever list is the source; null or any other window
// adds nothing. The participant list counts only while visible, since it can still hold cells of
// the last mission shown.
void SystemMissionsWindow::CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) {
  if (source == nullptr) return;
  ui::QorListItemList* items = nullptr;
  if (source == participant_list_ && minwin::IsWindowVisible(participant_list_->Handle()) != 0) {
    items = &participant_items_;
  } else if (source == mission_list_) {
    items = &mission_items_;
  }
  if (items == nullptr) return;
  for (ui::QorListItem* item : items->AllItems()) {
    if ((item->flags & ui::kItemSelected) != 0) keys.InsertValue(static_cast<ui::ObjectListItem*>(item)->key, 0);
  }
}

// Tries a participant cell first, then the target picture, and falls back to the system, so a
// point on the bare dialog still names an object.
ObjectKey SystemMissionsWindow::ObjectKeyAt(int32_t x, int32_t y) {
  if (participant_list_ != nullptr && minwin::IsWindowVisible(participant_list_->Handle()) != 0) {
    // The list expects points relative to itself: window point 120, 160 becomes 13, 15 before the
    // conversion to content coordinates. A point on no item yields null, and the search goes on to
    // the target.
    const ui::QorListItem* item = participant_list_->ItemAtPoint(
        participant_list_->ToContentPoint(ui::PackPoint(x - kParticipantX, y - kParticipantY)));
    if (const auto* cell = dynamic_cast<const ui::ObjectListItem*>(item); cell != nullptr) return cell->key;
  }
  if (target_picture_ != nullptr && x >= target_x_ && x < target_x_ + target_picture_->Width() && y >= target_y_ &&
      y < target_y_ + target_picture_->AbsHeight()) {
    return target_key_;
  }
  return system_key_;
}

// The whole window stands for the system, so the drop position does not matter.
ObjectKey SystemMissionsWindow::DropKeyAt(int32_t, int32_t) { return system_key_; }

void SystemMissionsWindow::FocusObject(ObjectKey key) {
  if (lookup_range::kRole.Contains(key)) {
    const auto* role = static_cast<const Role*>(FindObjectView(key, ViewingSide() == 0 ? 1 : ViewingSide()));
    if (role == nullptr) return;
    // The tab is chosen by the role's decoy flag before the search, because the item list holds
    // only the cells of one tab. The search covers the mission already selected.
    ShowParticipantTab(role->GetDecoy() != 0 ? kDecoyTab : kTeamTab, true);
    if (ui::QorListItem* item = participant_items_.FindById(static_cast<int32_t>(key.GetInstance()))) {
      item->flags |= ui::kItemSelected;
      if (participant_list_ != nullptr) participant_list_->RedrawItems();
    }
    return;
  }
  const uint32_t code = key.GetTypeCode();
  if (code >= 0x50 && code <= 0x7F) {
    if (ui::ObjectListItem* item = MissionItemOf(key); item != nullptr) {
      selected_ = item;
      ShowMission();
    }
  }
}

uint16_t SystemMissionsWindow::IconBitmapId() {
  System* system = SystemView();
  if (system == nullptr) return 0;
  return IconOf(MissionSideAtSystem(system, ViewingSide()));
}

// The title bar is drawn before the title text, which would otherwise be covered by it. The bar
// depends on whether the galaxy window names this dialog as the active one.
void SystemMissionsWindow::Paint(ui::HDC dc) {
  System* system = SystemView();
  if (system == nullptr) return;
  if (target_picture_ != nullptr) {
    ui::DibBitmap::DrawToDc(target_picture_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, target_x_,
                            target_y_, 0, 0, 0, 0);
  }
  target_name_->Draw(dc);
  target_caption_->Draw(dc);
  const bool active = galaxy_ != nullptr && galaxy_->ActiveDialogId() == Id();
  ui::DibBitmap* bar = active ? active_title_.get() : inactive_title_.get();
  if (ui::IsLoaded(bar)) ui::DibBitmap::DrawToDc(bar, dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 2, 2, 0, 0, 0, 0);
  const std::string title = ui::LoadAppTextRef(kTitlePrefix) + system->GetNameRef();
  ui::TextLabel label(title.c_str(), 2 + title_x_, 2, 235 - 3 * title_x_, 16,
                      minwin::DT_VCENTER | minwin::DT_SINGLELINE, ui::kLabelFixedWidth | ui::kLabelFixedHeight);
  label.SetFont(5);
  label.SetColour(0, 0);
  label.Measure(dc);
  label.Draw(dc);
}

void SystemMissionsWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  const int32_t control = static_cast<int32_t>(wParam & 0xFFFF);
  // The high word is a notification code for the lists, but for the tab strip it is the id of the
  // chosen tab.
  const auto code = static_cast<uint32_t>(wParam >> 16);
  switch (control) {
    case kMissionList:
      if (code == ui::kNotifySelectionChanged) {
        for (ui::QorListItem* item : mission_items_.AllItems()) {
          // The first item that is both selected and visible becomes the shown mission.
          // SelectMissionItem ignores it when it is the current one already.
          if ((item->flags & ui::kItemSelected) == 0 || !item->IsVisible()) continue;
          SelectMissionItem(static_cast<ui::ObjectListItem*>(item), false);
          break;
        }
      }
      AnnounceActivation();
      return;
    case kParticipantList:
      // Focus goes back to the mission list after a participant notification, whereas choosing a
      // tab gives it to the participant list.
      if (mission_list_ != nullptr) minwin::SetFocus(mission_list_->Handle());
      AnnounceActivation();
      return;
    case kMissionsClose:
      Close();
      return;
    case kMissionsMinimise:
      MinimiseToIconBar();
      return;
    case kParticipantTabs:
      AnnounceActivation();
      ShowParticipantTab(static_cast<int32_t>(code), false);
      if (participant_list_ != nullptr) minwin::SetFocus(participant_list_->Handle());
      return;
    case kMissionsSector:
      OpenSectorWindowOf(SystemView());
      return;
    default:
      CustomDialogBox::OnCommand(wParam, lParam);
  }
}

void SystemMissionsWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM) {
  if (wParam == minwin::VK_ESCAPE) Close();
}

ui::LRESULT SystemMissionsWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN:
      // Announces the click and then lets the base class handle the same message, so its normal
      // mouse handling still takes place.
      AnnounceActivation();
      break;
    case kDialogActivatedMessage:
      // Only the title bar depends on which dialog is active, so only that area is repainted.
      minwin::InvalidateRect(Handle(), &TitleRect(), 0);
      return 0;
    default:
      break;
  }
  return CustomDialogBox::WindowProc(message, wParam, lParam);
}

}  // namespace qor::map
