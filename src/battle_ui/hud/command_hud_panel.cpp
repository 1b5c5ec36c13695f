// The command panel at the bottom of the battle screen: the selection line (what the next order or
// doctrine edit applies to), the doctrine cards, the order bar and the intent line; compact, only the
// selection line and the order bar.
#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

// The order bar starts 34 units below the panel's top and is 26 high, which makes 60; the
// remaining 7 equal the margin above the selection line. A change to those offsets in
// DrawCommandPanel has to be carried over here.
constexpr float kCompactHeight = 67;
constexpr std::string_view kCompactSubject = "the doctrine settings and intent line";
constexpr std::string_view kHoverHint = "Hover over a ship to see what it is doing and why.";
// Has to name the same setting as DoctrineSetting::kPower: ComputeEffectiveDoctrine sets the mixed
// bit through that enumerator and DrawOrderBar reads it through this number.
constexpr uint8_t kPowerSetting = 7;

// Unit ids are indexes into the label table. Negative ids and ids past its end give an empty view.
// The sign is tested before the cast, which would otherwise turn -1 into a huge index. The view
// points into the table, so it must not outlive the label.
std::string_view NameOf(const BattleScreen& screen, int32_t unit) {
  const auto& labels = screen.Labels();
  return unit >= 0 && static_cast<size_t>(unit) < labels.size() ? std::string_view(labels[static_cast<size_t>(unit)].name)
                                                                : std::string_view();
}
std::string_view ClassOf(const BattleScreen& screen, int32_t unit) {
  const auto& labels = screen.Labels();
  return unit >= 0 && static_cast<size_t>(unit) < labels.size()
             ? std::string_view(labels[static_cast<size_t>(unit)].classText)
             : std::string_view();
}

// The group's members in play counted by class, in byte order of the class name.
std::string MemberSummary(const BattleScreen& screen, const GroupView& group) {
  std::map<std::string, int32_t> counts;
  // Classes B, A and B give "A, B x2": the map sorts the names, and a count is written only above
  // 1. Units without a class text share one entry, shown as "unknown class".
  for (const int32_t id : GroupMembersInPlay(screen.Snapshot(), group)) ++counts[std::string(ClassOf(screen, id))];
  if (counts.empty()) return "no units on the field";
  std::string text;
  for (const auto& [name, count] : counts) {
    if (!text.empty()) text += ", ";
    text += name.empty() ? "unknown class" : name;
    if (count > 1) text += " x" + std::to_string(count);
  }
  return text;
}

// Label and tooltip are owned strings because the Withdraw button's texts are put together from
// the selection on each draw.
struct OrderButton {
  HudOrder order;
  HudIcon icon;
  std::string label;
  std::string tooltip;
  bool enabled;
};

// The texts are views, which works because DrawOrderBar fills them from string literals. Text
// built at run time would need storage that outlasts the drawing.
struct BattleButton {
  uint64_t id;
  HudIcon icon;
  std::string_view label;
  std::string_view tooltip;
  bool highlighted;
  // Cleared when the bar runs short of room; the button then shows its icon alone and its label
  // moves into the tooltip.
  bool labelled = true;
};

}  // namespace

// Lays the panel out from top to bottom and does nothing when the strip has no area. The effective
// doctrine is computed once and passed to both the cards and the order bar, so they agree within a
// frame. Compact mode needs it too, for the POWER segments.
void CommandHud::DrawCommandPanel() {
  const float s = ui->Scale();
  Rect r = screen->Layout().bottomStrip;
  if (r.w <= 0 || r.h <= 0) return;
  // A click on the compact toggle shows from the next frame on.
  const bool compact = commandPanelCompact;
  if (compact) {
    // The compact panel keeps the strip's bottom edge: at scale 1 a strip at y 100 with height 120
    // becomes one at y 153 with height 67.
    r.y = r.y + r.h - kCompactHeight * s;
    r.h = kCompactHeight * s;
  }
  ui->Panel(r, {});
  const Theme& theme = ui->GetTheme();
  const Rect header = DrawTitleBar(ui->GetCanvas(), r, 28 * s, {}, theme.titleTextSize * s, theme, s);
  const EffectiveDoctrine doctrine = ComputeEffectiveDoctrine();
  // Starts the line to the right of the title bar's left end, by one and a quarter times the
  // header's height.
  const float lineLeft = header.x + 1.25f * header.h;
  DrawSelectionLine({lineLeft, r.y + 7 * s, r.x + r.w - 8 * s - lineLeft, 20 * s});
  float top = r.y + 34 * s;
  if (!compact) {
    DrawDoctrineCards({r.x + 8 * s, top, r.w - 16 * s, 32 * s}, doctrine);
    top += 36 * s;
  }
  DrawOrderBar({r.x + 8 * s, top, r.w - 16 * s, 26 * s}, doctrine);
  if (!compact) DrawIntentLine({r.x + 8 * s, top + 30 * s, r.w - 16 * s, 16 * s});
}

// Writes the line from left to right through a cursor that each text moves on. A group shows its
// key, name and members, a single unit its class and group, several units a summary, and an empty
// selection a hint.
void CommandHud::DrawSelectionLine(const Rect& line) {
  const float s = ui->Scale();
  const Theme& theme = ui->GetTheme();
  const Rect toggleRow{line.x, line.y, line.w + 4 * s, line.h};
  RegisterControl(HudControlId::CompactCommandPanel, TrailingSquare(toggleRow));
  if (FoldToggle(*ui, HudControlId::CompactCommandPanel, toggleRow, commandPanelCompact, kCompactSubject)) {
    commandPanelCompact = !commandPanelCompact;
  }
  // b is the cursor and a the right limit, which leaves room for the fold toggle at the end of the
  // line.
  float b = line.x;
  const float a = line.x + line.w - 6 * s - line.h;
  const auto place = [&](std::string_view text, float size, bool bold, Color colour) {
    // Text is cut to the room left, and the inner max stops that from going negative. With 50
    // left, a text 80 wide gets 50 and the cursor moves 58, so later texts get a clipped width of
    // 0.
    const float clipped = std::min(std::max(a - b, 0.0f), ui->MeasureText(text, size, bold));
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.vAlign = 1;
    style.colour = colour;
    ui->Text({b, line.y, 2 * s + clipped, line.h}, text, style);
    b += clipped + 8 * s;
  };
  const auto title = [&](std::string_view text) { place(text, 13, true, theme.titleText); };
  const auto secondary = [&](std::string_view text) {
    // Empty text is skipped so that it does not leave a gap behind.
    if (!text.empty()) place(text, 11, false, WithAlpha(theme.titleText, 185));
  };
  const ScreenFrame& snapshot = screen->Snapshot();
  if (selection.groupId >= 0) {
    const GroupView* group = FindGroup(snapshot, selection.groupId);
    // The selected group can be absent from this snapshot; the line then shows just the toggle.
    if (group == nullptr) return;
    if (const std::optional<int32_t> slot = SlotOfGroup(group->id)) {
      DrawKeyCap(ui->GetCanvas(), {b, line.y + line.h / 2 - 8 * s, 17 * s, 17 * s}, std::to_string(*slot), 11 * s,
                 theme, s);
      b += 17 * s + 7 * s;
    }
    title(GroupDisplayName(*group));
    secondary(MemberSummary(*screen, *group));
    return;
  }
  if (selection.unitIds.empty()) {
    // The HUD's selection can be empty while the screen still has a unit selected. If that is a
    // single unit of another side, it is named here instead of the general hint.
    const std::vector<int32_t>& own = screen->Selection();
    const UnitFacts* row = own.size() == 1 ? UnitTable::Find(snapshot.units, own.front()) : nullptr;
    if (row != nullptr && row->side != screen->Options().playerSide) {
      title(NameOf(*screen, row->id));
      secondary(std::string(ClassOf(*screen, row->id)) + ", enemy: its doctrine is unknown");
    } else {
      title("No ships selected");
      secondary("Click a group in the fleet list or a ship on the battle plane, or press 1-9.");
    }
    return;
  }
  if (selection.unitIds.size() == 1) {
    const int32_t unit = selection.unitIds.front();
    title(NameOf(*screen, unit));
    std::string text(ClassOf(*screen, unit));
    const UnitFacts* row = UnitTable::Find(snapshot.units, unit);
    if (const GroupView* group = row != nullptr ? FindGroup(snapshot, row->group) : nullptr) {
      // Gives "Frigate, in Alpha" when the class is known and "in Alpha" when it is not.
      text += (text.empty() ? "in " : ", in ") + GroupDisplayName(*group);
    }
    secondary(text);
  } else {
    title(SelectionNoun(selection));
    // Shown only if nothing was left out; otherwise the notice below takes its place on the line.
    if (selection.leftOut <= 0) secondary("edits apply to this selection");
  }
  if (const std::string leftOut = LeftOutPhrase(selection); !leftOut.empty()) {
    place(leftOut + " not included", 11, true, Mix(theme.accent, theme.titleText, 0.6));
  }
}

// Draws one card per doctrine setting of the selected kind. It runs in two passes because the
// common scale factor depends on the sum of the natural widths: the first works out texts and
// widths, the second places, draws and handles clicks. A click does not change doctrine itself but
// toggles the card's popup.
void CommandHud::DrawDoctrineCards(const Rect& row, const EffectiveDoctrine& doctrine) {
  if (selection.IsEmpty()) return;
  const float s = ui->Scale();
  const Theme& theme = ui->GetTheme();
  const bool squadrons = selection.kind == 1;
  std::vector<uint8_t> settings;
  if (squadrons) {
    settings.assign(kSquadronCardSettings.begin(), kSquadronCardSettings.end());
  } else {
    settings.assign(kShipCardSettings.begin(), kShipCardSettings.end());
  }
  struct Card {
    uint8_t setting;
    bool mixed;
    int32_t option;
    std::string value;
    float width;
  };
  std::vector<Card> cards;
  float natural = 0;
  for (const uint8_t setting : settings) {
    Card card{setting, (doctrine.mixedMask & DoctrineFieldMask(setting, squadrons)) != 0,
              DoctrineOptionOf(setting, squadrons, doctrine.doctrine), {}, 0};
    // When the units disagree, the option is just the first unit's, so "Mixed" is shown in its
    // place.
    card.value = card.mixed ? "Mixed" : std::string(DoctrineOptionInfo(setting, card.option).shortLabel);
    const int32_t escorted = doctrine.doctrine.flight.escortTarget;
    // Adds the escorted unit's name to the mission card, but only when the selection agrees on the
    // mission, the mission is escort and a target is set; -1 means there is none.
    if (setting == static_cast<uint8_t>(DoctrineSetting::kMission) && !card.mixed &&
        doctrine.doctrine.flight.mission == battle::flight_mission::kEscort && escorted != -1) {
      card.value += ": " + FactsOf(escorted).name;
    }
    const float text = std::max(ui->MeasureText(card.value, 12, true),
                                ui->MeasureText(DoctrineSettingInfo(setting).name, 9, true));
    // The wider of value and name decides, plus 40 for icon and padding. At scale 1 a text of 60
    // makes 100 and is raised to 120, while one of 200 makes 240 and is cut to 220.
    card.width = std::clamp(24 * s + 16 * s + text, 120 * s, 220 * s);
    natural += card.width;
    cards.push_back(std::move(card));
  }
  // The subtraction is unsigned and the next line divides by the summed width, so the settings
  // list must hold at least one entry.
  const float gaps = static_cast<float>(cards.size() - 1) * 6 * s;
  // Cards shrink as far as needed to fit but grow by at most 15 percent. Five cards of 150 with
  // gaps of 24 in a row of 600 give 576 / 750 = 0.768; in a row of 1000 the result of 1.30 is
  // capped at 1.15 and space stays free on the right.
  const float k = std::min((row.w - gaps) / natural, 1.15f);
  float x = row.x;
  for (const Card& card : cards) {
    const Rect rect{x, row.y, card.width * k, row.h};
    x += rect.w + 6 * s;
    const uint64_t id = HudControlId::DoctrineCard(card.setting);
    RegisterControl(id, rect);
    // The card stays lit while its own popup is open; the variant holds the setting, which tells
    // the cards' popups apart.
    const bool open = popup.kind == 1 && popup.variant == card.setting;
    const bool clicked = ui->HitRegion(id, rect, true);
    const bool pressed = id == ui->ActiveId() && ui->IsMouseOver(rect);
    DrawButtonFace(ui->GetCanvas(), rect, ButtonVisualState(id == ui->HotId(), pressed, open, true), theme, s);
    if (clicked) TogglePopup(1, rect, card.setting);
    float textX = rect.x + 6 * s;
    // A card squeezed below 72 units drops its icon, and the text starts at 6 instead of 28 to use
    // the space.
    if (rect.w >= 72 * s) {
      DrawHudIcon(ui->GetCanvas(), DoctrineIcon(card.setting),
                  {rect.x + 6 * s, row.y + row.h / 2 - 9 * s, 16 * s, 16 * s}, open ? theme.accent : theme.textBright,
                  s);
      textX = rect.x + 28 * s;
    }
    const DoctrineTexts info = DoctrineSettingInfo(card.setting);
    const float textW = rect.x + rect.w - 4 * s - textX;
    TextStyle label;
    label.size = 9;
    label.bold = true;
    label.vAlign = 1;
    label.colour = Mix(theme.textMuted, theme.text, 0.35);
    ui->Text({textX, row.y + 2 * s, textW, 11 * s}, info.name, label);
    TextStyle value;
    value.size = 12;
    value.bold = true;
    value.vAlign = 1;
    value.colour = card.mixed ? theme.textMuted : theme.text;
    ui->Text({textX, row.y + 12.5f * s, textW, 15 * s}, card.value, value);
    std::string tooltip = std::string(info.name) + ": " + std::string(info.description);
    // The "Now" sentence is left out for mixed settings, since no single option describes the
    // whole selection.
    if (!card.mixed) {
      const OptionTexts option = DoctrineOptionInfo(card.setting, card.option);
      tooltip += " Now " + std::string(option.label) + ": " + std::string(option.description);
    }
    ui->Tooltip(id, tooltip);
  }
}

// Builds the order buttons for the selection, decides which labels fit, then draws the orders and
// POWER segments from the left and the three battle buttons from the right. All texts and widths
// are settled before anything is placed, because whether a label fits depends on the entire bar.
void CommandHud::DrawOrderBar(const Rect& row, const EffectiveDoctrine& doctrine) {
  const float s = ui->Scale();
  const float g = 4 * s;
  const ScreenFrame& snapshot = screen->Snapshot();
  const bool finished = snapshot.finished != 0;
  // Orders need a selection and a battle still running. Without them the order buttons are drawn
  // disabled and the POWER segments are left out.
  const bool active = !selection.IsEmpty() && !finished;
  const bool squadrons = selection.kind == 1;
  const uint8_t side = static_cast<uint8_t>(screen->Options().playerSide);

  std::vector<OrderButton> orders;
  const auto add = [&](HudOrder order, HudIcon icon, std::string label, std::string tooltip) {
    orders.push_back({order, icon, std::move(label), std::move(tooltip), active});
  };
  add(HudOrder::kAttack, HudIcon::Attack, "Attack",
      "Attack a target you pick, overriding target focus; Ctrl+click adds more targets in order.");
  add(HudOrder::kMove, HudIcon::Move, "Move", "Move to a point you pick on the battle plane; right-click there does the same.");
  if (!squadrons) add(HudOrder::kHold, HudIcon::Hold, "Hold", "Stop and hold position, still firing at whatever comes in range (H).");
  add(HudOrder::kEscort, HudIcon::Escort, "Escort",
      "Escort a friendly ship or squadron you pick, staying between it and the threat.");
  if (squadrons) {
    add(HudOrder::kLaunch, HudIcon::Launch, "Launch", "Launch the flight from its carrier.");
    add(HudOrder::kDock, HudIcon::Dock, "Dock",
        "Return to the carrier, or any ship with free hangar space, and stay docked until ordered to launch.");
  } else {
    // Tractor and Launch appear for ships only when a selected one has the equipment, so the
    // number of buttons and the width of the bar change with the selection.
    if (AnySelectedUnit([](const HudUnitFacts& facts) { return facts.tractor; })) {
      add(HudOrder::kTractor, HudIcon::Tractor, "Tractor",
          "Lock a tractor beam on an enemy capital ship within 2 km; enough power stops it and prevents its jump.");
    }
    if (AnySelectedUnit([](const HudUnitFacts& facts) { return facts.carrier; })) {
      add(HudOrder::kLaunch, HudIcon::Launch, "Launch", "Launch the squadrons docked aboard.");
    }
  }
  if (selection.IsEmpty()) {
    add(HudOrder::kWithdraw, HudIcon::Withdraw, "Withdraw", "Order the selected ships out of the battle.");
  } else {
    add(HudOrder::kWithdraw, HudIcon::Withdraw, "Withdraw " + SelectionNoun(selection), WithdrawOrderText());
  }
  if (squadrons) {
    const auto station = std::find_if(snapshot.units.begin(), snapshot.units.end(), [&](const UnitFacts& unit) {
      return unit.kind == 2 && unit.side != side && unit.IsInPlay();
    });
    // The attack run is offered to squadrons while an enemy unit of kind 2 is in play. If the
    // station is not open the button stays visible but disabled, and its tooltip gives the
    // conditions.
    if (station != snapshot.units.end()) {
      const bool open = snapshot.stationOpen != 0;
      add(HudOrder::kAttackOssarak, HudIcon::BattleStation, "Attack Ossarak",
          open ? "Send this flight on the attack run against the Ossarak's weak point; one flight at a time."
               : "Not possible now: the run needs a complete, unshielded Ossarak and more of your fighters in play "
                 "than the Empire's.");
      // Overrides the enabled state that add has just set, so it must directly follow that call.
      orders.back().enabled = active && open;
    }
  }

  // Right to left from the bar's end.
  std::array<BattleButton, 3> battle = {{
      {HudControlId::WithdrawFleetButton, HudIcon::WithdrawFleet, "Withdraw fleet",
       "Withdraw every ship and squadron from the battle; asks for confirmation first.", false},
      {HudControlId::ImmediateResult, HudIcon::ImmediateResult, "Get Immediate Result",
       "Stop commanding: the battle is finished at once by the simulator, the AI commanding both sides.", false},
      {HudControlId::TakeCommandToggle, HudIcon::Observe, observing ? "Take command" : "Observe",
       observing ? "Take command of your fleet back from the AI."
                 : "Hand your fleet to the AI, which fights with your doctrines; any order takes it back.",
       observing},
  }};

  const bool power = active && !squadrons;
  // Comes to 208 at scale 1. It is 0 without the POWER group, so the width sums below need no
  // special case.
  const float powerWidth = power ? 40 * 4 * s + 48 * s : 0;
  std::vector<std::string_view> labels;
  // These are views into the strings owned by orders, so no button may be added after this point:
  // a reallocation could leave the views dangling.
  for (const OrderButton& button : orders) labels.push_back(button.label);
  // Reversed into left-to-right order, which puts Withdraw fleet at index 2, while in the battle
  // array it is at 0.
  const std::array<std::string_view, 3> battleLabels = {battle[2].label, battle[1].label, battle[0].label};
  bool orderLabels = true;
  // Labels are given up in stages: first those of Get Immediate Result and Observe, then, if the
  // bar is still too wide, those of all order buttons. Withdraw fleet keeps its label through both
  // stages and can lose it only in the check further down.
  if (OrderBarWidth(powerWidth, labels, g, battleLabels, 0) > row.w) {
    battle[1].labelled = false;
    battle[2].labelled = false;
    if (OrderBarWidth(powerWidth, labels, g, battleLabels, 1) > row.w) orderLabels = false;
  }
  const auto tooltipOf = [](bool labelled, std::string_view label, std::string_view tooltip) {
    // A button without a visible label is named in its tooltip, as in "Hold: Stop and hold
    // position...".
    return labelled ? std::string(tooltip) : std::string(label) + ": " + std::string(tooltip);
  };

  float x = row.x;
  for (const OrderButton& button : orders) {
    const std::string_view shown = orderLabels ? std::string_view(button.label) : std::string_view();
    const float w = IconButtonWidth(*ui, shown, true);
    const Rect rect{x, row.y, w, row.h};
    x += w + g;
    const uint64_t id = HudControlId::OrderButton(static_cast<uint8_t>(button.order));
    RegisterControl(id, rect);
    // The test against kNone is needed because orders without a target also report kNone; without
    // it Hold and Withdraw would light up whenever no pick is pending.
    const bool highlighted = pendingOrder.mode != PickMode::kNone && OrderPickMode(button.order) == pendingOrder.mode;
    if (IconButton(*ui, id, rect, button.icon, shown, button.enabled, highlighted)) {
      // Clicking the lit button again cancels the pick instead of starting it anew.
      if (highlighted) {
        pendingOrder = PendingOrder{};
      } else {
        IssueOrder(button.order);
      }
    }
    ui->Tooltip(id, tooltipOf(orderLabels, button.label, button.tooltip));
  }

  if (power) {
    SectionHeader(*ui, {x + 10 * s, row.y, 44 * s, row.h}, "POWER");
    const bool mixed = (doctrine.mixedMask & DoctrineFieldMask(kPowerSetting, false)) != 0;
    static constexpr std::array<std::string_view, 4> kSegments = {"Bal", "Wpn", "Shd", "Eng"};
    float sx = x + 56 * s;
    for (uint8_t i = 0; i < kSegments.size(); ++i) {
      const Rect rect{sx, row.y, 40 * s, row.h};
      // Each segment overlaps the one before by 1 unit so that neighbours share a border: at scale
      // 1 they start at 56, 95, 134 and 173 from x.
      sx = rect.x + rect.w - 1 * s;
      const uint64_t id = HudControlId::PowerButton(i);
      RegisterControl(id, rect);
      // The segment's index is also the power value compared here and sent in the command, so the
      // labels must stay in that order. With mixed ships none is lit, since the doctrine holds
      // only the first ship's value.
      if (ChipButton(*ui, id, rect, kSegments[i], !mixed && doctrine.doctrine.ship.power == i, true)) {
        BattleCommand command = SelectionTargets(selection);
        command.kind = static_cast<uint8_t>(battle::CommandKind::kSetPower);
        command.payload = i;
        Submit(std::move(command));
      }
      const OptionTexts option = DoctrineOptionInfo(kPowerSetting, i);
      ui->Tooltip(id, "Route power: " + std::string(option.label) + ". " + std::string(option.description) +
                          " Switching takes about five seconds.");
    }
    x += powerWidth;
  }

  // What is left for the battle buttons once the orders, the POWER group and one more gap are
  // taken off.
  const float space = row.x + row.w - (x + g);
  const auto widthOf = [&](const BattleButton& button) {
    return IconButtonWidth(*ui, button.labelled ? button.label : std::string_view(), true);
  };
  const auto fit = [&](size_t count) {
    // Starts at minus one gap because n buttons have n - 1 gaps between them: widths 100, 80 and
    // 60 with a gap of 4 make 248.
    float total = -g;
    for (size_t i = 0; i < count; ++i) total += widthOf(battle[i]) + g;
    return total <= space;
  };
  // A dropped button cannot be reached at all, where a missing label only sends the player to its
  // tooltip: Withdraw fleet gives up its label before Observe or Get Immediate Result is dropped.
  size_t shown = fit(3) ? 3 : 0;
  if (shown == 0) battle[0].labelled = false;
  // Tries three buttons again without the Withdraw fleet label, then two, then one. Buttons are
  // dropped from the end of the array, so Observe goes first and Withdraw fleet last. If not even
  // one fits, shown stays 0 and none is drawn.
  for (size_t count = 3; count >= 1 && shown == 0; --count) {
    if (fit(count)) shown = count;
  }
  float rightX = row.x + row.w;
  for (size_t i = 0; i < shown; ++i) {
    const BattleButton& button = battle[i];
    const float w = widthOf(button);
    const Rect rect{rightX - w, row.y, w, row.h};
    rightX = rect.x - g;
    RegisterControl(button.id, rect);
    if (IconButton(*ui, button.id, rect, button.icon, button.labelled ? button.label : std::string_view(), !finished,
                       button.highlighted)) {
      if (button.id == HudControlId::TakeCommandToggle) {
        SetObserving(!observing);
      } else if (button.id == HudControlId::ImmediateResult) {
        // A pending pick is dropped first, since no target can be chosen once the battle is being
        // resolved.
        pendingOrder = PendingOrder{};
        host->ResolveNow();
      } else {
        // Withdraw fleet only toggles its popup here and sends no command, so a single click
        // cannot pull the fleet out.
        TogglePopup(3, rect, 0);
      }
    }
    ui->Tooltip(button.id, tooltipOf(button.labelled, button.label, button.tooltip));
  }
  if (active) {
    // Rounded to a whole pixel so that the two one-pixel lines, dark and light side by side, stay
    // sharp. Their width is deliberately not scaled.
    const float sepX = std::round(rightX - 6 * s);
    Canvas& canvas = ui->GetCanvas();
    canvas.FillRect({sepX, row.y + 2 * s, 1, row.h - 4 * s}, 0xAA000000u);
    canvas.FillRect({sepX + 1, row.y + 2 * s, 1, row.h - 4 * s}, WithAlpha(ui->GetTheme().bevelLight, 40));
  }
}

// Shows the status text of one unit, chosen in this order: the unit under the pointer, the first
// selected unit still in play, then the screen's single selected unit. The last case covers a unit
// the HUD's own selection does not hold, such as an enemy.
void CommandHud::DrawIntentLine(const Rect& row) {
  const float s = ui->Scale();
  const Theme& theme = ui->GetTheme();
  const ScreenFrame& snapshot = screen->Snapshot();
  int32_t unit = screen->HoveredUnit();
  if (unit < 0) {
    for (const int32_t id : SelectedUnitIds()) {
      const UnitFacts* row = UnitTable::Find(snapshot.units, id);
      // Units out of play are passed over, so the line moves on to the next one that still has
      // something to report.
      if (row != nullptr && row->IsInPlay()) {
        unit = id;
        break;
      }
    }
  }
  if (unit < 0 && screen->Selection().size() == 1 && screen->Selection().front() != -1) {
    unit = screen->Selection().front();
  }
  const UnitFacts* chosen = unit >= 0 ? UnitTable::Find(snapshot.units, unit) : nullptr;
  SectionHeader(*ui, {row.x, row.y, 50 * s, row.h}, "INTENT");
  DrawWell(ui->GetCanvas(), {row.x + 48 * s, row.y - s, row.w - 48 * s, row.h + 2 * s}, theme, s);
  const float e = row.x + 54 * s;
  TextStyle style;
  style.vAlign = 1;
  // Reached when no unit was chosen, and also when the chosen id is not in the current snapshot.
  if (chosen == nullptr) {
    style.size = 11;
    style.colour = theme.textMuted;
    ui->Text({e, row.y, row.x + row.w - e, row.h}, kHoverHint, style);
    return;
  }
  const std::string name = std::string(NameOf(*screen, chosen->id)) + ":";
  const float nameWidth = ui->MeasureText(name, 12, true);
  style.size = 12;
  style.bold = true;
  style.colour = SideColor(theme, chosen->side);
  ui->Text({e, row.y, nameWidth + 2 * s, row.h}, name, style);
  // The status follows the measured name, so the name has to be measured with the same size and
  // weight it is drawn in, 12 and bold.
  const float from = e + nameWidth + 6 * s;
  style.bold = false;
  const bool empty = chosen->statusText.empty();
  style.colour = empty ? theme.textMuted : theme.text;
  ui->Text({from, row.y, row.x + row.w - from, row.h}, empty ? std::string_view("No orders") : chosen->statusText,
           style);
}

}  // namespace qor::battle_ui
