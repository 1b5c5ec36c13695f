/*
 * Draws the battle's top bar and applies its clicks in the same pass. Controls are laid out from
 * left to right, each rectangle placed from the one before: pause, speeds, clock, angled view,
 * follow. The side medallion is anchored to the right edge, and the two strength gauges share
 * whatever room is left between. Button results go straight to the BattleScreen, which also
 * supplies the state and snapshot shown.
 */
#include "battle_ui/top_bar_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle_ui/battle_screen.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

// The least room, in scale units, for the two strengths stacked: a meter of 40 beside its readout.
constexpr float kStackedGaugesRoom = 88;

}  // namespace

// Negative and non-finite times show as 00:00. Minutes are not folded into hours, so 125.9 seconds
// gives 02:05 and 6000 gives 100:00.
std::string FormatBattleClock(double seconds) {
  const auto whole = static_cast<int64_t>(std::max(0.0, std::floor(std::isfinite(seconds) ? seconds : 0.0)));
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                static_cast<long long>(whole % 60));
  return text;
}

// Rounds to the nearest whole percent, so 0.004 reads 0% although some strength remains. Infinity
// counts as 0, not as 100, because the finite check comes before the clamp.
std::string FormatPercent(double fraction) {
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return std::to_string(static_cast<int32_t>(std::lround(clamped * 100))) + "%";
}

// Any value but 1 takes side 0's name, the same rule Theme::Build uses for its colours.
const char* SideName(uint8_t side) { return side == 1 ? "EMPIRE" : "ALLIANCE"; }

void TopBarPanel::Draw(Ui& ui, BattleScreen& screen) {
  Canvas& canvas = ui.GetCanvas();
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  const Rect r = screen.Layout().topBar;
  // Shared top of the button row: 24 units centred in the bar, then raised by one. A bar 40 high
  // at y 0 and scale 1 gives 7.
  const float y0 = Nearest(r.y + (r.h - 24 * s) / 2 - s);
  ui.AddBlockingRect(r);
  DrawHeaderBar(canvas, r, theme, s);
  // Drawn before the buttons so that they lie on top. It spans 6 to 244 units, leaving 2 on either
  // side of the pause and speed buttons, which run from 8 to 242; another speed would need a wider
  // well.
  DrawWell(canvas, {r.x + 6 * s, y0 - 2 * s, 238 * s, 28 * s}, theme, s);

  // Read once, before the button can change it, so the icon, tooltip and speed highlight of this
  // pass all show the state before the click.
  const bool paused = screen.IsPaused();
  const Rect pause{r.x + 8 * s, y0, 30 * s, 24 * s};
  if (ui.ButtonEx(kPauseId, pause, "", paused, true)) screen.SetPaused(!paused);
  const Vec2 c{pause.x + pause.w / 2, pause.y + pause.h / 2 - s};
  const Color icon = paused ? theme.accent : theme.text;
  if (paused) {
    canvas.FillTriangle({c.x - 4 * s, c.y - 6 * s}, {c.x + 6 * s, c.y}, {c.x - 4 * s, c.y + 6 * s}, icon);
  } else {
    // Two bars of 3.5 units with a gap of 3, symmetrical about the centre.
    canvas.FillRect({c.x - 5 * s, c.y - 6 * s, 3.5f * s, 12 * s}, icon);
    canvas.FillRect({c.x + 1.5f * s, c.y - 6 * s, 3.5f * s, 12 * s}, icon);
  }
  ui.Tooltip(kPauseId, paused ? "Resume (Space)" : "Pause (Space)");

  static constexpr const char* kSpeedLabels[5] = {"0.5x", "1x", "2x", "4x", "8x"};
  // Declared outside the loop because the clock is placed from the last button's rectangle.
  Rect speed{pause.x + 34 * s, y0, 40 * s, 24 * s};
  for (int32_t i = 0; i < 5; ++i) {
    speed.x = pause.x + 34 * s + static_cast<float>(i) * 40 * s;
    // No speed is highlighted while paused; choosing one, even the current one, also resumes the
    // battle.
    const bool selected = !paused && screen.SpeedIndex() == i;
    if (ui.ButtonEx(kSpeedIds[i], speed, kSpeedLabels[i], selected, true)) {
      screen.SetSpeedIndex(i);
      screen.SetPaused(false);
    }
    ui.Tooltip(kSpeedIds[i], "Battle speed (- and =)");
  }

  const Rect clock{speed.x + speed.w + 14 * s, y0 - s, 74 * s, 26 * s};
  DrawLabelledWell(canvas, clock, FormatBattleClock(screen.Snapshot().time), "88:88", 17 * s, theme.playerColour,
                   theme, s, 1);

  const bool angled = screen.Camera().angledView;
  const Rect angledButton{clock.x + clock.w + 14 * s, y0, 64 * s, 24 * s};
  if (ui.ButtonEx(kAngledId, angledButton, "Angled", angled, true)) screen.ToggleAngledView();
  ui.Tooltip(kAngledId, angled ? "Back to the top-down view (V)" : "Angled view of the battle plane (V)");

  const int32_t followed = screen.FollowedUnit();
  const bool following = followed >= 0;
  const Rect follow{angledButton.x + angledButton.w + 4 * s, y0, 64 * s, 24 * s};
  // Stays enabled while following even with nothing selected, so the camera can still be released.
  if (ui.ButtonEx(kFollowId, follow, "Follow", following, following || !screen.Selection().empty())) {
    screen.ToggleFollow();
  }
  if (following) {
    const auto index = static_cast<size_t>(followed);
    // The followed index may lie beyond the labels; the tooltip then carries an empty name.
    const std::string name = index < screen.Labels().size() ? screen.Labels()[index].name : std::string();
    ui.Tooltip(kFollowId, "Following " + name + ": click, press F or pan the view to release the camera");
  } else {
    ui.Tooltip(kFollowId, "Keep the camera on the selected ship as it moves (F)");
  }

  const float radius = 0.4f * r.h;
  const Vec2 medallion{r.x + r.w - 10 * s - radius, r.y + r.h / 2 - s};
  DrawSideMedallion(canvas, medallion, radius, theme);

  const float x0 = follow.x + follow.w + 18 * s;
  const float room = medallion.x - radius - 12 * s - x0;
  // Each gauge gets half the room, up to 320 units; beyond that the surplus stays empty before the
  // medallion.
  const float w = std::min(room / 2, 320 * s);
  const uint8_t player = static_cast<uint8_t>(screen.Options().playerSide);
  // The player's side comes first, on top or at the left. Both values also index the snapshot's
  // sides.
  const uint8_t sides[2] = {player, static_cast<uint8_t>(player == 0 ? 1 : 0)};
  if (w < 170 * s) {
    // Too narrow for the two gauges side by side (a 640-wide window): the strengths stay in view, one above
    // the other in the sides' colours, without the names.
    if (room < kStackedGaugesRoom * s) return;
    // The pair is 23 units high: two rows of 10 with 3 between, hence the step of 13 below.
    const float top = r.y + (r.h - 23 * s) / 2 - s;
    for (int32_t k = 0; k < 2; ++k) {
      const uint8_t side = sides[k];
      const Color colour = SideColor(theme, side);
      const SideView& summary = screen.Snapshot().sides[side];
      // A side that started with no strength shows an empty meter instead of dividing by zero.
      const float fraction = summary.initialStrength > 0 ? summary.strength / summary.initialStrength : 0.0f;
      const float y = top + static_cast<float>(k) * 13 * s;
      // Leaves 44 units for the readout and a gap of 4. With a room of 92 the meter is 44 long and
      // gets 10 segments; 20 need a room of at least 168.
      const float length = room - 48 * s;
      DrawMeter(canvas, {x0, y, length, 10 * s}, fraction, colour, theme, s, length >= 120 * s ? 20 : 10);
      TextStyle readout;
      readout.size = summary.someoneWithdrawing != 0 ? 8.5f : 10;
      readout.colour = summary.someoneWithdrawing != 0 ? theme.accent : colour;
      readout.hAlign = 2;
      readout.vAlign = 1;
      readout.bold = true;
      ui.Text({x0 + room - 44 * s, y, 44 * s, 10 * s},
              summary.someoneWithdrawing != 0 ? std::string("JUMPING") : FormatPercent(fraction), readout);
    }
    return;
  }
  for (int32_t k = 0; k < 2; ++k) {
    const uint8_t side = sides[k];
    const float x = x0 + static_cast<float>(k) * w;
    const Color colour = SideColor(theme, side);
    TextStyle name;
    name.size = 12;
    name.colour = colour;
    name.vAlign = 1;
    name.bold = true;
    ui.Text({x, r.y - s, 74 * s, r.h}, SideName(side), name);
    const SideView& summary = screen.Snapshot().sides[side];
    const float fraction = summary.initialStrength > 0 ? summary.strength / summary.initialStrength : 0.0f;
    // The name takes 74 units, the readout 58, and the remaining 24 are a gap of 6 before the
    // readout and 18 after it. At the narrowest width of 170 the meter is 14 long, at 320 it is
    // 164.
    const Rect meter{x + 74 * s, r.y + r.h / 2 - 6 * s, w - 74 * s - 58 * s - 24 * s, 10 * s};
    DrawMeter(canvas, meter, fraction, colour, theme, s, 20);
    const Rect readout{meter.x + meter.w + 6 * s, y0 + 2 * s, 58 * s, 20 * s};
    // A withdrawal replaces only the percentage; the meter beside it goes on showing the strength.
    if (summary.someoneWithdrawing != 0) {
      DrawLabelledWell(canvas, readout, "JUMPING", "", 10 * s, theme.accent, theme, s, 2);
    } else {
      DrawLabelledWell(canvas, readout, FormatPercent(fraction), "888%", 13 * s, theme.playerColour, theme, s, 2);
    }
  }
}

}  // namespace qor::battle_ui
