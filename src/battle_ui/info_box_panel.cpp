/*
 * Shows the current selection in the battle screen's info box: nothing when it is empty, a card
 * for one unit, a list with small meters for two or more. Each draw reads the snapshot and labels
 * afresh, so nothing is kept here between frames. The card is laid out downwards from its header
 * through the meters to the status text, with a line of tags fixed to the bottom edge. Clicking a
 * list row replaces the selection with that unit, which brings up its card at a later draw.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/top_bar_panel.h"

namespace qor::battle_ui {

namespace {

// The id is used directly as an index into the labels. An id outside them gets the static empty
// string, so the returned reference is never to a temporary.
const std::string& LabelName(const BattleScreen& screen, int32_t id) {
  static const std::string kNone;
  const auto index = static_cast<size_t>(id);
  return id >= 0 && index < screen.Labels().size() ? screen.Labels()[index].name : kNone;
}

void DrawCard(Ui& ui, const BattleScreen& screen, const UnitFacts& row) {
  Canvas& canvas = ui.GetCanvas();
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  const Rect c = ui.Panel(screen.Layout().infoBox, LabelName(screen, row.id));
  // A negative id becomes a huge index here and fails the size test below. The conditional yields
  // a temporary string, which the const reference keeps alive until the function ends.
  const auto index = static_cast<size_t>(row.id);
  const std::string& classText = index < screen.Labels().size() ? screen.Labels()[index].classText : std::string();
  ui.Text({c.x, c.y, 0.7f * c.w, 17 * s}, classText, RowText(11, theme.textMuted));
  ui.Text({c.x, c.y, c.w, 17 * s}, SideName(row.side), RowText(11, SideColor(theme, row.side), 2, true));

  const float y1 = c.y + 19 * s;
  const float y2 = y1 + 17 * s;
  const auto meterRow = [&](float y, const char* label, float fraction, Color colour, const std::string& value) {
    ui.Text({c.x, y, 56 * s, 16 * s}, label, RowText(11, theme.textMuted));
    ui.Meter({c.x + 56 * s, y + 4.5f * s, c.w - 104 * s, 7 * s}, fraction, colour, Color());
    ui.Text({c.x + c.w - 48 * s, y, 48 * s, 16 * s}, value, RowText(11, theme.text, 2));
  };
  // Kind 1 shows its craft count and shields; any other kind shows shields, hull and the row of
  // pips.
  const bool squadron = row.kind == 1;
  if (squadron) {
    // The test avoids dividing by zero: 9 of 12 craft give 0.75, while a total of 0 gives an empty
    // meter.
    const float craft =
        row.craftTotal >= 1 ? static_cast<float>(row.craftAlive) / static_cast<float>(row.craftTotal) : 0.0f;
    meterRow(y1, "Craft", craft, theme.HealthColor(craft),
             std::to_string(row.craftAlive) + " / " + std::to_string(row.craftTotal));
    meterRow(y2, "Shields", row.shieldFraction, theme.shieldColour, FormatPercent(row.shieldFraction));
  } else {
    meterRow(y1, "Shields", row.shieldFraction, theme.shieldColour, FormatPercent(row.shieldFraction));
    meterRow(y2, "Hull", row.hullFraction, theme.HealthColor(row.hullFraction), FormatPercent(row.hullFraction));
  }
  // Top of the lowest row drawn so far. The status text starts 17 * s below it, so it moves down
  // when the pip row is present.
  float last = y2;
  if (!squadron) {
    const float y3 = y2 + 19 * s;
    last = y3;
    struct Cell {
      const char* label;
      int32_t level;
      int32_t pips;
    };
    // A level is the number of pips shown in the bad colour: 2 of 4 gives two bad, then two good.
    // The zero for HYP is a placeholder, as its two pips are set separately in the loop.
    const Cell cells[5] = {{"ENG", row.critSpeed, 4},
                           {"SHD", row.critShield, 4},
                           {"WPN", row.critWeapon, 4},
                           {"TRC", row.critTractor, 4},
                           {"HYP", 0, 2}};
    for (int32_t k = 0; k < 5; ++k) {
      const float x = c.x + static_cast<float>(k) * c.w / 5;
      ui.Text({x, y3, 30 * s, 14 * s}, cells[k].label, RowText(10, theme.textMuted));
      for (int32_t i = 0; i < cells[k].pips; ++i) {
        bool lit = i < cells[k].level;
        float px = x + 30 * s + static_cast<float>(i) * 7 * s;
        if (k == 4) {
          // The hyperdrive's pip, then the backup's a little further on.
          lit = (i == 0 ? row.critHyperdrive : row.critHyperdriveBackup) > 0;
          if (i == 1) px += 3 * s;
        }
        canvas.FillRect({px, y3 + 3 * s, 5 * s, 8 * s},
                        lit ? WithAlpha(theme.healthBad, 200) : WithAlpha(theme.healthGood, 220));
      }
    }
  }
  const TextMeasurer& measurer = screen.Measurer();
  // One line from the font's own ascent and descent plus a scaled gap; both the status text and
  // the tag line use it.
  const float lineHeight = measurer.Ascent(11 * s) + measurer.Descent(11 * s) + s;
  float y = last + 17 * s;
  TextStyle status = RowText(11, theme.text);
  status.vAlign = 0;
  for (const std::string& line : WrapText(measurer, row.statusText, 11 * s, c.w, 0, false)) {
    ui.Text({c.x, y, c.w, lineHeight}, line, status);
    y += lineHeight;
  }
  std::string tags;
  // Appends the text if the bit is set, with two spaces between tags, so the order of the calls
  // below is the order on screen.
  const auto tag = [&](uint16_t bit, const std::string& text) {
    if ((row.status & bit) == 0) return;
    if (!tags.empty()) tags += "  ";
    tags += text;
  };
  tag(kStatusWithdrawing, "Withdrawing " + FormatPercent(row.spoolFraction));
  tag(kStatusInEnemyWell, "Held by enemy gravity well");
  tag(kStatusUnderEnemyBatteries, "Under planetary guns");
  tag(kStatusTractored, "Held by tractor");
  tag(kStatusTractoring, "Tractor lock");
  tag(kStatusIonised, "Ion disrupted");
  tag(kStatusFlagship, "Flagship");
  // By now y is just below the status text. The tags are dropped when that text leaves no room for
  // them, with 2 * s of overlap tolerated: at scale 1, with a content bottom of 150 and lines of
  // 14, they appear only while y is at most 138.
  if (tags.empty() || c.y + c.h + 2 * s < y + lineHeight) return;
  TextStyle tagStyle = RowText(11, theme.healthMid);
  tagStyle.vAlign = 0;
  ui.Text({c.x, c.y + c.h - lineHeight, c.w, lineHeight}, tags, tagStyle);
}

void DrawMany(Ui& ui, BattleScreen& screen) {
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  // A copy, so that row indices and the clicked index refer to the same list throughout this call.
  const std::vector<int32_t> ids = screen.Selection();
  const Rect content = ui.Panel(screen.Layout().infoBox, std::to_string(ids.size()) + " selected");
  const int32_t clicked = ui.ListBox(
      InfoBoxPanel::kListId, content, static_cast<int32_t>(ids.size()), 19 * s, -1,
      [&](int32_t index, const Rect& r, bool, bool) {
        const int32_t id = ids[static_cast<size_t>(index)];
        const UnitFacts* row = UnitTable::Find(screen.Snapshot().units, id);
        // A selected unit missing from the snapshot leaves its row blank; the row is still
        // counted, so later indices keep matching ids.
        if (row == nullptr) return;
        ui.Text({r.x + 2 * s, r.y, r.w - 80 * s, r.h}, LabelName(screen, id), RowText(12, theme.text));
        // A squadron is measured by its surviving craft, but falls back to the hull fraction when
        // its craft total is zero.
        const float value = row->kind == 1 && row->craftTotal > 0
                                ? static_cast<float>(row->craftAlive) / static_cast<float>(row->craftTotal)
                                : row->hullFraction;
        ui.Meter({r.x + r.w - 6 * s - 70 * s, r.y + (r.h - 6 * s) / 2, 70 * s, 6 * s}, value, theme.HealthColor(value),
                 Color());
      });
  if (clicked >= 0 && static_cast<size_t>(clicked) < ids.size()) screen.SetSelection({ids[static_cast<size_t>(clicked)]});
}

}  // namespace

void InfoBoxPanel::Draw(Ui& ui, BattleScreen& screen) {
  const std::vector<int32_t>& selection = screen.Selection();
  if (selection.empty() || !screen.InfoBoxShown()) return;
  if (selection.size() >= 2) {
    DrawMany(ui, screen);
    return;
  }
  // If the single selected unit is not in the snapshot, not even the panel is drawn.
  if (const UnitFacts* row = UnitTable::Find(screen.Snapshot().units, selection.front())) DrawCard(ui, screen, *row);
}

}  // namespace qor::battle_ui
