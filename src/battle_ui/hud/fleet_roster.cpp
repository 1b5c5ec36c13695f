/*
 * Builds, lays out and draws the fleet panel, and turns clicks and drags on its rows into
 * selections, folds and regroup commands. While unfolded, each draw makes a fresh row list from
 * the snapshot, gives every row a rectangle, settles a drag that ends or starts, paints the rows
 * in view and handles the click last. Rows and rectangles share one index, which the hit tests
 * rely on. Drag state and folded groups live in the HUD between frames.
 */
#include "battle_ui/hud/fleet_roster.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/doctrine_catalogue.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

constexpr std::string_view kGroupTip =
    "Click to select the group and edit its doctrine; double-click to centre on it. Click the arrow to fold it.";
constexpr std::string_view kUnitTipEnd = " Click to select; drag onto another group to move it there.";
constexpr Color kGoldFlag = 0xFF60D8FFu;  // (255, 216, 96)

// List 1 holds flights and list 0 task forces. AutoFold passes a group's isFlight as the list, so
// the two must keep the same numbering.
float UnitRowHeight(uint8_t list, float s) { return list == 1 ? 30 * s : 34 * s; }

bool Contains(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

const std::string& NameOf(CommandHud& hud, int32_t unit) { return hud.FactsOf(unit).name; }

std::string UnitTooltip(CommandHud& hud, const RosterRow& row) {
  std::string text = NameOf(hud, row.unit);
  const auto index = static_cast<size_t>(row.unit);
  const std::vector<UnitLabel>& labels = hud.screen->Labels();
  // Labels are indexed by unit id, so the id is checked at both ends before the lookup. A class
  // text equal to the name is left out to avoid saying it twice.
  if (row.unit >= 0 && index < labels.size() && !labels[index].classText.empty() && labels[index].classText != text) {
    text += ", " + labels[index].classText;
  }
  const UnitFacts* facts = UnitTable::Find(hud.screen->Snapshot().units, row.unit);
  if (row.list == 0 && facts != nullptr) {
    // The casts cut off the remainder, so a hull at 0.999 reads 99%.
    text += ". Shields " + std::to_string(static_cast<int32_t>(facts->shieldFraction * 100)) + "%, hull " +
            std::to_string(static_cast<int32_t>(facts->hullFraction * 100)) + "%.";
    for (const SubsystemStatus& status : BuildSubsystemStatus(*facts, hud.FactsOf(row.unit).tractor)) {
      if (!status.shown) continue;
      text += " " + std::string(status.name) + " " + std::to_string(status.working) + "/" +
              std::to_string(status.maximum) + ".";
    }
  }
  return text + std::string(kUnitTipEnd);
}

// The rows of the player's side: each list's header, its groups with units and, unless folded, their
// units, and the drop zone while a drag of that list is on.
std::vector<RosterRow> BuildRows(const CommandHud& hud, float s) {
  const ScreenFrame& snapshot = hud.screen->Snapshot();
  const auto side = static_cast<uint8_t>(hud.screen->Options().playerSide);
  std::vector<RosterRow> rows;
  for (const uint8_t list : {uint8_t{0}, uint8_t{1}}) {
    rows.push_back({RosterRow::kHeader, -1, -1, list, 18 * s});
    for (const GroupView& group : snapshot.groups) {
      if (group.side != side || group.isFlight != list || group.members.empty()) continue;
      rows.push_back({RosterRow::kGroup, group.id, -1, list, 24 * s});
      // A folded group keeps its own row, which carries the arrow that unfolds it.
      if (hud.foldedGroups.contains(group.id)) continue;
      for (const int32_t unit : group.members) rows.push_back({RosterRow::kUnit, group.id, unit, list, UnitRowHeight(list, s)});
    }
    if (hud.rosterDragActive && hud.rosterDragKind == list) rows.push_back({RosterRow::kDropZone, -1, -1, list, 26 * s});
  }
  return rows;
}

// The first pass folds the groups with the tallest unit lists until the roster fits its room.
void AutoFold(CommandHud& hud, float room, float s) {
  const ScreenFrame& snapshot = hud.screen->Snapshot();
  const auto side = static_cast<uint8_t>(hud.screen->Options().playerSide);
  std::vector<std::pair<float, int32_t>> heights;
  // The two list headers take 18 each; a group then adds 24 for its own row plus the height of its
  // units.
  float total = 36 * s;
  for (const GroupView& group : snapshot.groups) {
    if (group.side != side || group.members.empty()) continue;
    const float units = static_cast<float>(group.members.size()) * UnitRowHeight(group.isFlight, s);
    heights.emplace_back(units, group.id);
    total += units + 24 * s;
  }
  std::sort(heights.begin(), heights.end(), [](const auto& a, const auto& b) { return a > b; });
  // At scale 1 with room for 300, task forces of 5 and 3 and a flight of 4 need 36 + 72 + 170 +
  // 102 + 120 = 500. Folding the 170 leaves 330, folding the 120 leaves 210, and the task force of
  // 3 stays open. If the roster is too tall even with all groups folded, it has to scroll.
  for (size_t i = 0; total > room && i < heights.size(); ++i) {
    hud.foldedGroups.insert(heights[i].second);
    total -= heights[i].first;
  }
}

void DrawGroupRow(CommandHud& hud, Ui& ui, const RosterRow& row, const Rect& r, bool hovered) {
  const GroupView* group = FindGroup(hud.screen->Snapshot(), row.group);
  if (group == nullptr) return;
  Canvas& canvas = ui.GetCanvas();
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  const Rect body{r.x, r.y + s, r.w, r.h - 2 * s};
  const uint8_t alpha = hovered ? 0xEB : 0xC8;
  canvas.FillRectGradient(body, WithAlpha(Darken(theme.buttonTop, 0.35), alpha), WithAlpha(Darken(theme.buttonBottom, 0.4), alpha));
  canvas.FillRect({r.x, r.y + s, r.w, 1}, WithAlpha(theme.titleText, 0x22));
  if (hud.selection.groupId == row.group) {
    canvas.FillRect(body, theme.rowSelected);
    canvas.FillRect({r.x, r.y + s, 2 * s, r.h - 2 * s}, theme.accent);
  }
  const bool folded = hud.foldedGroups.contains(row.group);
  DrawHudIcon(canvas, folded ? HudIcon::ChevronRight : HudIcon::ChevronDown, {r.x + 3 * s, r.y + 3 * s, 10 * s, r.h - 6 * s},
              theme.textMuted, s);
  // The first 18 scaled pixels belong to the fold arrow. DrawFleetRoster tests clicks against the
  // same width, so change both together.
  float t = r.x + 18 * s;
  if (const std::optional<int32_t> key = hud.SlotOfGroup(row.group); key.has_value()) {
    const Rect badge{t, r.y + r.h / 2 - 8 * s, 16 * s, 16 * s};
    DrawKeyCap(canvas, badge, std::to_string(*key), 10.5f * s, theme, s);
    t = badge.x + badge.w + 6 * s;
  }
  const DoctrinePair doctrine{group->shipDoctrine, group->flightDoctrine};
  const bool flight = group->isFlight != 0;
  const auto setting = static_cast<uint8_t>(flight ? DoctrineSetting::kMission : DoctrineSetting::kRange);
  std::string summary(DoctrineOptionInfo(setting, DoctrineOptionOf(setting, flight, doctrine)).shortLabel);
  summary += "  ";
  if (flight) {
    // Craft of destroyed squadrons leave the first number but stay in the second: two squadrons of
    // 12, one with 9 left and one destroyed, read 9/24. Units missing from the snapshot count in
    // neither.
    int32_t alive = 0;
    int32_t total = 0;
    for (const int32_t id : group->members) {
      const UnitFacts* unit = UnitTable::Find(hud.screen->Snapshot().units, id);
      if (unit == nullptr) continue;
      if ((unit->status & kStatusDestroyed) == 0) alive += unit->craftAlive;
      total += unit->craftTotal;
    }
    summary += std::to_string(alive) + "/" + std::to_string(total);
  } else {
    summary += std::to_string(group->members.size());
  }
  // The summary is measured first so that the name gets just the width left over.
  const float q = ui.MeasureText(summary, 11, false);
  ui.Text({t, r.y, r.x + r.w - t - q - 8 * s, r.h}, GroupDisplayName(*group), RowText(12, theme.text, 0, true));
  ui.Text({r.x, r.y, r.w - 4 * s, r.h}, summary, RowText(11, theme.textBright, 2));
}

// Once the battle is over no jump will finish: a unit still spooling has simply stayed.
std::string_view StateText(const UnitFacts* facts, bool battleOver, std::string& buffer) {
  // The first match hides the later ones, so the order matters: a unit that is jumping while
  // tractored shows its jump progress. A unit gone from the snapshot counts as withdrawn.
  if (facts == nullptr) return "Withdrawn";
  const uint16_t st = facts->status;
  if ((st & kStatusDestroyed) != 0) return "Lost";
  if ((st & kStatusWithdrew) != 0) return "Withdrawn";
  if ((st & kStatusDocked) != 0) return "In hangar";
  if ((st & kStatusWithdrawing) != 0 && !battleOver) {
    // The caller's buffer owns this text; a view of a local string would dangle after the return.
    buffer = "Jumping " + std::to_string(static_cast<int32_t>(facts->spoolFraction * 100)) + "%";
    return buffer;
  }
  if ((st & kStatusTractored) != 0) return "Tractored";
  if ((st & kStatusIonised) != 0) return "Disrupted";
  return {};
}

void DrawUnitRow(CommandHud& hud, Ui& ui, const RosterRow& row, const Rect& r, bool hovered) {
  Canvas& canvas = ui.GetCanvas();
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  const UnitFacts* facts = UnitTable::Find(hud.screen->Snapshot().units, row.unit);
  const bool inPlay = facts != nullptr && facts->IsInPlay();
  const Rect inset{r.x + s, r.y + s, r.w - 2 * s, r.h - 2 * s};
  if (Contains(hud.screen->Selection(), row.unit)) {
    const bool dragged = hud.rosterDragActive && Contains(hud.rosterDragUnits, row.unit);
    canvas.FillRect(inset, WithAlpha(theme.rowSelected, dragged ? 0x18 : 0x2C));
    canvas.FillRect({r.x + s, r.y + s, 2 * s, r.h - 2 * s}, WithAlpha(theme.accent, dragged ? 0x78 : 0xFF));
  } else if (hovered && inPlay) {
    canvas.FillRect(inset, theme.rowHover);
  }
  std::string buffer;
  const std::string_view state = StateText(facts, hud.screen->Snapshot().finished != 0, buffer);
  const float m = r.x + 16 * s;
  const float k = r.w - 19 * s;
  const float a = state.empty() ? 0 : ui.MeasureText(state, 10, false) + 6 * s;
  // This is the right edge of the name. In a row 200 wide at scale 1, k is 181; a state 40 wide
  // takes 46 with its gap, which leaves 135 for the name, and the flagship's icon cuts that to
  // 121.
  float n = m + k - a;
  if (facts != nullptr && (facts->status & kStatusFlagship) != 0) {
    DrawHudIcon(canvas, HudIcon::HoldTheLine, {n - 11 * s, r.y + 4 * s, 9 * s, 9 * s}, kGoldFlag, s);
    n = n - 11 * s - 3 * s;
  }
  ui.Text({m, r.y + 2 * s, n - m, 14 * s}, NameOf(hud, row.unit), RowText(12, inPlay ? theme.text : theme.textMuted));
  // These are the very words StateText returns, so rewording them there changes the colour here.
  const bool alarm = state == "Tractored" || state == "Disrupted";
  if (!state.empty()) ui.Text({m, r.y + 2 * s, k, 14 * s}, state, RowText(10, alarm ? theme.healthBad : theme.healthMid, 2));
  // Withdrawn or docked units that are still in the snapshot go on to draw their bars.
  if (facts == nullptr || (facts->status & kStatusDestroyed) != 0) return;
  const float b = r.y + 19 * s;
  if (row.list == 1) {
    const float f = facts->craftTotal < 1 ? 0 : static_cast<float>(facts->craftAlive) / static_cast<float>(facts->craftTotal);
    DrawDualBar(canvas, {m, b - s, 0.55f * k, 9 * s}, facts->shieldFraction, f, theme.HealthColor(f), theme, s);
    ui.Text({m + 0.55f * k + 6 * s, b - 2 * s, 0.45f * k - 6 * s, 12 * s},
            std::to_string(facts->craftAlive) + "/" + std::to_string(facts->craftTotal) + " craft",
            RowText(10, theme.textMuted));
    return;
  }
  std::vector<SubsystemStatus> damaged;
  for (const SubsystemStatus& status : BuildSubsystemStatus(*facts, hud.FactsOf(row.unit).tractor)) {
    if (status.shown && status.working < status.maximum) damaged.push_back(status);
  }
  const auto d = static_cast<float>(damaged.size());
  // Each damaged subsystem takes 22 to the right of the bar, after a gap of 6: at scale 1 with k
  // at 181, two of them leave a bar of 131. The bar does not shrink below 36% of k.
  const float x = std::max(k - (damaged.empty() ? 0 : 6 * s + d * 22 * s), 0.36f * k);
  DrawDualBar(canvas, {m, b - s, x, 11 * s}, facts->shieldFraction, facts->hullFraction,
              theme.HealthColor(facts->hullFraction), theme, s);
  for (size_t e = 0; e < damaged.size(); ++e) {
    const SubsystemStatus& status = damaged[e];
    const float u = m + x + 6 * s + 22 * s * static_cast<float>(e);
    const Color colour = status.working > 0 ? theme.healthMid : theme.healthBad;
    DrawHudIcon(canvas, status.icon, {u, b - 2 * s, 10 * s, 10 * s}, colour, 0.8f * s);
    // Four pips stand 9.5 high and two stand 4.5, so a shift of half the difference, 2.5, centres
    // the pair.
    const float centring = status.maximum == 2 ? 2.5f * s : 0;
    for (int32_t i = 0; i < status.maximum; ++i) {
      // Pip 0 is the lowest, so the column empties from the top.
      canvas.FillRect({u + 12 * s, b - s + 2.5f * s * static_cast<float>(status.maximum - 1 - i) + centring, 3 * s, 2 * s},
                      i < status.working ? colour : theme.emptySlot);
    }
  }
}

}  // namespace

// Feeds both the tooltip and the unit rows. Four subsystems lose one level per point of damage, so
// damage 1 gives 3/4 and damage 4 or more gives 0/4. The hyperdrive counts its main and backup
// parts, each either whole or out, so damage to one reads 1/2. The tractor entry is there even
// without a beam, so callers must check the shown flag.
std::array<SubsystemStatus, 5> BuildSubsystemStatus(const UnitFacts& facts, bool hasTractorBeam) {
  const auto level = [](int32_t damage) { return std::clamp(4 - damage, 0, 4); };
  const int32_t hyperdrive = (facts.critHyperdrive <= 0 ? 1 : 0) + (facts.critHyperdriveBackup <= 0 ? 1 : 0);
  return {{{HudIcon::Engines, "Engines", level(facts.critSpeed), 4, true},
           {HudIcon::ShieldGenerator, "Shield generator", level(facts.critShield), 4, true},
           {HudIcon::WeaponGenerator, "Weapon generator", level(facts.critWeapon), 4, true},
           {HudIcon::Tractor, "Tractor beam", level(facts.critTractor), 4, hasTractorBeam},
           {HudIcon::Hyperdrive, "Hyperdrive", hyperdrive, 2, true}}};
}

// Ends a drag on the given row, where null means that the pointer was on none. Headers and rows of
// the other list change nothing. A group row and a unit row both stand for their group, while the
// drop zone gives -1, which asks for a new one.
void DropOnRosterRow(CommandHud& hud, const RosterRow* row) {
  if (row == nullptr || hud.rosterDragUnits.empty() || row->kind == RosterRow::kHeader || row->list != hud.rosterDragKind) {
    return;
  }
  const int32_t target = row->kind == RosterRow::kDropZone ? -1 : row->group;
  const ScreenFrame& snapshot = hud.screen->Snapshot();
  // Nothing is sent when all the dragged units are in the target already. A unit missing from the
  // snapshot does not count as being there, so the command still goes out.
  if (target >= 0 && std::all_of(hud.rosterDragUnits.begin(), hud.rosterDragUnits.end(), [&](int32_t id) {
        const UnitFacts* unit = UnitTable::Find(snapshot.units, id);
        return unit != nullptr && unit->group == target;
      })) {
    return;
  }
  BattleCommand command;
  command.kind = static_cast<uint8_t>(battle::CommandKind::kRegroup);
  command.units = hud.rosterDragUnits;
  command.payload = target;
  if (!hud.Submit(std::move(command))) return;
  if (target < 0) {
    hud.Announce(hud.rosterDragKind == 1 ? "Formed a new flight" : "Formed a new task force");
    return;
  }
  const GroupView* group = FindGroup(hud.screen->Snapshot(), target);
  hud.Announce("Moved to " + (group != nullptr ? GroupDisplayName(*group) : std::string("group")));
}

void DrawRosterRow(CommandHud& hud, Ui& ui, const RosterRow& row, const Rect& rect, bool hovered, bool dropTarget) {
  Canvas& canvas = ui.GetCanvas();
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  const float x = rect.x;
  const float y = rect.y;
  const float w = rect.w;
  const float h = rect.h;
  // The highlight goes down first, so the row's own content is painted over it.
  if (dropTarget) {
    canvas.FillRect(rect, WithAlpha(theme.accent, 0x32));
    canvas.StrokeRect(rect, theme.accent, std::max(1.5f * s, 1.0f));
  }
  switch (row.kind) {
    case RosterRow::kHeader:
      SectionHeader(ui, {x + 3 * s, y + 3 * s, w - 3 * s, h - 3 * s}, row.list == 1 ? "FLIGHTS" : "TASK FORCES");
      return;
    case RosterRow::kDropZone: {
      const Rect zone{x + 2 * s, y + 3 * s, w - 6 * s, h - 6 * s};
      DrawWell(canvas, zone, theme, s);
      canvas.StrokeRect(zone, dropTarget ? theme.accent : WithAlpha(theme.textMuted, 0x78), 1);
      DrawHudIcon(canvas, HudIcon::Add, {zone.x + 6 * s, zone.y, 12 * s, zone.h}, theme.text, s);
      ui.Text({zone.x + 24 * s, zone.y, zone.w, zone.h},
              row.list == 1 ? "Drop here for a new flight" : "Drop here for a new task force", RowText(11, theme.text));
      return;
    }
    case RosterRow::kGroup:
      DrawGroupRow(hud, ui, row, rect, hovered);
      return;
    default:
      DrawUnitRow(hud, ui, row, rect, hovered);
      return;
  }
}

void CommandHud::DrawFleetRoster() {
  const Rect area = screen->Layout().leftColumn;
  if (area.w <= 0 || area.h <= 0) return;
  const Theme& theme = ui->GetTheme();
  Canvas& canvas = ui->GetCanvas();
  const float s = ui->Scale();
  const float t = theme.titleBarHeight * s;
  const float p = theme.inset * s;
  if (rosterFolded) {
    const Rect panel{area.x, area.y, area.w, t};
    ui->Panel(panel, "FLEET");
    if (FoldToggle(*ui, HudControlId::FoldRoster, panel, true, "the fleet roster")) rosterFolded = false;
    RegisterControl(HudControlId::FoldRoster, TrailingSquare(panel));
    // Folding hides the rows, so a drag in progress has nowhere to land and is cancelled.
    rosterDragActive = false;
    return;
  }
  // The automatic fold waits for the first snapshot that has groups and then runs once, so it
  // cannot undo the folds the player chooses later.
  if (!foldStateSettled && !screen->Snapshot().groups.empty()) {
    foldStateSettled = true;
    AutoFold(*this, area.h - t - 2 * p, s);
  }
  const std::vector<RosterRow> rows = BuildRows(*this, s);
  float total = 0;
  for (const RosterRow& row : rows) total += row.height;
  const Rect panel{area.x, area.y, area.w, std::min(t + 2 * p + total, area.h)};
  const Rect r = ui->Panel(panel, "FLEET");
  const Rect titleRow{panel.x, panel.y, panel.w, t};
  if (FoldToggle(*ui, HudControlId::FoldRoster, titleRow, false, "the fleet roster")) {
    rosterFolded = true;
    rosterDragActive = false;
  }
  RegisterControl(HudControlId::FoldRoster, TrailingSquare(titleRow));

  const bool clicked = ui->HitRegion(kRosterListId, r, true);
  const float o = ui->ScrollValue(kRosterListId, total, r.h, 34 * s);
  std::vector<Rect> rects;
  rects.reserve(rows.size());
  float top = r.y - o;
  for (const RosterRow& row : rows) {
    rects.push_back({r.x, top, r.w - 4 * s, row.height});
    top += row.height;
  }
  // The point must lie inside the panel, so rows scrolled out of it cannot be hit. A point on the
  // line between two rows belongs to the lower one.
  const auto rowAt = [&](Vec2 point) -> int32_t {
    if (!r.Contains(point)) return -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (point.y >= rects[i].y && point.y < rects[i].y + rects[i].h) return static_cast<int32_t>(i);
    }
    return -1;
  };

  // The drop comes first: a drag ends on the frame its button is released.
  if (rosterDragActive && ui->ActiveId() != kRosterListId) {
    // The rows were built while the drag was still on, so the drop zone can be hit on this frame.
    // Clearing the flag before BuildRows would remove that row before the drop reached it.
    const int32_t under = rowAt(ui->Mouse());
    if (ui->ReleasedId() == kRosterListId) DropOnRosterRow(*this, under >= 0 ? &rows[static_cast<size_t>(under)] : nullptr);
    rosterDragActive = false;
    rosterDragUnits.clear();
  }
  if (ui->ActiveId() == kRosterListId && !rosterDragActive && !suppressClicks) {
    const Vec2 press = ui->PressPos();
    const Vec2 mouse = ui->Mouse();
    const int32_t pressed = rowAt(press);
    // The press must be on a unit row and the pointer more than 6 scaled pixels away from it: at
    // scale 1 a move of (4, 4) is 5.7 and starts nothing, while (4, 5) is 6.4 and starts the drag.
    if (pressed >= 0 && rows[static_cast<size_t>(pressed)].kind == RosterRow::kUnit &&
        std::hypot(mouse.x - press.x, mouse.y - press.y) > 6 * s) {
      const RosterRow& row = rows[static_cast<size_t>(pressed)];
      const UnitFacts* unit = UnitTable::Find(screen->Snapshot().units, row.unit);
      if (unit != nullptr && unit->IsInPlay()) {
        rosterDragActive = true;
        rosterDragKind = row.list;
        rosterDragUnits = {row.unit};
        // Dragging a selected unit takes along the selected units of the same list; dragging an
        // unselected one takes it alone and leaves the selection as it is.
        if (Contains(screen->Selection(), row.unit)) {
          rosterDragUnits.clear();
          for (const int32_t id : screen->Selection()) {
            const UnitFacts* other = UnitTable::Find(screen->Snapshot().units, id);
            if (other != nullptr && (other->kind == 1) == (row.list == 1)) rosterDragUnits.push_back(id);
          }
        }
      }
    }
  }

  // During a drag the row under the pointer is tracked even when the list is not hot, because the
  // drop target depends on it.
  const int32_t hovered = ui->HotId() == kRosterListId || rosterDragActive ? rowAt(ui->Mouse()) : -1;
  canvas.PushClip(r);
  for (size_t i = 0; i < rows.size(); ++i) {
    const RosterRow& row = rows[i];
    const Rect& rect = rects[i];
    if (rect.y + rect.h < r.y || rect.y > r.y + r.h) continue;
    const bool isHovered = static_cast<int32_t>(i) == hovered;
    // Repeats the kind and list tests of DropOnRosterRow, so headers and rows of the other list
    // are not lit; keep the two in step.
    const bool dropTarget = rosterDragActive && isHovered && row.list == rosterDragKind && row.kind != RosterRow::kHeader;
    DrawRosterRow(*this, *ui, row, rect, isHovered && !rosterDragActive, dropTarget);
    if (row.kind == RosterRow::kGroup) RegisterControl(HudControlId::RosterGroupRow(row.group), rect);
    if (row.kind == RosterRow::kUnit) RegisterControl(HudControlId::RosterUnitRow(row.unit), rect);
    if (row.kind == RosterRow::kDropZone) RegisterControl(HudControlId::RosterDropRow(row.list), rect);
  }
  canvas.PopClip();
  if (total > r.h) {
    // The thumb is to the panel as the panel is to the list: a view of 300 on 500 gives a thumb of
    // 180 with 120 to travel, so a scroll of 100 out of 200 puts it 60 down. The test above keeps
    // the divisor over zero.
    const float thumb = r.h * r.h / total;
    canvas.FillRectGradient({r.x + r.w - 3 * s, r.y + o / (total - r.h) * (r.h - thumb), 3 * s, thumb}, theme.bevelLight,
                            theme.bevelDark);
  }
  if (hovered >= 0 && !rosterDragActive) {
    const RosterRow& row = rows[static_cast<size_t>(hovered)];
    if (row.kind == RosterRow::kGroup) ui->Tooltip(kRosterListId, kGroupTip);
    if (row.kind == RosterRow::kUnit) ui->Tooltip(kRosterListId, UnitTooltip(*this, row));
  }
  if (!clicked || rosterDragActive) return;
  const int32_t at = rowAt(ui->ClickPos());
  // Press and click must fall on the same row. The drag flag is already cleared on the frame that
  // ends a drag, so this test is what turns away a click that arrives with a drop on another row.
  if (at < 0 || at != rowAt(ui->PressPos())) return;
  const RosterRow& row = rows[static_cast<size_t>(at)];
  if (row.kind == RosterRow::kUnit) {
    const UnitFacts* unit = UnitTable::Find(screen->Snapshot().units, row.unit);
    if (unit != nullptr && unit->IsInPlay()) {
      screen->SetSelection({row.unit});
      if (ui->ClickCount() > 1) screen->FocusUnit(row.unit);
    } else if (unit != nullptr && (unit->status & kStatusDocked) != 0) {
      // A docked unit stands for its group here; other units out of play ignore the click.
      SelectGroup(row.group);
    }
  } else if (row.kind == RosterRow::kGroup) {
    if (ui->ClickPos().x - rects[static_cast<size_t>(at)].x < 18 * s) {
      // The arrow folds without selecting, and the return keeps a quick second click from centring
      // the view.
      SetGroupFolded(row.group, !foldedGroups.contains(row.group));
      return;
    }
    SelectGroup(row.group);
    if (ui->ClickCount() > 1) {
      // SelectGroup has to run first, since the centre is taken from the selection. An empty
      // selection returns before the division below.
      const std::vector<int32_t>& chosen = screen->Selection();
      if (chosen.empty()) return;
      float sx = 0;
      float sy = 0;
      for (const int32_t id : chosen) {
        if (const UnitFacts* unit = UnitTable::Find(screen->Snapshot().units, id); unit != nullptr) {
          sx += unit->position.x;
          sy += unit->position.y;
        }
      }
      screen->FocusPoint(sx / static_cast<float>(chosen.size()), sy / static_cast<float>(chosen.size()));
    }
  }
}

// Names the drag beside the pointer with its first unit and the number of others, so three units
// read as the name followed by +2. It reads the drag state that DrawFleetRoster updates, so
// drawing it afterwards shows the same frame's state.
void CommandHud::DrawDragLabel() {
  if (!rosterDragActive || rosterDragUnits.empty()) return;
  const float s = ui->Scale();
  std::string text = FactsOf(rosterDragUnits.front()).name;
  if (rosterDragUnits.size() > 1) text += " +" + std::to_string(rosterDragUnits.size() - 1);
  const Vec2 mouse = ui->Mouse();
  const Rect chip{mouse.x + 12 * s, mouse.y + 6 * s, ui->MeasureText(text, 12, true) + 24 * s, 22 * s};
  DrawIconPlate(ui->GetCanvas(), chip, ui->GetTheme().accent, ui->GetTheme(), s, 1);
  ui->Text(chip, text, RowText(12, ui->GetTheme().text, 1, true));
}

}  // namespace qor::battle_ui
