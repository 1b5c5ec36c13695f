// The command HUD's own overlays (pick overlay, observing banner, notices) and the order bar's width.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

constexpr std::string_view kPickHint = "Right-click or Esc cancels";
constexpr std::string_view kObservingText = "OBSERVING: the AI commands your fleet with your doctrines";
constexpr std::string_view kTakeCommand = "Take command";
constexpr HudIcon kTakeCommandIcon = HudIcon::Observe;

}  // namespace

// Adds up the bar's width: 24 units of padding at the current scale, the power group, then each
// button followed by one gap, the last included. At scale 1 with a power group of 208 the sum
// starts at 232. Mode 0 counts the battle buttons with their labels; any other mode keeps a label
// only at kWithdrawFleetButtonIndex and measures the rest as bare icons. DrawOrderBar tries mode 0
// first, then mode 1.
float CommandHud::OrderBarWidth(float powerGroupWidth, const std::vector<std::string_view>& orderLabels, float gap,
                                const std::array<std::string_view, 3>& battleLabels, int32_t mode) const {
  // The frame's Ui, the one the buttons are sized with, so the measure and the drawing agree.
  const Ui& measure = ui != nullptr ? *ui : screen->GetUi();
  float width = 24 * measure.Scale() + powerGroupWidth;
  for (const std::string_view label : orderLabels) width += IconButtonWidth(measure, label, true) + gap;
  for (size_t i = 0; i < battleLabels.size(); ++i) {
    const bool labelled = mode == 0 || i == kWithdrawFleetButtonIndex;
    width += IconButtonWidth(measure, labelled ? battleLabels[i] : std::string_view(), true) + gap;
  }
  return width;
}

// ---- overlays ----

void CommandHud::DrawPickOverlay() {
  if (pendingOrder.mode == PickMode::kNone) return;
  Canvas& canvas = ui->GetCanvas();
  const Theme& theme = ui->GetTheme();
  const float s = ui->Scale();
  const Rect& plane = screen->Layout().planeArea;
  const int32_t hovered = screen->HoveredUnit();
  if (const UnitFacts* row = UnitTable::Find(screen->Snapshot().units, hovered); row != nullptr && hovered >= 0) {
    const ViewProjection& camera = screen->Camera();
    const Vec2 p = camera.WorldToScreen({row->position.x, row->position.y});
    // The ring sits 8 units outside the unit's drawn radius, and that radius counts as at least 10
    // so that tiny units stay visible. At scale 1 a unit 4 pixels in radius gets a ring of 18, one
    // of 30 pixels a ring of 38.
    const float r = 8 * s + std::max(10 * s, row->radius * camera.zoom);
    const bool valid = IsValidPickTarget(hovered);
    const Color c = valid ? theme.accent : theme.textDisabled;
    canvas.PushClip(plane);
    // The wider dark stroke goes down first so that the coloured ring on top stands out against
    // the plane. A valid target gets a solid ring with a glow, an invalid one a dashed ring in the
    // disabled colour.
    canvas.StrokeCircle(p, r, 0x8C000000u, {4 * s});
    if (valid) canvas.StrokeCircle(p, r, WithAlpha(c, 0x46), {2 * s, 0, 0, 0, 5 * s}, true);
    canvas.StrokeCircle(p, r, c, valid ? StrokeStyle{2 * s} : StrokeStyle{2 * s, 4 * s, 4 * s});
    if (valid) {
      // The four ticks stand a quarter turn apart and rotate at 0.8 radians per second, so the
      // pattern looks the same again after about two seconds. Each tick crosses the ring, from 5
      // units inside to 7 outside.
      const double theta = screen->Clock() * 0.8;
      for (int32_t k = 0; k < 4; ++k) {
        const double a = theta + k * std::numbers::pi / 2;
        const auto at = [&](float radius) {
          return Vec2{p.x + radius * static_cast<float>(std::cos(a)), p.y - radius * static_cast<float>(std::sin(a))};
        };
        canvas.Line(at(r - 5 * s), at(r + 7 * s), c, {2 * s});
      }
    }
    // Must match the PushClip above, or the prompt banner and whatever is drawn later would stay
    // clipped to the plane.
    canvas.PopClip();
  }
  const std::string_view prompt = PickModePrompt(pendingOrder.mode);
  // The 44 units are 14 of padding at either end plus 16 between the prompt, aligned left, and the
  // hint, aligned right in the same rectangle.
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
  const float b = IconButtonWidth(*ui, kTakeCommand, true);
  // The 36 units are 14 before the text, 18 between text and button, and 4 after the button.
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
  if (IconButton(*ui, HudControlId::BannerTakeCommand, button, kTakeCommandIcon, kTakeCommand, true, false) &&
      observing) {
    // The flag is cleared and the host told together, since the HUD's state and the AI control of
    // the player's side have to agree.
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
  // Below a banner the first notice starts at 76: the banners begin at 42 and are at most 30 high,
  // which leaves a gap of 4.
  float top = plane.y + (pendingOrder.mode != PickMode::kNone || observing ? 76 * s : 42 * s);
  for (auto notice = notices.rbegin(); notice != notices.rend(); ++notice) {
    const double age = screen->Clock() - notice->time;
    // Opacity stays at 1 until less than kNoticeFadeSeconds remains, then falls in a straight line
    // to 0; with half the fade time left it is 0.5. The clamp keeps an expired notice that is
    // still in the list at 0 instead of negative.
    const auto a = static_cast<float>(std::clamp((kNoticeSeconds - age) / kNoticeFadeSeconds, 0.0, 1.0));
    const float w = ui->MeasureText(notice->text, 12, false) + 32 * s;
    const Rect line{plane.x + (plane.w - w) / 2, top, w, 24 * s};
    DrawIconPlate(ui->GetCanvas(), line, theme.bevelMid, theme, s, a);
    TextStyle style;
    style.size = 12;
    style.hAlign = 1;
    style.vAlign = 1;
    // Scales the theme's own alpha instead of replacing it: a text alpha of 200 at half fade
    // becomes 100.
    style.colour = WithAlpha(theme.text, static_cast<uint8_t>(std::clamp(theme.text.a * a, 0.0f, 255.0f)));
    ui->Text({line.x + 4 * s, line.y, line.w - 8 * s, line.h}, notice->text, style);
    top = line.y + line.h + 4 * s;
  }
}

}  // namespace qor::battle_ui
