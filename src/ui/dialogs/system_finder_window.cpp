/*
 * Lists the systems in the local side's view, narrowed by one of five filter tabs, and opens the
 * sector of the chosen one on the galaxy screen. CreateControls builds the controls and fills the
 * list with filter 1. Fill then rebuilds items_, which the list shows directly, and the two go-to
 * handlers lead to ShowSystem, which closes the window.
 */
#include "ui/dialogs/system_finder_window.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/window_focus.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "world/system.h"

namespace qor::dialogs {

namespace {

constexpr uint16_t kBackground = 10522;
// Indexed by LocalSide() - 1, so the side must be 1 or 2.
constexpr uint16_t kPanel[2] = {10584, 10588};
constexpr TextRef kTitle = 0x21865;
constexpr TextRef kSubtitle = 0x21866;
// The tabs stand 52 apart; the last, at 208 and 49 wide, ends at the strip's width of 257. A tab's
// filter number is its index plus one.
struct FilterTab {
  int32_t x;
  uint16_t normal;
  uint16_t pressed;
  TextRef tooltip;
};
constexpr FilterTab kFilterTabs[5] = {{0, 10500, 10501, 0x21867},
                                      {52, 10502, 10503, 0x21868},
                                      {104, 10505, 10506, 0x21869},
                                      {156, 10508, 10509, 0x21870},
                                      {208, 10511, 10512, 0x21871}};

// Filters 2 and 3 ignore exploration, so an unexplored system with control kind 1 passes both 2
// and 5. Control kind 3 passes 4 only once explored. An unknown filter passes nothing.
bool Passes(const System& system, int32_t filter) {
  const bool explored = system.GetExplored() != 0;
  switch (filter) {
    case 1: return true;
    case 2: return system.GetControlKind() == 1;
    case 3: return system.GetControlKind() == 2;
    case 4: return system.GetControlKind() == 3 && explored;
    case 5: return !explored;
    default: return false;
  }
}

}  // namespace

SystemFinderWindow::SystemFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                       map::GalaxyWindow* galaxy, int32_t window_id)
    : FinderWindow(module, x, y, width, height, galaxy, window_id, kFinderList, kFinderField, true) {}

// The list must let go of items_ before the items are destroyed.
SystemFinderWindow::~SystemFinderWindow() {
  if (List() != nullptr) List()->UseExternalList(nullptr);
}

void SystemFinderWindow::CreateControls() {
  Centre();
  AddFramedBackground(1, kBackground, kPanel[LocalSide() - 1], kTitle, kSubtitle);
  SelectBackground(1);
  SetTabs(AddTabControl(kFinderTabs, 36, 78, 257, 41));
  for (int32_t i = 0; i < 5; ++i) {
    const FilterTab& tab = kFilterTabs[i];
    AddFinderTab(Tabs(), i + 1, tab.x, 0, 49, 42, tab.normal, tab.pressed, tab.tooltip, false);
  }
  AddFinderButtons({427, 25, 427, 93}, {426, 21, 426, 89}, true);
  CreateSearchField(18);
  CreateCaption(119);
  CreateList(36, 138, 350, 165, 350, 20, true);
  // Has to come before Fill, whose Refresh shows what items_ holds.
  if (List() != nullptr) List()->UseExternalList(&items_);
  Fill(1);
  if (SearchField() != nullptr) minwin::SetFocus(SearchField()->Handle());
}

// Asking for the current filter again does nothing, so this cannot be used to reload changed
// systems.
void SystemFinderWindow::Fill(int32_t filter) {
  if (filter == CurrentFilter()) return;
  items_.Clear();
  const int32_t side = LocalSide();
  // Rows are collected first and handed over in one call, which moves their ownership to items_.
  std::vector<std::unique_ptr<ui::QorListItem>> rows;
  for (System* system = FirstSystemView(side); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    if (!Passes(*system, filter)) continue;
    const ObjectKey key = system->GetKey();
    auto item = std::make_unique<ui::ObjectListItem>(static_cast<int32_t>(key.GetInstance()), key);
    item->name = system->GetName();
    rows.push_back(std::move(item));
  }
  items_.InsertAll(std::move(rows));
  SetCurrentFilter(filter);
  if (List() != nullptr) List()->Refresh();
  CaptionFromTab(Tabs());
}

// Closes the window even when the system or its sector is not found.
void SystemFinderWindow::ShowSystem() {
  const System* system = FindSystemView(LocalSide(), SelectedKey());
  ObjectKey sector;
  if (system != nullptr && Galaxy() != nullptr && system->GetParentKey(&sector) != 0 && sector.IsValid()) {
    Galaxy()->OpenObjectWindow(sector);
  }
  Close();
}

// With no row chosen the window stays open, because ShowSystem would close it.
void SystemFinderWindow::OnGoToButton() {
  if (SelectedKey().GetTypeCode() == 0 || SelectedKey().GetInstance() == 0) return;
  ShowSystem();
}

void SystemFinderWindow::OnFieldEnter() {
  if (SelectedKey() != ObjectKey::Null()) ShowSystem();
}

}  // namespace qor::dialogs
