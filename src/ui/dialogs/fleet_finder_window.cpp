/*
 * Lists the objects of one type range for the local side and keeps the rows in step with a filter
 * tab and a fleet or capital ship mode. Fill does the work: it walks the range, names the kept
 * objects through DescribeFleet and stores the rows in items_, which the list control reads as an
 * external list. SetMode and Refill both reset the current filter to 0 before calling Fill, since
 * Fill returns at once for the filter already shown.
 */
#include "ui/dialogs/fleet_finder_window.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/native_settings.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"

namespace qor::dialogs {

namespace {

// The first index is the side minus 1 and the second the mode minus 1, so side 2 in capital ship
// mode takes 10525.
constexpr uint16_t kBackground[2][2] = {{10526, 10524}, {10527, 10525}};
constexpr uint16_t kPanel[2] = {10586, 10590};
constexpr TextRef kTitle[2] = {0x21880, 0x21885};
constexpr TextRef kSubtitle[2] = {0x21881, 0x21886};
// Filter tab tooltips by mode.
constexpr TextRef kFilterTooltip[2][3] = {{0x21882, 0x21883, 0x21884}, {0x21887, 0x21888, 0x21889}};
constexpr uint16_t kFilterFace[3][2] = {{10500, 10501}, {10502, 10503}, {10505, 10506}};
// Here the middle index runs the other way from the background table: 0 is capital ships and 1 is
// fleets.
constexpr uint16_t kModeFace[2][2][2] = {{{10530, 10531}, {10528, 10529}}, {{10534, 10535}, {10532, 10533}}};

// Apart from filter 1, the filter is one more than the control kind it keeps; a number outside 1
// to 3 leaves the list empty.
bool Kept(const GameObj& object, int32_t filter) {
  if (object.GetExisting() == 0) return false;
  switch (filter) {
    case 1: return true;
    case 2: return object.GetControlKind() == 1;
    case 3: return object.GetControlKind() == 2;
    default: return false;
  }
}

}  // namespace

FleetFinderWindow::FleetFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                     map::GalaxyWindow* galaxy, int32_t window_id)
    : FinderWindow(module, x, y, width, height, galaxy, window_id, kFleetFinderList, kFleetFinderField, true) {}

FleetFinderWindow::~FleetFinderWindow() {
  // items_ is destroyed before the FinderWindow base, so the list has to let go of it first.
  if (List() != nullptr) List()->UseExternalList(nullptr);
}

void FleetFinderWindow::CreateControls() {
  Centre();
  const int32_t side = LocalSide();
  AddFramedBackground(1, kBackground[side - 1][0], kPanel[side - 1], kTitle[0], kSubtitle[0]);
  AddFramedBackground(2, kBackground[side - 1][1], kPanel[side - 1], kTitle[1], kSubtitle[1]);
  SelectBackground(1);
  SetTabs(AddTabControl(kFinderTabs, 36, 78, 153, 41));
  for (int32_t i = 0; i < 3; ++i) {
    AddFinderTab(Tabs(), i + 1, 52 * i, 0, 49, 41, kFilterFace[i][0], kFilterFace[i][1], kFilterTooltip[0][i], false);
  }
  modes_ = side == 1 ? AddTabControl(kFleetFinderModes, 423, 147, 32, 85) : AddTabControl(kFleetFinderModes, 426, 143, 44, 136);
  const int32_t mode_width = side == 1 ? 32 : 44;
  const int32_t mode_height = side == 1 ? 31 : 41;
  AddFinderTab(modes_, kCapShipMode, 0, 0, mode_width, mode_height, kModeFace[side - 1][0][0],
               kModeFace[side - 1][0][1], kTitle[1], true);
  AddFinderTab(modes_, kFleetMode, 0, 54, mode_width, mode_height, kModeFace[side - 1][1][0],
               kModeFace[side - 1][1][1], kTitle[0], true);
  if (modes_ != nullptr) modes_->SelectTab(kFleetMode, false);
  AddFinderButtons({423, 25, 423, 93}, {426, 21, 426, 89}, true);
  CreateSearchField(16);
  CreateCaption(119);
  CreateList(36, 138, 350, 165, 350, 20, true);
  if (List() != nullptr) {
    List()->SetFont(app::EnhancementsEnabled() ? 8 : 10);
    List()->UseExternalList(&items_);
  }
  // The mode must be set before Fill, which picks its type range from it.
  mode_ = kFleetMode;
  Fill(1);
  if (SearchField() != nullptr) minwin::SetFocus(SearchField()->Handle());
}

void FleetFinderWindow::Fill(int32_t filter) {
  if (filter == CurrentFilter()) return;
  Watched().Clear();
  items_.Clear();
  const int32_t side = LocalSide();
  const TypeCodeRange range = mode_ == kCapShipMode ? lookup_range::kCapShip : lookup_range::kFleet;
  std::vector<std::unique_ptr<ui::QorListItem>> rows;
  for (GameObj* object = SideFirstInTypeRange(side, range, 1); object != nullptr;
       object = NextObjectInTypeRange(object, range, 1)) {
    if (!Kept(*object, filter)) continue;
    const ObjectKey key = object->GetKey();
    auto item = std::make_unique<ui::ObjectListItem>(static_cast<int32_t>(key.GetInstance()), key);
    item->name = DescribeFleet(*object);
    Watch(key);
    rows.push_back(std::move(item));
  }
  items_.InsertAll(std::move(rows));
  SetCurrentFilter(filter);
  // The go-to button and Enter act on the selected key, so a key from the previous rows must not
  // survive.
  SetSelectedKey(ObjectKey::Null());
  if (List() != nullptr) List()->Refresh();
  if (Tabs() != nullptr) {
    const int32_t mode_index = mode_ == kCapShipMode ? 1 : 0;
    for (int32_t i = 0; i < 3; ++i) {
      if (ui::QorStrobeButton* tab = Tabs()->Tab(i + 1); tab != nullptr) {
        Tabs()->UpdateTooltipFromTextRef(tab, kFilterTooltip[mode_index][i]);
      }
    }
  }
  CaptionFromTab(Tabs());
}

void FleetFinderWindow::SetMode(int32_t mode) {
  if (mode == mode_) return;
  if (SearchField() != nullptr) {
    SearchField()->Clear();
    SearchField()->SetSelection(0, 0);
  }
  mode_ = mode;
  if (mode == kFleetMode || mode == kCapShipMode) SelectBackground(mode);
  CopyListBackground();
  // With filter 2 shown, storing 0 first makes Fill(2) differ from the current filter and rebuild
  // the rows for the new mode.
  const int32_t filter = CurrentFilter();
  SetCurrentFilter(0);
  Fill(filter);
}

void FleetFinderWindow::Refill() {
  const int32_t filter = CurrentFilter();
  SetCurrentFilter(0);
  Fill(filter);
}

void FleetFinderWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  // The low word is the control and the high word the chosen tab: 0x000200FA means control 250 and
  // mode 2.
  if (static_cast<int32_t>(wParam & 0xFFFF) == kFleetFinderModes) {
    SetMode(static_cast<int32_t>(wParam >> 16));
    return;
  }
  FinderWindow::OnCommand(wParam, lParam);
}

// With nothing selected Enter does nothing, whereas the go-to button passes even a null key on.
void FleetFinderWindow::OnFieldEnter() {
  if (SelectedKey() != ObjectKey::Null()) GoTo(SelectedKey());
}

}  // namespace qor::dialogs
