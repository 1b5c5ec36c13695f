/*
 * Lays out the deployment phase's briefing card from top to bottom and reacts to its two buttons.
 * Small text builders turn the snapshot's gravity wells and batteries into sentences, and a
 * paragraph writer and a row drawer put text on screen. Both move one cursor that lives in
 * DrawBriefingCard and is shared by pointer, so the order of the calls is the vertical layout.
 * Enemy units reach the tally after a check that the player's side knows them. The ENGAGE button
 * hangs from the bottom of the panel instead of following the cursor, and its click ends
 * deployment as the last step.
 */
#include "battle_ui/hud/briefing_card.h"

#include <algorithm>
#include <span>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/plane/defence_emplacements.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

constexpr std::string_view kIntro =
    "The battle waits for you. Drag a group's handle to place it inside your deployment zone, set doctrine on the "
    "card below, then engage.";
// The task forces' approach that starts them under the planet's guns.
constexpr uint8_t kUnderTheGuns = 5;

// Names one projector and folds the rest into a count: n = 3 gives "Enemy <name> + 2 more project
// gravity wells: ...". The caller skips sides with no well, so n is at least 1 here.
std::string WellParagraph(bool own, const std::string& name, size_t n) {
  std::string text = own ? "Your " : "Enemy ";
  text += name;
  if (n > 1) text += " + " + std::to_string(n - 1) + " more";
  text += n == 1 ? " projects a gravity well: " : " project gravity wells: ";
  if (own) {
    text += "no enemy ship can jump to hyperspace while ";
    text += n == 1 ? "it survives." : "any of them survives.";
  } else {
    text += "none of your ships can jump to hyperspace until ";
    text += n == 1 ? "the projector is destroyed." : "every projector is destroyed.";
  }
  return text;
}

// Singular or plural follows the number of batteries in the list, while one battery with ion == 1
// is enough to add the ion sentence. The list must not be empty; the caller skips that case.
// underTheGuns affects the player's own wording alone.
std::string DefenceParagraph(bool own, const std::vector<const BatteryView*>& defences, bool underTheGuns) {
  const bool ion = std::any_of(defences.begin(), defences.end(), [](const BatteryView* d) { return d->ion == 1; });
  const bool one = defences.size() == 1;
  const std::string summary = WeaponSummaryText(defences);
  if (own) {
    std::string text = "Your planet's " + summary + (one ? " fires" : " fire") +
                       " on enemy capital ships inside the ring around it.";
    if (ion) text += " Ion fire drains shields, then knocks out engines.";
    if (underTheGuns) text += " Your battle line starts Under the guns: it engages the enemy without leaving the ring.";
    return text;
  }
  return "The enemy's " + summary + (one ? " fires" : " fire") + " on your capital ships inside the ring around the planet" +
         (ion ? ": ion fire drains shields, then knocks out engines." : ".") + (one ? " It cannot" : " They cannot") +
         " be destroyed in this battle; fight outside the ring or accept the fire.";
}

}  // namespace

void ParagraphWriter::Write(std::string_view text, Color colour) const {
  const float s = ui->Scale();
  // Wrapping measures at the scaled size 11 * s, while RowText receives the plain 11. Change both
  // together, or lines will break at a width that does not match the drawn text.
  for (const std::string& line : WrapText(*measurer, text, 11 * s, content.w, 0, false)) {
    ui->Text({content.x, *cursor, content.w, *pitch}, line, RowText(11, colour, 0));
    *cursor += *pitch;
  }
}

void DrawTallyRows(const ParagraphWriter& writer, const std::map<std::string, ForceTally::Count>& rows, bool craft) {
  Ui& ui = *writer.ui;
  const Theme& theme = ui.GetTheme();
  const float s = ui.Scale();
  const Rect& r = writer.content;
  float& cursor = *writer.cursor;
  const float pitch = *writer.pitch;
  for (const auto& [name, count] : rows) {
    // Keeps 44 * s free at the bottom: 34 * s for the ENGAGE button and a gap of 10 * s. With s =
    // 1, r.y = 0, r.h = 400 and a pitch of 15, a row may start no lower than 341.
    if (cursor + pitch > r.y + r.h - 44 * s) {
      ui.Text({r.x, cursor, r.w, pitch}, "...", RowText(11, theme.textMuted, 0));
      cursor += pitch;
      return;
    }
    std::string counted = std::to_string(count.units) + "x";
    if (craft) counted += ", " + std::to_string(count.craft) + " craft";
    const float width = ui.MeasureText(counted, 11, false);
    // The name's box starts 4 * s in and ends 6 * s before the count, so a long name does not run
    // into the number drawn at the right edge.
    ui.Text({r.x + 4 * s, cursor, r.w - (width + 4 * s) - 6 * s, pitch}, name, RowText(11, theme.text, 0));
    ui.Text({r.x, cursor, r.w, pitch}, counted, RowText(11, theme.textMuted, 2));
    cursor += pitch;
  }
}

void CommandHud::DrawBriefingCard(const Rect& column) {
  const Theme& theme = ui->GetTheme();
  const float s = ui->Scale();
  Canvas& canvas = ui->GetCanvas();
  const ScreenFrame& snapshot = screen->Snapshot();
  // The mask keeps the side at 0 or 1, which makes the XOR below yield the opposite side and keeps
  // it usable as an index into sideColour.
  const uint8_t player = static_cast<uint8_t>(screen->Options().playerSide) & 1;
  const uint8_t enemy = player ^ 1;
  const Rect r = ui->Panel(column, "BRIEFING");

  const float t = theme.titleBarHeight * s;
  const Rect options{column.x + column.w - t, column.y, t, t};
  if (ui->HitRegion(HudControlId::OptionsButton, options, true)) TogglePopup(2, options, 0);
  const bool optionsHot = ui->HotId() == HudControlId::OptionsButton;
  DrawHudIcon(canvas, HudIcon::Options, {options.x + t / 4, options.y + t / 4, t / 2, t / 2},
              WithAlpha(theme.titleText, optionsHot ? 0xFF : 0xAA), s);
  ui->Tooltip(HudControlId::OptionsButton, "Options: auto-pause events, colours and HUD size.");
  RegisterControl(HudControlId::OptionsButton, options);

  const TextMeasurer& measurer = screen->Measurer();
  float cursor = r.y;
  float pitch = measurer.Ascent(11 * s) + measurer.Descent(11 * s) + 2 * s;
  const ParagraphWriter writer{ui, &measurer, r, &cursor, &pitch};
  writer.Write(kIntro, theme.text);
  cursor += 6 * s;

  // Ids that are negative or beyond the label table give an empty name; the sign is tested before
  // the cast value is used as an index.
  const auto nameOf = [&](int32_t unit) {
    const auto index = static_cast<size_t>(unit);
    return unit >= 0 && index < screen->Labels().size() ? screen->Labels()[index].name : std::string();
  };
  // The player's wells come first, then the enemy's. The well named in the text is the side's
  // first in snapshot order.
  for (const uint8_t side : {player, enemy}) {
    const GravityWellView* first = nullptr;
    size_t n = 0;
    for (const GravityWellView& well : snapshot.gravityWells) {
      if (well.side != side) continue;
      if (first == nullptr) first = &well;
      ++n;
    }
    if (n == 0) continue;
    writer.Write(WellParagraph(side == player, nameOf(first->unit), n), theme.textMuted);
    cursor += 6 * s;
  }

  const bool underTheGuns = std::any_of(snapshot.groups.begin(), snapshot.groups.end(), [&](const GroupView& g) {
    return g.side == player && g.isFlight == 0 && g.shipDoctrine.approach == kUnderTheGuns;
  });
  for (const uint8_t side : {player, enemy}) {
    std::vector<const BatteryView*> defences;
    for (const BatteryView& battery : snapshot.batteries) {
      // Visibility is tested for the player on both passes, so an enemy emplacement the player
      // cannot see is neither described nor counted.
      if (battery.side == side && EmplacementVisibleTo(battery, player)) defences.push_back(&battery);
    }
    if (defences.empty()) continue;
    writer.Write(DefenceParagraph(side == player, defences, underTheGuns), theme.textMuted);
    cursor += 6 * s;
  }

  SectionHeader(*ui, {r.x, cursor, r.w, 16 * s}, "KNOWN ENEMY FORCES");
  canvas.FillRect({r.x, cursor + 16 * s, r.w, 1 * s}, WithAlpha(theme.sideColour[enemy], 0x78));
  cursor += 19 * s;

  ForceTally tally;
  UnitDetails details;
  for (const UnitFacts& row : snapshot.units) {
    if (row.side != enemy || (row.status & (kStatusWithdrew | kStatusDestroyed)) != 0) continue;
    screen->Source().QueryUnit(details, row.id);
    // The knowledge flag belongs to the viewing side, not to the unit's owner. Dropping this test
    // would reveal undetected enemies in the tally.
    if ((player == 0 ? details.knownAlliance : details.knownEmpire) == 0) continue;
    const auto index = static_cast<size_t>(row.id);
    // Mixing a label's text with a fresh empty string makes the conditional produce a temporary;
    // binding it to a const reference keeps it alive for the rest of the iteration.
    const std::string& className =
        row.id >= 0 && index < screen->Labels().size() ? screen->Labels()[index].classText : std::string();
    const std::string key = row.kind == 2 ? "Ossarak" : (className.empty() ? "Unknown" : className);
    // Indexing creates a zeroed Count the first time a class appears. Squadrons of one class with
    // 12, 12 and 9 craft alive end up as units = 3 and craft = 33, drawn as "3x, 33 craft".
    ForceTally::Count& count = (row.kind == 1 ? tally.craft : tally.ships)[key];
    ++count.units;
    if (row.kind == 1) count.craft += row.craftAlive;
  }
  if (tally.ships.empty() && tally.craft.empty()) {
    writer.Write("No enemy composition intelligence available.", theme.textMuted);
  }
  DrawTallyRows(writer, tally.ships, false);
  DrawTallyRows(writer, tally.craft, true);
  cursor += 8 * s;

  const Rect engage{r.x, r.y + r.h - 34 * s, r.w, 34 * s};
  const bool clicked = ui->HitRegion(HudControlId::StartBattle, engage, true);
  const bool hot = ui->HotId() == HudControlId::StartBattle;
  const bool pressed = ui->ActiveId() == HudControlId::StartBattle && ui->IsMouseOver(engage);
  DrawChamferedButton(canvas, engage, ButtonVisualState(hot, pressed, false, true), theme, s);
  TextCmd label;
  label.text = "ENGAGE";
  label.pos = {engage.x + engage.w / 2, engage.y + engage.h / 2 + (pressed ? s : 0)};
  label.size = 15 * s;
  label.colour = theme.titleText;
  label.hAlign = 1;
  label.vAlign = 1;
  label.bold = true;
  TextWithShadow(canvas, label, s);
  ui->Tooltip(HudControlId::StartBattle, "Start the battle (Enter). You can pause at any time with Space.");
  RegisterControl(HudControlId::StartBattle, engage);
  // Acting on the click last lets the button finish drawing and registering for this frame before
  // the deployment state changes.
  if (clicked) EndDeployment();
}

}  // namespace qor::battle_ui
