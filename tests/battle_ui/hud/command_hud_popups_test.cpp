// The command HUD's popups through the screen: which changes and presses close the one open popup, the
// doctrine option picker, the options panel, the fleet withdrawal's confirmation, and the order bar's
// measure. Presses and releases go through the screen as the host sends them; the pictures are compared
// with committed draw-list dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "battle_ui/hud/doctrine_catalogue.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

using battle::CommandKind;

// Each test builds the battle with Fleet(), attaches a CommandHud and then alternates input with
// Frame(). The HUD takes a press or click while it draws, and FindControl knows a control only by
// the rectangle of a drawn frame, so the order of events and frames is part of what is tested. One
// popup is open at a time, told apart by popup.kind: 0 none, 1 the doctrine picker, 2 the options
// panel, 3 the withdrawal dialog. Results are read from the HUD's members, the commands recorded
// by the source, the stored settings and the canvas's draw list.
class HudPopupsTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  // Own loose ships 0-2, own squadrons 3-4 in flight 1, own ships 5-6 in task force 0, enemy ship 10.
  void Fleet() {
    // The arguments are id, side, kind and group. A unit given no group stays loose, so ships 0-2
    // can be selected together without the selection turning into a group.
    for (int32_t id = 0; id < 3; ++id) Unit(id, 0);
    Unit(3, 0, 1, 1);
    Unit(4, 0, 1, 1);
    Unit(5, 0, 0, 0);
    Unit(6, 0, 0, 0);
    Unit(10, 1);
    // The member lists repeat the group ids given to the units above; the two have to agree when a
    // unit is added or moved.
    Group(0, 0, false, {5, 6}, "Home Guard");
    Group(1, 0, true, {3, 4}, "Lancers");
  }
  // A press held over a frame; its release comes separately.
  void PressAt(Vec2 at) {
    // The pointer has to be over the spot before the button goes down, because the press is judged
    // by what lies under it.
    Move(at);
    screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
    // This frame runs with the button still down, so a popup that closes here closes on the press
    // and not on the release.
    Frame();
  }
  // Draws no frame, so a caller that wants the HUD to react to the release calls Frame() itself.
  // Releasing at -100,-100 ends a press with no control under the pointer.
  void Release(Vec2 at) {
    screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
  }
  // Aims at the rectangle from the last drawn frame, so the control must have been drawn already.
  // A failed ASSERT leaves only this helper: the calling test goes on after it.
  void Click(uint64_t control) {
    const std::optional<Rect> rect = hud->FindControl(control);
    ASSERT_TRUE(rect.has_value()) << std::hex << control;
    ClickAt(Centre(*rect));
  }
  // Goes through the doctrine card as a player would, starting from a closed popup. The click's
  // frame opens the picker; the extra frame draws it, which makes its rows findable.
  void OpenCard(uint8_t setting) {
    Click(HudControlId::DoctrineCard(setting));
    ASSERT_EQ(hud->popup.kind, 1);
    Frame();
  }
  size_t Count(const std::function<bool(const DrawCommand&)>& test) const {
    return static_cast<size_t>(std::count_if(canvas.Commands().begin(), canvas.Commands().end(), test));
  }
  // The last text drawn with these words: the popup's, above a panel's of the same words.
  bool Bold(std::string_view text) const {
    // Each match overwrites the one before, so the topmost text wins. "Withdraw fleet", for
    // example, labels both an order bar button and a button of the dialog.
    const TextCmd* last = nullptr;
    for (const DrawCommand& command : canvas.Commands()) {
      if (const auto* t = std::get_if<TextCmd>(&command); t != nullptr && t->text == text) last = t;
    }
    // A text that was not drawn also gives false, so EXPECT_FALSE(Bold(...)) shows that a text is
    // not marked, not that it is there.
    return last != nullptr && last->bold;
  }
  // The popup alone, drawn through a Ui of its own after the screen's frame.
  void CheckPopup(const char* name) {
    // Lets the screen settle the popup first, with the current selection and scale, before the
    // popup is drawn by itself.
    Frame();
    canvas.Clear();
    Ui ui(screen->GetUi().GetTheme());
    // Theme, measurer, viewport and clock are the screen's own, so the lone popup is laid out as
    // it would be on the screen.
    ui.BeginFrame(canvas, measurer, screen->Viewport(), screen->Clock());
    // DrawPopup draws through hud->ui, so the pointer is turned to the local Ui for this one call.
    hud->ui = &ui;
    hud->DrawPopup();
    ui.EndFrame();
    // The local Ui dies at the end of this helper; without this line the next frame would draw
    // through a dangling pointer.
    hud->ui = &screen->GetUi();
    EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/" + name,
                                      test::BuildFolder("draw_list_differences")));
  }
};

// ---- the popup host ----

TEST_F(HudPopupsTest, ThePickerClosesInTheNextFrameWhenTheSelectionItCameFromChanges) {
  Fleet();
  CommandHud& hud = Attach();
  struct Case {
    const char* what;
    std::function<void(HudPopupsTest&)> change;
  };
  // The first four cases change the selection itself. The last two edit the snapshot the popup
  // took when it opened, which has the same effect as a selection differing only in order or only
  // in group id.
  const std::vector<Case> cases = {
      {"nothing selected", [](HudPopupsTest& t) { t.Select({}); }},
      {"another group", [](HudPopupsTest& t) { t.hud->SelectGroup(0); }},
      {"squadrons instead of ships", [](HudPopupsTest& t) { t.Select({3, 4}); }},
      {"a squadron left out", [](HudPopupsTest& t) { t.Select({0, 1, 3}); }},
      {"the same units in another order", [](HudPopupsTest& t) { t.hud->popup.snapshot.unitIds = {1, 0}; }},
      {"another group id", [](HudPopupsTest& t) { t.hud->popup.snapshot.groupId = 7; }},
  };
  for (const Case& c : cases) {
    // Two loose ships, so the snapshot starts with units 0 and 1 in this order and no group.
    Select({0, 1});
    OpenCard(1);
    Frame();
    ASSERT_EQ(hud.popup.kind, 1) << c.what;  // the same selection keeps it
    c.change(*this);
    Frame();
    EXPECT_EQ(hud.popup.kind, 0) << c.what;
    // In the last case the snapshot's group id was set to 7, so reading -1 here shows that closing
    // resets it.
    EXPECT_EQ(hud.popup.snapshot.groupId, -1) << c.what;
    // The rectangle goes back to zero as well, so a closed popup leaves no area behind.
    EXPECT_EQ(hud.popup.rect, Rect{}) << c.what;
  }
}

// The press alone decides, before any release. Presses inside the popup, on its anchor or on the
// empty plane keep it open; a press on any other control, here the attack button, closes it.
TEST_F(HudPopupsTest, APressOnAnotherControlClosesThePickerAndTheOptionsButNotTheWithdrawalDialog) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  Select({0, 1});
  // The points are taken once, before a popup opens, and serve both rounds of the loop.
  const Vec2 attack = Centre(*hud.FindControl(HudControlId::OrderButton(0)));
  const Vec2 anchor = Centre(*hud.FindControl(HudControlId::DoctrineCard(1)));
  const Vec2 plane = {640, 300};  // no control there
  for (const uint8_t kind : {uint8_t{1}, uint8_t{2}}) {
    const auto open = [&] {
      if (kind == 1) {
        OpenCard(1);
      } else {
        // The options panel gets the doctrine card as its anchor too, so the same three points are
        // inside, anchor and plane for both kinds.
        hud.TogglePopup(2, *hud.FindControl(HudControlId::DoctrineCard(1)), 0);
        Frame();
      }
      ASSERT_EQ(hud.popup.kind, kind);
    };
    open();
    // Just inside the popup's top left corner.
    const Vec2 inside = {hud.popup.rect.x + 2, hud.popup.rect.y + 2};
    for (const Vec2 at : {inside, anchor, plane}) {
      PressAt(at);
      EXPECT_EQ(hud.popup.kind, kind) << int(kind) << " at " << at.x << "," << at.y;
      // Letting go outside the window ends the press away from the control it began on.
      screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, -100, -100, 0, false));
      Frame();
      if (hud.popup.kind != kind) open();  // the anchor's release toggles it
    }
    // The attack button is a control that is neither in the popup nor its anchor, so this press
    // closes the popup while the button is still down.
    PressAt(attack);
    EXPECT_EQ(hud.popup.kind, 0) << int(kind);
    Release({-100, -100});
    Frame();
  }
  // The withdrawal dialog ignores both rules.
  hud.TogglePopup(3, *hud.FindControl(HudControlId::WithdrawFleetButton), 0);
  Frame();
  // Swapping ships 0 and 1 for squadron 3 would close the picker; the dialog must survive it.
  Select({3});
  PressAt({hud.popup.rect.x + 2, hud.popup.rect.y + 2});
  EXPECT_EQ(hud.popup.kind, 3);
  Release({-100, -100});
  Frame();
  EXPECT_EQ(hud.popup.kind, 3);
  // Only the press is sent. The backdrop closes the dialog on a full click, so holding the button
  // there changes nothing yet.
  PressAt({100, 100});  // held on the backdrop, outside the dialog and its anchor
  EXPECT_EQ(hud.popup.kind, 3);
}

TEST_F(HudPopupsTest, EscClosesEachPopupAfterAPendingPick) {
  Fleet();
  CommandHud& hud = Attach();
  Select({0, 1});
  for (const uint8_t kind : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    // An empty anchor is enough, as Esc does not depend on where the popup stands. The last
    // argument is the doctrine setting the picker shows.
    hud.TogglePopup(kind, {}, 1);
    Frame();
    ASSERT_EQ(hud.popup.kind, kind);
    hud.pendingOrder.mode = PickMode::kAttack;  // a pick armed meanwhile goes first
    screen->HandleEvent(BattleHostEvent::Key(static_cast<uint8_t>(BattleKey::kEscape), true));
    // Both key presses are checked without a frame between them: Esc acts when its event arrives.
    // One press cancels one thing, the pick first and then the popup.
    EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
    EXPECT_EQ(hud.popup.kind, kind);
    screen->HandleEvent(BattleHostEvent::Key(static_cast<uint8_t>(BattleKey::kEscape), true));
    EXPECT_EQ(hud.popup.kind, 0) << int(kind);
  }
}

// ---- the doctrine option picker ----

TEST_F(HudPopupsTest, ThePickerListsEverySettingsOptionsAboveItsAnchorWithDescriptionsOfAtMostTwoLines) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  // The number of options of each setting, by setting index. Settings 0-9 belong to ships and
  // 10-13 to flights; a setting added to the catalogue needs an entry here and a higher loop
  // limit.
  const std::array<int32_t, 14> counts = {7, 3, 6, 4, 6, 3, 6, 4, 6, 5, 4, 2, 3, 3};
  // The height of one description line: the font's ascent and descent at size 10.5, plus 1.
  const float m = measurer.Ascent(10.5f) + measurer.Descent(10.5f) + 1;
  bool cut = false;
  for (uint8_t setting = 0; setting < 14; ++setting) {
    // Flight settings need squadrons selected. 3 and 4 together are the whole of flight 1.
    Select(setting >= 10 ? std::vector<int32_t>{3, 4} : std::vector<int32_t>{0, 1});
    const Rect anchor{600, 600, 80, 30};
    hud.TogglePopup(1, anchor, setting);
    Frame();
    ASSERT_EQ(hud.popup.kind, 1);
    EXPECT_NE(FindText(DoctrineSettingInfo(setting).name), nullptr) << int(setting);
    // The popup's height without its rows; each row then adds its own height and 2 more. Two rows
    // with one-line descriptions would give 33 + 2 * (24 + m + 2).
    float height = 33;
    for (int32_t j = 0; j < counts[setting]; ++j) {
      const std::optional<Rect> row = hud.FindControl(HudControlId::DoctrineOption(j));
      ASSERT_TRUE(row.has_value()) << int(setting) << " " << j;
      // The description's lines under the label, muted, each m high.
      const size_t lines = Count([&](const DrawCommand& c) {
        const auto* t = std::get_if<TextCmd>(&c);
        // Colour and position together pick out the description: the label has another colour, and
        // other rows' descriptions lie outside this rectangle.
        return t != nullptr && t->colour == screen->GetUi().GetTheme().textMuted && row->Contains(t->pos);
      });
      EXPECT_GE(lines, 1u);
      EXPECT_LE(lines, 2u);
      // 24 for the label's part and m for each description line, so a row grows with its text
      // instead of having a fixed height.
      EXPECT_FLOAT_EQ(row->h, 24 + static_cast<float>(lines) * m) << int(setting) << " " << j;
      // Comes to 322, 8 less than the popup's width of 330.
      EXPECT_EQ(row->w, 330 - 16 + 8);
      height += row->h + 2;
    }
    // The index one past the end must be missing; with the loop above this makes the count exact.
    EXPECT_FALSE(hud.FindControl(HudControlId::DoctrineOption(counts[setting])).has_value()) << int(setting);
    EXPECT_EQ(hud.popup.rect.w, 330);
    EXPECT_NEAR(hud.popup.rect.h, height, 1e-3) << int(setting);
    EXPECT_EQ(hud.popup.rect.x, anchor.x);
    // The popup ends 4 above its anchor: with the anchor at 600 its bottom edge is at 596,
    // whatever its height.
    EXPECT_NEAR(hud.popup.rect.y + hud.popup.rect.h + 4, anchor.y, 1e-3);
    for (const DrawCommand& c : canvas.Commands()) {
      if (const auto* t = std::get_if<TextCmd>(&c); t != nullptr && t->text.ends_with("...")) cut = true;
    }
    // Closed by hand so that the next round's toggle opens a popup for the next setting.
    hud.ClosePopup();
  }
  EXPECT_TRUE(cut);  // some description runs to three lines and is cut
}

TEST_F(HudPopupsTest, AClickSendsThatSettingAloneAndClosesAndAMixedSettingMarksNoRow) {
  Fleet();
  // Ships 0 and 1 disagree on the range, which makes setting 1 mixed for the selection.
  Details(0).shipDoctrine.range = 0;
  Details(1).shipDoctrine.range = 2;
  CommandHud& hud = Attach();
  Layout(1280, 720);
  Select({0, 1});
  OpenCard(1);
  const Theme& theme = screen->GetUi().GetTheme();
  // A thickness of 0 or less means a filled rectangle, so outlines in the same colour are not
  // counted.
  const auto filledSelected = [&](const DrawCommand& c) {
    const auto* f = std::get_if<RectCmd>(&c);
    return f != nullptr && f->thickness <= 0 && f->colour == theme.rowSelected;
  };
  EXPECT_EQ(Count(filledSelected), 0u);
  for (int32_t j = 0; j < 3; ++j) EXPECT_FALSE(Bold(DoctrineOptionInfo(1, j).label)) << j;
  const size_t sent = source.commands.size();
  Click(HudControlId::DoctrineOption(1));
  EXPECT_EQ(hud.popup.kind, 0);
  // In the frame of the click the rows below the chosen one are not drawn.
  EXPECT_TRUE(hud.FindControl(HudControlId::DoctrineOption(1)).has_value());
  // Drawing stops at the chosen row, so row 2 never registered its rectangle in this frame
  // although row 1 did.
  EXPECT_FALSE(hud.FindControl(HudControlId::DoctrineOption(2)).has_value());
  EXPECT_EQ(FindText(DoctrineOptionInfo(1, 2).label), nullptr);
  ASSERT_EQ(source.commands.size(), sent + 1);
  const BattleCommand& command = source.commands.back();
  EXPECT_EQ(command.kind, static_cast<uint8_t>(CommandKind::kSetShipDoctrine));
  EXPECT_EQ(command.units, (std::vector<int32_t>{0, 1}));
  const auto& change = std::get<battle::ShipDoctrineChange>(command.payload);
  // The mask names the one field of setting 1. The change carries a whole set of values, and the
  // mask tells which of them are meant.
  EXPECT_EQ(change.setMask, DoctrineFieldMask(1, false));
  // Reading the option back out of the sent values gives 1, the row that was clicked.
  EXPECT_EQ(DoctrineOptionOf(1, false, {change.values, {}}), 1);
  // Once they agree the current option is marked, and only it.
  Details(1).shipDoctrine.range = 0;
  OpenCard(1);
  EXPECT_EQ(Count(filledSelected), 1u);
  // The expected label is worked out from ship 0's doctrine through DoctrineOptionOf, so the test
  // does not assume that a range value equals its row number.
  EXPECT_TRUE(Bold(DoctrineOptionInfo(1, DoctrineOptionOf(1, false, {Details(0).shipDoctrine, {}})).label));
}

TEST_F(HudPopupsTest, EscortForFlightsClosesThePickerAndArmsTheProtectPick) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  // Selecting flight 1 brings up the flight settings; the frame after it draws their cards so that
  // OpenCard can find number 10.
  hud.SelectGroup(1);
  Frame();
  OpenCard(10);
  Click(HudControlId::DoctrineOption(1));
  EXPECT_EQ(hud.popup.kind, 0);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kProtect);
  const BattleCommand& command = source.commands.back();
  EXPECT_EQ(command.kind, static_cast<uint8_t>(CommandKind::kSetFlightDoctrine));
  // The order is addressed to the group, not to squadrons 3 and 4 one by one.
  EXPECT_EQ(command.groups, (std::vector<int32_t>{1}));
  EXPECT_EQ(std::get<battle::FlightDoctrineChange>(command.payload).setMask, DoctrineFieldMask(10, true));
  // Another mission arms nothing.
  hud.pendingOrder = {};
  OpenCard(10);
  Click(HudControlId::DoctrineOption(0));
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  // With nothing selected the pick says so instead.
  Select({});
  // With no units to carry out the order the pick is refused: the mode stays at none and the
  // reason goes out as a line.
  hud.BeginPick(PickMode::kProtect);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  EXPECT_EQ(LastLine(), "Select ships or a group first");
}

TEST_F(HudPopupsTest, PicturesOfThePickerWithACurrentOptionAndWithAMixedSetting) {
  Fleet();
  // Ships 0 and 1 agree and ship 2 differs, so the first picture has a current option and adding
  // ship 2 makes the second one mixed.
  Details(0).shipDoctrine.range = 1;
  Details(1).shipDoctrine.range = 1;
  Details(2).shipDoctrine.range = 2;
  CommandHud& hud = Attach();
  Layout(1280, 720);
  Select({0, 1});
  hud.TogglePopup(1, {600, 600, 80, 30}, 1);
  CheckPopup("hud_picker_current.txt");
  // The changed selection closes the first picker, so the toggle below opens a new one instead of
  // closing the old.
  Select({0, 1, 2});
  hud.TogglePopup(1, {600, 600, 80, 30}, 1);
  CheckPopup("hud_picker_mixed.txt");
}

// ---- the options panel ----

TEST_F(HudPopupsTest, TheOptionsPanelWritesEachChangeAtOnceAndStaysOpen) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  hud.TogglePopup(2, {900, 600, 24, 24}, 0);
  Frame();
  EXPECT_EQ(hud.popup.rect.w, 340);
  EXPECT_EQ(hud.popup.rect.h, 243);
  // Opening the panel stores nothing, so each value found later was written by a click.
  ASSERT_TRUE(settings.Values().empty());
  // The 100% chip at 1.0 is still a change.
  Click(HudControlId::HudSizeChoice(1));
  EXPECT_EQ(settings.Get("battle.hud.scale_percent"), "100");
  EXPECT_EQ(hud.popup.kind, 2);
  // Each toggle flips its flag alone.
  const std::array<const char*, 4> keys = {"gravity_well", "withdraw_threshold", "carrier_lost", "nullbeam"};
  // The first three flags start off and the nullbeam flag starts on, so one click on each gives 1,
  // 1, 1 and 0.
  for (uint8_t i = 0; i < 4; ++i) {
    // Comparing the whole preferences with a copy that differs in one flag shows that the click
    // touched nothing else.
    const HudPreferences before = hud.prefs;
    Click(HudControlId::AutoPauseToggle(i));
    EXPECT_EQ(settings.Get(std::string("battle.hud.autopause.") + keys[i]), i == 3 ? "0" : "1") << keys[i];
    HudPreferences expected = before;
    expected.autoPause[i] = i == 3 ? 0 : 1;
    EXPECT_EQ(hud.prefs, expected) << keys[i];
  }
  // In the frame of a click on "Standard" the colour-blind chip already draws unselected.
  Click(HudControlId::PaletteChoice(1));
  EXPECT_EQ(settings.Get("battle.hud.palette"), "colorblind");
  // "Standard" is drawn before the chip that was clicked, so in the click's own frame it still
  // looked selected. It takes another frame for both chips to show the new choice.
  Frame();
  EXPECT_TRUE(Bold("Colour-blind safe"));
  EXPECT_FALSE(Bold("Standard"));
  Click(HudControlId::PaletteChoice(0));
  EXPECT_FALSE(Bold("Colour-blind safe"));
  EXPECT_EQ(settings.Get("battle.hud.palette"), "standard");
  EXPECT_EQ(hud.prefs.colourBlind, 0);
  // Every size, each chip cw/5 + s wide at cw/5 steps.
  const std::array<std::pair<const char*, float>, 5> sizes = {
      {{"85", 0.85f}, {"100", 1.0f}, {"115", 1.15f}, {"130", 1.3f}, {"150", 1.5f}}};
  for (int32_t i = 0; i < 5; ++i) {
    Click(HudControlId::HudSizeChoice(i));
    EXPECT_EQ(settings.Get("battle.hud.scale_percent"), sizes[i].first);
    EXPECT_FLOAT_EQ(hud.prefs.scale, sizes[i].second);
    // The click's frame was laid out at the old scale; this one is drawn at the new scale, which
    // the measurements below rely on.
    Frame();
    const float s = screen->GetUi().Scale();
    EXPECT_FLOAT_EQ(s, sizes[i].second);
    EXPECT_NE(FindText(std::string(sizes[i].first) + "%"), nullptr);
    EXPECT_TRUE(Bold(std::string(sizes[i].first) + "%"));
    const Rect first = *hud.FindControl(HudControlId::HudSizeChoice(0));
    const Rect second = *hud.FindControl(HudControlId::HudSizeChoice(1));
    // At 150% cw is 510 - 24 = 486, so chips start every 97.2 and are 98.7 wide: each overlaps the
    // next by s, here 1.5.
    const float cw = 340 * s - 16 * s;
    EXPECT_NEAR(first.w, cw / 5 + s, 1e-3);
    EXPECT_NEAR(second.x - first.x, cw / 5, 1e-3);
    EXPECT_EQ(hud.popup.kind, 2);
  }
}

TEST_F(HudPopupsTest, TheOptionsPanelsLabelsAndTooltipsAreTheSystemsTexts) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  hud.TogglePopup(2, {900, 600, 24, 24}, 0);
  Frame();
  for (const char* text : {"OPTIONS", "AUTO-PAUSE WHEN", "FACTION COLOURS", "HUD SIZE", "Gravity well active",
                           "Ship below withdraw threshold", "Carrier lost", "Nullbeam charged", "Standard",
                           "Colour-blind safe", "85%", "100%", "115%", "130%", "150%"}) {
    EXPECT_NE(FindText(text), nullptr) << text;
  }
  const std::vector<std::pair<uint64_t, std::string>> tooltips = {
      {HudControlId::AutoPauseToggle(0),
       "Pause when an enemy gravity-well projector enters the battle, stopping all your jumps."},
      {HudControlId::AutoPauseToggle(1), "Pause when one of your ships falls below its doctrine's withdrawal threshold."},
      {HudControlId::AutoPauseToggle(2), "Pause when one of your carriers is destroyed."},
      {HudControlId::AutoPauseToggle(3), "Pause when a Ossarak nullbeam finishes charging."},
      {HudControlId::PaletteChoice(0), "The original red Alliance and green Empire."},
      {HudControlId::PaletteChoice(1), "Orange Alliance and sky-blue Empire, distinct for every common colour blindness."},
      {HudControlId::HudSizeChoice(4), "Scale the HUD's text, panels and markers."},
  };
  // Control ids are hashes, so a mismatch prints the id in hexadecimal.
  for (const auto& [id, text] : tooltips) EXPECT_EQ(TooltipOf(id), text) << std::hex << id;
  EXPECT_TRUE(settings.Values().empty());  // looking changes nothing
}

TEST_F(HudPopupsTest, AnOptionsTooltipStandsOffThePanelNotOverTheRowsBelowItsOwn) {
  Fleet();
  CommandHud& hud = Attach();
  // Beside the panel in a wide window; under it where the window is too narrow for that.
  for (const int32_t width : {1280, 640}) {
    Layout(width, width == 1280 ? 720 : 480);
    // A panel 340 wide leaves at most 300 of a 640 wide window beside it, which is what pushes the
    // tooltip under the panel there.
    hud.TogglePopup(2, {static_cast<float>(width) - 380, 300, 24, 24}, 0);
    Frame();
    ASSERT_EQ(hud.popup.kind, 2) << width;
    for (uint8_t i = 0; i < 4; ++i) {
      const std::string tooltip = TooltipOf(HudControlId::AutoPauseToggle(i));
      ASSERT_FALSE(tooltip.empty()) << width << " " << int{i};
      // The tooltip's lines come after the panel's last text.
      size_t after = 0;
      // Keeps the last match, so the search below starts behind everything the panel itself wrote.
      for (size_t k = 0; k < canvas.Commands().size(); ++k) {
        const auto* t = std::get_if<TextCmd>(&canvas.Commands()[k]);
        if (t != nullptr && t->text == "150%") after = k;
      }
      bool drawn = false;
      for (size_t k = after + 1; k < canvas.Commands().size(); ++k) {
        const auto* t = std::get_if<TextCmd>(&canvas.Commands()[k]);
        // A wrapped tooltip is drawn as several texts, each a piece of the whole, so a piece is
        // recognised by being contained in it. Empty texts are skipped because every string
        // contains the empty one.
        if (t == nullptr || t->text.empty() || tooltip.find(t->text) == std::string::npos) continue;
        drawn = true;
        // The box the line covers, from its position, its measured width and the font's height.
        const Rect line{t->pos.x, t->pos.y, measurer.MeasureText(t->text, t->size, false),
                        measurer.Ascent(t->size) + measurer.Descent(t->size)};
        EXPECT_FALSE(Overlaps(line, hud.popup.rect)) << width << " " << t->text;
      }
      // Without this the test would also pass when no tooltip line was found at all.
      EXPECT_TRUE(drawn) << width << " " << int{i};
    }
    hud.ClosePopup();
  }
}

TEST_F(HudPopupsTest, PicturesOfTheOptionsPanelInBothPalettesAndAtOneAndAHalf) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  hud.TogglePopup(2, {900, 600, 24, 24}, 0);
  CheckPopup("hud_options_standard.txt");
  HudPreferences prefs = hud.prefs;
  prefs.colourBlind = 1;
  hud.ApplyPreferences(prefs);
  CheckPopup("hud_options_colour_blind.txt");
  // Back to the standard palette, so the third picture differs from the first in scale alone.
  prefs.colourBlind = 0;
  prefs.scale = 1.5f;
  hud.ApplyPreferences(prefs);
  CheckPopup("hud_options_scale_1_5.txt");
}

// ---- the withdrawal confirmation ----

TEST_F(HudPopupsTest, TheWithdrawalDialogIsCentredAndOnlyItsButtonsAndTheBackdropAct) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  Click(HudControlId::WithdrawFleetButton);
  ASSERT_EQ(hud.popup.kind, 3);
  Frame();
  // Centred in 1280 by 720: (1280 - 400) / 2 = 440 and (720 - 140) / 2 = 290.
  EXPECT_EQ(hud.popup.rect, (Rect{440, 290, 400, 140}));
  for (const char* text : {"WITHDRAW CONFIRMATION", "Are you sure you wish to order a fleet withdrawal?",
                           "Withdraw fleet", "Keep fighting"}) {
    EXPECT_NE(FindText(text), nullptr) << text;
  }
  EXPECT_TRUE(Bold("Withdraw fleet"));  // drawn selected
  EXPECT_FALSE(Bold("Keep fighting"));
  EXPECT_EQ(TooltipOf(HudControlId::ConfirmWithdrawFleet), "Order every ship and squadron to leave the battle.");
  EXPECT_EQ(TooltipOf(HudControlId::KeepFighting), "Close this without ordering anything (Esc).");
  const size_t sent = source.commands.size();
  // The body does nothing.
  ClickAt({460, 360});
  EXPECT_EQ(hud.popup.kind, 3);
  // The dimmed backdrop closes it, orders nothing and draws nothing more that frame.
  ClickAt({100, 100});
  EXPECT_EQ(hud.popup.kind, 0);
  EXPECT_EQ(source.commands.size(), sent);
  EXPECT_EQ(FindText("WITHDRAW CONFIRMATION"), nullptr);
  // The dimming is a filled rectangle as large as the viewport; none may be left in the frame that
  // closed the dialog.
  EXPECT_EQ(Count([&](const DrawCommand& c) {
              const auto* f = std::get_if<RectCmd>(&c);
              return f != nullptr && f->thickness <= 0 && f->rect == screen->GetUi().Viewport();
            }),
            0u);
  // "Keep fighting" closes it.
  hud.TogglePopup(3, {}, 0);
  Frame();
  Click(HudControlId::KeepFighting);
  EXPECT_EQ(hud.popup.kind, 0);
  EXPECT_EQ(source.commands.size(), sent);
  // "Withdraw fleet" orders every ship and squadron out.
  hud.TogglePopup(3, {}, 0);
  Frame();
  Click(HudControlId::ConfirmWithdrawFleet);
  EXPECT_EQ(hud.popup.kind, 0);
  ASSERT_EQ(source.commands.size(), sent + 1);
  const BattleCommand& command = source.commands.back();
  EXPECT_EQ(command.kind, static_cast<uint8_t>(CommandKind::kWithdraw));
  // Task force 0 and flight 1 go out as groups, and only the loose ships are listed by id. Units
  // 3-6 are thus ordered once, through their groups, and enemy 10 is in neither list.
  EXPECT_EQ(command.groups, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(command.units, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(FindText("Keep fighting"), nullptr);  // the rest of the dialog is not drawn in the frame of the click
}

TEST_F(HudPopupsTest, TheWithdrawalExplanationTakesAtMostThreeLines) {
  // Replaced before the HUD is attached, so each frame of this test wraps its text with the wide
  // font.
  measurer = test::FixedMetricsMeasurer(0.8f);  // a wide font: the text needs four lines
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  hud.TogglePopup(3, {}, 0);
  Frame();
  const Theme& theme = screen->GetUi().GetTheme();
  std::vector<std::string> lines;
  for (const DrawCommand& c : canvas.Commands()) {
    // Muted text inside the dialog's rectangle is the explanation; the same colour elsewhere on
    // the screen is left out.
    if (const auto* t = std::get_if<TextCmd>(&c); t != nullptr && t->colour == theme.textMuted && hud.popup.rect.Contains(t->pos)) {
      lines.push_back(t->text);
    }
  }
  // An ASSERT, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("Every ship spools"));
  EXPECT_TRUE(lines[2].ends_with("...")) << lines[2];
}

TEST_F(HudPopupsTest, PictureOfTheWithdrawalConfirmation) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(1280, 720);
  hud.TogglePopup(3, {}, 0);
  CheckPopup("hud_withdraw_confirmation.txt");
}

// ---- the order bar's measure ----

TEST_F(HudPopupsTest, TheOrderBarIsMeasuredWithTheFramesUiAtItsScale) {
  Fleet();
  CommandHud& hud = Attach();
  Frame();
  const std::array<std::string_view, 3> battle = {"Observe", "Get Immediate Result", "Withdraw fleet"};
  // At 2 the local Ui and the screen's differ, so a width measured with the wrong one would show.
  for (const float s : {1.0f, 2.0f}) {
    Canvas other;
    Ui ui;
    ViewportInfo viewport = screen->Viewport();
    viewport.uiScale = s;
    ui.BeginFrame(other, measurer, viewport, 0);
    hud.ui = &ui;  // the screen's own Ui stays at scale 1
    // The width of a button with its label. Without the label 16 * s + 14 * s remains, 30 at scale
    // 1, so a label costs its text and 5 * s.
    const auto labelled = [&](std::string_view label) {
      return 16 * s + measurer.MeasureText(label, 12 * s, true) + 14 * s + 5 * s;
    };
    const float gap = 4 * s;
    // The leading 7 is the width passed in as first argument, which is taken as it is and not
    // scaled. Apart from the labelled buttons this gives 7 + 24 + 12 = 43 at scale 1 and 7 + 48 +
    // 24 = 79 at scale 2.
    const float full = 7 + 24 * s + labelled(battle[0]) + labelled(battle[1]) + labelled(battle[2]) + 3 * gap;
    EXPECT_FLOAT_EQ(hud.OrderBarWidth(7, {}, gap, battle, 0), full) << s;
    // One step narrower, the first two buttons lose their labels and "Withdraw fleet" keeps its
    // own.
    EXPECT_FLOAT_EQ(hud.OrderBarWidth(7, {}, gap, battle, 1),
                    full - labelled(battle[0]) - labelled(battle[1]) + 2 * (16 * s + 14 * s))
        << s;
    ui.EndFrame();
  }
  // The last local Ui is gone once the loop ends, so the HUD has to be given the screen's again.
  hud.ui = &screen->GetUi();
}

TEST_F(HudPopupsTest, TractorAndLaunchShowOnlyForUnitsThatHaveThem) {
  Fleet();
  Details(1).tractorRange = 1500;
  Details(2).hangarCapacity = 3;
  CommandHud& hud = Attach();
  Layout(1280, 720);
  struct Case {
    std::vector<int32_t> units;
    bool tractor;
    bool launch;
  };
  // One able unit is enough: ship 0 has no tractor, yet 0 and 1 together show the button. Button 4
  // is the tractor and button 5 the launch.
  for (const Case& c : std::vector<Case>{{{0}, false, false}, {{0, 1}, true, false}, {{2}, false, true},
                                         {{1, 2}, true, true}}) {
    Select(c.units);
    EXPECT_EQ(hud.FindControl(HudControlId::OrderButton(4)).has_value(), c.tractor) << c.units.size();
    EXPECT_EQ(hud.FindControl(HudControlId::OrderButton(5)).has_value(), c.launch) << c.units.size();
  }
}

}  // namespace
}  // namespace qor::battle_ui
