/*
 * Feeds short play scripts to ParsePlayScript and checks the list of steps, or the error text,
 * that comes back; no step is played here. Each row becomes a verb with its targets, a name or
 * number and a time limit, and one bad row refuses the whole script. Names given by a pick row
 * carry forward to later rows, so the order of rows matters. The tests that expect success assert
 * that a list came back before they read it.
 */
#include "smoke/play/play_script.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::smoke {
namespace {

TEST(PlayScript, RowsBecomeStepsWithTheirLinesTextsAndLimits) {
  std::string error;
  const auto steps = ParsePlayScript(
      "# a comment line\n"
      "\n"
      "click 467 334   # New Game\n"
      "drag sector:2 system:5\n"
      "key F1\n"
      "phase galaxy within 30\n"
      "days 3\n"
      "speed 4\n"
      "window sector\n"
      "see alliance_galaxy\n"
      "remember\n",
      &error);
  ASSERT_TRUE(steps.has_value()) << error;
  // Eleven lines give nine steps: the comment and the empty line yield none.
  ASSERT_EQ(steps->size(), 9u);
  const PlayStep& click = (*steps)[0];
  EXPECT_EQ(click.line, 3);
  // The kept text ends before the trailing comment and the blanks in front of it.
  EXPECT_EQ(click.text, "click 467 334");
  EXPECT_EQ(click.verb, PlayVerb::kClick);
  ASSERT_EQ(click.targets.size(), 1u);
  EXPECT_EQ(click.targets[0].kind, PlayTarget::Kind::kPoint);
  EXPECT_EQ(click.targets[0].x, 467);
  EXPECT_EQ(click.targets[0].y, 334);
  EXPECT_EQ(click.within_seconds, kDefaultPlayWaitSeconds);
  const PlayStep& drag = (*steps)[1];
  ASSERT_EQ(drag.targets.size(), 2u);
  EXPECT_EQ(drag.targets[0].kind, PlayTarget::Kind::kSector);
  // A numbered place keeps its number in x, the field that holds the horizontal coordinate of a
  // point.
  EXPECT_EQ(drag.targets[0].x, 2);
  EXPECT_EQ(drag.targets[1].kind, PlayTarget::Kind::kSystem);
  EXPECT_EQ(drag.targets[1].x, 5);
  EXPECT_EQ((*steps)[2].name, "F1");
  EXPECT_EQ((*steps)[3].verb, PlayVerb::kPhase);
  EXPECT_EQ((*steps)[3].name, "galaxy");
  // The limit is taken off the row before the rest is read: it lands in within_seconds and is gone
  // from the text checked next. A row without one gets the default, as the click above does.
  EXPECT_EQ((*steps)[3].within_seconds, 30);
  EXPECT_EQ((*steps)[3].text, "phase galaxy");
  EXPECT_EQ((*steps)[4].number, 3);
  EXPECT_EQ((*steps)[5].verb, PlayVerb::kSpeed);
  EXPECT_EQ((*steps)[6].name, "sector");
  EXPECT_EQ((*steps)[7].name, "alliance_galaxy");
  EXPECT_EQ((*steps)[8].verb, PlayVerb::kRemember);
}

// Each refused row is named by its line, its text and what was wrong, before anything plays.
TEST(PlayScript, ARefusedRowNamesItsLineAndWhy) {
  struct Case {
    const char* text;
    // A part of the error is enough, so some cases give the whole message with its line and others
    // only the reason.
    const char* expected;
  };
  const Case cases[] = {
      {"phase menu\nfly 3 4\n", "line 2: \"fly 3 4\": unknown verb"},
      {"click 3\n", "line 1: \"click 3\": expected a place"},
      {"click 3 4 5\n", "line 1: \"click 3 4 5\": expected a place"},
      {"click sector:0\n", "line 1: \"click sector:0\": expected a place"},
      {"drag 1 2\n", "line 1: \"drag 1 2\": expected two places"},
      {"click -1 4\n", "expected a place"},
      {"days many\n", "line 1: \"days many\": expected a whole number"},
      {"side 3\n", "expected side 1 or 2"},
      {"speed 0\n", "expected speed 1 to 4"},
      {"phase moon\n", "expected menu, galaxy"},
      {"window planet\n", "expected sector, system"},
      {"see ../escape\n", "expected a picture name"},
      {"see Menu\n", "expected a picture name"},
      {"remember now\n", "takes no arguments"},
      {"decided now\n", "line 1: \"decided now\": takes no arguments"},
      {"days 3 within 0\n", "line 1: \"within\" expects 1 to 3600 seconds"},
      {"days 3 within 4000\n", "\"within\" expects"},
      {"click moon:3\n", "expected a place"},
      {"click picture:0\n", "expected a place"},
      {"click menu:70000\n", "expected a place"},
      {"click planet@3,4\n", "expected a place"},
      {"click build@3\n", "expected a place"},
      {"click build@3,4,5\n", "expected a place"},
      {"click build@--3,4\n", "expected a place"},
      {"click build@3,-\n", "expected a place"},
      {"fleets 4 1\n", "expected system:N and a count"},
      {"fleets sector:4 1\n", "expected system:N and a count"},
      {"queue system:4\n", "expected system:N and a count"},
      {"units system:4 few\n", "expected system:N and a count"},
      {"window planet\n", "expected sector, system, fleet, forces, missions, options, vote, inprogress, battle, build, mission, menu or report"},
      // A pick and the names it gives: a name used before its pick row is refused as a typo would be.
      {"pick yard\n", "line 1: \"pick yard\": expected a name of a-z and the rules"},
      {"pick Yard own\n", "expected a name of a-z"},
      {"pick 3 own\n", "expected a name of a-z"},
      {"pick yard own shiny\n", "line 1: \"pick yard own shiny\": no rule \"shiny\""},
      {"pick yard nonobody\n", "no rule \"nonobody\""},
      {"click picture:yard\n", "line 1: \"click picture:yard\": no pick row before it names \"yard\""},
      {"queue system:home 1\npick home own\n", "line 1: \"queue system:home 1\": no pick row before it names"},
      {"pick home own\nclick menu:home\n", "line 2: \"click menu:home\": expected a place"},
      {"pick home own\nclick system:Home\n", "expected a place"},
      {"click choice:\n", "expected a place"},
      {"pick home own\nunits system:home +\n", "expected system:N and a count"},
      {"pick home own\nunits system:home -1\n", "expected system:N and a count"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePlayScript(c.text, &error).has_value()) << c.text;
    // The search accepts the expected words anywhere in the error, and the failure output adds the
    // script and the whole error to tell the cases apart.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
  }
}

// Zero is a number like another: the surface's corner is a place, and a wait of no frames a row.
TEST(PlayScript, ZeroIsAPlaceAndACount) {
  std::string error;
  // Coordinates and frame counts start at zero, unlike the numbers in "sector:0" and "picture:0",
  // which the refusals above turn down.
  const auto steps = ParsePlayScript("click 0 0\nframes 0\nwindow vote\n", &error);
  ASSERT_TRUE(steps.has_value()) << error;
  ASSERT_EQ(steps->size(), 3u);
  ASSERT_EQ((*steps)[0].targets.size(), 1u);
  EXPECT_EQ((*steps)[0].targets[0].x, 0);
  EXPECT_EQ((*steps)[0].targets[0].y, 0);
  EXPECT_EQ((*steps)[1].number, 0);
  EXPECT_EQ((*steps)[2].name, "vote");
}

// A battle's rows: the panel that stands while it is resolved, its result's window, its decision on the
// battle screen.
TEST(PlayScript, ABattlesRowsNameItsWindowsAndItsDecision) {
  std::string error;
  // "decided" takes no arguments, yet "within 600" is accepted after it, because the limit belongs
  // to the row and not to the verb.
  const auto steps = ParsePlayScript("window inprogress\nnowindow battle\ndecided within 600\n", &error);
  ASSERT_TRUE(steps.has_value()) << error;
  ASSERT_EQ(steps->size(), 3u);
  EXPECT_EQ((*steps)[0].verb, PlayVerb::kWindow);
  EXPECT_EQ((*steps)[0].name, "inprogress");
  EXPECT_EQ((*steps)[1].verb, PlayVerb::kNoWindow);
  EXPECT_EQ((*steps)[1].name, "battle");
  EXPECT_EQ((*steps)[2].verb, PlayVerb::kDecided);
  EXPECT_EQ((*steps)[2].within_seconds, 600);
}

// The places the program shows are found when the row plays; the script names them by what they are.
TEST(PlayScript, PlacesTheProgramShowsAreNamedByWhatTheyAre) {
  // What each field of a target must hold for a row: x takes the number after the colon or the
  // first window coordinate, y the second coordinate or 0, and name the indicator or window word,
  // empty where the kind says enough.
  struct Case {
    const char* row;
    PlayTarget::Kind kind;
    int32_t x;
    int32_t y;
    const char* name;
  };
  // The three indicator rows share one kind, so only the name separates facilities, forces and
  // missions. The last row shows that a window point may lie at a negative offset, here 9 above
  // the window's origin, while a plain "click -1 4" is refused.
  const Case cases[] = {
      {"click picture:4", PlayTarget::Kind::kPicture, 4, 0, ""},
      {"dclick facilities:6", PlayTarget::Kind::kIndicator, 6, 0, "facilities"},
      {"rclick forces:8", PlayTarget::Kind::kIndicator, 8, 0, "forces"},
      {"click missions:2", PlayTarget::Kind::kIndicator, 2, 0, "missions"},
      {"click menu:529", PlayTarget::Kind::kMenuEntry, 529, 0, ""},
      {"click menu:62208", PlayTarget::Kind::kMenuEntry, 62208, 0, ""},
      {"rclick system@138,96", PlayTarget::Kind::kWindowPoint, 138, 96, "system"},
      {"click build@0,0", PlayTarget::Kind::kWindowPoint, 0, 0, "build"},
      {"click fleet@40,-9", PlayTarget::Kind::kWindowPoint, 40, -9, "fleet"},
  };
  // These rows have no line end, so the loop also covers a last line that stops at the end of the
  // text.
  for (const Case& c : cases) {
    std::string error;
    const auto steps = ParsePlayScript(c.row, &error);
    ASSERT_TRUE(steps.has_value()) << c.row << ": " << error;
    ASSERT_EQ((*steps)[0].targets.size(), 1u) << c.row;
    const PlayTarget& target = (*steps)[0].targets[0];
    EXPECT_EQ(target.kind, c.kind) << c.row;
    EXPECT_EQ(target.x, c.x) << c.row;
    EXPECT_EQ(target.y, c.y) << c.row;
    EXPECT_EQ(target.name, c.name) << c.row;
  }
  // A drag mixes the forms: from an indicator to a point, from a window's title to a picture.
  std::string error;
  // A plain point takes two words and the other forms one, so the parser has to find where the
  // first place ends: "system@60,6 420 260" splits after one word, "1 2 fleet@3,4" after two.
  const auto drags = ParsePlayScript("drag fleets:6 picture:4\ndrag system@60,6 420 260\ndrag 1 2 fleet@3,4\n", &error);
  ASSERT_TRUE(drags.has_value()) << error;
  ASSERT_EQ((*drags)[1].targets.size(), 2u);
  EXPECT_EQ((*drags)[1].targets[0].kind, PlayTarget::Kind::kWindowPoint);
  EXPECT_EQ((*drags)[1].targets[1].kind, PlayTarget::Kind::kPoint);
  EXPECT_EQ((*drags)[1].targets[1].x, 420);
  EXPECT_EQ((*drags)[2].targets[1].name, "fleet");
}

// A question is named by the words it shows.
TEST(PlayScript, ADialogRowKeepsTheWordsItsQuestionShows) {
  std::string error;
  const auto steps = ParsePlayScript("dialog\ndialog Saving here will replace   # slot 1\n", &error);
  ASSERT_TRUE(steps.has_value()) << error;
  // A bare "dialog" is valid and leaves the name empty, so it asks for no particular words.
  EXPECT_EQ((*steps)[0].name, "");
  // The blanks between the words stay, while those before the comment sign are dropped.
  EXPECT_EQ((*steps)[1].name, "Saving here will replace");
}

// The count rows read a system and a count from the game.
TEST(PlayScript, CountRowsNameASystemAndACount) {
  std::string error;
  const auto steps = ParsePlayScript("fleets system:4 1\nqueue system:6 0\nunits system:6 12\nmissions system:5 1\n", &error);
  ASSERT_TRUE(steps.has_value()) << error;
  ASSERT_EQ(steps->size(), 4u);
  // In the order of the rows above; the loop indexes this list by step, which the size check
  // before it keeps within four entries.
  const PlayVerb verbs[] = {PlayVerb::kFleets, PlayVerb::kQueue, PlayVerb::kUnits, PlayVerb::kMissions};
  for (size_t i = 0; i < steps->size(); ++i) {
    EXPECT_EQ((*steps)[i].verb, verbs[i]);
    ASSERT_EQ((*steps)[i].targets.size(), 1u);
    EXPECT_EQ((*steps)[i].targets[0].kind, PlayTarget::Kind::kSystem);
  }
  EXPECT_EQ((*steps)[0].targets[0].x, 4);
  EXPECT_EQ((*steps)[2].number, 12);
}

// A pick row names a system by what the game shows there; the rows after it aim at it and count there by
// that name, a sector's label included, and a count of +K counts from the last remember row.
TEST(PlayScript, APickRowsNameStandsForItsSystemInTheRowsAfterIt) {
  std::string error;
  const auto steps = ParsePlayScript(
      "pick yard own yard nofleet\n"
      "click sector:yard\n"
      "dclick facilities:yard\n"
      "drag fleets:yard picture:yard\n"
      "queue system:yard 1\n"
      "units system:yard +1\n"
      "click choice:Fighter_squadron\n",
      &error);
  ASSERT_TRUE(steps.has_value()) << error;
  ASSERT_EQ(steps->size(), 7u);
  const PlayStep& pick = (*steps)[0];
  EXPECT_EQ(pick.verb, PlayVerb::kPick);
  EXPECT_EQ(pick.name, "yard");
  // The first word after "pick" is the name and the rest are rules in written order, so "yard" can
  // be both in one row without a clash.
  EXPECT_EQ(pick.rules, (std::vector<std::string>{"own", "yard", "nofleet"}));
  // Expected kinds of the first target in steps 1 to 4, hence the i - 1 in the loop: step 0 is the
  // pick row itself, which is checked above.
  const PlayTarget::Kind kinds[] = {PlayTarget::Kind::kSector, PlayTarget::Kind::kIndicator,
                                    PlayTarget::Kind::kIndicator, PlayTarget::Kind::kSystem};
  for (size_t i = 1; i <= 4; ++i) {
    ASSERT_FALSE((*steps)[i].targets.empty());
    EXPECT_EQ((*steps)[i].targets[0].kind, kinds[i - 1]) << i;
    EXPECT_EQ((*steps)[i].targets[0].pick, "yard") << i;
    // A picked name leaves the number at 0 and travels in the pick field; the system it stands for
    // is not settled by parsing.
    EXPECT_EQ((*steps)[i].targets[0].x, 0) << "no rank";
  }
  EXPECT_EQ((*steps)[3].targets[1].kind, PlayTarget::Kind::kPicture);
  EXPECT_EQ((*steps)[3].targets[1].pick, "yard");
  // "1" and "+1" both parse to the number 1, and only this flag tells a plain count from one
  // measured against the last remember row.
  EXPECT_FALSE((*steps)[4].more);
  EXPECT_EQ((*steps)[4].number, 1);
  EXPECT_TRUE((*steps)[5].more);
  EXPECT_EQ((*steps)[5].number, 1);
  ASSERT_EQ((*steps)[6].targets.size(), 1u);
  EXPECT_EQ((*steps)[6].targets[0].kind, PlayTarget::Kind::kChoice);
  EXPECT_EQ((*steps)[6].targets[0].name, "Fighter squadron") << "'_' reads as a space";
}

// No steps is a success with an empty list, distinct from the missing list that a refused script
// returns. A line of blanks counts as empty too.
TEST(PlayScript, AnEmptyScriptHasNoSteps) {
  std::string error;
  const auto steps = ParsePlayScript("# nothing\n\n   \n", &error);
  ASSERT_TRUE(steps.has_value());
  EXPECT_TRUE(steps->empty());
}

}  // namespace
}  // namespace qor::smoke
