// The command HUD's own overlays (pick overlay, observing banner, notices) and the button, fold, caption
// and icon helpers its panels share.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

constexpr std::string_view kPickHint = "Right-click or Esc cancels";
constexpr std::string_view kObservingText = "OBSERVING: the AI commands your fleet with your doctrines";
constexpr std::string_view kTakeCommand = "Take command";

Color Foreground(const Theme& theme, bool enabled, bool highlighted) {
  if (!enabled) return theme.textDisabled;
  return highlighted ? theme.textBright : theme.text;
}

}  // namespace

bool ButtonFace(Ui& ui, uint64_t id, const Rect& rect, bool enabled, bool highlighted) {
  const bool clicked = ui.HitRegion(id, rect, enabled);
  const bool hot = id != 0 && id == ui.HotId();
  const bool pressed = id != 0 && id == ui.ActiveId() && ui.IsMouseOver(rect);
  DrawButtonFace(ui.GetCanvas(), rect, ButtonVisualState(hot, pressed, highlighted, enabled), ui.GetTheme(),
                 ui.Scale());
  return clicked;
}

int32_t DoctrineSettingIcon(uint8_t setting) { return setting >= 1 && setting <= 13 ? setting : 0; }

void DrawHudIcon(Canvas& canvas, int32_t, const Rect& rect, Color colour, float) {
  canvas.FillCircle({rect.x + rect.w / 2, rect.y + rect.h / 2}, std::min(rect.w, rect.h) / 2, colour);
}

// ---- shared helpers ----

bool CommandHud::DrawIconButton(uint64_t id, const Rect& rect, int32_t icon, std::string_view label, bool enabled,
                                bool highlighted) {
  const float s = ui->Scale();
  const bool clicked = ButtonFace(*ui, id, rect, enabled, highlighted);
  const Color colour = Foreground(ui->GetTheme(), enabled, highlighted);
  const float side = std::min(rect.h - 8 * s, 14 * s);
  const float labelWidth = label.empty() ? 0 : ui->MeasureText(label, 12, highlighted);
  const float middle = rect.y + rect.h / 2;
  TextStyle style;
  style.size = 12;
  style.colour = colour;
  style.vAlign = 1;
  style.bold = highlighted;
  if (!label.empty() && side + 5 * s + labelWidth + 16 * s <= rect.w) {
    const float left = rect.x + (rect.w - (side + 5 * s + labelWidth)) / 2;
    DrawHudIcon(ui->GetCanvas(), icon, {left, middle - side / 2, side, side}, colour, s);
    ui->Text({left + side + 5 * s, rect.y, labelWidth, rect.h}, label, style);
  } else if (!label.empty()) {
    style.hAlign = 1;
    ui->Text(rect, label, style);
  } else {
    DrawHudIcon(ui->GetCanvas(), icon, {rect.x + (rect.w - side) / 2, middle - side / 2, side, side}, colour, s);
  }
  return clicked;
}

float CommandHud::IconButtonWidth(std::string_view label, bool withIcon) const {
  const float s = ui != nullptr ? ui->Scale() : screen->Viewport().uiScale;
  const float labelWidth = label.empty() ? 0 : (ui != nullptr ? ui->MeasureText(label, 12, false)
                                                               : screen->Measurer().MeasureText(label, 12 * s, false));
  float width = 16 * s + labelWidth;
  if (withIcon) width += 14 * s + (label.empty() ? 0 : 5 * s);
  return width;
}

bool CommandHud::DrawFoldToggle(uint64_t id, const Rect& rect, bool folded, std::string_view label) {
  const Rect square{rect.x + rect.w - rect.h, rect.y, rect.h, rect.h};
  const bool clicked = ui->HitRegion(id, square, true);
  const float inset = 0.3f * square.w;
  const Color title = ui->GetTheme().titleText;
  const Color colour = WithAlpha(title, id != 0 && id == ui->HotId() ? 255 : 170);
  DrawHudIcon(ui->GetCanvas(), folded ? 33 : 35,
              {square.x + inset, square.y + inset, square.w - 2 * inset, square.h - 2 * inset}, colour, ui->Scale());
  ui->Tooltip(id, std::string(folded ? "Show " : "Hide ") + std::string(label));
  return clicked;
}

Rect FoldToggleRect(const Rect& rect) { return {rect.x + rect.w - rect.h, rect.y, rect.h, rect.h}; }

bool CommandHud::DrawSegmentButton(uint64_t id, const Rect& rect, std::string_view label, bool selected,
                                   bool enabled) {
  const bool clicked = ButtonFace(*ui, id, rect, enabled, selected);
  TextStyle style;
  style.size = 11;
  style.colour = Foreground(ui->GetTheme(), enabled, selected);
  style.hAlign = 1;
  style.vAlign = 1;
  style.bold = selected;
  ui->Text(rect, label, style);
  return clicked;
}

void CommandHud::DrawCaption(const Rect& rect, std::string_view text, uint8_t hAlign) {
  const float s = ui->Scale();
  TextStyle style;
  style.size = 10;
  style.bold = true;
  style.vAlign = 1;
  style.hAlign = hAlign;
  style.colour = ui->GetTheme().textMuted;
  ui->Text(rect, text, style);
  if (hAlign != 0 || rect.w < 80 * s) return;
  const float from = rect.x + ui->MeasureText(text, 10, true) + 8 * s;
  const float to = rect.x + rect.w - 2 * s;
  const float y = rect.y + rect.h / 2;
  if (to - from > 16 * s) DrawEngravedLine(ui->GetCanvas(), {from, y}, {to, y}, ui->GetTheme(), s);
}

float CommandHud::OrderBarWidth(float powerGroupWidth, const std::vector<std::string_view>& orderLabels, float gap,
                                const std::array<std::string_view, 3>& battleLabels, int32_t mode) const {
  const float s = ui != nullptr ? ui->Scale() : screen->Viewport().uiScale;
  float width = 24 * s + powerGroupWidth;
  for (const std::string_view label : orderLabels) width += IconButtonWidth(label, true) + gap;
  for (size_t i = 0; i < battleLabels.size(); ++i) {
    const bool labelled = mode == 0 || i == kWithdrawFleetButtonIndex;
    width += IconButtonWidth(labelled ? battleLabels[i] : std::string_view(), true) + gap;
  }
  return width;
}

void CommandHud::AssignRosterDrop(uint8_t targetKind, std::optional<int32_t> targetGroup) {
  if (!rosterDragActive || rosterDragUnits.empty() || targetKind != rosterDragKind) return;
  const int32_t group = targetGroup.value_or(-1);
  const ScreenFrame& snapshot = screen->Snapshot();
  if (group >= 0) {
    const bool allIn = std::all_of(rosterDragUnits.begin(), rosterDragUnits.end(), [&](int32_t id) {
      const UnitFacts* row = UnitTable::Find(snapshot.units, id);
      return row != nullptr && row->group == group;
    });
    if (allIn) return;
  }
  BattleCommand command;
  command.kind = static_cast<uint8_t>(battle::CommandKind::kRegroup);
  command.units = rosterDragUnits;
  command.payload = group;
  if (!Submit(std::move(command))) return;
  if (group < 0) {
    Announce(rosterDragKind == 1 ? "Formed a new flight" : "Formed a new task force");
    return;
  }
  for (const GroupView& row : snapshot.groups) {
    if (row.id == group) {
      Announce("Moved to " + GroupDisplayName(row));
      return;
    }
  }
  Announce("Moved to " + GroupDisplayName(GroupView{group, 0, rosterDragKind, {}, {}, {}, {}}));
}

// ---- overlays ----

void CommandHud::DrawPickOverlay() {
  if (pendingOrder.mode == 0) return;
  Canvas& canvas = ui->GetCanvas();
  const Theme& theme = ui->GetTheme();
  const float s = ui->Scale();
  const Rect& plane = screen->Layout().planeArea;
  const int32_t hovered = screen->HoveredUnit();
  if (const UnitFacts* row = UnitTable::Find(screen->Snapshot().units, hovered); row != nullptr && hovered >= 0) {
    const ViewProjection& camera = screen->Camera();
    const Vec2 p = camera.WorldToScreen({row->position.x, row->position.y});
    const float r = 8 * s + std::max(10 * s, row->radius * camera.zoom);
    const bool valid = IsValidPickTarget(hovered);
    const Color c = valid ? theme.accent : theme.textDisabled;
    canvas.PushClip(plane);
    canvas.StrokeCircle(p, r, 0x8C000000u, {4 * s});
    if (valid) canvas.StrokeCircle(p, r, WithAlpha(c, 0x46), {2 * s, 0, 0, 0, 5 * s}, true);
    canvas.StrokeCircle(p, r, c, valid ? StrokeStyle{2 * s} : StrokeStyle{2 * s, 4 * s, 4 * s});
    if (valid) {
      const double theta = screen->Clock() * 0.8;
      for (int32_t k = 0; k < 4; ++k) {
        const double a = theta + k * std::numbers::pi / 2;
        const auto at = [&](float radius) {
          return Vec2{p.x + radius * static_cast<float>(std::cos(a)), p.y - radius * static_cast<float>(std::sin(a))};
        };
        canvas.Line(at(r - 5 * s), at(r + 7 * s), c, {2 * s});
      }
    }
    canvas.PopClip();
  }
  const std::string_view prompt = PickModePrompt(pendingOrder.mode);
  const float w = 44 * s + ui->MeasureText(prompt, 13, true) + ui->MeasureText(kPickHint, 11, false);
  const Rect banner{plane.x + plane.w / 2 - w / 2, plane.y + 42 * s, w, 28 * s};
  DrawIconPlate(canvas, banner, theme.accent, theme, s, 1);
  const Rect inner{banner.x + 14 * s, banner.y, banner.w - 28 * s, banner.h};
  TextStyle style;
  style.size = 13;
  style.bold = true;
  style.vAlign = 1;
  style.colour = Mix(theme.accent, theme.textBright, 0.45);
  ui->Text(inner, prompt, style);
  TextStyle hint;
  hint.size = 11;
  hint.hAlign = 2;
  hint.vAlign = 1;
  hint.colour = theme.textMuted;
  ui->Text(inner, kPickHint, hint);
}

void CommandHud::DrawObservingBanner() {
  if (!observing) return;
  const Theme& theme = ui->GetTheme();
  const float s = ui->Scale();
  const Rect& plane = screen->Layout().planeArea;
  const float b = IconButtonWidth(kTakeCommand, true);
  const float w = 36 * s + ui->MeasureText(kObservingText, 13, true) + b;
  const Rect banner{plane.x + plane.w / 2 - w / 2, plane.y + 42 * s, w, 30 * s};
  ui->AddBlockingRect(banner);
  DrawIconPlate(ui->GetCanvas(), banner, theme.playerColour, theme, s, 1);
  TextStyle style;
  style.size = 13;
  style.bold = true;
  style.vAlign = 1;
  style.colour = theme.textBright;
  ui->Text({banner.x + 14 * s, banner.y, banner.w - 28 * s, banner.h}, kObservingText, style);
  const Rect button{banner.x + w - b - 4 * s, banner.y + 3 * s, b, 30 * s - 6 * s};
  RegisterControl(HudControlId::BannerTakeCommand, button);
  if (DrawIconButton(HudControlId::BannerTakeCommand, button, kTakeCommandIcon, kTakeCommand, true, false) &&
      observing) {
    observing = false;
    host->SetPlayerAiControl(false);
    Announce("You have command");
  }
  ui->Tooltip(HudControlId::BannerTakeCommand, "Take command of your fleet back from the AI; any order does the same.");
}

void CommandHud::DrawNotices() {
  if (notices.empty()) return;
  const Theme& theme = ui->GetTheme();
  const float s = ui->Scale();
  const Rect& plane = screen->Layout().planeArea;
  float top = plane.y + (pendingOrder.mode != 0 || observing ? 76 * s : 42 * s);
  for (auto notice = notices.rbegin(); notice != notices.rend(); ++notice) {
    const double age = screen->Clock() - notice->time;
    const auto a = static_cast<float>(std::clamp((kNoticeSeconds - age) / kNoticeFadeSeconds, 0.0, 1.0));
    const float w = ui->MeasureText(notice->text, 12, false) + 32 * s;
    const Rect line{plane.x + (plane.w - w) / 2, top, w, 24 * s};
    DrawIconPlate(ui->GetCanvas(), line, theme.bevelMid, theme, s, a);
    TextStyle style;
    style.size = 12;
    style.hAlign = 1;
    style.vAlign = 1;
    style.colour = WithAlpha(theme.text, static_cast<uint8_t>(std::clamp(theme.text.a * a, 0.0f, 255.0f)));
    ui->Text({line.x + 4 * s, line.y, line.w - 8 * s, line.h}, notice->text, style);
    top = line.y + line.h + 4 * s;
  }
}

}  // namespace qor::battle_ui
