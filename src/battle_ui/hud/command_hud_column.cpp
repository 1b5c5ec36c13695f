// The HUD's right-hand column: the briefing card while deploying, else the COMMAND panel (signals and their
// charges, both sides' planetary defences, the battle station's weapon) above the EVENTS log.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/doctrine_catalogue.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/plane/defence_emplacements.h"
#include "battle_ui/styled_shapes.h"
#include "battle_ui/top_bar_panel.h"

namespace qor::battle_ui {

namespace {

constexpr std::string_view kChargeNote = " Uses one of the admiral's charges, which recharge slowly.";
constexpr std::string_view kOwnDefenceNote = " It joins your Concentrate Fire signal when the target is in reach.";

// Positions in snapshot.batteries, not copies, so they hold for this snapshot alone. The same
// index forms the row's control id.
struct DefenceList {
  std::vector<int32_t> own;
  std::vector<int32_t> enemy;
};

DefenceList VisibleDefences(const ScreenFrame& snapshot, uint8_t player) {
  DefenceList lists;
  for (size_t i = 0; i < snapshot.batteries.size(); ++i) {
    const BatteryView& d = snapshot.batteries[i];
    if (!EmplacementVisibleTo(d, player)) continue;
    (d.side == player ? lists.own : lists.enemy).push_back(static_cast<int32_t>(i));
  }
  return lists;
}

// The side is not checked here; DrawCommandPanel compares it with the player's to choose between
// the firing controls and the enemy readout.
const UnitFacts* FirstStation(const ScreenFrame& snapshot) {
  for (const UnitFacts& row : snapshot.units) {
    if (row.kind == 2 && row.IsInPlay()) return &row;
  }
  return nullptr;
}

// One header row and one row per battery, 17 each, plus a gap of 6: three batteries at scale 1
// take 4 * 17 + 6 = 74. An empty list takes no room. The cursor step after the list in
// DrawCommandPanel must stay equal to this.
float DefenceHeight(size_t count, float s) { return count == 0 ? 0 : (static_cast<float>(count) + 1) * 17 * s + 6 * s; }

}  // namespace

void CommandHud::DrawRightColumn() {
  const Rect column = screen->Layout().rightColumn;
  if (column.w <= 0 || column.h <= 0) return;
  if (deploymentPhase) {
    DrawBriefingCard(column);
    return;
  }
  const float s = ui->Scale();
  // The log takes what the panel leaves. In a column 600 high at scale 1, a panel of 200 puts the
  // log 208 down with a height of 392.
  const float hc = DrawCommandPanel(column);
  DrawEventLog({column.x, column.y + hc + 8 * s, column.w, column.h - hc - 8 * s});
}

float CommandHud::DrawCommandPanel(const Rect& column) {
  const ScreenFrame& snapshot = screen->Snapshot();
  const Theme& theme = ui->GetTheme();
  Canvas& canvas = ui->GetCanvas();
  const float s = ui->Scale();
  const float t = theme.titleBarHeight * s;
  const uint8_t player = static_cast<uint8_t>(screen->Options().playerSide);
  const SideView& signals = snapshot.sides[player & 1];
  const DefenceList defences = VisibleDefences(snapshot, player);
  const UnitFacts* station = FirstStation(snapshot);
  // 78 is the 16 of the header row plus the 62 the cursor moves past the buttons; change them
  // together.
  const float sigH = signals.signalsMax > 0 ? 78 * s : 0;
  const float defH = DefenceHeight(defences.own.size(), s) + DefenceHeight(defences.enemy.size(), s);
  const float staH = station != nullptr ? 68 * s : 0;
  const bool content = sigH > 0 || defH > 0 || station != nullptr;
  // The height is needed before the contents are drawn because the panel goes beneath them. With
  // nothing to show, or folded, it is the title bar alone. Signals and a station at scale 1 give
  // the title bar plus 6 + 78 + 68 = 152, capped at the column's height.
  const float height = std::min(!content || signalsFolded ? t : t + 6 * s + sigH + defH + staH, column.h);
  const Rect panel{column.x, column.y, column.w, height};
  ui->Panel(panel, "COMMAND");
  if (content) {
    const Rect titleRow{panel.x, panel.y, panel.w, t};
    if (FoldToggle(*ui, HudControlId::FoldSignals, titleRow, signalsFolded, "signals and options")) {
      signalsFolded = !signalsFolded;
    }
    RegisterControl(HudControlId::FoldSignals, TrailingSquare(titleRow));
  }
  // The button moves one square left when the fold toggle holds the corner. With a title bar of 20
  // and a right edge at 300 it starts at 260, or at 280 without the toggle.
  const Rect options{panel.x + panel.w - (content ? 2 : 1) * t, panel.y, t, t};
  if (ui->HitRegion(HudControlId::OptionsButton, options, true)) TogglePopup(2, options, 0);
  const bool lit = ui->HotId() == HudControlId::OptionsButton || popup.kind == 2;
  DrawHudIcon(canvas, HudIcon::Options, {options.x + t / 4, options.y + t / 4, t / 2, t / 2},
              WithAlpha(theme.titleText, lit ? 0xFF : 0xAA), s);
  ui->Tooltip(HudControlId::OptionsButton, "Options: auto-pause events, colours and HUD size.");
  RegisterControl(HudControlId::OptionsButton, options);
  // Leaving here, after the options button, keeps the options within reach while the panel is
  // folded or empty.
  if (!content || signalsFolded) return height;

  const float x0 = panel.x + 8 * s;
  const float w0 = panel.w - 16 * s;
  float cursor = panel.y + t + 6 * s;
  bool first = true;
  // Each section calls this first. The rule is skipped for whichever section comes first and
  // otherwise lands 3 above the cursor, in the gap the previous section left.
  const auto separate = [&] {
    if (!first) {
      const float y = std::round(cursor - 3 * s);
      DrawEngravedLine(canvas, {x0, y}, {x0 + w0, y}, theme, s);
    }
    first = false;
  };
  // Either sign of the end disables the signal buttons and the Fire button.
  const bool finished = snapshot.finished != 0 || screen->Source().IsFinished();

  if (signals.signalsMax > 0) {
    separate();
    const int32_t m = signals.signalsMax;
    // The header gives up 11 per dot plus 4, so the title does not run under the charge dots.
    SectionHeader(*ui, {x0, cursor, w0 - 11 * s * static_cast<float>(m) - 4 * s, 16 * s}, "SIGNALS");
    for (int32_t i = 0; i < m; ++i) {
      // The dots are aligned to the right: at scale 1 the last centre is 6 short of the edge and
      // each earlier one 11 further left. The first signalsLeft dots are lit, so spent charges go
      // dark from the right.
      DrawRadioDot(canvas, {x0 + w0 + 5 * s - 11 * s * static_cast<float>(m - i), cursor + 8 * s}, 3.5f * s,
                   theme.accent, i < signals.signalsLeft);
    }
    cursor += 16 * s;
    const float c = (w0 - 4 * s) / 2;
    const bool enabled = signals.signalsLeft > 0 && !finished;
    for (uint8_t i = 0; i < 4; ++i) {
      const OptionTexts info = SignalInfo(i);
      const uint64_t id = HudControlId::SignalButton(i);
      // Two columns by two rows: button 3 sits in column 1, row 1. Rows start 30 apart and are 26
      // high, so the grid is 56 high and the step of 62 leaves a gap of 6.
      const Rect cell{x0 + (c + 4 * s) * static_cast<float>(i % 2), cursor + 30 * s * static_cast<float>(i / 2), c,
                      26 * s};
      const bool selected = i == 0 && pendingOrder.mode == PickMode::kConcentrateFire;
      if (IconButton(*ui, id, cell, SignalIcon(i), info.shortLabel, enabled, selected)) {
        // Signal 0 needs a target, so its button arms the pick, and a second press while it is
        // armed drops it. The others are submitted at once.
        if (i == 0) {
          if (pendingOrder.mode == PickMode::kConcentrateFire) {
            pendingOrder = PendingOrder{};
          } else {
            BeginPick(PickMode::kConcentrateFire);
          }
        } else {
          BattleCommand command;
          command.kind = static_cast<uint8_t>(battle::CommandKind::kSignal);
          command.payload = battle::SignalOrder{i, -1};
          // Announced only once the command is accepted, since Submit gives its own notice on a
          // refusal.
          if (Submit(std::move(command))) Announce("Signal: " + std::string(info.label));
        }
      }
      ui->Tooltip(id, std::string(info.label) + ": " + std::string(info.description) + std::string(kChargeNote));
      RegisterControl(id, cell);
    }
    cursor += 62 * s;
  }

  for (const bool own : {true, false}) {
    const std::vector<int32_t>& list = own ? defences.own : defences.enemy;
    if (list.empty()) continue;
    separate();
    SectionHeader(*ui, {x0, cursor, w0, 16 * s}, own ? "PLANETARY DEFENSES" : "ENEMY PLANETARY DEFENSES");
    for (size_t k = 0; k < list.size(); ++k) {
      const BatteryView& d = snapshot.batteries[static_cast<size_t>(list[k])];
      // The k + 1 leaves the first line of the block to the header.
      const Rect row{x0, cursor + 17 * s * static_cast<float>(k + 1), w0, 17 * s};
      const Color colour = d.ion == 1 ? theme.beamColour : theme.sideColour[d.side & 1];
      // Requiring a target of 0 or more here is what lets the status text pass d.target to
      // FactsOf. Without it a negative id could be looked up.
      const bool firing = d.sinceFired >= 0 && d.sinceFired < 4 && d.target >= 0;
      DrawHudIcon(canvas, HudIcon::PlanetDefense, {x0, row.y + s, 15 * s, 15 * s}, firing ? colour : WithAlpha(colour, 0x96),
                  s);
      const std::string status = firing ? "firing at " + FactsOf(d.target).name : std::string("no target in range");
      // The status may claim at most 55 percent of the row, so a long target name cannot squeeze
      // out the battery's own. With a row of 200 at scale 1 the cap is 110 and the name keeps at
      // least 69.
      const float sw = std::min(ui->MeasureText(status, 10, false) + 4 * s, 0.55f * w0);
      const std::string name = d.label.empty() ? std::string("Battery") : d.label;
      ui->Text({x0 + 19 * s, row.y, w0 - sw - 21 * s, 17 * s}, name, RowText(11, theme.text));
      ui->Text(row, status, RowText(10, firing ? colour : theme.textMuted, 2));
      const uint64_t id = HudControlId::DefenceEntry(list[k]);
      // The result is ignored because a click does nothing here; the region gives the tooltip its
      // control to belong to.
      ui->HitRegion(id, row, true);
      std::string tip = name + ". ";
      tip += d.ion == 1 ? "Ion cannon: drains shields, then knocks out the engines of a ship whose shields are down."
                        : "Arclance battery: damages shields and hulls.";
      tip += " Fires on ";
      tip += own ? "enemy capital ships" : "your capital ships";
      tip += " inside the ring around the planet; it cannot be destroyed in this battle.";
      if (own) tip += kOwnDefenceNote;
      ui->Tooltip(id, tip);
      RegisterControl(id, row);
    }
    cursor += (static_cast<float>(list.size()) + 1) * 17 * s + 6 * s;
  }

  if (station != nullptr) {
    separate();
    const bool mine = station->side == player;
    SectionHeader(*ui, {x0, cursor, w0, 16 * s}, mine ? "NULLBEAM" : "ENEMY OSSARAK");
    cursor += 17 * s;
    // A negative charge is shown as an empty meter.
    const float c = std::max(snapshot.stationCharge, 0.0f);
    const bool charged = c >= 1;
    const Color bar = charged ? Color(0xFF6AFF8Cu) : Color(0xDC5AD26Au);
    const std::string percent = FormatPercent(c);
    if (mine) {
      // The row is shared out from the right: 64 for the Fire button, 6 of gap, 48 for the
      // percentage, and the rest for the meter. Changing one of these widths means changing the
      // others.
      DrawMeter(canvas, {x0, cursor + 6 * s, w0 - 118 * s, 10 * s}, c, bar, theme, s, 16);
      ui->Text({x0, cursor, w0 - 70 * s, 22 * s}, charged ? std::string("READY") : percent,
               RowText(11, charged ? bar : theme.text, 2, true));
      const Rect fire{x0 + w0 - 64 * s, cursor, 64 * s, 22 * s};
      const bool selected = pendingOrder.mode == PickMode::kNullbeam;
      if (IconButton(*ui, HudControlId::FireNullbeam, fire, HudIcon::BattleStation, "Fire", charged && !finished,
                     selected)) {
        // A second press cancels the armed pick, as with the concentrate fire button.
        if (selected) {
          pendingOrder = PendingOrder{};
        } else {
          BeginPick(PickMode::kNullbeam);
        }
      }
      ui->Tooltip(HudControlId::FireNullbeam,
                  charged ? "Fire the Nullbeam at an enemy capital ship you pick; it is destroyed outright and the "
                            "recharge takes five minutes."
                          : "The Nullbeam is recharging.");
      RegisterControl(HudControlId::FireNullbeam, fire);
      ui->Text({x0, cursor + 24 * s, w0, 14 * s}, "Cannot be damaged by ordinary weapons",
               RowText(10, theme.textMuted));
    } else {
      // With no button on this row, the meter stops 70 short and the text is set against the row's
      // right edge.
      DrawMeter(canvas, {x0, cursor + 6 * s, w0 - 70 * s, 10 * s}, c, bar, theme, s, 16);
      ui->Text({x0, cursor, w0, 22 * s}, charged ? std::string("CHARGED") : percent,
               RowText(11, charged ? theme.healthBad : theme.text, 2, true));
      const bool open = snapshot.stationOpen != 0;
      ui->Text({x0, cursor + 24 * s, w0, 14 * s},
               open ? "Weak point open: select a flight to attack it." : "Weak point closed.",
               RowText(10, open ? theme.healthGood : theme.textMuted));
    }
  }
  return height;
}

}  // namespace qor::battle_ui
