// The galaxy map's content: the sector labels the mouse uncovers, one icon per known system, and the
// display views that decide each icon from the system's state. Icons are drawn into the window's
// background only when a system's value, icon or flags change.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/native_settings.h"
#include "app/text_library_version.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/gdi_object.h"
#include "minwin/message_queue.h"
#include "minwin/win32_types.h"
#include "minwin/palette.h"
#include "minwin/user_services.h"
#include "minwin/window_lifetime.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/advisor_panel.h"
#include "ui/toolkit/panel_drag_button.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr uint16_t kContestedIcon = 10160;
// Indexed by an evaluation's side code. Code 0 gives kItemUnexplored, so a system evaluated to no
// side is drawn with the unexplored marker instead of an icon.
constexpr uint32_t kSideItemFlag[4] = {kItemUnexplored, 16, 32, 64};
constexpr uint32_t kDestroyedState = 8;

// The bounds that IconForLevel turns into a level: b and up is level 3, d to c is level 2, f to e
// is level 1. Anything else is level 0, including a value that falls in a gap between the bands.
struct Thresholds {
  int32_t b, c, d, e, f;
};
// 81 and up is level 3, 60-80 level 2, 50-59 level 1, below 50 level 0. Yes-or-no views pass 82 to
// reach level 3 and 0 to reach level 0.
constexpr Thresholds kLoyaltyLevels{81, 80, 60, 59, 50};
// Level 3 is tested first, so a value of 1 or more gives level 3 and 0 gives level 0; levels 1 and
// 2 can't occur.
constexpr Thresholds kAnyLevels{1, 1, 1, 1, 1};
// 3 and up is level 3, 2 is level 2, 1 is level 1.
constexpr Thresholds kFleetLevels{3, 2, 2, 1, 1};
// 6 and up is level 3, 3-5 level 2, 1-2 level 1.
constexpr Thresholds kCountLevels{6, 5, 3, 2, 1};
// 5 and up is level 3, 2-4 level 2, 1 is level 1.
constexpr Thresholds kFactoryLevels{5, 4, 2, 1, 1};
// A value of 1 falls on level 1.
constexpr Thresholds kLevelOne{2, 0, 1, 1, 1};

// The map's title text of a view; 0 for the views the game titles itself.
uint32_t ViewTitle(int32_t view, int32_t side) {
  // Views 19 and 21 exchange their titles with the side: 5663 is view 19 for side 1 and view 21
  // for side 2. In the same way 5665 is view 20 for side 2 but view 22 for side 1.
  switch (view) {
    case 16: case 17: return 5653;
    case 18: return 5654;
    case 19: return side == 1 ? 5663 : 5664;
    case 20: return side == 2 ? 5665 : 0;
    case 21: return side == 1 ? 5664 : 5663;
    case 22: return side == 1 ? 5665 : 0;
    case 23: return 5673;
    case 32: case 33: return 5655;
    case 34: return 5656;
    case 65: return 5746;
    case 66: return 5737;
    case 67: return 5661;
    case 68: return 5662;
    case 81: return 5638;
    case 82: return 5639;
    case 83: return 5640;
    case 84: return 5641;
    case 97: return 5643;
    case 98: return 5644;
    case 99: return 5645;
    case 100: return 5646;
    case 101: return 5660;
    case 102: return 5659;
    case 103: return 5658;
    case 113: return 5648;
    case 114: return 5649;
    case 115: return 5650;
    case 116: return 5651;
    case 117: return 5657;
    case 145: return 5674;
    default: return 0;
  }
}

// Callers give hi as one past the last type code, so 0x28, 0x29 asks for type 0x28 alone.
int32_t Usable(const System& system, uint32_t lo, uint32_t hi, int32_t side) {
  return CountChildrenWithControl(&system, TypeCodeRange{lo, hi}, side, kFilterUsable);
}

bool HasExistingHeadquarters(const System& system) {
  // Only the presence of a first item matters, so the walk stops there and nothing is counted.
  AllFacilityIterator walk = AllFacilityIterator::Existing(&system);
  walk.First();
  return walk.GetCurrent() != nullptr;
}

// Counts Usable facilities of the type at an idle build queue of the local side: the manager exists,
// has a facility and has nothing left to build. Without enhancements the count is the fixed 15.
int32_t IdleManagerValue(const System& system, int32_t kind, uint32_t facility_type, int32_t control, int32_t side) {
  const ManuMgr* manager = system.FindManuMgr(kind);
  // The null test must come first, since the next two tests use the manager. A system that the
  // given side doesn't control yields 0 whatever its queues hold.
  if (manager == nullptr || manager->CountFacilities(0) < 1 || manager->GetRemainingGameObjCount() != 0 ||
      control != side) {
    return 0;
  }
  // With kFactoryLevels 15 reaches level 3, so without enhancements one idle facility already
  // shows the top icon; with them a count of 1 shows level 1.
  if (!app::EnhancementsEnabled()) return 15;
  return Usable(system, facility_type, facility_type + 1, control);
}

// The result of one evaluation before it is compared with the item. With has_value false the
// item's last value is left alone, and the default icon 0 means that no icon is drawn.
struct Evaluation {
  bool has_value = true;
  int32_t value = 0;
  int32_t side_code = 0;
  uint16_t icon = 0;
};

}  // namespace

// Turns a packed map position into window pixels: the picture point plus the picture's origin for
// the side, summed as doubles and cut toward zero only at the end. The centring offset applies to
// x alone.
MapPoint GalaxyWindow::ScreenPoint(int32_t position) const {
  auto truncate = [](double value) {
    // The negated test also catches NaN, for which both comparisons are false. Such values give
    // the smallest int32_t, because converting them directly would be undefined behaviour.
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
      return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
  };
  const MapPoint picture = GalaxyPicturePoint(position);
  const size_t side_index = side_ == 1 ? 0 : 1;
  return MapPoint{truncate(static_cast<double>(CentringOffset()) + kGalaxyPictureX[side_index] + picture.x),
                  truncate(static_cast<double>(kGalaxyPictureY[side_index]) + picture.y)};
}

uint16_t GalaxyWindow::IconForLevel(int32_t value, int32_t side_code, int32_t b, int32_t c, int32_t d, int32_t e,
                                    int32_t f) const {
  // Side codes outside 1-3 have no icons, and 0 stands for "no icon". Level 0 still reads the
  // table, so a low value can have an icon of its own.
  if (side_code < 1 || side_code > 3) return 0;
  int32_t level = 0;
  if (value >= b) {
    level = 3;
  } else if (d <= value && value <= c) {
    // The bands are tested from the top down. With the loyalty bounds, 59 misses 81 and 60-80 but
    // lies in 50-59, so it gets level 1.
    level = 2;
  } else if (f <= value && value <= e) {
    level = 1;
  }
  return icon_ids_[static_cast<size_t>(side_code)][static_cast<size_t>(level)];
}

// The item stays owned by system_items_, so the pointer must not be kept across a view change,
// which clears the map. Null means that the system has no item.
const SystemItem* GalaxyWindow::FindSystemItem(uint32_t instance) const {
  const auto it = system_items_.find(static_cast<int32_t>(instance));
  return it != system_items_.end() ? it->second.get() : nullptr;
}

// Lends the bitmap that the item owns; UpdateSystemIcon may replace it. Null comes back for a null
// system, for one without an item and for one whose icon is 0.
ui::DibBitmap* GalaxyWindow::SystemIconBitmap(const System* system) const {
  if (system == nullptr) return nullptr;
  const SystemItem* item = FindSystemItem(static_cast<uint32_t>(system->GetId()));
  return item != nullptr ? item->icon.get() : nullptr;
}

// Builds, for each sector in the side's view, the hover label and the rectangle that HoverSectorAt
// tests.
void GalaxyWindow::BuildSectorItems() {
  hover_label_.SetFont(5);
  hover_label_.SetColour(minwin::PALETTERGB(240, 240, 240), 0);
  // A text reference carries 2 in its upper 16 bits and the text id in the lower 16; SelectView
  // builds its titles the same way.
  const std::string word = LoadTextRef((2u << 16) | 5947);
  const std::string newline = ui::StartupText(ui::StartupAssetId::kNewlineString);
  // The word order depends on the loaded texts: if text 19872 isn't empty, the word goes before
  // the sector's name.
  const bool word_first = !LoadTextRef((2u << 16) | 19872).empty();
  for (Sector* sector = FirstSectorView(side_); sector != nullptr;
       sector = NextObjectInTypeRange<Sector>(sector, lookup_range::kSector, 1)) {
    // The sector's own name: its name text's id alone names no library, and read as a reference loaded
    // nothing, so the label read only the word.
    const std::string name = sector->GetNameRef();
    std::string label;
    if (app::UsesBuiltInTexts() != 0) {
      label = name + word;
    } else if (word_first) {
      label = word + newline + name;
    } else {
      label = name + newline + word;
    }
    auto item = std::make_unique<SectorItem>(static_cast<int32_t>(sector->GetKey().Value() & 0xFFFFFF),
                                             sector->GetKey());
    const MapPoint at = ScreenPoint(sector->GetPosition());
    item->x = at.x;
    item->y = at.y;
    item->name = label;
    // Starting from the sector's own point gives a sector without systems an 8 by 8 rectangle
    // instead of an empty one.
    int32_t right = at.x;
    int32_t bottom = at.y;
    for (GameObj* child : SystemIterator(sector, kFilterAny)) {
      const MapPoint system_at = ScreenPoint(static_cast<System*>(child)->GetPosition());
      right = std::max(right, system_at.x);
      bottom = std::max(bottom, system_at.y);
    }
    // Only right and bottom grow with the systems; left and top stay at the sector's point. A
    // sector at (100, 50) whose systems reach x 180 and y 90 gets (100, 50, 188, 98).
    item->rect = ui::RECT{at.x, at.y, right + 8, bottom + 8};
    // std::move is only a cast here; the pointer is handed over inside the assignment, after
    // item_id has been read for the index.
    sector_items_[item->item_id] = std::move(item);
  }
}

// Moves the hover mark with the pointer by clearing sectors it has left and marking the one it has
// entered. Repaints are requested only on such a change, not on each mouse move.
void GalaxyWindow::HoverSectorAt(int32_t x, int32_t y) {
  for (auto& [id, item] : sector_items_) {
    const bool inside = x >= item->rect.left && x < item->rect.right && y >= item->rect.top && y < item->rect.bottom;
    ui::RECT widened = item->rect;
    // The repainted area reaches 60 pixels further right than the area that reacts to the pointer.
    widened.right += 60;
    if (item->hovered && !inside) {
      item->hovered = false;
      minwin::InvalidateRect(Handle(), &widened, 0);
      // A stale mark (the moves went to a window over the map) must not take the hover from the sector
      // under the pointer, found earlier in this walk: its click would open nothing.
      if (hovered_sector_ == item.get()) hovered_sector_ = nullptr;
      continue;
    }
    // Entering a sector ends the walk, so a stale mark later in the map may survive this move. The
    // next move inside the same sector doesn't break here and clears it.
    if (inside && item.get() != hovered_sector_) {
      item->hovered = true;
      hovered_sector_ = item.get();
      minwin::InvalidateRect(Handle(), &widened, 0);
      break;
    }
  }
}

void GalaxyWindow::OnMouseMove(ui::WPARAM keys, int32_t x, int32_t y) {
  // Outside mouse mode 1 the hover is left as it stands and the mode's own cursor is shown, unless
  // Shift is held.
  if (mouse_mode_ == 1 || (keys & minwin::MK_SHIFT) != 0) {
    HoverSectorAt(x, y);
    minwin::SetCursor(arrow_cursor_);
  } else {
    minwin::SetCursor(current_cursor_);
  }
}

// Frees the icons and saved background patches with the items, so pointers from FindSystemItem and
// SystemIconBitmap end here.
void GalaxyWindow::ClearSystemItems() { system_items_.clear(); }

// Switches the map to a view: it rebuilds the background, makes an item for each system with the
// background under it, draws the icons and then adds the title and a new legend. A nonzero
// from_layout means a rebuild by the layout, which reuses the last title and plays no sound.
void GalaxyWindow::SelectView(int32_t view, const std::set<uint32_t>* keys, int32_t from_layout) {
  TextRef title = last_title_;
  if (from_layout == 0) {
    // The override serves one selection: it is taken and cleared here, even if the call then
    // returns because the view is already shown.
    title = title_override_;
    title_override_ = 0;
  }
  HideViewMenu();
  marked_systems_.clear();
  // Views 146 and 147 with keys go on even when already shown, since the marked set may differ.
  // Without keys they follow the same-view test like the others.
  if ((view == 146 || view == 147) && keys != nullptr) {
    marked_systems_ = *keys;
  } else if (view == view_code_) {
    return;
  }
  // Stored before a default title is worked out. A stored 0 therefore makes a later layout rebuild
  // look the title up again.
  if (from_layout == 0) last_title_ = title;
  view_code_ = view;
  // With no view only the plain background remains. The old system items are kept, but
  // UpdateSystemIcon ignores them while this view is set.
  if (view == kNoView) {
    BuildBackground(0);
    DropLegendPanel(false);
    ShowLegendPanel(view);
    return;
  }
  // Must run before ShowLegendPanel, which closes the old panel and places the new one at the
  // position saved here.
  DropLegendPanel(true);
  ui::DibBitmap* background = BuildBackground(1);
  ClearSystemItems();
  for (Sector* sector = FirstSectorView(side_); sector != nullptr;
       sector = NextObjectInTypeRange<Sector>(sector, lookup_range::kSector, 1)) {
    for (GameObj* child : SystemIterator(sector, kFilterAny)) {
      auto* system = static_cast<System*>(child);
      const MapPoint at = ScreenPoint(system->GetPosition());
      auto item = std::make_unique<SystemItem>(system->GetId(), system->GetKey());
      item->x = at.x;
      item->y = at.y;
      item->under = ui::DibBitmap::ConstructBlankLike(kSystemIconSize, kSystemIconSize, background);
      // Saves the bare background under the icon, so it must happen before this sector's icons are
      // drawn; otherwise a later redraw would restore an old icon instead of erasing it.
      ui::DibBitmap::CopyTo(background, item->under.get(), 0, 0, at.x, at.y, kSystemIconSize, kSystemIconSize);
      system_items_[item->item_id] = std::move(item);
      // The last argument 0 holds back drawing: the sector is drawn once, after all its systems
      // have their items and saved patches.
      UpdateSystemIcon(system->GetKey(), system, 0);
    }
    RedrawSectorSystems(sector);
  }
  // The default title applies only if the reference has no text id in its low 16 bits. Views 146
  // and 147 lie outside the range and get none.
  if ((title & 0xFFFF) == 0 && view >= 16 && view <= 145) {
    const uint32_t id = ViewTitle(view, side_);
    title = id != 0 ? ((2u << 16) | id) : 0;
  }
  if (title != 0 && background != nullptr && offscreen_dc_ != 0) DrawViewTitle(title, *background);
  ShowLegendPanel(view);
  if (from_layout == 0) PlayScreenSound(601);
  // The sector windows show their systems' icons: they draw them anew.
  Children().ForEach([](ui::QorWindow& child) {
    // The low six bits of a child's id being 1 mark a sector window, whatever the higher bits
    // hold.
    if ((child.Id() & 0x3f) == 1 && child.Handle() != 0) minwin::InvalidateRect(child.Handle(), nullptr, 0);
  });
}

// Draws the title into the background bitmap itself, so it stays part of the map until the
// background is built again.
void GalaxyWindow::DrawViewTitle(TextRef title, ui::DibBitmap& background) {
  const std::string text = LoadTextRef(title);
  if (text.empty()) return;
  ui::TextLabel label(text.c_str(), map_rect_.left, map_rect_.top, map_rect_.right - map_rect_.left, 0, 0x1,
                      ui::kLabelFixedWidth);
  label.SetColour(side_ == 1 ? minwin::PALETTERGB(255, 0, 0) : minwin::PALETTERGB(0, 255, 0), 0);
  // The bitmap must be selected into the offscreen DC before the label can draw on it. The earlier
  // object is put back at the end, because GDI lets a bitmap be selected into only one DC at a
  // time.
  const minwin::HGDIOBJ previous =
      minwin::SelectObject(offscreen_dc_, static_cast<minwin::HGDIOBJ>(background.DibSectionHandle()));
  const ui::HPALETTE palette = ui::Toolkit().game_palette;
  const ui::HPALETTE previous_palette = palette != 0 ? minwin::SelectPalette(offscreen_dc_, palette, 0) : 0;
  // The label is made with height 0, so it is measured with the same DC before it is drawn and its
  // area invalidated.
  label.Measure(offscreen_dc_);
  label.Draw(offscreen_dc_);
  if (palette != 0) minwin::SelectPalette(offscreen_dc_, previous_palette, 0);
  minwin::SelectObject(offscreen_dc_, previous);
  label.Invalidate(Handle(), false);
}

void GalaxyWindow::ShowLegendPanel(int32_t view) {
  if (legend_button_ == nullptr) return;
  // Closes the previous view's panel first, because the new one is inserted under the same window
  // id.
  QorWindow::CloseChild(player::AdvisorPanel::kWindowId);
  if (view == kNoView) {
    legend_button_->Hide();
    return;
  }
  legend_button_->Show(minwin::SW_SHOW);
  constexpr uint32_t kBehind = minwin::SWP_NOMOVE | minwin::SWP_NOSIZE | minwin::SWP_NOACTIVATE;
  // Puts the button at the bottom of the z-order without moving, sizing or activating it, so it
  // doesn't cover the other child windows.
  minwin::SetWindowPos(legend_button_->Handle(), minwin::HWND_BOTTOM, 0, 0, 0, 0, kBehind);
  // Pulls a remembered position back so that the panel's right and bottom edges stay within the
  // map.
  legend_x_ = std::min(legend_x_, static_cast<int32_t>(map_rect_.right) - player::AdvisorPanel::kWidth);
  legend_y_ = std::min(legend_y_, static_cast<int32_t>(map_rect_.bottom) - player::AdvisorPanel::kHeight);
  // The view's legend waits hidden behind its button until the player opens it (command 308).
  auto* panel = new player::AdvisorPanel(nullptr, legend_x_, legend_y_, player::AdvisorPanel::kWidth,
                                         player::AdvisorPanel::kHeight, this, player::AdvisorPanel::kWindowId, view);
  // On success the child list takes over the panel. If Insert refuses, it is still ours to delete;
  // if Create fails later, it must go through CloseChild instead.
  if (!Children().Insert(panel)) {
    delete panel;
    return;
  }
  if (!panel->Create(false)) {
    QorWindow::CloseChild(player::AdvisorPanel::kWindowId);
    return;
  }
  minwin::SetWindowPos(panel->Handle(), minwin::HWND_BOTTOM, 0, 0, 0, 0, kBehind);
}

void GalaxyWindow::DropLegendPanel(bool only_when_visible) {
  QorWindow* panel = Children().Find(kLegendPanelId);
  if (panel == nullptr) return;
  // Keeps the panel's place for the next one, so it is read before the panel is hidden and closed.
  // With only_when_visible a panel that isn't showing leaves the stored place unchanged.
  if (panel->Handle() != 0 && (!only_when_visible || minwin::IsWindowVisible(panel->Handle()))) {
    const minwin::POINT at = ui::PositionInParent(*panel);
    legend_x_ = at.x;
    legend_y_ = at.y;
  }
  panel->Hide();
  QorWindow::CloseChild(kLegendPanelId);
}

void GalaxyWindow::OpenLegendPanel() {
  // Views 146 and 147 can't open their legend, nor can any view before tick 2.
  if (CurrentGameTick() < 2 || view_code_ == 146 || view_code_ == 147 || legend_button_ == nullptr) return;
  QorWindow* panel = Children().Find(player::AdvisorPanel::kWindowId);
  if (panel == nullptr) return;
  ZoomRectangles(Handle(), RectInParent(*panel), RectInParent(*legend_button_));
  panel->Show(minwin::SW_SHOW);
  minwin::BringWindowToTop(panel->Handle());
  // Panel and button take turns: showing one hides the other, and CloseLegendPanel reverses this.
  legend_button_->Hide();
}

// Only hides the panel, so the same window can be opened again. The zoom effect runs only if the
// panel was visible, and the button returns unless no view is set.
void GalaxyWindow::CloseLegendPanel() {
  if (QorWindow* panel = Children().Find(player::AdvisorPanel::kWindowId); panel != nullptr) {
    if (legend_button_ != nullptr && minwin::IsWindowVisible(panel->Handle()) != 0) {
      ZoomRectangles(Handle(), RectInParent(*legend_button_), RectInParent(*panel));
    }
    panel->Hide();
  }
  if (legend_button_ != nullptr && view_code_ != kNoView) legend_button_->Show(minwin::SW_SHOW);
}

// Computes the value, side code and icon of a system for the current view and stores them in the
// item. It sets changed to true on a difference but never resets it, so the caller must start it
// at false.
void GalaxyWindow::EvaluateSystem(System& system, SystemItem& item, bool& changed) {
  const int32_t own = side_;
  const int32_t enemy = side_ == 1 ? 2 : 1;
  const int32_t control = system.GetControlKind();
  Evaluation result;
  result.side_code = control;
  // Picks the icon with the side code held at the time of the call, so a case that shows another
  // side must set side_code first.
  auto level = [&](int32_t value, const Thresholds& t) {
    result.value = value;
    result.icon = IconForLevel(value, result.side_code, t.b, t.c, t.d, t.e, t.f);
  };
  const int32_t second_code = system.GetControlData().GetL();
  switch (view_code_) {
    case 16: case 17: level(system.GetLoyalty(own), kLoyaltyLevels); break;
    // Views 19-22 split controlled systems by the second control code: 19 and 21 want it equal to
    // the controlling side, 20 and 22 want it different. A match passes 82, which is level 3, and
    // anything else passes 0.
    case 18: level(system.GetUprising() != 0 ? 1 : 0, kAnyLevels); break;
    case 19: level(control == own && second_code == own ? 82 : 0, kLoyaltyLevels); break;
    case 20: level(control == own && second_code != own ? 82 : 0, kLoyaltyLevels); break;
    case 21: level(control == enemy && second_code == enemy ? 82 : 0, kLoyaltyLevels); break;
    case 22: level(control == enemy && second_code != enemy ? 82 : 0, kLoyaltyLevels); break;
    case 23:
      // Side code 3 is forced, so these icons don't depend on who controls the system.
      result.side_code = 3;
      level(system.GetExplored() == 0 ? 82 : 0, kLoyaltyLevels);
      break;
    case 32: case 33: case 34: {
      const StateFilter filter = view_code_ == 34 ? kFilterEnroute : kFilterUsable;
      const int32_t mine = CountFleets(&system, own, filter);
      const int32_t theirs = CountFleets(&system, enemy, filter);
      // Fleets of both sides give the fixed contested icon and skip the levels. The value is the
      // sum, so 2 against 1 stores 3, and a change in that total still counts as a change.
      if (mine != 0 && theirs != 0) {
        result.side_code = own;
        result.value = mine + theirs;
        result.icon = kContestedIcon;
      } else if (mine != 0) {
        result.side_code = own;
        level(mine, kFleetLevels);
      } else if (theirs != 0) {
        result.side_code = enemy;
        level(theirs, kFleetLevels);
      } else if (view_code_ != 34) {
        // Neither side has fleets, but control may be a third code, whose fleets are counted here.
        level(CountFleets(&system, control, filter), kFleetLevels);
      } else {
        // This view is evaluated for unexplored systems too. They get side code 0, which gives no
        // icon and the unexplored marker instead of showing who controls them.
        result.side_code = system.GetExplored() != 0 ? control : 0;
        level(0, kFleetLevels);
      }
      break;
    }
    case 67: case 68: {
      const SystemForceCounts c = CountSystemForces(system, own);
      const bool ready = view_code_ == 67;
      const int32_t mine = ready ? c[0] + c[2] + c[5] + c[9] : c[1] + c[3] + c[4] + c[8];
      const int32_t others = ready ? c[7] + c[11] : c[6] + c[10];
      const int32_t characters = mine != 0 ? c[0] + c[5] : c[7];
      // The local side wins if it has forces of its own, even beside the enemy's. With mine 0 and
      // others 2 the enemy's colour is used, and any total above 0 gives level 3.
      result.side_code = mine > 0 ? own : others > 0 ? enemy : control;
      level(mine + others, kAnyLevels);
      // Ready special forces without a character among them show the lowest level.
      if (ready && app::EnhancementsEnabled() && result.value > 0 && characters == 0) {
        // Passing 1 with kLevelOne lands on level 1, since its level 2 band (1 to 0) is empty. The
        // stored value keeps the real total.
        result.icon = IconForLevel(1, result.side_code, kLevelOne.b, kLevelOne.c, kLevelOne.d, kLevelOne.e,
                                   kLevelOne.f);
      }
      break;
    }
    // Counts what is not yet allocated: 10 with 6 allocated leaves 4, which is level 2.
    case 81: level(system.GetSystemEnergy() - system.GetSystemEnergyAllocated(), kCountLevels); break;
    case 82: level(system.GetSystemRawMaterial() - system.GetSystemRawMaterialAllocated(), kFleetLevels); break;
    case 83: level(Usable(system, 0x2C, 0x2D, control), kCountLevels); break;
    case 84: level(Usable(system, 0x2D, 0x2E, control), kCountLevels); break;
    // The count is reduced to 0 or 1, so going from two facilities to three stores the same value
    // and causes no redraw.
    case 97: level(Usable(system, 0x28, 0x2C, control) > 0 ? 1 : 0, kAnyLevels); break;
    case 98: level(Usable(system, 0x28, 0x29, control), kFactoryLevels); break;
    case 99: level(Usable(system, 0x29, 0x2A, control), kFactoryLevels); break;
    case 100: level(Usable(system, 0x2A, 0x2B, control), kFactoryLevels); break;
    case 101: level(IdleManagerValue(system, 0, 0x28, control, own), kFactoryLevels); break;
    case 102: level(IdleManagerValue(system, 2, 0x29, control, own), kFactoryLevels); break;
    case 103: {
      const int32_t value = IdleManagerValue(system, 1, 0x2A, control, own);
      level(value, value == 15 && !app::EnhancementsEnabled() ? Thresholds{5, 4, 3, 1, 1} : kFactoryLevels);
      break;
    }
    case 113: level(Usable(system, 0x10, 0x14, control), kCountLevels); break;
    case 114: level(Usable(system, 0x1C, 0x20, control), kCountLevels); break;
    case 115: level(Usable(system, 0x25, 0x26, control), kAnyLevels); break;
    case 116: level(system.CountDefenseFacility24(control, kFilterUsable), kCountLevels); break;
    case 117: level(Usable(system, 0x22, 0x24, control), kCountLevels); break;
    case 145:
      level(Usable(system, 0x10, 0x14, control) + Usable(system, 0x22, 0x28, control) +
                Usable(system, 0x1C, 0x20, control),
            kCountLevels);
      break;
    case 146: case 147: {
      const bool marked = marked_systems_.count(static_cast<uint32_t>(system.GetId())) != 0;
      // A marked system gets level 3, as 7 is above 6, in side 2's icons for view 146 and side 1's
      // for view 147. An unmarked one gets side code 0 and so the unexplored marker.
      result.side_code = marked ? (view_code_ == 146 ? 2 : 1) : 0;
      level(marked ? 7 : 0, kCountLevels);
      break;
    }
    default:
      // Views without a value (65, 66 and any other code) show no icon and keep the stored value.
      result.has_value = false;
      break;
  }
  // A new value counts only together with an icon; the next test catches an icon that appears,
  // vanishes or differs.
  if (result.has_value && result.icon != 0 && result.value != item.last_value) {
    item.last_value = result.value;
    changed = true;
  }
  if (result.icon != item.icon_id) changed = true;
  item.icon_id = result.icon;
  // The mask keeps the index within the four flags. Flags are compared as well, since the
  // headquarters marker can change while the icon stays the same.
  const uint32_t flags = (HasExistingHeadquarters(system) ? kItemHeadquarters : 0) |
                         kSideItemFlag[static_cast<size_t>(result.side_code & 3)];
  if (flags != item.item_flags) {
    item.item_flags = flags;
    changed = true;
  }
}

// Refreshes the icon of the system that the key belongs to. The key may name something inside a
// system, because the parents are climbed until a system is reached; without one, or without an
// item for it, nothing happens.
void GalaxyWindow::UpdateSystemIcon(ObjectKey key, System* system, int32_t redraw_sector) {
  if (view_code_ == kNoView) return;
  GameObj* object = system;
  // A caller that has the system at hand passes it; otherwise the object is looked up in the local
  // side's view.
  if (object == nullptr) object = FindObjectView(key, side_);
  while (object != nullptr && !lookup_range::kSystem.Contains(object->GetKey())) object = object->GetParent();
  if (object == nullptr) return;
  system = static_cast<System*>(object);
  const auto found = system_items_.find(system->GetId());
  if (found == system_items_.end()) return;
  SystemItem& item = *found->second;
  const bool explored = system->GetExplored() != 0;
  const bool destroyed = (system->GetStateFlags() & kDestroyedState) != 0;
  bool evaluate = false;
  // Decides whether the view may show this system's state. View 23 wants unexplored systems, 34
  // and 68 take all, 32, 33, 67, 146 and 147 need an explored one, and the rest also refuse
  // destroyed ones.
  switch (view_code_) {
    case 32: case 33: case 67: case 146: case 147: evaluate = explored; break;
    case 34: case 68: evaluate = true; break;
    case 23: evaluate = !explored && !destroyed; break;
    default: evaluate = explored && !destroyed; break;
  }
  bool changed = false;
  if (!evaluate) {
    // A system that isn't evaluated loses its icon for the unexplored marker. It counts as changed
    // on each call, but its last value is kept.
    item.item_flags = kItemUnexplored;
    item.icon_id = 0;
    changed = true;
  } else {
    EvaluateSystem(*system, item, changed);
  }
  if (!changed) return;
  auto* sector = dynamic_cast<Sector*>(system->GetParent());
  if (sector == nullptr) return;
  // Assigning here frees the previous bitmap; icon id 0 leaves the item without one.
  item.icon = item.icon_id != 0 ? ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), item.icon_id,
                                                                         ui::kBitmapFromResource)
                                : nullptr;
  // SelectView passes 0 and draws the whole sector itself; other callers pass nonzero to have the
  // change drawn at once.
  if (redraw_sector != 0) RedrawSectorSystems(sector);
}

// Redraws a whole sector in two passes: all saved background patches go back first, then all icons
// are drawn. In a single pass, restoring one system's patch could wipe out part of a neighbour's
// icon just drawn.
void GalaxyWindow::RedrawSectorSystems(Sector* sector) {
  ui::DibBitmap* background = Background();
  if (sector == nullptr || background == nullptr) return;
  ui::RECT bounds{};
  bool any = false;
  std::vector<SystemItem*> items;
  for (GameObj* child : SystemIterator(sector, kFilterAny)) {
    const auto found = system_items_.find(child->GetId());
    if (found == system_items_.end()) continue;
    SystemItem& item = *found->second;
    items.push_back(&item);
    ui::DibBitmap::CopyTo(item.under.get(), background, item.x, item.y, 0, 0, kSystemIconSize, kSystemIconSize);
    const ui::RECT rect{item.x, item.y, item.x + kSystemIconSize, item.y + kSystemIconSize};
    if (!any) {
      // The first rectangle is taken as it is; a union with the empty starting one would stretch
      // the repaint area to the window's corner (0, 0).
      bounds = rect;
      any = true;
    } else {
      bounds = ui::RECT{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                        std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
    }
  }
  for (SystemItem* item : items) {
    // The unexplored marker stands alone: neither the headquarters marker nor an icon is drawn
    // with it.
    if ((item->item_flags & kItemUnexplored) != 0) {
      ui::DibBitmap::CopyTransparent(unexplored_marker_.get(), background, item->x, item->y);
      continue;
    }
    if ((item->item_flags & kItemHeadquarters) != 0) {
      // Drawn before the icon, so the icon lies on top where the two overlap.
      ui::DibBitmap::CopyTransparent(hq_marker_.get(), background, item->x, item->y);
    }
    if (item->icon != nullptr) ui::DibBitmap::CopyTransparent(item->icon.get(), background, item->x, item->y);
  }
  // Only the area around the systems handled is repainted. The drawing above went into the
  // background bitmap, so nothing new is visible until this repaint.
  if (any) minwin::InvalidateRect(Handle(), &bounds, 0);
}

}  // namespace qor::map
