/*
 * Builds a drag list of three small rows, the middle one hidden, and checks through layout, hit
 * test and drawn pixels that the list treats it as absent. Each row's picture has its own fill, 1,
 * 2 or 3, so a single probe point tells which row took the second cell. Flag words are changed by
 * hand, and the list is refreshed before the results are read. Selection, copying, arrow keys and
 * sorting are then tried with the middle row hidden again.
 */
#include "smoke/ui/fleet_row_visibility.h"

#include <cstddef>
#include <memory>

#include "app/qorvessan_application.h"
#include "core/base/object_key.h"
#include "minwin/input_state.h"
#include "minwin/win32_messages.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor::smoke {

namespace {

constexpr const char* kFleetRowFailure = "Native UI smoke: fleet-row visibility regression";
constexpr int32_t kArtSlot = 7;
constexpr int32_t kListId = 2;
constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 40;
constexpr int32_t kCell = 10;
constexpr uint32_t kShipCode = 0x14;
constexpr uint32_t kFleetCode = 0x08;
// A kind of 4 and above names a fleet row.
constexpr uint32_t kFirstFleetKind = 4;
// Another flag of a fleet row, which must not hide it.
constexpr uint32_t kOtherRowFlag = 0x2;
// With cells of 10 the point (5, 15) lies in the second cell, 15 / 10 = 1, so the probes report
// whichever shown row follows row 1.
constexpr int32_t kProbeX = 5;
constexpr int32_t kProbeY = 15;

void Require(bool condition) { RequireWholeText(condition, kFleetRowFailure); }

int32_t VisibleCount(const ui::QorListItemList& items) {
  int32_t count = 0;
  for (const ui::QorListItem* item : items.AllItems()) count += item->IsVisible() ? 1 : 0;
  return count;
}

// Reads the list's own content, not the screen. The row goes through StorageRow because storage
// order can differ from the order on screen, and the stride turns it into a byte offset, at one
// byte per pixel.
uint8_t ProbePixel(const ui::QorDragList& list) {
  const ui::DibBitmap* content = list.Content();
  Require(content != nullptr && content->IsLoaded() && content->Pixels() != nullptr &&
          content->Width() > kProbeX && content->AbsHeight() > kProbeY);
  const size_t row = static_cast<size_t>(content->StorageRow(kProbeY));
  return content->Pixels()[row * static_cast<size_t>(content->RowStride()) + kProbeX];
}

const ui::QorListItem* ProbeItem(const ui::QorDragList& list) {
  return list.ItemAtPoint(ui::PackPoint(kProbeX, kProbeY));
}

bool Selected(const ui::QorListItem& item) { return (item.flags & ui::kItemSelected) != 0; }

// What the group keeps until the end of the run: the list is destroyed before its host.
struct FleetRowFixture {
  std::unique_ptr<ui::QorGameWindow> host;
  std::unique_ptr<ui::QorDragList> list;
  std::unique_ptr<ui::QorListItemList> copies;
  // The copies go first and the host last, since the list was built with the host as its parent.
  // Members not yet made are null, and resetting them does nothing.
  void Destroy() {
    copies.reset();
    list.reset();
    host.reset();
  }
};

}  // namespace

dialogs::FleetListItem* MakeFleetRowItem(ui::QorListItemList& items, const ui::DibBitmap* model, uint32_t instance,
                                         uint32_t kind, uint8_t fill) {
  auto item = std::make_unique<dialogs::FleetListItem>(
      ObjectKey::Make(kind < kFirstFleetKind ? kShipCode : kFleetCode, instance));
  item->flag_word = kind;
  std::unique_ptr<ui::DibBitmap> picture = ui::DibBitmap::ConstructBlankLike(kCell, kCell, model);
  Require(picture != nullptr && picture->IsLoaded() && picture->Pixels() != nullptr);
  ui::DibBitmap::FillRect(picture.get(), 0, 0, kCell, kCell, fill);
  picture->SetKeyIndex(0);
  item->SetBitmaps(std::move(picture), nullptr);
  // The local pointer lets go of the row only once the list has accepted it, so a refusal frees
  // the row.
  Require(items.Insert(item.get()) != 0);
  return item.release();
}

void RunFleetRowVisibility(UiSmokeRun& run) {
  const ui::DibBitmap* model = run.StrategyTemplate();
  Require(model != nullptr);
  const ui::HMODULE art = ui::QorApp::ResourceModuleIfRunning(kArtSlot);
  auto fixture = std::make_shared<FleetRowFixture>();
  // Registered before the windows exist, with the callback sharing the fixture, so they outlive
  // this function.
  run.KeepUntilEnd([fixture] { fixture->Destroy(); });
  fixture->host = std::make_unique<ui::QorGameWindow>(art, 0, 0, kWidth, kHeight, &run.Application(), 0, kArtSlot, 0,
                                                      0, 0, 0, 0, 0);
  fixture->list = std::make_unique<ui::QorDragList>(art, 0, 0, kWidth, kHeight, fixture->host.get(), model, kListId,
                                                    kCell, kCell, 0, 1, nullptr);
  ui::QorDragList& list = *fixture->list;
  ui::QorListItemList& items = *list.Items();
  dialogs::FleetListItem* row1 = MakeFleetRowItem(items, model, 1, 4, 1);
  // Kind 1 carries the bit that hides the row and, being below 4, gives it a ship's key; rows 1
  // and 3 have kind 4 and stay visible.
  dialogs::FleetListItem* row2 = MakeFleetRowItem(items, model, 2, 1, 2);
  dialogs::FleetListItem* row3 = MakeFleetRowItem(items, model, 3, 4, 3);
  Require((row1->flag_word & kOtherRowFlag) == 0);

  // Hidden between two shown rows, row 2 leaves no gap.
  list.Refresh();
  Require(items.Count() == 3 && VisibleCount(items) == 2);
  // Row 3 sits at y 10 instead of 20, so the probe at y 15 finds it and its fill 3.
  Require(row3->layout_y == kCell && ProbeItem(list) == row3 && ProbePixel(list) == 3);

  // Shown, it takes the second cell and pushes row 3 down; row 1's other flag hides nothing.
  row1->flag_word |= kOtherRowFlag;
  row2->flag_word &= ~dialogs::kFleetItemHidden;
  list.Refresh();
  Require(VisibleCount(items) == 3 && row2->layout_y == kCell && row3->layout_y == 2 * kCell);
  Require(ProbeItem(list) == row2 && ProbePixel(list) == 2);

  row1->flag_word &= ~kOtherRowFlag;
  row2->flag_word |= dialogs::kFleetItemHidden;
  list.Refresh();
  Require(row3->layout_y == kCell && ProbeItem(list) == row3 && ProbePixel(list) == 3);

  // A hidden row marked selected is not copied, not selectable, and still cleared.
  row2->flags |= ui::kItemSelected;
  fixture->copies = std::make_unique<ui::QorListItemList>(ui::kSortById);
  list.CopySelectedItems(*fixture->copies);
  Require(fixture->copies->Count() == 0);
  list.ClearSelection();
  Require(!Selected(*row2));
  list.SelectById(row2->item_id, false);
  Require(!Selected(*row2));

  // The keys step over it both ways.
  list.SelectById(row1->item_id, false);
  // From row 1, Down must land on row 3, and Up must then come back to row 1 without stopping on
  // row 2.
  list.WindowProc(minwin::WM_KEYDOWN, minwin::VK_DOWN, 0);
  Require(Selected(*row3) && !Selected(*row2));
  list.WindowProc(minwin::WM_KEYDOWN, minwin::VK_UP, 0);
  Require(Selected(*row1));

  // Sorting again keeps it hidden.
  list.ClearSelection();
  list.SetSortOrder(ui::kSortById);
  // Fetched again instead of reusing the earlier reference, so the check holds even if sorting
  // gives the list another item list.
  const ui::QorListItemList& sorted = *list.Items();
  Require(sorted.Count() == 3 && VisibleCount(sorted) == 2 && ProbeItem(list) == row3);
}

}  // namespace qor::smoke
