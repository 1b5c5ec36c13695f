/*
 * Draws the HUD's shared controls in immediate mode: a call registers the hit region, records the
 * drawing for the current state and returns the click or a rectangle. Icon buttons and chips go
 * through DrawButtonBase, which settles the face and label colour so that both look alike. Sizes
 * are multiplied by the Ui's scale, and no state is kept here between frames.
 */
#include "battle_ui/hud/hud_widgets.h"

#include <algorithm>
#include <string>

#include "battle_ui/styled_shapes.h"
#include "battle_ui/theme.h"

namespace qor::battle_ui {

namespace {

// The frame of a button or chip and its label colour; answers the click.
struct ButtonBase {
  bool clicked = false;
  Color colour;
};

ButtonBase DrawButtonBase(Ui& ui, uint64_t id, const Rect& rect, bool enabled, bool selected) {
  ButtonBase base;
  base.clicked = ui.HitRegion(id, rect, enabled);
  // A held button looks pressed only while the mouse is still over it, so dragging off shows the
  // release before it happens.
  const bool pressed = id == ui.ActiveId() && ui.IsMouseOver(rect);
  const bool hovered = id != 0 && id == ui.HotId();
  const Theme& theme = ui.GetTheme();
  DrawButtonFace(ui.GetCanvas(), rect, ButtonVisualState(hovered, pressed, selected, enabled), theme, ui.Scale());
  // Disabled outranks selected: a button that is both gets the disabled text colour.
  base.colour = !enabled ? theme.textDisabled : (selected ? theme.textBright : theme.text);
  return base;
}

// The text band sits a pixel high on buttons tall enough for it to show.
float TextBandTop(const Rect& rect, float s) { return rect.h >= 17 * s ? rect.y - s : rect.y; }

}  // namespace

bool IconButton(Ui& ui, uint64_t id, const Rect& rect, HudIcon icon, std::string_view label, bool enabled,
                bool selected) {
  const float s = ui.Scale();
  const ButtonBase base = DrawButtonBase(ui, id, rect, enabled, selected);
  // The icon keeps 4 units free above and below and is at most 14. At scale 1 a button 22 high
  // gets 14, one 18 high gets 10.
  const float k = std::min(rect.h - 8 * s, 14 * s);
  const float t = TextBandTop(rect, s);
  const float iconTop = t + rect.h / 2 - k / 2;
  if (label.empty()) {
    DrawHudIcon(ui.GetCanvas(), icon, {rect.x + rect.w / 2 - k / 2, iconTop, k, k}, base.colour, s);
    return base.clicked;
  }
  // The 13 units are two margins of 4 and a gap of 5. At scale 1, with a 14 icon and a label 40
  // wide, a button narrower than 67 loses its icon. The label is measured in regular weight
  // whether selected or not, so selecting a button doesn't switch its layout.
  if (rect.w < ui.MeasureText(label, 12, false) + 13 * s + k) {
    ui.Text({rect.x + 4 * s, t, rect.w - 8 * s, rect.h}, label, RowText(12, base.colour, 1, selected));
    return base.clicked;
  }
  // Icon, gap and label are centred as one group. A selected label is measured bold and may be
  // wider than the check above allowed for, so the cap keeps the group within the margins.
  const float d = std::min(k + 5 * s + ui.MeasureText(label, 12, selected), rect.w - 8 * s);
  const float g = rect.x + rect.w / 2 - d / 2;
  DrawHudIcon(ui.GetCanvas(), icon, {g, iconTop, k, k}, base.colour, s);
  ui.Text({g + k + 5 * s, t, d - k - 5 * s, rect.h}, label, RowText(12, base.colour, 0, selected));
  return base.clicked;
}

float IconButtonWidth(const Ui& ui, std::string_view label, bool withIcon) {
  const float s = ui.Scale();
  float width = 16 * s + (label.empty() ? 0 : ui.MeasureText(label, 12, true));
  // The gap of 5 counts only between an icon and a label. At scale 1 a label 40 wide with an icon
  // needs 16 + 40 + 14 + 5 = 75.
  if (withIcon) width += 14 * s + (label.empty() ? 0 : 5 * s);
  return width;
}

bool ChipButton(Ui& ui, uint64_t id, const Rect& rect, std::string_view label, bool selected, bool enabled) {
  const float s = ui.Scale();
  const ButtonBase base = DrawButtonBase(ui, id, rect, enabled, selected);
  ui.Text({rect.x + 3 * s, TextBandTop(rect, s), rect.w - 6 * s, rect.h}, label,
          RowText(11, base.colour, 1, selected));
  return base.clicked;
}

Rect TrailingSquare(const Rect& rect) { return {rect.x + rect.w - rect.h, rect.y, rect.h, rect.h}; }

bool FoldToggle(Ui& ui, uint64_t id, const Rect& rect, bool collapsed, std::string_view subject) {
  const Rect q = TrailingSquare(rect);
  // Only the square takes the click, which leaves the rest of the row free for a region of its
  // own.
  const bool clicked = ui.HitRegion(id, q, true);
  const float inset = 0.3f * q.w;
  const bool hovered = id != 0 && id == ui.HotId();
  DrawHudIcon(ui.GetCanvas(), collapsed ? HudIcon::ChevronDown : HudIcon::ChevronUp,
              {q.x + inset, q.y + inset, q.w - 2 * inset, q.h - 2 * inset},
              WithAlpha(ui.GetTheme().titleText, hovered ? 0xFF : 0xAA), ui.Scale());
  ui.Tooltip(id, std::string(collapsed ? "Show " : "Hide ") + std::string(subject));
  return clicked;
}

void SectionHeader(Ui& ui, const Rect& rect, std::string_view text) {
  const float s = ui.Scale();
  ui.Text(rect, text, RowText(10, ui.GetTheme().textMuted, 0, true));
  if (rect.w < 80 * s) return;
  const float x0 = rect.x + ui.MeasureText(text, 10, true) + 8 * s;
  const float x1 = rect.x + rect.w - 2 * s;
  // A wide enough header can still be filled by its text, so a rule of 16 units or less is
  // dropped.
  if (x1 - x0 <= 16 * s) return;
  const float ym = Nearest(rect.y + rect.h / 2);
  DrawEngravedLine(ui.GetCanvas(), {x0, ym}, {x1, ym}, ui.GetTheme(), s);
}

Rect PopupFrame(Ui& ui, uint64_t id, const Rect& rect, std::string_view title) {
  const float s = ui.Scale();
  ui.HitRegion(id, rect, true);
  Canvas& canvas = ui.GetCanvas();
  canvas.FillRect({rect.x + 4 * s, rect.y + 6 * s, rect.w, rect.h}, 0x46000000u);
  DrawPanelFrame(canvas, rect, ui.GetTheme(), s, 2);
  DrawTitleBar(canvas, rect, 22 * s, title, 11 * s, ui.GetTheme(), s);
  // At scale 1 a 200 by 100 popup at the origin answers (8, 27, 184, 67): 5 units below the title
  // bar, 8 at each side and 6 at the bottom.
  return {rect.x + 8 * s, rect.y + 27 * s, rect.w - 16 * s, rect.h - 33 * s};
}

HudIcon DoctrineIcon(int32_t setting) {
  // The cast relies on HudIcon's order: settings 1 to 13 are the enumerators Range to Launch, so
  // reordering the enum changes these icons.
  return setting >= 1 && setting <= 13 ? static_cast<HudIcon>(setting) : HudIcon::Role;
}

HudIcon SignalIcon(int32_t signal) {
  const int32_t first = static_cast<int32_t>(HudIcon::ConcentrateFire);
  // Needs the four signal icons to stay adjacent in the enum; signal 2, for example, gives
  // Scramble.
  return signal >= 0 && signal <= 3 ? static_cast<HudIcon>(first + signal) : HudIcon::ConcentrateFire;
}

}  // namespace qor::battle_ui
