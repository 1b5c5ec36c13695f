/*
 * Opens a fleet window on the first system where the run's side has a fleet and drives its lists
 * directly, by calls and hand-made mouse messages. The first unit's caption is measured with two
 * lines and with one, then that unit is clicked, dragged and the drag cancelled, and its highlight
 * is looked up pixel by pixel in the list's content. The highlight check relies on the selection
 * the click left, so it comes last. A second window, opened with the enhancements overridden to
 * off, is then checked for the original layout.
 */
#include "smoke/ui/fleet_panel_smoke.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "smoke/review/screen_capture.h"
#include "smoke/ui/owned_window.h"
#include "smoke/ui/review_env.h"
#include "smoke/ui/screen_ppm.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/fleet_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"

namespace qor::smoke {

namespace {

// The two windows need different ids because they exist side by side: the first is only hidden,
// not destroyed, while the second is open.
constexpr int32_t kLayoutWindowId = 0xFFF3;
constexpr int32_t kOriginalWindowId = 0xFFF4;
constexpr int32_t kWindowX = 20;
constexpr int32_t kWindowY = 20;
// 23 characters, as long a class name as the panel shows.
constexpr const char* kClassName = "Bulwark Heavy Starguard";
constexpr const char* kEtaLine = "(ETA 413)";
// The original layout's unit caption sits on one line at the cell's foot.
constexpr uint32_t kOriginalCaptionPlacement = 0x20;
constexpr int32_t kOriginalFleetRowHeight = 50;
// A caption of two lines still starts this far below the top of the caption area, under the picture.
constexpr int32_t kCaptionBelowPicture = 25;

// Walks the systems listed for the side and stops at the first that holds an existing fleet under
// its control; null when there is none, which the caller turns into a failed check.
GameObj* FirstSystemWithOwnFleet(int32_t side) {
  for (GameObj* system = SideFirstInTypeRange(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    if (FleetIterator::Existing(system).Controlled(side).Any() != 0) return system;
  }
  return nullptr;
}

using OwnedFleetWindow = OwnedWindow<map::FleetWindow>;

void OpenFleetWindow(OwnedFleetWindow& owned, UiSmokeRun& run, const GameObj* system, int32_t id,
                     const char* label) {
  owned.Reset(std::make_unique<map::FleetWindow>(run.Application().Module(), kWindowX, kWindowY, run.Galaxy(), id,
                                                 system));
  RequireSmokeCheck(owned->Create(false), label);
}

ui::QorListItem* FirstRow(map::FleetWindow& window) { return window.FleetItems().FirstVisibleItem(); }

// The fleet list's first row selected without notice and its units put into the unit list.
void ShowFirstFleetUnits(map::FleetWindow& window, ui::QorListItem& row) {
  window.FleetList()->SelectById(row.item_id, false);
  window.RebuildContents();
}

// UpdateWindow paints at once whatever is waiting to be painted, so pictures taken afterwards show
// finished windows. The galaxy window goes first because the panel lies over it, and the lists
// follow the panel they sit in.
void UpdateFleetWindows(UiSmokeRun& run, map::FleetWindow& window) {
  minwin::ShowWindow(window.Handle(), minwin::SW_SHOW);
  minwin::UpdateWindow(run.Galaxy()->Handle());
  minwin::UpdateWindow(window.Handle());
  minwin::UpdateWindow(window.FleetList()->Handle());
  minwin::UpdateWindow(window.ContentsList()->Handle());
}

// Packs a point as mouse messages carry it, y in the high word and x in the low: (20, 10) becomes
// 0x000A0014. The mask keeps a negative x from spilling into y.
ui::LPARAM ClientPoint(int32_t x, int32_t y) {
  return static_cast<ui::LPARAM>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
}

void SetCaption(ui::QorDragList& list, ui::QorListItem& item, const std::string& caption) {
  item.name = caption;
  list.Refresh();
}

// Every visible pixel that the selected picture adds over the normal one must be on screen in the list's
// content where the cell is drawn.
void CheckSelectionHighlight(ui::QorDragList& list, const ui::QorListItem& item) {
  const ui::DibBitmap* selected = item.SelectedBitmap();
  RequireSmokeCheck(selected != nullptr && selected->IsLoaded(), "selected artwork exists");
  const ui::DibBitmap* normal = item.NormalBitmap();
  const ui::DibBitmap* content = list.Content();
  bool seen = false;
  const int32_t height = selected->AbsHeight();
  const int32_t width = selected->Width();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t pixel = selected->PixelAt(x, y);
      if (pixel == selected->KeyIndex()) continue;
      // A pixel equal in both pictures says nothing about the selection. Where the normal picture
      // is missing or smaller, the selected pixel counts as highlight.
      if (normal != nullptr && normal->IsLoaded() && x < normal->Width() && y < normal->AbsHeight() &&
          normal->PixelAt(x, y) == pixel) {
        continue;
      }
      // The picture's corner is the cell's layout position, so for a cell at (0, 50) the pixel (3,
      // 4) is looked for at (3, 54) of the content. Palette indices are compared, not colours.
      const int32_t cx = item.layout_x + x;
      const int32_t cy = item.layout_y + y;
      const bool inside = content != nullptr && content->IsLoaded() && cx >= 0 && cy >= 0 &&
                          cx < content->Width() && cy < content->AbsHeight();
      RequireSmokeCheck(inside && content->PixelAt(cx, cy) == pixel, "selection highlight survives cancelled drag");
      seen = true;
    }
  }
  // Without this, two identical pictures would pass with nothing compared.
  RequireSmokeCheck(seen, "selection has visible highlight pixels");
}

// Feeds the messages straight to the list, so no real mouse is involved; the points must fall on
// the given unit's cell. A move of one pixel each way, (20, 10) to (21, 11), must stay a click,
// while eight pixels across, to (28, 10), must start a drag.
void CheckClickAndDrag(ui::QorDragList& list, const ui::QorListItem& item) {
  list.WindowProc(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_SHIFT, ClientPoint(20, 10));
  list.WindowProc(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON | minwin::MK_SHIFT, ClientPoint(21, 11));
  RequireSmokeCheck((list.flags & ui::kDragRunning) == 0, "click jitter does not begin drag");
  list.WindowProc(minwin::WM_LBUTTONUP, minwin::MK_SHIFT, ClientPoint(21, 11));
  RequireSmokeCheck((item.flags & ui::kItemSelected) != 0, "jitter preserves selection");
  list.WindowProc(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, ClientPoint(20, 10));
  list.WindowProc(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, ClientPoint(28, 10));
  RequireSmokeCheck((list.flags & ui::kDragRunning) != 0, "deliberate movement begins drag");
  // The drag ends by loss of capture, not by a button release, which is the cancelled case the
  // highlight check needs.
  list.WindowProc(minwin::WM_CAPTURECHANGED, 0, 0);
  RequireSmokeCheck((list.flags & ui::kDragRunning) == 0, "cancel clears drag");
  RequireSmokeCheck((item.flags & ui::kItemSelected) != 0, "cancel preserves selection");
}

}  // namespace

void WriteFleetLayoutImage(const std::string& path) { WriteScreenPpm(path, "fleet screenshot written"); }

void RunFleetPanelSmoke(UiSmokeRun& run) {
  const GameObj* system = FirstSystemWithOwnFleet(run.Side());
  RequireSmokeCheck(system != nullptr, "fleet available for layout check");
  OwnedFleetWindow layout;
  OwnedFleetWindow original;
  OpenFleetWindow(layout, run, system, kLayoutWindowId, "fleet panel created");
  map::FleetWindow& a = *layout;
  ui::QorListItem* row = FirstRow(a);
  RequireSmokeCheck(row != nullptr && a.FleetList() != nullptr && a.ContentsList() != nullptr, "fleet row exists");
  ShowFirstFleetUnits(a, *row);
  ui::QorDragList& units = *a.ContentsList();
  ui::QorListItem* unit = a.ContentsItems().FirstVisibleItem();
  RequireSmokeCheck(unit != nullptr, "fleet contains a unit");

  const std::string one_line = kClassName;
  const std::string two_lines = one_line + "\n" + kEtaLine;
  SetCaption(units, *unit, two_lines);
  units.SelectById(unit->item_id, false);
  const ui::RECT r2 = units.ItemTextRect(*unit);
  // With a caption area starting at 60 the text may start no higher than 85, and its last line
  // must still end inside the area.
  RequireSmokeCheck(r2.top >= unit->caption_rect.top + kCaptionBelowPicture && r2.bottom <= unit->caption_rect.bottom,
                    "multiline unit label fits below picture");
  // The same unit is measured again, so only the number of lines differs: the top must stay and
  // the bottom must move up.
  SetCaption(units, *unit, one_line);
  const ui::RECT r1 = units.ItemTextRect(*unit);
  RequireSmokeCheck(r1.top == r2.top && r1.bottom < r2.bottom,
                    "unit names keep the same position with and without an ETA");
  SetCaption(units, *unit, two_lines);
  if (ui::QorListItem* next = a.ContentsItems().NextVisibleItem(unit)) units.SelectById(next->item_id, false);

  CheckClickAndDrag(units, *unit);
  CheckSelectionHighlight(units, *unit);
  UpdateFleetWindows(run, a);

  const char* image = ReviewVariable("QOR_FLEET_LAYOUT_IMAGE");
  if (image != nullptr) {
    WriteFleetLayoutImage(image);
    SetCaption(units, *unit, one_line);
    minwin::UpdateWindow(units.Handle());
    WriteFleetLayoutImage(std::string(image) + ".no-eta.ppm");
  }

  // Both windows open at the same place, so the first is hidden before the second is shown. The
  // override comes before the second window is made, because the original layout is checked on
  // that window.
  a.Hide();
  app::OverrideEnhancements(false);
  OpenFleetWindow(original, run, system, kOriginalWindowId, "original-layout fleet panel created");
  map::FleetWindow& b = *original;
  RequireSmokeCheck(!b.EnhancedLayout() && b.FleetList() != nullptr && b.ContentsList() != nullptr &&
                        b.FleetList()->CellHeight() == kOriginalFleetRowHeight &&
                        (b.ContentsList()->CaptionFormat() & kOriginalCaptionPlacement) != 0,
                    "enhancements off keeps the original fleet layout");
  if (image != nullptr) {
    if (ui::QorListItem* first = FirstRow(b)) ShowFirstFleetUnits(b, *first);
    UpdateFleetWindows(run, b);
    WriteScreenCapture(std::filesystem::path(std::string(image) + ".original.bmp"));
  }
  original.Destroy();
  app::OverrideEnhancements(true);
  layout.Destroy();
}

}  // namespace qor::smoke
