// A battle screen with the command HUD attached over a scripted source, for the HUD's order, alert,
// panel, popup, deployment and briefing cases (a case in deployment sets the source's tick back to 0): the test adds rows and groups, attaches, then draws frames and reads what was drawn.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "support/fixed_metrics_measurer.h"
#include "support/recording_battle_host.h"
#include "support/scripted_screen_source.h"

namespace qor::test {

class HudTestScreen {
 public:
  HudTestScreen() {
    source.frame.planeMin = {-5000, -5000};
    source.frame.planeMax = {5000, 5000};
    source.tick = 5;  // past deployment
  }
  // A row (with its details) at a position spread by id.
  battle_ui::UnitFacts& Unit(int32_t id, uint8_t side, uint8_t kind = 0, int32_t group = -1) {
    battle_ui::UnitFacts& row = source.AddUnit(id, side, -2000.0f + 300.0f * static_cast<float>(id),
                                               50.0f * static_cast<float>(id), kind);
    row.group = group;
    return row;
  }
  battle_ui::UnitDetails& Details(int32_t id) {
    for (battle_ui::UnitDetails& d : source.details) {
      if (d.id == id) return d;
    }
    return source.details.emplace_back();
  }
  battle_ui::GroupView& Group(int32_t id, uint8_t side, bool flight, std::vector<int32_t> members,
                             std::string name = {}) {
    battle_ui::GroupView group;
    group.id = id;
    group.side = side;
    group.isFlight = flight ? 1 : 0;
    group.members = std::move(members);
    group.name = std::move(name);
    source.frame.groups.push_back(std::move(group));
    return source.frame.groups.back();
  }
  battle_ui::CommandHud& Attach(const BattleScreenOptions& options = {}) {
    screen = std::make_unique<battle_ui::BattleScreen>(source, measurer, sprites, options);
    hud = &battle_ui::AttachCommandHud(*screen, host, settings);
    return *hud;
  }
  const battle_ui::Canvas& Frame(double seconds = 0) {
    canvas.Clear();
    screen->Tick(seconds);
    screen->Draw(canvas);
    return canvas;
  }
  // Selects the units on the screen and lets a frame build the HUD's selection.
  void Select(std::vector<int32_t> units) {
    screen->SetSelection(std::move(units));
    Frame();
  }
  // The viewport's size and scale as the host reports them, then a frame drawn at them.
  void Layout(int32_t width, int32_t height = 720, float scale = 1) {
    BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    layout.viewport.width = width;
    layout.viewport.height = height;
    layout.viewport.uiScale = scale;
    screen->HandleEvent(layout);
    Frame();
  }
  static battle_ui::Vec2 Centre(const battle_ui::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
  void Move(battle_ui::Vec2 at) {
    screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
  }
  // A press and release at the point, then the frame that sees them.
  void ClickAt(battle_ui::Vec2 at) {
    Move(at);
    screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
    screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
    Frame();
  }
  // The tooltip the control shows once hovered long enough.
  std::string TooltipOf(uint64_t control) {
    const std::optional<battle_ui::Rect> rect = hud->FindControl(control);
    if (!rect.has_value()) return "(not drawn)";
    Move(Centre(*rect));
    Frame();
    Frame(0.5);
    Frame(0.5);
    return screen->GetUi().PendingTooltip();
  }
  const battle_ui::TextCmd* FindText(std::string_view text) const {
    for (const battle_ui::DrawCommand& command : canvas.Commands()) {
      if (const auto* t = std::get_if<battle_ui::TextCmd>(&command); t != nullptr && t->text == text) return t;
    }
    return nullptr;
  }
  // The first text of the frame anchored inside the area (the roster and the event log repeat names).
  const battle_ui::TextCmd* FindTextIn(std::string_view text, const battle_ui::Rect& area) const {
    for (const battle_ui::DrawCommand& command : canvas.Commands()) {
      if (const auto* t = std::get_if<battle_ui::TextCmd>(&command); t != nullptr && t->text == text && area.Contains(t->pos)) {
        return t;
      }
    }
    return nullptr;
  }
  bool HasTextStartingWith(std::string_view prefix) const {
    for (const battle_ui::DrawCommand& command : canvas.Commands()) {
      if (const auto* t = std::get_if<battle_ui::TextCmd>(&command); t != nullptr && t->text.starts_with(prefix)) {
        return true;
      }
    }
    return false;
  }
  const std::string& LastLine() const {
    static const std::string kNone;
    return hud->eventLog.empty() ? kNone : hud->eventLog.back();
  }

  ScriptedScreenSource source;
  FixedMetricsMeasurer measurer;
  battle_ui::NoSpriteSource sprites;
  RecordingBattleHost host;
  battle_ui::MemorySettingsStore settings;
  std::unique_ptr<battle_ui::BattleScreen> screen;
  battle_ui::CommandHud* hud = nullptr;
  battle_ui::Canvas canvas;
};

}  // namespace qor::test
