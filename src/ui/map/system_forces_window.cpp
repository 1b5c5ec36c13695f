/*
 * Shows the forces that the controlling side has at one system, one kind at a time, in a list of
 * picture cells under five tabs. The window keeps the system's key rather than a pointer and looks
 * the system up afresh where it needs it, closing itself when the lookup fails. CreateControls
 * builds the labels, tabs and list, then ShowForceKind fills items_, which the list displays, and
 * watches the listed keys. Later notices about objects end in OnObjectChanged, which adds, redraws
 * or removes a cell and corrects the tab's image. Two fields tie this together: side_ is the side
 * the art and the tab counts are for, kind_ the force kind now listed.
 */
#include "ui/map/system_forces_window.h"

#include <string>
#include <utility>

#include "app/native_settings.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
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
#include "sim/session_facade.h"
#include "ui/dialogs/finder_window.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr uint8_t kTitleLoad = 10;
constexpr uint16_t kBackground = 10577;
constexpr int32_t kBackgroundId = 50;
constexpr uint16_t kScrollBar = 10700;
constexpr uint16_t kOpeningSound = 606;
constexpr int32_t kLoadingMode = 4;
constexpr int32_t kListX = 7;
constexpr int32_t kListY = 81;
constexpr int32_t kCell = 70;
constexpr TextRef kTroopLineText = 0x20000 | 6471;

// By force kind 1-5: the type codes listed, the tab's x and tooltip.
struct KindRow {
  TypeCodeRange range;
  int32_t x;
  uint32_t tooltip;
};
// Row 0 is a filler so that a kind indexes the table directly. Each range ends one past its last
// code and must agree with ForceKindOfKey: kind 4 is {0x24, 0x26} here and 0x24 to 0x25 there.
constexpr KindRow kKinds[6] = {{{0, 0}, 0, 0},
                               {{0x30, 0x40}, 28, 5956},
                               {{0x10, 0x14}, 64, 5955},
                               {{0x1C, 0x20}, 100, 5954},
                               {{0x24, 0x26}, 136, 5953},
                               {{0x22, 0x24}, 172, 5952}};

// Tab images of kinds 1-3 by side (0 side 1, 1 side 2, 2 any other): with some, with none, pressed.
constexpr uint16_t kRowTabs[4][3][3] = {{},
                                         {{10570, 10572, 10571}, {10573, 10575, 10574}, {10576, 10576, 10576}},
                                         {{10563, 10565, 10564}, {10566, 10568, 10567}, {10569, 10569, 10569}},
                                         {{10556, 10558, 10557}, {10559, 10561, 10560}, {10562, 10562, 10562}}};
// Kinds 4 and 5, every side: with some, with none, pressed.
constexpr uint16_t kFacilityTabs[2][3] = {{10553, 10555, 10554}, {10550, 10552, 10551}};

// The item frame and the list's second text colour by controlling side 1-3.
struct SideArt {
  uint16_t frame;
  uint32_t colour;
};
// Null for a side outside 1 to 3; ApplySideArt then leaves the window without a frame or title
// bars.
const SideArt* ArtOf(int32_t side) {
  static constexpr SideArt kArt[3] = {{10578, 0x20000FF}, {10579, 0x200FF00}, {10579, 0x2FFFF00}};
  return side >= 1 && side <= 3 ? &kArt[side - 1] : nullptr;
}

std::unique_ptr<ui::DibBitmap> LoadArt(uint16_t id, uint8_t mode = ui::kBitmapFromResource) {
  return ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), id, mode);
}

// Column of kRowTabs for a side. Every value other than 1 and 2, 0 included, falls into column 2,
// so the index stays in range.
int32_t SideIndex(int32_t side) { return side == 1 ? 0 : side == 2 ? 1 : 2; }

std::unique_ptr<ui::TextLabel> MakeForcesLabel(int32_t y, int32_t width, int32_t height) {
  auto label = std::make_unique<ui::TextLabel>(nullptr, 2, y, width, height,
                                               minwin::DT_CENTER | minwin::DT_VCENTER | minwin::DT_SINGLELINE,
                                               ui::kLabelFixedWidth | ui::kLabelFixedHeight);
  label->SetFont(4);
  label->SetColour(0xFFFFFF, 0);
  return label;
}

}  // namespace

// Decides whether a character counts as present: one without a mission does, and one on a mission
// does only when its hidden-mission flag is set. The cast is unchecked, so the caller must pass a
// Role; callers here test for kind 1 first. The list, the tab counts and the added-object notice
// all use this test so that they agree.
bool RoleListedAsForce(const GameObj& role) {
  const auto& character = static_cast<const Role&>(role);
  return !character.GetMissionKey().IsValid() || character.GetOnHiddenMission() != 0;
}

// Maps a key's type code to its tab, 1 to 5, or 0 for an object that this window does not list.
// For example code 0x12 gives 2 and code 0x26 gives 0.
int32_t ForceKindOfKey(ObjectKey key) {
  const uint32_t code = key.GetTypeCode();
  if (code >= 0x24 && code <= 0x25) return 4;
  if (code >= 0x22 && code <= 0x23) return 5;
  if (code >= 0x10 && code <= 0x13) return 2;
  if (code >= 0x1C && code <= 0x1F) return 3;
  if (code >= 0x30 && code <= 0x3F) return 1;
  return 0;
}

SystemForcesWindow::SystemForcesWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                       GalaxyWindow* galaxy, int32_t window_id, const GameObj* system)
    : CustomDialogBox(module, x, y, width, height, galaxy, window_id, nullptr),
      system_key_(system != nullptr ? system->GetKey() : ObjectKey::Null()),
      galaxy_(galaxy),
      pictures_(UnitPictureLibrary()) {
  SetDialogFlags(DialogFlags() | ui::kDialogMovable);
}

SystemForcesWindow::~SystemForcesWindow() {
  // The list is a child held by the base class, so it outlives items_, which is destroyed with
  // this class's own members. It must let go of items_ before the items are cleared.
  if (list_ != nullptr) list_->UseExternalList(nullptr);
  items_.Clear();
}

// Finds the system as the player's side sees it. On failure it has already asked the window to
// close, so a caller that gets null must stop there.
System* SystemForcesWindow::SystemView() {
  System* system = system_key_.IsValid() ? FindSystemView(player::AppGetPlayerSide(), system_key_) : nullptr;
  if (system == nullptr) Close();
  return system;
}

// The shown kind is not stored, so a restored window starts again on kind 1, as CreateControls
// selects it.
void SystemForcesWindow::SaveState(io::ostream& out) { SaveObjectState(out, system_key_); }

bool SystemForcesWindow::LoadState(io::istream& in) {
  return LoadObjectState(in, kSystemForcesKind, type_range::kSystems, &system_key_);
}

void SystemForcesWindow::CreateControls() {
  System* system = SystemView();
  if (system == nullptr) return;
  // Remembered so that OnObjectChanged can notice a change of control by comparing it with the
  // system's current value.
  side_ = system->GetControlKind();
  if (galaxy_ != nullptr) SetDragArea(galaxy_->MapRect(), galaxy_->Handle());
  SetDragStyle(2);
  ShowBackgroundBitmap(LoadArt(kBackground), kBackgroundId);

  const auto close_face = LoadArt(10108);
  // Puts the close button 3 pixels from the right edge: a client width of 200 and a face 12 wide
  // give x = 185. An unloaded face counts as width 0. The minimise button is then set directly to
  // its left.
  const int32_t close_x = ClientWidth() - (ui::IsLoaded(close_face.get()) ? close_face->Width() : 0) - 3;
  AddStrobeButton(close_x, 3, 10108, 10109, kForcesClose, 0, 0, 0, 0, 0, 0, true);
  const auto minimise_face = LoadArt(10253);
  AddStrobeButton(close_x - (ui::IsLoaded(minimise_face.get()) ? minimise_face->Width() : 0), 3, 10253, 10254,
                  kForcesMinimise, 0, 0, 0, 0, 0, 0, true);
  AddStrobeButton(3, 3, 10209, 10208, kForcesSector, 0, 0, 0, 0, 0, 0, true);
  for (const int32_t id : {kForcesClose, kForcesMinimise, kForcesSector}) {
    if (auto* button = dynamic_cast<ui::QorStrobeButton*>(FindControl(id)); button != nullptr) {
      button->SetStyleFlags(ui::kButtonOpaqueFace);
    }
  }
  const auto sector_face = LoadArt(10209);
  // The title starts 5 pixels past the sector button's face width, or at x = 2 when that face did
  // not load.
  Title().MoveTo(ui::IsLoaded(sector_face.get()) ? sector_face->Width() + 5 : 2, 2);
  Title().SetFont(5);
  Title().SetText(dialogs::DescribeFleet(*system).c_str());
  const ui::HDC dc = minwin::GetDC(Handle());
  Title().Measure(dc);
  minwin::ReleaseDC(Handle(), dc);
  // The same corner at which Paint draws the title bar; this rectangle is what gets repainted when
  // the active dialog changes.
  SetTitleRect(ui::RECT{2, 2, 233, 18});

  caption_ = MakeForcesLabel(51, 231, 16);
  troop_line_ = MakeForcesLabel(63, 228, 17);

  tabs_ = new ui::QorTabControl(ui::StrategyScreenLibrary(), 0, 20, 304, 33, kForcesTabs, this, ChildBackground());
  // When the child list refuses the control, it is still owned here and is deleted. The null
  // pointer then makes the other methods skip the tabs; the list below is handled the same way.
  if (!Children().Insert(tabs_)) {
    delete tabs_;
    tabs_ = nullptr;
  } else {
    tabs_->Create(false);
    for (int32_t kind = 5; kind >= 1; --kind) {
      // Kinds 1 to 3 start with the column for any other side, and with the same picture for
      // pressed. ApplySideArt replaces both once the controls exist.
      const uint16_t normal = kind >= 4 ? kFacilityTabs[kind - 4][0] : kRowTabs[kind][2][0];
      const uint16_t pressed = kind >= 4 ? kFacilityTabs[kind - 4][2] : normal;
      auto* tab = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), kKinds[kind].x, 0, 36, 33, tabs_, kind, normal,
                                          pressed, tabs_->BackgroundCopy(), 0, true);
      tab->Create(false);
      tab->SetStateImage(ui::kFaceLatched, pressed);
      if (tabs_->AddTab(tab, kind == 5, false) == nullptr) {
        // A tab that was not taken is still owned here, so its window and object are removed.
        // ApplySideArt and OnObjectChanged therefore allow for a kind without a tab.
        tab->DestroyHandle();
        delete tab;
        continue;
      }
      tabs_->AddTooltipFromResource(tab, kKinds[kind].tooltip);
    }
  }

  // Three cells of 70 pixels fill 210 of the 222 pixels of width, leaving 12 beside them; the
  // height of 210 shows three rows.
  list_ = new ui::QorDragList(nullptr, kListX, kListY, 222, 210, this, CurrentBackground(), kForcesList, kCell, kCell,
                              10, 1, nullptr);
  if (!Children().Insert(list_)) {
    delete list_;
    list_ = nullptr;
  } else {
    list_->flags |= 0xA0000;
    list_->Create(false);
    list_->SetFont(app::EnhancementsEnabled() ? 8 : 10);
    list_->SetCaptionFormat(minwin::DT_WORDBREAK);
    list_->SetCaptionOffset(0, 27);
    list_->SetItemTextColour(0x2FFFFFF);
    if (galaxy_ != nullptr) list_->SetDragHostWindow(galaxy_->Handle());
    // The cells stay in this window's own items_, so a change to items_ needs a Refresh of the
    // list to follow it.
    list_->UseExternalList(&items_);
    list_->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), list_, ui::kStrategyScreenSlot, kScrollBar, 210, 0, 210,
                                   0, nullptr);
  }

  // The order matters: the side's frame must be loaded before cells are made, since their selected
  // pictures include it, and the tab must be selected before ShowForceKind, which takes the
  // caption from the selected tab's tooltip.
  ApplySideArt();
  if (tabs_ != nullptr) tabs_->SelectTab(1, false);
  ShowForceKind(1);
  AnnounceActivation();
  // No opening sound while the map screen's mouse mode has the loading bit set; a window without a
  // map screen does play it.
  if (galaxy_ == nullptr || (galaxy_->MouseMode() & kLoadingMode) == 0) {
    media::SoundRequest(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, kOpeningSound).Play();
  }
}

int32_t SystemForcesWindow::CountOfKind(const GameObj& system, int32_t kind) const {
  // Guards the table index; kind 0 would otherwise read the filler row and a kind above 5 would
  // run past the end.
  if (kind < 1 || kind > 5) return 0;
  int32_t count = 0;
  // Counts for the remembered side_, so side_ must be brought up to date before the tab images are
  // chosen after a change of control.
  for (GameObj* object : ChildIterator::Existing(&system, kKinds[kind].range).Controlled(side_)) {
    if (kind == 1 && !RoleListedAsForce(*object)) continue;
    ++count;
  }
  return count;
}

// Picks the image for a kind with or without forces. Kind 2 for side 2 with a count of 0 reads
// kRowTabs[2][1][1], which is 10568. The kind must be 1 to 5, as it is not checked here.
uint16_t SystemForcesWindow::NormalTabImage(int32_t kind, int32_t count) const {
  const int32_t some = count > 0 ? 0 : 1;
  if (kind >= 4) return kFacilityTabs[kind - 4][some];
  return kRowTabs[kind][SideIndex(side_)][some];
}

// Reloads everything that depends on side_. Cells already listed keep the frame copied into their
// selected pictures, so a change of side also needs the list to be filled again.
void SystemForcesWindow::ApplySideArt() {
  System* system = SystemView();
  if (system == nullptr) return;
  // Dropped before the side is checked, so that a side without art does not keep showing the
  // previous side's bars and frame.
  frame_.reset();
  active_title_.reset();
  inactive_title_.reset();
  const SideArt* art = ArtOf(side_);
  if (art == nullptr) return;
  const DialogTitleBars bars = TitleBarsOfSide(side_);
  active_title_ = LoadArt(bars.active, kTitleLoad);
  inactive_title_ = LoadArt(bars.inactive, kTitleLoad);
  frame_ = LoadArt(art->frame, kTitleLoad);
  if (tabs_ != nullptr) {
    for (int32_t kind = 5; kind >= 1; --kind) {
      ui::QorStrobeButton* tab = tabs_->Tab(kind);
      if (tab == nullptr) continue;
      // Kinds 4 and 5 use the same pressed image for every side, set when the tabs were created,
      // so only the first three need theirs changed.
      if (kind <= 3) {
        const uint16_t pressed = kRowTabs[kind][SideIndex(side_)][2];
        tab->SetStateImage(ui::kFacePressed, pressed);
        tab->SetStateImage(ui::kFaceLatched, pressed);
      }
      tab->SetStateImage(ui::kFaceNormal, NormalTabImage(kind, CountOfKind(*system, kind)));
    }
  }
  if (list_ != nullptr) list_->SetSelectedTextColour(art->colour);
}

// Gives a cell its normal picture and a selected one, which is a copy of the normal picture with
// the side's frame laid over it. Used both for new cells and for redrawing existing ones.
void SystemForcesWindow::SetItemPictures(ui::ObjectListItem& item, const GameObj* object) {
  std::unique_ptr<ui::DibBitmap> picture = BuildObjectListItem(pictures_, item.key, object, 0, 1);
  // A picture that cannot be made leaves an empty cell rather than no cell.
  if (!ui::IsLoaded(picture.get())) {
    // The blank needs an existing bitmap as its model: the frame if it loaded, else the window's
    // background.
    const ui::DibBitmap* model = ui::IsLoaded(frame_.get()) ? frame_.get() : CurrentBackground();
    picture = ui::DibBitmap::ConstructBlankLike(kCell, kCell, model);
    if (!ui::IsLoaded(picture.get())) return;
  }
  auto selected = ui::DibBitmap::ConstructBlankLike(picture->Width(), picture->AbsHeight(), picture.get());
  ui::DibBitmap::CopyTo(picture.get(), selected.get(), 0, 0, 0, 0, 0, 0);
  if (ui::IsLoaded(frame_.get())) ui::DibBitmap::CopyTransparent(frame_.get(), selected.get(), 0, 0);
  // The picture must still be held here, because the call below hands both bitmaps to the item.
  // The fill index is one value for the whole list, so the latest picture sets it.
  if (list_ != nullptr) list_->SetFillIndex(picture->KeyIndex());
  item.SetBitmaps(std::move(picture), std::move(selected));
}

// Adds one cell, identified by the key's instance number, which OnObjectChanged later uses to find
// it. The caller refreshes the list, so that many cells can be added before one redraw.
void SystemForcesWindow::AddForceItem(const GameObj& object, const ui::DibBitmap*) {
  const ObjectKey key = object.GetKey();
  auto* item = new ui::ObjectListItem(static_cast<int32_t>(key.GetInstance()), key);
  SetItemPictures(*item, &object);
  item->name = dialogs::DescribeFleet(object);
  // A refused item is still owned here, so it is deleted and its key is not put under watch.
  if (items_.Insert(item) == 0) {
    delete item;
    return;
  }
  // OnChildObjectAdded may have put the key under watch already; the test avoids a second entry.
  if (Watched().Find(key) == nullptr) Watch(key);
}

// Shows the required troop count only when kind 2 is listed and the local human side controls the
// system. Otherwise a blank text overwrites the line, so that no number from an earlier tab or
// owner remains.
void SystemForcesWindow::UpdateTroopLine(const System& system) {
  if (troop_line_ == nullptr) return;
  if (kind_ == 2 && system.GetControlKind() == SessionLocalHumanSide()) {
    const std::string text = ui::LoadAppTextRef(kTroopLineText) + std::to_string(system.GetTroopRegRequired());
    troop_line_->SetText(text.c_str());
  } else {
    troop_line_->SetText(ui::StartupText(ui::StartupAssetId::kSpaceString));
  }
  troop_line_->Invalidate(Handle(), false);
}

// Replaces the list with the given kind. Returns 1 when it did, and 0 when the system is gone or
// the kind is already shown; a caller that needs the same kind rebuilt must first set kind_ to 0.
// A kind outside 1 to 5 empties the list.
int32_t SystemForcesWindow::ShowForceKind(int32_t kind) {
  System* system = SystemView();
  if (system == nullptr || kind == kind_) return 0;
  items_.Clear();
  Watched().Clear();
  // Clearing the watch list dropped the system too. It must be watched again, since a change of
  // control arrives as a change of the system's own key.
  Watch(system_key_);
  if (list_ != nullptr) {
    // Both bits are cleared first because 0xA0000 is 0x80000 plus 0x20000: kinds 1 to 3 end with
    // the first bit alone, kinds 4 and 5 with both.
    list_->flags &= ~0xA0000u;
    list_->flags |= kind <= 3 ? 0x80000u : 0xA0000u;
  }
  if (kind >= 1 && kind <= 5) {
    for (GameObj* object : ChildIterator::Existing(system, kKinds[kind].range).Controlled(system->GetControlKind())) {
      if (kind == 1 && !RoleListedAsForce(*object)) continue;
      AddForceItem(*object, frame_.get());
    }
  }
  if (caption_ != nullptr) {
    ui::QorStrobeButton* tab = tabs_ != nullptr ? tabs_->SelectedTab() : nullptr;
    const char* text = tab != nullptr ? tab->TooltipText() : nullptr;
    caption_->SetText(text != nullptr ? text : "");
    caption_->Invalidate(Handle(), false);
  }
  if (list_ != nullptr) list_->Refresh();
  // Set before the troop line is updated, because UpdateTroopLine reads kind_ to decide what to
  // show.
  kind_ = kind;
  UpdateTroopLine(*system);
  return 1;
}

// Takes in an object that has appeared directly under this system; others are ignored. Objects of
// a kind not on show still go on to OnObjectChanged, which corrects their tab's image.
void SystemForcesWindow::OnChildObjectAdded(ObjectKey key, GameObj* object) {
  System* system = SystemView();
  if (system == nullptr) return;
  const bool watched = Watched().Find(key) != nullptr;
  if (object == nullptr && galaxy_ != nullptr) object = FindObjectView(key, galaxy_->Side());
  if (object == nullptr || object->GetParent() != system) return;
  const int32_t kind = ForceKindOfKey(key);
  if (kind == 0) return;
  // A character already watched needs nothing more, and one away on a mission that is not hidden
  // is not listed.
  if (kind == 1 && (watched || !RoleListedAsForce(*object))) return;
  // Must come before the call below: OnObjectChanged removes a listed cell whose key is not
  // watched.
  if (!watched && kind == kind_) Watch(key);
  OnObjectChanged(key, object);
}

void SystemForcesWindow::OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey, ObjectKey) {
  ui::ObjectKeyIdNode* node = Watched().FindIds(key);
  if (node == nullptr) return;
  // Taking the key off the watch list is what marks the object as gone: OnObjectChanged then finds
  // its cell unwatched and deletes it. The node must go first, or the cell would merely be
  // redrawn.
  Watched().RemoveNode(node);
  OnObjectChanged(key, object);
}

// Brings the window in line with one changed object. For the system itself it handles a change of
// control; for a force of the listed kind it adds a missing cell, redraws a watched one or deletes
// an unwatched one; for a force of any kind it then checks the tab's image.
void SystemForcesWindow::OnObjectChanged(ObjectKey key, GameObj* object) {
  System* system = SystemView();
  if (system == nullptr) return;
  if (key == system_key_) {
    if (system->GetControlKind() != side_) {
      side_ = system->GetControlKind();
      ApplySideArt();
      const int32_t shown = kind_;
      // Without this, ShowForceKind would see the same kind and return early, leaving cells of the
      // former side with its frame. Selecting the tab again leads back to it through OnCommand.
      kind_ = 0;
      if (tabs_ != nullptr) tabs_->SelectTab(shown, true);
      minwin::InvalidateRect(Handle(), nullptr, 0);
    }
    // The troop requirement is the system's own.
    if (kind_ == 2) UpdateTroopLine(*system);
    return;
  }
  const int32_t kind = ForceKindOfKey(key);
  if (kind != 0 && kind == kind_) {
    ui::QorListItem* item = items_.FindById(static_cast<int32_t>(key.GetInstance()));
    const bool watched = Watched().Find(key) != nullptr;
    if (item == nullptr) {
      if (object == nullptr && galaxy_ != nullptr) object = FindObjectView(key, galaxy_->Side());
      if (object != nullptr) AddForceItem(*object, frame_.get());
    } else if (watched) {
      auto& cell = static_cast<ui::ObjectListItem&>(*item);
      // The picture is rebuilt from the item's key with no object passed, while the name below
      // needs a view and stays as it was when none is found.
      SetItemPictures(cell, nullptr);
      const GameObj* view = object != nullptr ? object : FindObjectView(key, player::AppGetPlayerSide());
      if (view != nullptr) cell.name = dialogs::DescribeFleet(*view);
    } else {
      // Taken out of the list before it is deleted, so that items_ holds no dangling pointer when
      // the list refreshes.
      items_.Remove(item);
      delete item;
    }
    if (list_ != nullptr) list_->Refresh();
  }
  if (kind_ == 2) UpdateTroopLine(*system);
  if (kind != 0 && tabs_ != nullptr) {
    ui::QorStrobeButton* tab = tabs_->Tab(kind);
    const uint16_t image = NormalTabImage(kind, CountOfKind(*system, kind));
    // Repaints the tab only when its image really changes. When side 1 loses its last force of
    // kind 3, the image goes from 10556 to 10558; going from three to two changes nothing.
    if (tab != nullptr && tab->StateImageId(ui::kFaceNormal) != image) {
      tab->SetStateImage(ui::kFaceNormal, image);
      minwin::InvalidateRect(tab->Handle(), nullptr, 0);
    }
  }
}

void SystemForcesWindow::CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow*) {
  if (list_ == nullptr) return;
  ui::QorListItemList copies(4);
  list_->CopySelectedItems(copies);
  for (const ui::QorListItem* copy : copies.AllItems()) {
    // The copies are matched by id to the window's own items, which supply the object keys; a copy
    // without a match is left out.
    const auto* item = dynamic_cast<const ui::ObjectListItem*>(items_.FindById(copy->item_id));
    if (item != nullptr) keys.InsertValue(item->key, 0);
  }
}

ObjectKey SystemForcesWindow::ObjectKeyAt(int32_t x, int32_t y) {
  if (list_ != nullptr) {
    // Turns window coordinates into list coordinates before the list converts them to its content:
    // (90, 160) becomes (83, 79). A point on no cell answers with the system itself.
    const ui::QorListItem* item = list_->ItemAtPoint(list_->ToContentPoint(ui::PackPoint(x - kListX, y - kListY)));
    if (const auto* cell = dynamic_cast<const ui::ObjectListItem*>(item); cell != nullptr) return cell->key;
  }
  return system_key_;
}

// The whole window is one drop target: even a drop onto a cell goes to the system, not to the
// force under the mouse.
ObjectKey SystemForcesWindow::DropKeyAt(int32_t, int32_t) { return system_key_; }

void SystemForcesWindow::FocusObject(ObjectKey key) {
  const uint32_t code = key.GetTypeCode();
  int32_t tab = ForceKindOfKey(key);
  // Special forces are listed under the characters, yet a go-to picks no tab for them.
  if (code >= 0x3C && code <= 0x3F) tab = 0;
  if (tab != kind_ && tabs_ != nullptr) tabs_->SelectTab(tab, true);
}

uint16_t SystemForcesWindow::IconBitmapId() {
  System* system = SystemView();
  if (system == nullptr) return 0;
  const int32_t side = system->GetControlKind();
  // Uses the system's present controller rather than side_; any side other than 1 and 2 shares the
  // last icon.
  return side == 1 ? 11533 : side == 2 ? 11534 : 11535;
}

// The bar goes first because the title text is drawn over it. Without a map screen the window
// counts as inactive.
void SystemForcesWindow::Paint(ui::HDC dc) {
  const bool active = galaxy_ != nullptr && galaxy_->ActiveDialogId() == Id();
  ui::DibBitmap* bar = active ? active_title_.get() : inactive_title_.get();
  if (ui::IsLoaded(bar)) ui::DibBitmap::DrawToDc(bar, dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 2, 2, 0, 0, 0, 0);
  if (caption_ != nullptr) caption_->Draw(dc);
  Title().Draw(dc);
  if (troop_line_ != nullptr) troop_line_->Draw(dc);
}

void SystemForcesWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  const int32_t control = static_cast<int32_t>(wParam & 0xFFFF);
  // The high word depends on the sender: for the tab control it is the force kind to show, for the
  // list it is the notification code.
  const auto code = static_cast<uint32_t>(wParam >> 16);
  switch (control) {
    case kForcesTabs:
      AnnounceActivation();
      ShowForceKind(static_cast<int32_t>(code));
      if (list_ != nullptr) minwin::SetFocus(list_->Handle());
      return;
    case kForcesClose:
      Close();
      return;
    case kForcesMinimise:
      MinimiseToIconBar();
      return;
    case kForcesSector:
      OpenSectorWindowOf(SystemView());
      return;
    case kForcesList:
      if (code == ui::kNotifyDrop) {
        ForwardDrop(lParam);
      } else {
        AnnounceActivation();
      }
      return;
    default:
      CustomDialogBox::OnCommand(wParam, lParam);
  }
}

void SystemForcesWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (wParam == minwin::VK_ESCAPE) {
    Close();
    return;
  }
  if (wParam == minwin::VK_LEFT || wParam == minwin::VK_RIGHT) {
    if (tabs_ != nullptr && tabs_->SelectedTab() != nullptr)
      dialogs::SelectNeighbourTab(*tabs_, wParam == minwin::VK_RIGHT);
    // The arrow keys are used up here even when no tab is selected; keys not handled here are
    // passed to the parent window.
    return;
  }
  if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

ui::LRESULT SystemForcesWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case minwin::WM_SETFOCUS:
      if (list_ != nullptr) minwin::SetFocus(list_->Handle());
      return 0;
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN:
      AnnounceActivation();
      if (list_ != nullptr) minwin::SetFocus(list_->Handle());
      // Leaves the switch so that the base class still handles the click after the window is
      // announced as active.
      break;
    case kDialogActivatedMessage:
      // The active state alters only the title bar in Paint, so the rest of the window is not
      // redrawn.
      minwin::InvalidateRect(Handle(), &TitleRect(), 0);
      return 0;
    default:
      break;
  }
  return CustomDialogBox::WindowProc(message, wParam, lParam);
}

}  // namespace qor::map
