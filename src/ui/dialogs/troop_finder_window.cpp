/*
 * Lists the places that hold one side's troop regiments and takes the player from a chosen row to
 * a regiment there. A tab change reaches Fill, which rebuilds the rows in items_, a list this
 * window owns and lends to the list control. The go-to button and Enter pass through GoToDirect,
 * while an activated row is resolved in its own handler; both ways end in GoTo. The brushes must
 * exist before a row draws its counts, and the control must let go of items_ before the window is
 * destroyed.
 */
#include "ui/dialogs/troop_finder_window.h"

#include <string>

#include "app/native_settings.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::dialogs {

namespace {

constexpr uint16_t kBackground[2] = {10540, 10541};
constexpr uint16_t kPanel[2] = {10584, 10588};
constexpr TextRef kTitle = 0x21900;
constexpr TextRef kSubtitle = 0x21901;
constexpr TextRef kSideTooltip[2] = {0x21950, 0x21951};
constexpr uint16_t kSideFace[2][2] = {{10502, 10503}, {10505, 10506}};
constexpr int32_t kRowWidth = 330;
constexpr int32_t kRowHeight = 25;
constexpr int32_t kCountsX = 194;

}  // namespace

void DrawTroopCounts(const FinderBrushes& brushes, const GameObj& location, int32_t side, ui::HDC dc) {
  // Sides count from 1 and the table rows from 0, so side 1 reads row 0 and any other value row 1;
  // 5 is the length of a row.
  DrawUnitCounts(brushes, location, lookup_range::kTroopReg, type_code::kTroopReg, kTroopTypes[side == 1 ? 0 : 1], 5,
                 kCountsX, side, dc);
}

ObjectKey ResolveTroopTarget(ObjectKey key, const GameObj& location) {
  if (lookup_range::kFleet.Contains(key)) {
    // Ships are tried in turn: with an empty first ship and two regiments aboard the second, the
    // result is the first of those two.
    for (GameObj* ship : CapShipIterator::Existing(&location)) {
      for (GameObj* regiment : TroopRegIterator::Existing(ship)) return regiment->GetKey();
    }
    return key;
  }
  if (lookup_range::kSystem.Contains(key)) {
    for (GameObj* regiment : TroopRegIterator::Existing(&location)) return regiment->GetKey();
  }
  return key;
}

TroopFinderWindow::TroopFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                     map::GalaxyWindow* galaxy, int32_t window_id)
    : FinderWindow(module, x, y, width, height, galaxy, window_id, kFinderList, kFinderField, false),
      pictures_(map::UnitPictureLibrary()) {}

TroopFinderWindow::~TroopFinderWindow() {
  // items_ is destroyed before the FinderWindow part of the object, so the control is detached
  // while the list still exists.
  if (List() != nullptr) List()->UseExternalList(nullptr);
  DeleteFinderBrushes(brushes_);
}

void TroopFinderWindow::CreateControls() {
  Centre();
  brushes_ = CreateFinderBrushes();
  const int32_t side = LocalSide();
  // Both backgrounds use the local side's panel. Their numbers match the tabs, which lets Fill
  // select a background by tab number.
  AddFramedBackground(1, kBackground[0], kPanel[side - 1], kTitle, kSubtitle);
  AddFramedBackground(2, kBackground[1], kPanel[side - 1], kTitle, kSubtitle);
  SelectBackground(1);
  SetTabs(AddTabControl(kFinderTabs, 36, 72, 153, 41));
  for (int32_t i = 0; i < 2; ++i) {
    AddFinderTab(Tabs(), i + 1, 52 * i, 0, 49, 41, kSideFace[i][0], kSideFace[i][1], kSideTooltip[i], true);
  }
  AddFinderButtons({427, 25, 427, 93}, {426, 21, 426, 89}, true);
  CreateSearchField(18);
  CreateCaption(119);
  CreateList(37, 144, 349, 159, kRowWidth, kRowHeight, false);
  if (List() != nullptr) {
    List()->SetFont(app::EnhancementsEnabled() ? 8 : 10);
    List()->UseExternalList(&items_);
  }
  if (Tabs() != nullptr) Tabs()->SelectTab(side == 1 ? 1 : 2, true);
  if (SearchField() != nullptr) minwin::SetFocus(SearchField()->Handle());
}

void TroopFinderWindow::Fill(int32_t tab) {
  // The filter is recorded after the rows are built, and Refill resets it to get past this test.
  if (tab == CurrentFilter()) return;
  const int32_t chosen = tab == 1 ? 1 : 2;
  Watched().Clear();
  SelectBackground(chosen);
  CopyListBackground();
  items_.Clear();
  BeginRows();
  ForEachUnitPlace(LocalSide(), lookup_range::kTroopReg, chosen, [&](GameObj& place) {
    AddLocationRow(items_, place, kRowWidth, kRowHeight,
                   [&](ui::HDC dc) { DrawTroopCounts(brushes_, place, chosen, dc); });
  });
  EndRows();
  SetCurrentFilter(tab);
  if (List() != nullptr) List()->Refresh();
  CaptionFromTab(Tabs());
}

void TroopFinderWindow::Refill() {
  const int32_t tab = CurrentFilter();
  // No tab has the number 0, so the early return in Fill does not stop the rebuild.
  SetCurrentFilter(0);
  Fill(tab);
}

void TroopFinderWindow::GoToDirect() {
  ObjectKey key = SelectedKey();
  if (const GameObj* place = FindObjectView(key, LocalSide()); place != nullptr) {
    // A fleet whose regiments are all aboard its ships has none directly under it and keeps its
    // own key here, whereas OnRowActivated resolves it to a regiment.
    if (TroopRegIterator::Existing(place).Any() != 0) key = ResolveTroopTarget(key, *place);
  }
  GoTo(key);
}

void TroopFinderWindow::OnGoToButton() {
  if (SelectedKey().GetTypeCode() == 0 || SelectedKey().GetInstance() == 0) return;
  GoToDirect();
}

void TroopFinderWindow::OnFieldEnter() {
  if (SelectedKey() != ObjectKey::Null()) GoToDirect();
}

void TroopFinderWindow::OnRowActivated() {
  ObjectKey key = SelectedKey();
  if (const GameObj* place = FindObjectView(key, LocalSide()); place != nullptr) key = ResolveTroopTarget(key, *place);
  GoTo(key);
}

void TroopFinderWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  FinderWindow::OnCommand(wParam, lParam);
  // The low word of wParam is the control id. The base class has run by now, so the focus set here
  // is the one that stays.
  if (static_cast<int32_t>(wParam & 0xFFFF) == kFinderTabs && List() != nullptr) minwin::SetFocus(List()->Handle());
}

ui::LRESULT TroopFinderWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  // Released before the base class handles the close; the destructor covers a window that goes
  // without this message.
  if (message == minwin::WM_CLOSE) DeleteFinderBrushes(brushes_);
  return FinderWindow::WindowProc(message, wParam, lParam);
}

}  // namespace qor::dialogs
