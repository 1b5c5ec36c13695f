/*
 * Lets the player look up characters, or the places that hold special forces, for either side. Two
 * tab controls drive it: one picks the side, the other the category, and Fill reads both to
 * rebuild what the list control shows. The character items are created once in CreateControls and
 * afterwards only hidden, shown and renamed, while the location rows are built anew on each fill.
 * The list control works directly on these two item lists, so it must be detached before they go
 * away. Lookups go through the local side's view, even when the other side's tab is chosen.
 */
#include "ui/dialogs/personnel_finder_window.h"

#include <string>

#include "app/native_settings.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/character.h"

namespace qor::dialogs {

namespace {

// Added under ids 2 to 5 in this order. Fill picks 2 or 3 for places and 4 or 5 for characters,
// the first of each pair for side 1; characters of side 2 thus use id 5, picture 10537.
constexpr uint16_t kBackgrounds[4] = {10538, 10539, 10536, 10537};
constexpr uint16_t kPanel[2] = {10586, 10590};
constexpr TextRef kTitle = 0x21890;
constexpr TextRef kSubtitle = 0x21891;
constexpr TextRef kSideTooltip[2] = {0x21893, 0x21894};
constexpr uint16_t kSideFace[2][2] = {{10502, 10503}, {10505, 10506}};
// Indexed by local side - 1, then category tab (characters first), then normal or pressed face:
// places for side 2 give 10548 and 10549.
constexpr uint16_t kCategoryFace[2][2][2] = {{{10542, 10543}, {10546, 10547}}, {{10544, 10545}, {10548, 10549}}};
constexpr TextRef kCategoryTooltip[2] = {0x21899, 0x21898};
constexpr int32_t kRowWidth = 350;
constexpr int32_t kRowHeight = 20;
constexpr int32_t kCountsX = 222;
constexpr const char* kCapturedUnknown = "Captured - location unknown";

// The id must fit in 16 bits, as the slot sits above it: 6293 is 0x1895 and becomes 0x21895.
std::string SlotTwo(uint32_t id) { return ui::LoadAppTextRef(TextRef(0x20000u | id)); }

// The name of the object's static type.
std::string TypeName(const GameObj& object) { return TypeRecordName(object.GetTypeRecord()); }

// Empty without a parent, so a description built on it may consist of details alone.
std::string ParentName(const GameObj& object) {
  const GameObj* parent = object.GetParent();
  return parent != nullptr ? parent->GetNameRef() : std::string();
}

// Both bounds are inclusive.
bool InCodes(ObjectKey key, uint32_t low, uint32_t high) {
  const uint32_t code = key.GetTypeCode();
  return code >= low && code <= high;
}

}  // namespace

void AppendDetail(std::string& text, const std::string& detail) {
  text += ui::StartupText(ui::StartupAssetId::kDetailOpenText);
  text += detail;
  text += ui::StartupText(ui::StartupAssetId::kDetailCloseText);
}

// Only ever raises item.visible, so the caller must clear it first. An item that stays hidden
// keeps its old name.
void DescribePersonnel(const Character& character, ui::ObjectListItem& item) {
  std::string description;
  ObjectKey location = ObjectKey::Null();
  const bool placed = character.GetLocationKey(&location) != 0;
  // A character can be placed and still have an invalid key. Being placed is enough to show the
  // row with the default text 6293; naming the parent also needs a valid key.
  const bool valid = placed && location.IsValid();
  if (placed) {
    description = SlotTwo(6293);
    item.visible = 1;
    if (character.GetDestroyed() != 0) {
      // Destruction is tested before location, so a destroyed character never shows a parent.
      // Reasons 20 to 22 give text 34713, any other 34712.
      const int32_t reason = character.GetDestroyedReason();
      description = SlotTwo(reason >= 20 && reason <= 22 ? 34713 : 34712);
    } else if (valid && (InCodes(location, 0x90, 0x97) || InCodes(location, 0x14, 0x1B))) {
      description = ParentName(character);
      uint32_t detail = 0;
      // The first match wins: captured, then on a mission, then injured, then enroute. An injured
      // captive is therefore shown only as captured.
      if (character.GetCaptured() != 0) {
        detail = 34630;
      } else if (InCodes(character.GetMissionKey(), 0x50, 0x7F)) {
        detail = 34629;
      } else if (character.GetInjury() != 0) {
        detail = 34631;
      } else if (character.GetEnroute() != 0) {
        detail = 34628;
      }
      if (detail != 0) AppendDetail(description, SlotTwo(detail));
      // The command is a second detail beside the state above: a captive with command kind 3 reads
      // as parent name, detail 34630, detail 34816.
      switch (character.GetCommandKind()) {
        case 3: AppendDetail(description, SlotTwo(34816)); break;
        case 2: AppendDetail(description, SlotTwo(34817)); break;
        case 1: AppendDetail(description, SlotTwo(34818)); break;
        default: break;
      }
    } else if (valid && InCodes(location, 0x98, 0x9F)) {
      description = ParentName(character);
    }
  }
  // With enhancements on, this replaces the default text and also shows a character that
  // GetLocationKey did not place at all.
  if (app::EnhancementsEnabled() && character.GetDestroyed() == 0 && character.IsCaptured() != 0 && !valid) {
    description = kCapturedUnknown;
    item.visible = 1;
  }
  if (item.visible == 0) return;
  // The row reads type name, travel ETA, separator text 6295, description. The ETA is appended in
  // place, so the order of these calls is the order on screen.
  std::string text = TypeName(character);
  AppendTravelEta(text, character);
  text += SlotTwo(6295);
  text += description;
  item.name = text;
}

void DrawSpecialForceCounts(const FinderBrushes& brushes, const GameObj& location, int32_t side, ui::HDC dc) {
  DrawUnitCounts(brushes, location, lookup_range::kSpecialForces, 0x3C, kSpecialForceTypes[side == 1 ? 0 : 1], 4,
                 kCountsX, side, dc);
}

PersonnelFinderWindow::PersonnelFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width,
                                             int32_t height, map::GalaxyWindow* galaxy, int32_t window_id)
    : FinderWindow(module, x, y, width, height, galaxy, window_id, kFinderList, kFinderField, true) {}

PersonnelFinderWindow::~PersonnelFinderWindow() {
  // Fill pointed the list control at characters_ or locations_; it has to let go of them before
  // they are destroyed.
  if (List() != nullptr) List()->UseExternalList(nullptr);
  DeleteFinderBrushes(brushes_);
}

// Gives side 2 when no tab is selected or the control is missing, so callers always get 1 or 2.
int32_t PersonnelFinderWindow::ChosenSide() const {
  const ui::QorStrobeButton* tab = Tabs() != nullptr ? Tabs()->SelectedTab() : nullptr;
  return tab != nullptr && tab->Id() == 1 ? 1 : 2;
}

// Zero means no category is chosen yet, and Fill then leaves the list as it is.
int32_t PersonnelFinderWindow::Category() const {
  const ui::QorStrobeButton* tab = categories_ != nullptr ? categories_->SelectedTab() : nullptr;
  return tab != nullptr ? tab->Id() : 0;
}

void PersonnelFinderWindow::CreateControls() {
  Centre();
  const int32_t side = LocalSide();
  for (int32_t i = 0; i < 4; ++i) AddFramedBackground(i + 2, kBackgrounds[i], kPanel[side - 1], kTitle, kSubtitle);
  SelectBackground(2);
  SetTabs(AddTabControl(kFinderTabs, 36, 72, 153, 41));
  for (int32_t i = 0; i < 2; ++i) {
    AddFinderTab(Tabs(), i + 1, 52 * i, 0, 49, 41, kSideFace[i][0], kSideFace[i][1], kSideTooltip[i], false);
  }
  categories_ = side == 1 ? AddTabControl(kPersonnelCategories, 423, 147, 32, 85)
                          : AddTabControl(kPersonnelCategories, 426, 143, 42, 95);
  // The second tab starts at y 54, so the heights fill the control exactly: 54 + 31 = 85 for side
  // 1, 54 + 41 = 95 for side 2.
  const int32_t tab_width = side == 1 ? 32 : 42;
  const int32_t tab_height = side == 1 ? 31 : 41;
  for (int32_t i = 0; i < 2; ++i) {
    const uint16_t pressed = kCategoryFace[side - 1][i][1];
    AddFinderTab(categories_, i == 0 ? kCharactersCategory : kPlacesCategory, 0, 54 * i, tab_width, tab_height,
                 kCategoryFace[side - 1][i][0], pressed, kCategoryTooltip[i], true);
    if (categories_ != nullptr) {
      if (ui::QorStrobeButton* tab = categories_->Tab(i == 0 ? kCharactersCategory : kPlacesCategory)) {
        // OnCommand disables the tab of the chosen category, so the disabled face has to look
        // pressed.
        tab->SetStateImage(ui::kFaceDisabled, pressed);
      }
    }
  }
  AddFinderButtons({423, 25, 423, 93}, {426, 21, 426, 89}, true);
  CreateSearchField(18);
  CreateCaption(115);
  CreateList(37, 143, 349, 161, 350, 20, true);
  brushes_ = CreateFinderBrushes();
  // The characters the side's view holds now; later ones show in a finder opened later.
  for (GameObj* object = SideFirstInTypeRange(side, lookup_range::kCharacter, 0); object != nullptr;
       object = NextObjectInTypeRange(object, lookup_range::kCharacter, 0)) {
    const ObjectKey key = object->GetKey();
    auto* item = new ui::ObjectListItem(static_cast<int32_t>(key.GetInstance()), key);
    // Hidden until Fill finds the character in the view and on the chosen side.
    item->visible = 0;
    item->name = TypeName(*object);
    // Holds the type's side, which Fill compares with the chosen side tab.
    item->sort_key = static_cast<const Character*>(object)->GetTypeSide();
    if (characters_.Insert(item) == 0) delete item;
  }
  // The finder opens on the player's own side, showing characters.
  if (Tabs() != nullptr) Tabs()->SelectTab(side == 1 ? 1 : 2, true);
  if (categories_ != nullptr) categories_->SelectTab(kCharactersCategory, true);
  if (SearchField() != nullptr) minwin::SetFocus(SearchField()->Handle());
}

// The list passed in decides what is built, while the category only stops an early call and places
// the caption. Callers must therefore pass the list that matches the category.
void PersonnelFinderWindow::Fill(ui::VisibleItemList& list) {
  Watched().Clear();
  const int32_t chosen = ChosenSide();
  const int32_t category = Category();
  if (category == 0) return;
  const bool enhanced = app::EnhancementsEnabled();
  int32_t font = 0;
  if (&list == &characters_) {
    SelectBackground(chosen == 1 ? 4 : 5);
    for (ui::QorListItem* entry : characters_.AllItems()) {
      auto& item = static_cast<ui::ObjectListItem&>(*entry);
      // Hidden characters are watched too, not just those that end up with a row.
      Watch(item.key);
      // Cleared before the checks, because DescribePersonnel never hides an item; a character that
      // no longer qualifies would otherwise keep its old row.
      item.visible = 0;
      const Character* character = FindCharacterView(LocalSide(), item.key);
      if (character != nullptr && character->GetCreated() != 0 && item.sort_key == chosen) {
        DescribePersonnel(*character, item);
      }
    }
    font = enhanced ? 8 : 10;
  } else {
    SelectBackground(chosen == 1 ? 2 : 3);
    // Unlike the characters, these rows are discarded and built again, so places that gained or
    // lost special forces since the last fill come out right.
    locations_.Clear();
    BeginRows();
    ForEachUnitPlace(LocalSide(), lookup_range::kSpecialForces, chosen, [&](GameObj& place) {
      AddLocationRow(locations_, place, kRowWidth, kRowHeight,
                     [&](ui::HDC dc) { DrawSpecialForceCounts(brushes_, place, chosen, dc); });
    });
    EndRows();
    font = enhanced ? 8 : 4;
  }
  CopyListBackground();
  if (List() != nullptr) {
    // The control uses the window's own list instead of a copy and stays attached until the next
    // fill or the destructor.
    List()->UseExternalList(&list);
    List()->SetFont(font);
    List()->Refresh();
  }
  CaptionFromTab(Tabs());
  MoveCaption(40, category == kPlacesCategory ? 119 : 115);
}

void PersonnelFinderWindow::Refill() { Fill(Category() == kPlacesCategory ? locations_ : characters_); }

// The argument is ignored; side and category are read back from the tab controls. Without a
// category nothing is filled.
void PersonnelFinderWindow::FillForTab(int32_t) {
  if (Category() == kCharactersCategory) Fill(characters_);
  if (Category() == kPlacesCategory) Fill(locations_);
}

void PersonnelFinderWindow::OnGoToButton() {
  if (SelectedKey() != ObjectKey::Null()) GoTo(SelectedKey());
}

// Closes only when the galaxy window reports that it could show the object; otherwise the finder
// stays open for another choice.
void PersonnelFinderWindow::OnFieldEnter() {
  if (SelectedKey() != ObjectKey::Null() && Galaxy() != nullptr && Galaxy()->ShowObject(SelectedKey()) != 0) Close();
}

void PersonnelFinderWindow::OnRowChosen() {
  // Must come first, as the lines below work on the key it takes from the list.
  TakeListSelection(false);
  const GameObj* object = FindObjectView(SelectedKey(), LocalSide());
  if (object != nullptr && object->GetExisting() != 0) {
    // Objects with type codes 0x30 to 0x3B are written to the field by type name, others by their
    // own name.
    SetFieldText(InCodes(SelectedKey(), 0x30, 0x3B) ? TypeName(*object) : object->GetNameRef());
  }
}

// The low word of wParam is the control's id and the high word the chosen tab. The chosen tab is
// disabled and the other enabled, so the current category cannot be clicked again. Other commands
// go to the base class.
void PersonnelFinderWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (static_cast<int32_t>(wParam & 0xFFFF) != kPersonnelCategories) {
    FinderWindow::OnCommand(wParam, lParam);
    return;
  }
  const auto code = static_cast<uint32_t>(wParam >> 16);
  ui::QorStrobeButton* characters = categories_ != nullptr ? categories_->Tab(kCharactersCategory) : nullptr;
  ui::QorStrobeButton* places = categories_ != nullptr ? categories_->Tab(kPlacesCategory) : nullptr;
  if (code == kCharactersCategory) {
    if (characters != nullptr) characters->Disable();
    if (places != nullptr) places->Enable();
    Fill(characters_);
  } else if (code == kPlacesCategory) {
    if (characters != nullptr) characters->Enable();
    if (places != nullptr) places->Disable();
    Fill(locations_);
  }
}

ui::LRESULT PersonnelFinderWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == minwin::WM_CLOSE) DeleteFinderBrushes(brushes_);
  return FinderWindow::WindowProc(message, wParam, lParam);
}

}  // namespace qor::dialogs
