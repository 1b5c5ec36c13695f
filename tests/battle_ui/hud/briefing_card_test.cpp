// The briefing card over hand-made snapshots: its paragraphs word for word, the known enemy forces, the
// rows that stop above ENGAGE, its two buttons, and the card against its dump.
#include "battle_ui/hud/briefing_card.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

constexpr const char* kIntro =
    "The battle waits for you. Drag a group's handle to place it inside your deployment zone, set doctrine on the "
    "card below, then engage.";

// A wide column, so that every paragraph is one line.
constexpr Rect kWide{0, 0, 3000, 700};

class BriefingCardTest : public ::testing::Test, protected test::HudTestScreen {
 protected:
  BriefingCardTest() { source.tick = 0; }  // in deployment
  // A unit of no built-in class: its class is the role name, its display name the given name.
  UnitFacts& Unit(int32_t id, uint8_t side, uint8_t kind, std::string className, std::string name = {}) {
    UnitFacts& row = source.AddUnit(id, side, 100.0f * static_cast<float>(id), 0, kind, -1);
    source.details.back().roleName = std::move(className);
    source.details.back().name = std::move(name);
    return row;
  }
  void Battery(uint8_t side, bool ion, bool detected = false) {
    BatteryView b;
    b.side = side;
    b.ion = ion ? 1 : 0;
    b.knownAlliance = detected ? 1 : 0;
    source.frame.batteries.push_back(b);
  }
  void Attach() {
    HudTestScreen::Attach();
    Frame();
  }
  // The card alone in the column, through the HUD's Ui; events go to that Ui before the frame.
  void Card(const Rect& column = kWide) {
    canvas.Clear();
    ui_.BeginFrame(canvas, measurer, screen->Viewport(), time_);
    hud->ui = &ui_;
    hud->DrawBriefingCard(column);
    ui_.EndFrame();
  }
  // The texts drawn in order, each shadowed text once.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DrawCommand& command : canvas.Commands()) {
      const auto* t = std::get_if<TextCmd>(&command);
      if (t == nullptr || (t->colour.r == 0 && t->colour.g == 0 && t->colour.b == 0)) continue;  // a shadow
      out.push_back(t->text);
    }
    return out;
  }
  // The texts after the intro, up to ENGAGE.
  std::vector<std::string> Body() const {
    const std::vector<std::string> all = Texts();
    std::vector<std::string> body;
    bool on = false;
    for (const std::string& text : all) {
      if (text == "ENGAGE") break;
      if (on) body.push_back(text);
      if (text == kIntro) on = true;
    }
    return body;
  }

  Ui ui_;
  double time_ = 0;
};

TEST_F(BriefingCardTest, WithoutWellsOrDefencesTheIntroLeadsStraightToTheEnemyForces) {
  Unit(0, 0, 0, "Vanguard");
  Battery(1, true);  // never detected, never fired: not shown
  Attach();
  Card();
  EXPECT_EQ(Body(), (std::vector<std::string>{"KNOWN ENEMY FORCES", "No enemy composition intelligence available."}));
}

TEST_F(BriefingCardTest, GravityWellsAreNamedForEachSide) {
  Unit(0, 0, 0, "Vanguard", "Resolute");
  Unit(1, 0, 0, "Vanguard", "Steadfast");
  Unit(2, 1, 0, "Warden", "Grasp");
  source.frame.gravityWells = {{0, {}, 0}, {2, {}, 1}, {1, {}, 0}};
  Attach();
  Card();
  const std::vector<std::string> body = Body();
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[0],
            "Your Resolute + 1 more project gravity wells: no enemy ship can jump to hyperspace while any of them "
            "survives.");
  EXPECT_EQ(body[1],
            "Enemy Grasp projects a gravity well: none of your ships can jump to hyperspace until the projector is "
            "destroyed.");
  source.frame.gravityWells = {{2, {}, 1}, {0, {}, 1}};
  screen->Tick(0);
  Card();
  EXPECT_EQ(Body()[0],
            "Enemy Grasp + 1 more project gravity wells: none of your ships can jump to hyperspace until every "
            "projector is destroyed.");
}

TEST_F(BriefingCardTest, DefenceParagraphsSayWhatTheVisibleGunsDo) {
  Unit(0, 0, 0, "Vanguard");
  Group(0, 0, false, {0});
  Battery(1, true, true);  // detected
  Battery(1, false);       // not seen
  Attach();
  Card();
  EXPECT_EQ(Body()[0],
            "The enemy's 1 ion cannon fires on your capital ships inside the ring around the planet: ion fire drains "
            "shields, then knocks out engines. It cannot be destroyed in this battle; fight outside the ring or accept "
            "the fire.");
  // Two of the player's own (always seen), and the task force's approach Under the guns.
  source.frame.batteries.clear();
  Battery(0, false);
  Battery(0, false);
  Battery(1, false, true);
  Battery(1, false, true);
  source.frame.groups[0].shipDoctrine.approach = 5;
  screen->Tick(0);
  Card();
  const std::vector<std::string> body = Body();
  EXPECT_EQ(body[0],
            "Your planet's 2 arclance batteries fire on enemy capital ships inside the ring around it. Your battle "
            "line starts Under the guns: it engages the enemy without leaving the ring.");
  EXPECT_EQ(body[1],
            "The enemy's 2 arclance batteries fire on your capital ships inside the ring around the planet. They "
            "cannot be destroyed in this battle; fight outside the ring or accept the fire.");
  // A flight never starts under the guns; an own ion cannon adds its effect.
  source.frame.groups[0].isFlight = 1;
  source.frame.batteries = {source.frame.batteries[0]};
  source.frame.batteries[0].ion = 1;
  screen->Tick(0);
  Card();
  EXPECT_EQ(Body()[0],
            "Your planet's 1 ion cannon fires on enemy capital ships inside the ring around it. Ion fire drains "
            "shields, then knocks out engines.");
}

TEST_F(BriefingCardTest, TheEnemyForcesCountKnownUnitsInPlayByClass) {
  source.tick = 5;  // begun: the screen hides nothing, so the card's own tests decide
  Unit(0, 0, 0, "Vanguard");
  Unit(1, 1, 0, "Warden");
  Unit(2, 1, 0, "Warden");
  Unit(3, 1, 2, "Citadel");  // a battle station
  Unit(4, 1, 1, "Lancer").craftAlive = 12;
  Unit(5, 1, 1, "Lancer").craftAlive = 20;
  Unit(6, 1, 1, "Lancer").craftAlive = 4;
  Unit(7, 1, 0, "");                          // no class name
  Unit(8, 1, 0, "Warden").status = kStatusWithdrew;
  Unit(9, 1, 0, "Warden").status = kStatusDestroyed;
  Unit(10, 1, 0, "Warden");
  source.details.back().knownAlliance = 0;  // unknown to the player
  Unit(11, 1, 1, "Arrow").craftAlive = 6;
  Attach();
  Card();
  EXPECT_EQ(Body(), (std::vector<std::string>{"KNOWN ENEMY FORCES", "Ossarak", "1x", "Unknown", "1x", "Warden", "2x",
                                              "Arrow", "1x, 6 craft", "Lancer", "3x, 36 craft"}));
  // All unknown: no intelligence.
  for (UnitDetails& d : source.details) d.knownAlliance = 0;
  hud->unitFacts.clear();
  Card();
  EXPECT_EQ(Body(), (std::vector<std::string>{"KNOWN ENEMY FORCES", "No enemy composition intelligence available."}));
}

TEST_F(BriefingCardTest, RowsStopAboveEngageAndTheCraftGetTheirOwnEllipsis) {
  Unit(0, 0, 0, "Vanguard");
  const char* classes[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  int32_t id = 1;
  for (const char* c : classes) Unit(id++, 1, 0, c);
  for (const char* c : classes) Unit(id++, 1, 1, std::string("Sq") + c);
  Attach();
  // Content from 28 to 209, so rows stop once one would pass 165. Pitch 14.32 (ascent 9.9, descent 2.42
  // and 2): the intro ends at 42.32, the header at 67.32, and six rows fit, the seventh would end at 167.56.
  Card({0, 0, 3000, 215});
  const std::vector<std::string> body = Body();
  const std::vector<std::string> expected{"KNOWN ENEMY FORCES", "A", "1x", "B", "1x", "C", "1x", "D", "1x",
                                          "E", "1x", "F", "1x", "...", "..."};
  EXPECT_EQ(body, expected);
  // The class name's row leaves room for the count on its right.
  for (const DrawCommand& command : canvas.Commands()) {
    if (const auto* t = std::get_if<TextCmd>(&command); t && t->text == "A" && t->colour.r != 0) {
      const float countWidth = measurer.MeasureText("1x", 11, false);
      EXPECT_FLOAT_EQ(t->maxWidth, 3000 - 2 * 6 - (countWidth + 4) - 6);
    }
  }
}

TEST_F(BriefingCardTest, EngageStartsTheBattleAndTheOptionsButtonTogglesItsPopup) {
  Unit(0, 0, 0, "Vanguard");
  Attach();
  ASSERT_TRUE(hud->deploymentPhase);
  ASSERT_TRUE(screen->IsPaused());
  Card();
  const Rect options = *hud->FindControl(HudControlId::OptionsButton);
  EXPECT_EQ(options, (Rect{3000 - 22, 0, 22, 22}));
  const auto click = [&](const Rect& at) {
    const float x = at.x + at.w / 2;
    const float y = at.y + at.h / 2;
    ui_.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, x, y));
    ui_.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, BattleHostEvent::kLeftButton, true));
    ui_.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, BattleHostEvent::kLeftButton, false));
    Card();
  };
  click(options);
  EXPECT_EQ(hud->popup.kind, 2);
  click(options);
  EXPECT_EQ(hud->popup.kind, 0);

  hud->deploymentDragGroup = 3;
  hud->popup.kind = 3;
  const Rect engage = *hud->FindControl(HudControlId::StartBattle);
  EXPECT_EQ(engage.y + engage.h, 700 - 6);
  EXPECT_EQ(engage.h, 34);
  click(engage);
  EXPECT_FALSE(hud->deploymentPhase);
  EXPECT_EQ(hud->deploymentDragGroup, -1);
  EXPECT_EQ(hud->popup.kind, 0);
  EXPECT_FALSE(screen->IsPaused());
}

TEST_F(BriefingCardTest, TheCardMatchesItsDump) {
  Unit(0, 0, 0, "Vanguard", "Resolute");
  Unit(1, 1, 0, "Warden");
  Unit(2, 1, 1, "Lancer").craftAlive = 12;
  Group(0, 0, false, {0});
  source.frame.gravityWells = {{0, {}, 0}};
  Battery(1, true, true);
  Attach();
  Card({900, 40, 300, 520});
  // Hovering ENGAGE with the button down.
  ui_.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, 1050, 530));
  ui_.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, 1050, 530, BattleHostEvent::kLeftButton, true));
  Card({900, 40, 300, 520});
  EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/hud_briefing_card.txt",
                                    test::BuildFolder("draw_list_differences")));
}

}  // namespace
}  // namespace qor::battle_ui
