// The command HUD's popups: the host that keeps the one open popup valid and draws it above the panels,
// the doctrine option picker, the options panel and the fleet withdrawal's confirmation.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/doctrine_catalogue.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "battle_ui/styled_shapes.h"
#include "battle_ui/ui.h"

namespace qor::battle_ui {

namespace {

// The picker compares its setting with this so that the follow-up pick starts for a mission change
// and for no other setting.
constexpr uint8_t kMissionSetting = static_cast<uint8_t>(DoctrineSetting::kMission);
// The mission value SetDoctrineOption stores for the Escort row, tested in the picker after the
// write.
constexpr uint8_t kEscortMission = 1;
// DrawOptionsPanel offers these as chips and divides its row by a literal 5, so a sixth size needs
// that divisor changed too.
constexpr std::array<float, 5> kHudSizes = {0.85f, 1.0f, 1.15f, 1.3f, 1.5f};

// Works in two passes: the first wraps every description to find the full height, which PopupRect
// needs before anything is drawn, and the second draws the rows and takes the click. A click
// submits one setting and closes the popup.
void DrawDoctrinePicker(CommandHud& hud, Ui& ui, const EffectiveDoctrine& doctrine) {
  const float s = ui.Scale();
  const Theme& theme = ui.GetTheme();
  const uint8_t setting = hud.popup.variant;
  const bool squadron = hud.selection.kind == 1;
  const int32_t n = DoctrineOptionCount(setting);
  const bool mixed = (doctrine.mixedMask & DoctrineFieldMask(setting, squadron)) != 0;
  // A mixed field gives -1, which equals no row index, so no option is marked as the current one.
  const int32_t current = mixed ? -1 : DoctrineOptionOf(setting, squadron, doctrine.doctrine);

  const TextMeasurer& measurer = hud.screen->Measurer();
  // The pitch of one description line: ascent plus descent at the 10.5 text size, plus one scaled
  // unit of spacing. Measuring and drawing both use it, so they agree.
  const float m = measurer.Ascent(10.5f * s) + measurer.Descent(10.5f * s) + s;
  std::vector<std::vector<std::string>> descriptions;
  float height = 33 * s;
  for (int32_t j = 0; j < n; ++j) {
    descriptions.push_back(
        WrapText(measurer, DoctrineOptionInfo(setting, j).description, 10.5f * s, 300 * s, 2, false));
    // Must match the drawing loop, where a row takes 24 plus its lines and a gap of 2 follows. At
    // scale 1 with m at 14, three options of two lines each give 33 + 3 * (26 + 28) = 195.
    height += 26 * s + static_cast<float>(descriptions.back().size()) * m;
  }
  hud.popup.rect = hud.PopupRect(ui, 330 * s, height);
  const Rect content =
      PopupFrame(ui, HudControlId::DoctrinePickerFrame, hud.popup.rect, DoctrineSettingInfo(setting).name);

  int32_t chosen = -1;
  float y = content.y;
  // Stops after the clicked row; the rows below it go undrawn in this pass, which ends with the
  // popup closed.
  for (int32_t j = 0; j < n && chosen < 0; ++j) {
    const std::vector<std::string>& lines = descriptions[static_cast<size_t>(j)];
    const Rect row{content.x - 4 * s, y, content.w + 8 * s, 24 * s + static_cast<float>(lines.size()) * m};
    const uint64_t id = HudControlId::DoctrineOption(j);
    if (ui.HitRegion(id, row, true)) chosen = j;
    hud.RegisterControl(id, row);
    Canvas& canvas = ui.GetCanvas();
    if (j == current) {
      canvas.FillRect(row, theme.rowSelected);
    } else if (ui.HotId() == id) {
      canvas.FillRect(row, theme.rowHover);
    }
    DrawRadioDot(canvas, {content.x + s, y + 11.5f * s}, 2.5f * s, theme.accent, j == current);
    const OptionTexts option = DoctrineOptionInfo(setting, j);
    ui.Text({content.x + 8 * s, y + 3 * s, 300 * s, 17 * s}, option.label, RowText(12, theme.text, 0, j == current));
    for (size_t k = 0; k < lines.size(); ++k) {
      ui.Text({content.x + 8 * s, y + 20 * s + static_cast<float>(k) * m, 300 * s, m}, lines[k],
              RowText(10.5f, theme.textMuted));
    }
    y += row.h + 2 * s;
  }
  if (chosen < 0) return;

  // Starts from the whole effective doctrine and changes one setting in the copy. The mask passed
  // along names just that field, so the other values in the copy are not presented as changes.
  DoctrinePair next = doctrine.doctrine;
  SetDoctrineOption(setting, squadron, chosen, next);
  hud.SubmitDoctrineChange(next.ship, next.flight, DoctrineFieldMask(setting, squadron));
  hud.ClosePopup();
  // Escort needs a ship or flight to cover, so the choice leads straight into picking one. Testing
  // the setting as well keeps a change of, say, Rearm on a flight already escorting from starting
  // a pick.
  if (setting == kMissionSetting && next.flight.mission == kEscortMission) hud.BeginPick(PickMode::kProtect);
}

// Rounds instead of truncating, since 1.15f is not exactly 1.15 and its product could fall just
// short of 115; the label is then "115%".
std::string SizeLabel(float size) { return std::to_string(static_cast<int32_t>(std::lround(size * 100))) + "%"; }

// Lays out three sections from the top down, each placed from the one before. The controls edit a
// copy of the preferences, which is handed over once at the end.
void DrawOptionsPanel(CommandHud& hud, Ui& ui) {
  const float s = ui.Scale();
  const float b = 22 * s;
  hud.popup.rect = hud.PopupRect(ui, 340 * s, 243 * s);
  const Rect c = PopupFrame(ui, HudControlId::OptionsFrame, hud.popup.rect, "OPTIONS");
  // Each tooltip beside the panel, not over the rows below the one it explains.
  const Rect& panel = hud.popup.rect;
  HudPreferences next = hud.prefs;
  bool changed = false;

  SectionHeader(ui, {c.x, c.y, c.w, 16 * s}, "AUTO-PAUSE WHEN");
  for (int32_t i = 0; i < kAutoPauseEventCount; ++i) {
    const AutoPauseEventRow& event = AutoPauseEventInfo(i);
    const uint64_t id = HudControlId::AutoPauseToggle(static_cast<uint8_t>(i));
    const Rect row{c.x, c.y + 18 * s + static_cast<float>(i) * b, c.w, b};
    uint8_t& flag = next.autoPause[static_cast<size_t>(i)];
    // The preference is a byte and the checkbox works on a bool, so the value is converted both
    // ways: any nonzero byte reads as on, and a change writes back exactly 1 or 0.
    bool on = flag != 0;
    if (ui.Checkbox(id, row, event.label, on)) {
      flag = on ? 1 : 0;
      changed = true;
    }
    ui.Tooltip(id, event.description, panel);
    hud.RegisterControl(id, row);
  }

  // Leaves room for four toggle rows, so the 4 has to keep step with kAutoPauseEventCount. At
  // scale 1 the header sits at 18 + 4 * 22 + 8 = 114 below the content's top.
  const float paletteHeader = c.y + 18 * s + 4 * b + 8 * s;
  SectionHeader(ui, {c.x, paletteHeader, c.w, 16 * s}, "FACTION COLOURS");
  const float paletteTop = paletteHeader + 18 * s;
  // Each chip is one scaled unit wider than its half, so the two overlap slightly instead of
  // leaving a seam.
  const Rect standard{c.x, paletteTop, c.w / 2 + s, b};
  const Rect safe{c.x + c.w / 2, paletteTop, c.w / 2 + s, b};
  const uint64_t standardId = HudControlId::PaletteChoice(0);
  const uint64_t safeId = HudControlId::PaletteChoice(1);
  const bool standardClicked = ChipButton(ui, standardId, standard, "Standard", next.colourBlind == 0, true);
  const bool safeClicked =
      ChipButton(ui, safeId, safe, "Colour-blind safe", next.colourBlind == 1 && !standardClicked, true);
  ui.Tooltip(standardId, "The original red Alliance and green Empire.", panel);
  ui.Tooltip(safeId, "Orange Alliance and sky-blue Empire, distinct for every common colour blindness.", panel);
  hud.RegisterControl(standardId, standard);
  hud.RegisterControl(safeId, safe);
  // The choice is stored after both chips are drawn, so the two calls above compare against the
  // same old value.
  if (safeClicked) {
    next.colourBlind = 1;
  } else if (standardClicked) {
    next.colourBlind = 0;
  }
  // Counts clicks, not differences: pressing the choice already in force also leads to
  // ApplyPreferences.
  changed = changed || safeClicked || standardClicked;

  const float sizeHeader = paletteTop + b + 8 * s;
  SectionHeader(ui, {c.x, sizeHeader, c.w, 16 * s}, "HUD SIZE");
  for (size_t i = 0; i < kHudSizes.size(); ++i) {
    const uint64_t id = HudControlId::HudSizeChoice(static_cast<int32_t>(i));
    const Rect chip{c.x + static_cast<float>(i) * c.w / 5, sizeHeader + 18 * s, c.w / 5 + s, b};
    // The tolerance absorbs float error in a stored scale. The sizes lie at least 0.15 apart, so
    // one scale cannot match two of them, and a scale away from all five lights no chip.
    if (ChipButton(ui, id, chip, SizeLabel(kHudSizes[i]), std::fabs(next.scale - kHudSizes[i]) < 0.01f, true)) {
      next.scale = kHudSizes[i];
      changed = true;
    }
    ui.Tooltip(id, "Scale the HUD's text, panels and markers.", panel);
    hud.RegisterControl(id, chip);
  }

  // Comes last so that a new HUD size cannot alter the layout halfway through; everything above
  // was placed with the scale read at the start.
  if (changed) hud.ApplyPreferences(next);
}

// Centres a dialog of fixed size in the viewport over a backdrop that covers all of it. Only the
// confirm button gives the order; the backdrop and the other button just close.
void DrawWithdrawConfirmation(CommandHud& hud, Ui& ui) {
  const float s = ui.Scale();
  const Theme& theme = ui.GetTheme();
  const Rect& view = ui.Viewport();
  // A click that lands on the backdrop cancels, and the early return means the dialog is not drawn
  // again in that pass.
  if (ui.HitRegion(HudControlId::WithdrawBackdrop, view, true)) {
    hud.ClosePopup();
    return;
  }
  ui.GetCanvas().FillRect(view, 0x78000000u);

  const float w = 400 * s;
  const float h = 140 * s;
  hud.popup.rect = {view.x + (view.w - w) / 2, view.y + (view.h - h) / 2, w, h};
  const Rect c = PopupFrame(ui, HudControlId::WithdrawDialogFrame, hud.popup.rect, "WITHDRAW CONFIRMATION");
  ui.Text({c.x, c.y, c.w, 18 * s}, "Are you sure you wish to order a fleet withdrawal?",
          RowText(13, theme.text, 0, true));
  const std::vector<std::string> lines =
      WrapText(hud.screen->Measurer(),
               "Every ship spools its hyperdrive and jumps as soon as it can. Ships held by a tractor beam or an "
               "enemy gravity well keep fighting until they can leave.",
               11 * s, c.w, 3, false);
  for (size_t k = 0; k < lines.size(); ++k) {
    ui.Text({c.x, c.y + 20 * s + 14 * s * static_cast<float>(k), c.w, 14 * s}, lines[k],
            RowText(11, theme.textMuted));
  }

  // The offset is two buttons of 150 plus a gap of 8, which makes 308: this button ends 158 short
  // of the right edge and the next starts 150 short of it.
  const Rect confirm{c.x + c.w - 308 * s, c.y + c.h - 26 * s, 150 * s, 26 * s};
  hud.RegisterControl(HudControlId::ConfirmWithdrawFleet, confirm);
  const bool confirmed =
      IconButton(ui, HudControlId::ConfirmWithdrawFleet, confirm, HudIcon::WithdrawFleet, "Withdraw fleet", true, true);
  ui.Tooltip(HudControlId::ConfirmWithdrawFleet, "Order every ship and squadron to leave the battle.");
  if (confirmed) {
    hud.ClosePopup();
    hud.WithdrawFleet();
    // Returning here keeps the second button from being handled once the order has been given.
    return;
  }
  const Rect keep{c.x + c.w - 150 * s, c.y + c.h - 26 * s, 150 * s, 26 * s};
  hud.RegisterControl(HudControlId::KeepFighting, keep);
  if (IconButton(ui, HudControlId::KeepFighting, keep, HudIcon::Close, "Keep fighting", true, false)) {
    hud.ClosePopup();
  }
  ui.Tooltip(HudControlId::KeepFighting, "Close this without ordering anything (Esc).");
}

}  // namespace

// Checks that the open popup is still valid before drawing it. Kind 0 means none is open, 1 is the
// picker, 2 the options panel and 3 the withdrawal dialog.
void CommandHud::DrawPopup() {
  if (popup.kind == 0) return;
  // The picker belongs to the selection held in the snapshot. Closing it when the selection
  // changes or empties keeps a choice made for one group from being applied to another.
  if (popup.kind == 1 && (selection.IsEmpty() || selection != popup.snapshot)) {
    ClosePopup();
    return;
  }
  // A press on some other control ends the picker and the options panel; the withdrawal dialog is modal.
  if (popup.kind != 3 && ui->ActiveId() != 0 && popup.rect.w > 0 && popup.rect.h > 0 &&
      !popup.rect.Contains(ui->PressPos()) && !popup.anchor.Contains(ui->PressPos())) {
    // The rect is the one a draw function stored on an earlier pass, so the test is skipped while
    // it has no area. It looks at where the press began, so a drag that starts inside and leaves
    // does not close the popup, and a press on the anchor is spared too.
    ClosePopup();
    return;
  }
  switch (popup.kind) {
    case 1:
      DrawDoctrinePicker(*this, *ui, ComputeEffectiveDoctrine());
      break;
    case 2:
      DrawOptionsPanel(*this, *ui);
      break;
    case 3:
      DrawWithdrawConfirmation(*this, *ui);
      break;
    default:
      break;
  }
}

}  // namespace qor::battle_ui
