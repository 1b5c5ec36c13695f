// The game flow through a real step driver on a small campaign: new games, the strategic step, the day's
// battles one by one, the headless fallbacks, and the state names.
#include "flow/battle_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "flow/live_battle_session.h"
#include "sim/campaign_game.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "support/flow_game.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/system.h"

namespace qor::test {
namespace {

// The cases sit on the edges of two runs of codes, 0 to 12 and 20 to 23, so a wrong bound shows up
// at 13, 19 or 24. 276 is 256 + 20: cut to its low byte it would pass for TACT, so the whole int32
// has to count. A refused code still writes a name, "Invalid!", which is why the return value is
// checked beside it.
TEST(BattleFlowStateNameTest, NamesEveryStateAndRefusesTheCodesBetweenAndBeyond) {
  struct Case {
    int32_t state;
    int32_t known;
    const char* name;
  };
  const Case cases[] = {
      {0, 1, "NONE"},
      {2, 1, "STRAT"},
      {6, 1, "STRAT_BATTLE_WAIT_FOR_TYPE_CHOICE"},
      {12, 1, "STRAT_ALL_BATTLE_FINISH"},
      {13, 0, "Invalid!"},
      {19, 0, "Invalid!"},
      {20, 1, "TACT"},
      {23, 1, "TACT_ABSTRACT_CONVERT_TO_STRAT"},
      {24, 0, "Invalid!"},
      {276, 0, "Invalid!"},
      {-1, 0, "Invalid!"},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(BattleFlowStateName(c.state, &name), c.known) << c.state;
    EXPECT_EQ(name, c.name) << c.state;
  }
}

TEST(BattleFlowTest, ANewGameNeedsAGalaxySizeOfOneToThree) {
  for (int32_t size : {0, 4}) {
    FlowGame game;
    EXPECT_EQ(game.flow().StartNewGame(GameSettings(size, 0, 7, 1), kLocalGameKind, 0), 0u) << size;
    EXPECT_EQ(game.flow().GetState(), kFlowNone) << size;
    EXPECT_EQ(game.flow().GetStepDriver(), nullptr) << size;
    // A flow without a game does nothing when stepped.
    int32_t stepped = 7;
    // The 7 put in beforehand is not a value expected from Step, so reading 0 proves that it wrote
    // the flag rather than left it alone.
    game.flow().Step(&stepped);
    EXPECT_EQ(stepped, 0);
    EXPECT_EQ(game.flow().GetState(), kFlowNone);
  }
}

TEST(BattleFlowTest, ANewGameIsSetUpAndPlayedWithoutLeavingStrategyWhileNoBattleIsPending) {
  FlowGame game;
  ASSERT_EQ(game.flow().StartNewGame(GameSettings(1, 0, 7, 4242), kLocalGameKind, 0), 1u);
  EXPECT_EQ(game.flow().GetState(), kFlowStratInit);
  ASSERT_NE(game.flow().GetStepDriver(), nullptr);
  EXPECT_EQ(GameOf(game.campaign()).GetStepDriver(), game.flow().GetStepDriver()) << "the campaign owns it";
  ASSERT_EQ(game.Start(0), 1);
  EXPECT_EQ(game.shell().status_refreshes, 1);
  const uint32_t step = game.flow().GetStepDriver()->CurrentStep();
  // The flag argument is optional: null serves a caller that does not need to know whether the
  // frame stepped.
  for (int32_t i = 0; i < 200; ++i) game.flow().Step(nullptr);
  EXPECT_EQ(game.flow().GetState(), kFlowStrat);
  EXPECT_GT(game.flow().GetStepDriver()->CurrentStep(), step) << "the days go on";
}

TEST(BattleFlowTest, TheSaveRequestIsTheDriversWordAndOnlyReachableInStrategicPlay) {
  FlowGame game;
  game.flow().SetSaveRequest(1);
  EXPECT_EQ(game.flow().GetSaveRequest(), 0u) << "no driver";
  ASSERT_EQ(game.Start(0), 1);
  // 5 rather than 1, so that a flow that reduced the request to a yes or no would fail.
  game.flow().SetSaveRequest(5);
  EXPECT_EQ(game.flow().GetSaveRequest(), 5u);
  EXPECT_EQ(game.flow().GetStepDriver()->GetSaveRequest(), 5u);
}

TEST(BattleFlowTest, ABattleResolvedByBothSidesRunsTheWholeRoadOnceAndReturnsToStrategy) {
  FlowGame game;
  ASSERT_EQ(game.Start(0), 1);
  ASSERT_TRUE(game.PlaceBattle());
  const int32_t finished_before = game.shell().battles_finished;
  // -1 means that kFlowAllBattleStart was not seen yet; if that lasts, the check against
  // finished_before stops the test before the subtraction can use a made-up count.
  int32_t finished_at_strat = -1;
  std::vector<int32_t> states = {game.flow().GetState()};
  for (int32_t i = 0; i < FlowGame::kMaxSteps; ++i) {
    // Taken before the step and overwritten on each pass, so what remains is the count just before
    // the flow last left this state.
    if (game.flow().GetState() == kFlowAllBattleStart) finished_at_strat = game.shell().battles_finished;
    game.flow().Step(nullptr);
    if (game.flow().GetState() != states.back()) states.push_back(game.flow().GetState());
    // The flow starts in strategy, so the state alone cannot end the loop: without the size test
    // it would stop after a first step that stays in 2.
    if (states.size() > 1 && game.flow().GetState() == kFlowStrat) break;
  }
  // State 4 comes twice: the first time a battle is waiting and the flow goes on to 5, the second
  // time none is left and it goes to 12. From the choice in 6 this battle takes 8, 21 and 23, the
  // road without a screen, and 9 to 11 close it.
  const std::vector<int32_t> expected = {2, 3, 4, 5, 6, 8, 21, 23, 9, 10, 11, 4, 12, 2};
  EXPECT_EQ(states, expected);
  ASSERT_GE(finished_at_strat, finished_before);
  EXPECT_EQ(game.shell().battles_finished - finished_at_strat, 1) << "once, when no battle was left";
  EXPECT_EQ(game.flow().GetEngine(), nullptr);
  EXPECT_EQ(game.flow().GetStepDriver()->GetHalt(), 0u) << "the tick gate opens again";
  // The two AIs' choice weights are the flow's.
  EXPECT_FLOAT_EQ(game.flow().GetSide1Weight(), 0.25f);
  EXPECT_FLOAT_EQ(game.flow().GetSide2Weight(), 0.25f);
}

TEST(BattleFlowTest, ABattleDayWithoutABattleSystemResumesStrategyAtOnce) {
  FlowGame game;
  ASSERT_EQ(game.Start(0), 1);
  {
    // The block closes the campaign scope before the flow is run. The flag is set by hand and no
    // battle is placed, so state 4 finds nothing to fight and goes straight to 12.
    CampaignScope scope(game.campaign());
    ObjectsOf(game.campaign()).running_root->SetBattleInProgress(1);
  }
  const std::vector<int32_t> states = game.RunBattles();
  const std::vector<int32_t> expected = {2, 3, 4, 12, 2};
  EXPECT_EQ(states, expected);
}

TEST(BattleFlowTest, TakeCommandIsResolvedHeadlessWhereItCannotBeShownAndAnyOtherAnswerSilently) {
  constexpr const char* kLan = "battle: Take Command resolved headless: LAN battles are not live yet\n";
  constexpr const char* kNoScreen = "battle: Take Command resolved headless: no SDL renderer for the battle screen\n";
  struct Case {
    const char* what;
    int32_t answer;
    int32_t lan;
    int32_t multiplayer;
    bool incapable_presentation;
    const char* smoke;
    const char* line;
  };
  // The LAN and multiplayer test comes before the screen test: the multiplayer case with the smoke
  // switch still reports kLan. "1x" reports the missing screen, so the switch is compared as a
  // whole string and not read as a number. An answer of 1 prints nothing, even in a LAN game.
  const Case cases[] = {
      {"a LAN game", 2, 1, 0, false, nullptr, kLan},
      {"the multiplayer kind", 2, 0, 1, false, nullptr, kLan},
      {"the multiplayer kind with the smoke switch", 2, 0, 1, false, "1", kLan},
      {"no presentation", 2, 0, 0, false, nullptr, kNoScreen},
      {"a presentation that cannot show a screen", 2, 0, 0, true, nullptr, kNoScreen},
      {"a smoke value that is not exactly 1", 2, 0, 0, false, "1x", kNoScreen},
      {"the human resolves", 1, 0, 0, false, nullptr, ""},
      {"the human resolves in a LAN game", 1, 1, 0, false, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment smoke("QOR_LIVE_BATTLE_SMOKE", c.smoke);
    FlowGame game(c.incapable_presentation);
    if (game.presentation() != nullptr) game.presentation()->capable = false;
    game.shell().human_answer = c.answer;
    game.shell().lan_active = c.lan;
    game.shell().multiplayer = c.multiplayer;
    ASSERT_EQ(game.Start(1), 1);
    ASSERT_TRUE(game.PlaceBattle());
    testing::internal::CaptureStderr();
    // The run ends on entering the headless conversion, where the fallback from Take Command and
    // the human's own choice to resolve meet.
    const std::vector<int32_t> states = game.RunBattles(kFlowConvertToTactAbstract);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(states.back(), kFlowConvertToTactAbstract);
    EXPECT_EQ(err, c.line);
  }
}

TEST(BattleFlowTest, ALiveBattleWhoseScreenDoesNotOpenIsResolvedAndFinishedThroughTheLiveRoad) {
  ScopedEnvironment smoke("QOR_LIVE_BATTLE_SMOKE", "1");
  FlowGame game;
  game.shell().human_answer = PlayerController::kChoiceTakeCommand;
  ASSERT_EQ(game.Start(1), 1);
  ASSERT_TRUE(game.PlaceBattle());
  testing::internal::CaptureStderr();
  // Stopped at kFlowTact so that the session can be looked at while it exists and the next step
  // can be taken by hand.
  std::vector<int32_t> states = game.RunBattles(kFlowTact);
  ASSERT_EQ(game.flow().GetState(), kFlowTact);
  ASSERT_NE(game.flow().GetSession(), nullptr);
  // While a battle runs on screen, every frame counts as stepped.
  int32_t stepped = 0;
  game.flow().Step(&stepped);
  EXPECT_EQ(stepped, 1);
  if (game.flow().GetState() != states.back()) states.push_back(game.flow().GetState());
  const std::vector<int32_t> rest = game.RunBattles();
  // The second list begins with the state the flow was already in, which is the last entry here,
  // so that one is skipped.
  states.insert(states.end(), rest.begin() + 1, rest.end());
  const std::string err = testing::internal::GetCapturedStderr();
  // The live road has 7, 20 and 22 where the headless one has 8, 21 and 23, and joins it at 9.
  const std::vector<int32_t> expected = {2, 3, 4, 5, 6, 7, 20, 22, 9, 10, 11, 4, 12, 2};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(err, "battle: the battle screen did not open; resolving headless\n");
  // The application switched to the battle screen and back.
  const std::vector<int32_t> phases = {kPhaseBattleReturn, kPhaseBattleReturn};
  EXPECT_EQ(game.shell().phases, phases);
}

TEST(BattleFlowTest, ABattleTheEngineCouldNotBuildIsFinishedWithoutWritingResultsBack) {
  // A second kind of fighter squadron, of more craft than a battle takes in one squadron: with one at
  // the battle system the engine builds no battle.
  const auto data = FlowCampaignData([](install::CampaignData& campaign) {
    // The second row differs from the first in its name, its number 2, which the type key below
    // asks for, and its squadron size, 5000 instead of 6.
    campaign.seed_list_lines[1703] =
        "Fighter squadron,1,0x1C,2301,1,1,6,1,1,10,1,2,3,4,1,100,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2,1,6,3\n"
        "Swarm,2,0x1C,2301,1,1,6,1,1,10,1,2,3,4,1,100,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2,1,5000,3\n";
  });
  ASSERT_NE(data, nullptr);
  FlowGame game(false, data);
  ASSERT_EQ(game.Start(0), 1);
  ASSERT_TRUE(game.PlaceBattle());
  std::vector<CapShip*> ships;
  FightSquad* swarm = nullptr;
  {
    CampaignScope scope(game.campaign());
    System* system = game.BattleSystem();
    ASSERT_NE(system, nullptr);
    swarm = dynamic_cast<FightSquad*>(system->CreateChild(TypeKey::Make(0x1C, 2), 1, kCtx, 1, 1));
    ASSERT_NE(swarm, nullptr);
    ASSERT_EQ(swarm->GetSquadSize(), 5000);
    for (GameObj* fleet : FleetIterator::Existing(system)) {
      for (CapShip* ship : CapShipIterator::Existing(fleet).As<CapShip>()) ships.push_back(ship);
    }
    // One ship a side; the count also keeps the loop at the end from passing on an empty list.
    ASSERT_EQ(ships.size(), 2u);
  }
  testing::internal::CaptureStderr();
  const std::vector<int32_t> states = game.RunBattles();
  const std::string err = testing::internal::GetCapturedStderr();
  // From 8 the flow goes straight to 9: 21 and 23 drop out, as there is no battle to fight or
  // convert.
  EXPECT_EQ(states, (std::vector<int32_t>{2, 3, 4, 5, 6, 8, 9, 10, 11, 4, 12, 2}));
  EXPECT_NE(err.find("battle: the battle could not be built"), std::string::npos) << err;
  CampaignScope scope(game.campaign());
  for (const CapShip* ship : ships) {
    EXPECT_FALSE(ship->GetDestroyed()) << "an empty outcome took no ship";
    EXPECT_EQ(ship->GetHullValueDamage(), 0);
  }
  EXPECT_FALSE(swarm->GetDestroyed());
  EXPECT_EQ(swarm->GetSquadSizeDamage(), 0) << "nor any craft";
}

TEST(BattleFlowTest, EveryBattleLeavesItsDescriptionAndItsResultInTheCorpusFolder) {
  TempDir corpus;
  ScopedEnvironment folder("QOR_BATTLE_CORPUS", corpus.path().string().c_str());
  FlowGame game;
  // 42 is the seed and becomes the first part of the file names; the second part numbers the
  // battles.
  ASSERT_EQ(game.Start(0, 1, 42), 1);
  ASSERT_TRUE(game.PlaceBattle());
  game.RunBattles();
  EXPECT_FALSE(corpus.Read("42-0001.snapshot").empty());
  const std::vector<unsigned char> result = corpus.Read("42-0001.space.result");
  const std::string header = "qorvessan-battle-result 1\n";
  ASSERT_GE(result.size(), header.size());
  EXPECT_EQ(std::string(result.begin(), result.begin() + std::ptrdiff_t(header.size())), header);
}

TEST(BattleFlowTest, ASecondGameOfTheSameSeedLeavesTheFirstGamesCorpusEntriesAsTheyWere) {
  TempDir corpus;
  ScopedEnvironment folder("QOR_BATTLE_CORPUS", corpus.path().string().c_str());
  std::vector<unsigned char> first_result;
  {
    FlowGame game;
    ASSERT_EQ(game.Start(0, 1, 42), 1);
    ASSERT_TRUE(game.PlaceBattle());
    game.RunBattles();
    first_result = corpus.Read("42-0001.space.result");
    // Without this, two unreadable files would compare as equal further down and the test would
    // pass on nothing.
    ASSERT_FALSE(first_result.empty());
  }
  FlowGame game;
  ASSERT_EQ(game.Start(0, 1, 42), 1);
  ASSERT_TRUE(game.PlaceBattle(2));
  game.RunBattles();
  EXPECT_EQ(corpus.Read("42-0001.space.result"), first_result);
  // 0001 is taken in the folder, so this battle gets the next number although it is the first of
  // its own game.
  const std::vector<unsigned char> second_result = corpus.Read("42-0002.space.result");
  EXPECT_FALSE(second_result.empty());
  EXPECT_NE(second_result, first_result) << "two ships a side fight another battle";
}

}  // namespace
}  // namespace qor::test
