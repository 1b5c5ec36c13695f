// The battle demonstration host: which runs it claims, the battles it loads, the side and options it
// chooses, its timed and interactive runs on the offscreen host window, and resolving a battle at once.
#include "native/space_battle/space_battle_demo.h"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle_ui/fake/fake_battle.h"
#include "flow/battle_snapshot.h"
#include "native/space_battle/battle_presentation_host.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"
#include "support/host_window_fixture.h"
#include "support/scoped_environment.h"
#include "support/scripted_screen_source.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

using test::ScopedEnvironment;

// Text that is not a number counts as unset and gives 1, while a number out of range moves to the
// nearer end: -3 becomes 1 and 50 becomes 20. The twenty-digit case is too large for a 64-bit
// integer, yet it must still come out as 20 and not drop to the fallback of 1.
TEST(DemoSettingsTest, TheFleetCountIsANumberKeptWithinOneAndTwenty) {
  struct Case {
    const char* text;
    int32_t fleets;
  };
  for (const Case& c : {Case{nullptr, 1}, Case{"0", 1}, Case{"1", 1}, Case{"2", 2}, Case{"7", 7}, Case{"15", 15},
                        Case{"20", 20}, Case{"50", 20}, Case{"-3", 1}, Case{"x", 1}, Case{"99999999999999999999", 20}}) {
    EXPECT_EQ(DemoFleetCount(c.text), c.fleets) << (c.text != nullptr ? c.text : "unset");
  }
}

// A non-empty text decides alone, so "x" gives side 0 even where only side 1 is marked as a
// person. An empty text counts as unset. The marks are then consulted, and they choose side 1 only
// if it is marked and side 0 is not; both marked or neither gives 0.
TEST(DemoSettingsTest, TheSideIsTheVariablesFirstLetterElseTheSnapshotsOnlyPersonElseTheAlliance) {
  battle::BattleSetup setup;
  struct Case {
    const char* text;
    uint8_t allianceMark;
    uint8_t empireMark;
    uint8_t side;
  };
  const Case cases[] = {
      {"empire", 0, 0, 1}, {"E", 1, 0, 1},   {"e", 0, 0, 1}, {"alliance", 0, 1, 0}, {"x", 0, 1, 0},
      {nullptr, 0, 1, 1},  {nullptr, 1, 1, 0}, {nullptr, 0, 0, 0}, {nullptr, 1, 0, 0},
      // Marks are bytes and any non-zero one is a person: a mark of 2 is no side of its own.
      {nullptr, 2, 1, 0},  {nullptr, 0, 2, 1}, {"", 0, 1, 1},
  };
  for (const Case& c : cases) {
    // One setup serves every case, so both marks are written each time and nothing carries over
    // from the case before.
    setup.sideParams[0].human = c.allianceMark;
    setup.sideParams[1].human = c.empireMark;
    // The braces turn the byte marks into ints; streamed as bytes they would print as characters.
    EXPECT_EQ(DemoPlayerSide(c.text, &setup), c.side)
        << (c.text != nullptr ? c.text : "unset") << " " << int{c.allianceMark} << " " << int{c.empireMark};
  }
  // Without a setup there are no marks to consult, so an unset text falls through to side 0, while
  // a given text still decides.
  EXPECT_EQ(DemoPlayerSide(nullptr, nullptr), 0);
  EXPECT_EQ(DemoPlayerSide("Empire", nullptr), 1);
}

// Either of the two flags is enough on its own to start the battle unpaused. The picture comes
// from the setup and is 0 when the setup is null.
TEST(DemoSettingsTest, OnlyAnInteractiveRunStartsPausedAndASnapshotGivesItsPicture) {
  battle::BattleSetup setup;
  setup.picture = 17;
  const BattleScreenOptions interactive = DemoScreenOptions(1, false, false, &setup);
  EXPECT_TRUE(interactive.startPaused);
  EXPECT_EQ(interactive.playerSide, 1);
  EXPECT_EQ(interactive.picture, 17);
  EXPECT_FALSE(interactive.restored);
  EXPECT_FALSE(interactive.startObserving);
  EXPECT_FALSE(DemoScreenOptions(0, false, true, nullptr).startPaused);
  EXPECT_FALSE(DemoScreenOptions(0, true, false, nullptr).startPaused);
  EXPECT_EQ(DemoScreenOptions(0, true, false, nullptr).picture, 0);
}

// The count is read off a frame filled by an advance of zero, so counting does not ask the battle
// to move on.
size_t UnitCount(battle_ui::BattleSource& source) {
  battle_ui::ScreenFrame frame;
  source.Advance(0, frame);
  return frame.units.size();
}

// The first block measures how many units one fleet has, and later counts are multiples of that
// number, so the test does not depend on a fleet's make-up. It also shows that an empty station
// variable loads a battle normally.
TEST(LoadDemoBattleTest, TheFabricatedBattleHasTheAskedFleetsAndTheStationOnlyWhenAskedFor) {
  size_t one = 0;
  {
    ScopedEnvironment fleets("QOR_SPACE_BATTLE_DEMO_FLEETS", nullptr);
    ScopedEnvironment station("QOR_SPACE_BATTLE_OSSARAK", "");
    DemoBattle demo;
    LoadDemoBattle(demo, "fabricated");
    ASSERT_NE(demo.source, nullptr);
    // A fabricated battle fills in the source alone; the setup and the facade come with a
    // snapshot.
    EXPECT_FALSE(demo.setup.has_value());
    EXPECT_EQ(demo.facade, nullptr);
    one = UnitCount(*demo.source);
    ASSERT_GT(one, 0u);
  }
  struct Case {
    const char* text;
    size_t fleets;
  };
  // The expected units follow the clamped count: "50" must give 20 times the units of one fleet,
  // and "0" and "x" the same as "1".
  for (const Case& c : {Case{"0", 1}, Case{"1", 1}, Case{"7", 7}, Case{"50", 20}, Case{"x", 1}}) {
    ScopedEnvironment fleets("QOR_SPACE_BATTLE_DEMO_FLEETS", c.text);
    DemoBattle demo;
    LoadDemoBattle(demo, "fabricated");
    ASSERT_NE(demo.source, nullptr);
    EXPECT_EQ(UnitCount(*demo.source), c.fleets * one) << c.text;
  }
  ScopedEnvironment station("QOR_SPACE_BATTLE_OSSARAK", "1");
  DemoBattle demo;
  LoadDemoBattle(demo, "fabricated");
  battle_ui::ScreenFrame frame;
  demo.source->Advance(0, frame);
  // This check is fatal because back() below needs a list that is not empty. The station adds
  // exactly one unit, at the end of the list.
  ASSERT_EQ(frame.units.size(), one + 1);
  const battle_ui::UnitFacts& added = frame.units.back();
  EXPECT_EQ(added.kind, 2);
  EXPECT_EQ(added.side, 1);
  EXPECT_EQ(added.position.x, 9800);
  EXPECT_EQ(added.position.y, -3800);
}

TEST(LoadDemoBattleTest, ASnapshotFileBecomesTheEnginesBattleAndABadOneIsSaidAndLeavesNoSource) {
  test::TempDir dir;
  const battle::BattleSetup setup = test::TwoFleetSetup();
  const std::string good = dir.Write("two_fleets.snapshot", battle::WriteBattleSnapshot(setup));
  DemoBattle demo;
  LoadDemoBattle(demo, good);
  ASSERT_NE(demo.source, nullptr);
  ASSERT_TRUE(demo.setup.has_value());
  // The setup must survive being written as text and read back without any difference.
  EXPECT_EQ(*demo.setup, setup);
  ASSERT_NE(demo.facade, nullptr);
  EXPECT_GT(UnitCount(*demo.source), 0u);

  const std::string bad = dir.Write("bad.snapshot", std::string("not a battle\n"));
  // The same demo object is loaded again, so the first failure must clear the source, facade and
  // setup left by the good file. The three paths fail differently: malformed text, no file at all,
  // and a folder in place of a file.
  for (const std::string& path : {bad, dir.File("missing.snapshot"), dir.path().string()}) {
    testing::internal::CaptureStderr();
    LoadDemoBattle(demo, path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "space battle demo: cannot read a battle snapshot from " + path + "\n");
    EXPECT_EQ(demo.source, nullptr);
    EXPECT_EQ(demo.facade, nullptr);
    EXPECT_FALSE(demo.setup.has_value());
  }
}

TEST(DemoHostTest, ResolvingHandsBothSidesToTheAiAndGivesUpOnABattleThatNeverEnds) {
  test::ScriptedScreenSource endless;
  DemoHost host(endless, 1);
  EXPECT_FALSE(host.ResolveNow());
  // The loop must use up the whole step limit before it gives up, neither stopping early nor
  // taking one step more.
  EXPECT_EQ(endless.steps, DemoHost::kMaxResolveSteps);
  ASSERT_EQ(endless.aiCalls.size(), 2u);
  EXPECT_EQ(endless.aiCalls[0].side, 0);
  EXPECT_TRUE(endless.aiCalls[0].on);
  EXPECT_EQ(endless.aiCalls[1].side, 1);
  EXPECT_TRUE(endless.aiCalls[1].on);

  test::ScriptedScreenSource ending;
  // The source reports its end during the fifth step, so resolving must return true with the count
  // still at 5.
  ending.onStep = [](test::ScriptedScreenSource& source) { source.finished = source.steps >= 5; };
  DemoHost quick(ending, 0);
  EXPECT_TRUE(quick.ResolveNow());
  EXPECT_EQ(ending.steps, 5);

  // Observing and back: the player's side only.
  host.SetPlayerAiControl(true);
  host.SetPlayerAiControl(false);
  // Two calls remain from ResolveNow above, so the switch on and the switch back are entries 2 and
  // 3. Both name side 1, the side this host was built with.
  ASSERT_EQ(endless.aiCalls.size(), 4u);
  EXPECT_EQ(endless.aiCalls[2].side, 1);
  EXPECT_TRUE(endless.aiCalls[2].on);
  EXPECT_EQ(endless.aiCalls[3].side, 1);
  EXPECT_FALSE(endless.aiCalls[3].on);
}

TEST(RunSpaceBattleDemoTest, WithoutTheVariableOrWithItEmptyTheRunIsNotClaimed) {
  BattlePresentationHost presentation;
  // The cast gives both elements the same pointer type; a bare nullptr beside a string literal
  // would leave the braced list without one to deduce.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", value);
    const StartupClaim claim = RunSpaceBattleDemo(presentation);
    EXPECT_EQ(claim.claimed, 0);
    EXPECT_EQ(claim.exitCode, 0);
    EXPECT_EQ(RunSpaceBattleDemo().claimed, 0);
  }
}

TEST(RunSpaceBattleDemoTest, AnUnreadableSnapshotOrNoWindowClaimsTheRunWithExitCodeOne) {
  test::TempDir dir;
  const std::string missing = dir.File("missing.snapshot");
  {
    // There is no window manager in this block either, yet the snapshot message is the only one
    // expected: the battle is loaded before a window is tried. A failed run is still claimed, and
    // the failure shows in the exit code.
    ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", missing.c_str());
    testing::internal::CaptureStderr();
    const StartupClaim claim = RunSpaceBattleDemo();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "space battle demo: cannot read a battle snapshot from " + missing + "\n");
    EXPECT_EQ(claim.claimed, 1);
    EXPECT_EQ(claim.exitCode, 1);
  }
  // No window manager is installed here: no window can be had.
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  testing::internal::CaptureStderr();
  const StartupClaim claim = RunSpaceBattleDemo();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "space battle demo: cannot open the battle screen\n");
  EXPECT_EQ(claim.claimed, 1);
  EXPECT_EQ(claim.exitCode, 1);
}

// Runs on the offscreen host window with a clock that moves on by `step` each time it is read; the clock
// can also queue a close request once it passes `closeAt`.
class DemoRunTest : public test::HostWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenHost());
    // Time passes only when the clock is read, so the length of a run depends on the number of
    // readings and not on the machine's speed.
    presentation_.SetClock([this] {
      now_ += step_;
      if (closeAt_ >= 0 && now_ >= closeAt_) {
        // Resetting the mark before the push makes the request go out once, however often the
        // clock is read afterwards. A negative mark means that no close is planned.
        closeAt_ = -1;
        SDL_Event quit{};
        quit.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&quit);
      }
      return now_;
    });
  }

  StartupClaim Run(std::string* out) {
    testing::internal::CaptureStdout();
    const StartupClaim claim = RunSpaceBattleDemo(presentation_);
    *out = testing::internal::GetCapturedStdout();
    return claim;
  }

  // These clear the variables a developer's shell may have set. A leftover review folder, for one,
  // would turn the run into a review.
  ScopedEnvironment hidden_{"QOR_MINWIN_HIDDEN", nullptr};
  ScopedEnvironment review_{"QOR_SPACE_BATTLE_REVIEW_DIR", nullptr};
  ScopedEnvironment side_{"QOR_SPACE_BATTLE_SIDE", nullptr};
  ScopedEnvironment fleets_{"QOR_SPACE_BATTLE_DEMO_FLEETS", nullptr};
  ScopedEnvironment station_{"QOR_SPACE_BATTLE_OSSARAK", nullptr};
  BattlePresentationHost presentation_;
  double now_ = 0;
  double step_ = 0.05;
  double closeAt_ = -1;
};

TEST_F(DemoRunTest, ATimedRunPrintsItsSummaryOnceAtTheDeadlineAndLeavesTheSettingsFileAlone) {
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  ScopedEnvironment seconds("QOR_SPACE_BATTLE_DEMO_SECONDS", "3");
  const std::string settings = config_.Serialize();
  step_ = 0.0625;  // exact in binary: the count below does not hang on rounding
  std::string out;
  const StartupClaim claim = Run(&out);
  EXPECT_EQ(claim.claimed, 1);
  EXPECT_EQ(claim.exitCode, 0);
  int frames = 0;
  double battleTime = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "space battle demo: %d frames, battle time %lf s", &frames, &battleTime), 2) << out;
  // The search starts at 1 to step over the summary matched at the very start, so any hit is a
  // second one.
  EXPECT_EQ(out.find("space battle demo:", 1), std::string::npos) << out;
  // The deadline is read once, then twice a frame: 3 s after that first reading is the 24th frame.
  EXPECT_EQ(frames, 24);
  // Timed runs start unpaused: the battle ran a quarter second a frame at most.
  EXPECT_GT(battleTime, 0);
  EXPECT_EQ(config_.Serialize(), settings);
  EXPECT_FALSE(presentation_.IsOpen());
}

// A deadline of zero has already passed when it is first tested, but one frame is still counted. A
// timed run in which no battle time passed reports failure through its exit code.
TEST_F(DemoRunTest, ATimedRunWhoseBattleClockStayedAtZeroEndsWithOne) {
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  ScopedEnvironment seconds("QOR_SPACE_BATTLE_DEMO_SECONDS", "0");
  std::string out;
  const StartupClaim claim = Run(&out);
  EXPECT_EQ(out, "space battle demo: 1 frames, battle time 0.0 s\n");
  EXPECT_EQ(claim.exitCode, 1);
}

TEST_F(DemoRunTest, ACloseRequestEndsAnInteractiveOrNegativelyTimedRunWithZeroAndNoSummary) {
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  for (const char* seconds : {static_cast<const char*>(nullptr), "-5"}) {
    ScopedEnvironment timed("QOR_SPACE_BATTLE_DEMO_SECONDS", seconds);
    // The clock keeps running from one pass to the next, so the close is set relative to the
    // present reading.
    closeAt_ = now_ + 1;
    std::string out;
    const StartupClaim claim = Run(&out);
    EXPECT_EQ(claim.claimed, 1);
    EXPECT_EQ(claim.exitCode, 0);
    EXPECT_EQ(out, "") << (seconds != nullptr ? seconds : "unset");
    // The mark is back at -1 only if the request was really queued, which rules out a run that
    // ended early for some other reason.
    EXPECT_EQ(closeAt_, -1);
  }
}

TEST_F(DemoRunTest, ABattleFinishedForMoreThanFourSecondsEndsTheRunWithZero) {
  test::TempDir dir;
  // One side alone: decided on the first step.
  battle::BattleSetup setup;
  setup.units.push_back(test::BattleShip(0));
  const std::string path = dir.Write("alone.snapshot", battle::WriteBattleSnapshot(setup));
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", path.c_str());
  // The deadline is a distant backstop that also makes the run timed, so it starts unpaused.
  // Ending with no summary and with the clock below 1000 shows that the finished battle ended the
  // run, not the deadline.
  ScopedEnvironment seconds("QOR_SPACE_BATTLE_DEMO_SECONDS", "1000");
  // Long frames, as many as the four seconds need, each drawn whole: a frame's time stays within the
  // quarter second a battle step takes at most.
  step_ = 0.125;
  std::string out;
  const StartupClaim claim = Run(&out);
  EXPECT_EQ(claim.exitCode, 0);
  EXPECT_EQ(out, "");
  EXPECT_LT(now_, 1000);
}

}  // namespace
}  // namespace qor::native::space_battle
