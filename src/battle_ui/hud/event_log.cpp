/*
 * Merges the battle's events with the HUD's own lines, folds repeats into counted groups and draws
 * them as a scrolling, foldable panel. DrawEventLog builds a time-ordered list of pointers,
 * GroupEvents turns it newest first, and the rows in view are painted from the groups. The groups
 * point into the source vectors, so those must not change until drawing is done. Clicking a row
 * with a known subject moves the view to that unit.
 */
#include "battle_ui/hud/event_log.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/styled_shapes.h"
#include "battle_ui/top_bar_panel.h"

namespace qor::battle_ui {

namespace {

constexpr uint64_t kEventListId = 0xD849AA3F66407EE9ull;
constexpr float kRepeatWindow = 10;
constexpr int32_t kMaxRows = 14;

// The text is a view into the event's own string, so a key is valid no longer than that event.
struct EventKey {
  std::string_view text;
  int32_t unit;
  uint8_t side;
  friend bool operator==(const EventKey&, const EventKey&) = default;
};

struct EventKeyHash {
  size_t operator()(const EventKey& key) const {
    return std::hash<std::string_view>{}(key.text) ^ (static_cast<size_t>(static_cast<uint32_t>(key.unit)) * 31 + key.side);
  }
};

}  // namespace

std::vector<EventGroup> GroupEvents(std::span<const EventView* const> events) {
  std::vector<EventGroup> groups;
  // Walking back in time, a key's older groups have all been left behind once a newer one opened, so only
  // the key's newest group can take the event.
  std::unordered_map<EventKey, size_t, EventKeyHash> open;
  open.reserve(events.size());
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    const EventView& event = **it;
    const EventKey key{event.text, event.unit, event.side};
    const auto found = open.find(key);
    // The gap is measured from the group's newest event, not from the last one that joined:
    // repeats at 30, 24 and 18 s give one row x2 for 30 and 24, while 18 opens a new group because
    // it is 12 s away.
    if (found != open.end() && groups[found->second].event->time - event.time <= kRepeatWindow) {
      ++groups[found->second].count;
      continue;
    }
    open.insert_or_assign(key, groups.size());
    groups.push_back({&event, 1});
  }
  return groups;
}

void CommandHud::DrawEventLog(const Rect& area) {
  const Theme& theme = ui->GetTheme();
  Canvas& canvas = ui->GetCanvas();
  const float s = ui->Scale();
  const float t = theme.titleBarHeight * s;
  const float p = theme.inset * s;
  const float h = 18 * s;
  if (t > area.h) return;

  // The battle's events and the HUD's own lines, in time order (the battle's first at equal times).
  const std::vector<EventView>& battle = screen->Snapshot().events;
  std::vector<const EventView*> events;
  events.reserve(battle.size() + loggedEvents.size());
  size_t a = 0;
  size_t b = 0;
  while (a < battle.size() || b < loggedEvents.size()) {
    // Once the HUD's lines run out, the loop condition guarantees that a battle event is left, so
    // neither index can pass its end.
    const bool takeBattle = b == loggedEvents.size() || (a < battle.size() && battle[a].time <= loggedEvents[b].time);
    events.push_back(takeBattle ? &battle[a++] : &loggedEvents[b++]);
  }
  const std::vector<EventGroup> groups = GroupEvents(events);
  const auto n = static_cast<int32_t>(groups.size());

  // One row is kept even for an empty log, to hold its message; 20 groups give 14 rows and the
  // rest scroll.
  const float rows = static_cast<float>(std::clamp(n, 1, kMaxRows));
  const float height = std::min(eventLogFolded ? t : 2 * p + t + rows * h, area.h);
  const Rect panel{area.x, area.y, area.w, height};
  const Rect content = ui->Panel(panel, "EVENTS");
  const Rect titleRow{panel.x, panel.y, panel.w, t};
  if (FoldToggle(*ui, HudControlId::FoldEventLog, titleRow, eventLogFolded, "the event log")) {
    // The panel was already sized with the old state, so the new height shows on the next draw.
    eventLogFolded = !eventLogFolded;
  }
  RegisterControl(HudControlId::FoldEventLog, TrailingSquare(titleRow));
  if (eventLogFolded) return;
  if (groups.empty()) {
    ui->Text({content.x, content.y, content.w, h}, "Nothing to report yet.", RowText(11, theme.textMuted));
    return;
  }
  const bool clicked = ui->HitRegion(kEventListId, content, true);
  const float o = ui->ScrollValue(kEventListId, static_cast<float>(n) * h, content.h, h);
  const Color clockColour = Mix(theme.accent, theme.textMuted, 0.45);
  const Color olderColour = Mix(theme.text, theme.textMuted, 0.4);
  const std::vector<UnitFacts>& units = screen->Snapshot().units;
  canvas.PushClip(content);
  for (int32_t i = 0; i < n; ++i) {
    const Rect row{content.x, content.y + static_cast<float>(i) * h - o, content.w - 4 * s, h};
    if (row.y + row.h < content.y || row.y > content.y + content.h) continue;
    const EventView& event = *groups[static_cast<size_t>(i)].event;
    std::string text = event.text;
    // A text that is empty or begins with a colon or a blank continues the unit's name, which is
    // put in front here.
    if (event.unit >= 0 && (text.empty() || text.front() == ':' || text.front() == ' ')) {
      text = FactsOf(event.unit).name + text;
    }
    if (groups[static_cast<size_t>(i)].count > 1) text += "  x" + std::to_string(groups[static_cast<size_t>(i)].count);
    const bool hovered = ui->HotId() == kEventListId && row.Contains(ui->Mouse());
    int32_t subject = event.unit;
    if (subject < 0) {
      // Without a unit, the subject is found by matching names against the start of the text. The
      // longest match wins, so a name that begins with another unit's name is not mistaken for the
      // shorter one.
      size_t longest = 0;
      for (const UnitFacts& unit : units) {
        const std::string& name = FactsOf(unit.id).name;
        if (name.size() > longest && std::string_view(event.text).starts_with(name)) {
          longest = name.size();
          subject = unit.id;
        }
      }
    }
    if (hovered && subject >= 0) canvas.FillRect(row, theme.rowHover);
    const Color side = theme.sideColour[event.side & 1];
    const Vec2 pip{content.x + 4 * s, row.y + h / 2};
    DrawRadioDot(canvas, pip, 2.5f * s, side, i == 0);
    if (i != 0) canvas.FillCircle(pip, 2 * s, side);
    ui->Text({content.x + 10 * s, row.y, 34 * s, h}, FormatBattleClock(event.time), RowText(10, clockColour));
    ui->Text({content.x + 44 * s, row.y, content.w - 4 * s - 46 * s, h}, text,
             RowText(11, i == 0 ? theme.text : olderColour));
    // The control is identified by row position, so an event's control changes as newer rows push
    // it down.
    RegisterControl(HudControlId::EventLogEntry(i), row);
    if (hovered) ui->Tooltip(kEventListId, text + ".");
    if (clicked && subject >= 0 && row.Contains(ui->ClickPos())) screen->FocusUnit(subject);
  }
  canvas.PopClip();
}

}  // namespace qor::battle_ui
