// A battle under way allocates nothing in a tick, nor in filling the screen's frame: the passes work in the
// world's reusable lists, a log line is written into the room of the slot it takes, the commanders' commands
// keep their few addressees in place and go into a command log with room made at set-up, and the frame
// keeps its own lists and texts between fills.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "battle/battle.h"
#include "battle/screen_frame.h"
#include "battle/world.h"
#include "support/allocation_count.h"
#include "support/battle_fixture.h"

namespace qor::battle {
namespace {

// The medium battle of the benchmarks: 20 ships a side, 24 squadrons of 12, four batteries and a station.
std::unique_ptr<Battle> MediumBattleAt(int64_t tick) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(20, 24, 12, 4, true), BattleOptions{});
  if (battle != nullptr) battle->StepTicks(tick);
  return battle;
}

TEST(TickAllocations, AThousandTicksOfABattleUnderWayAllocateNothingEvenWhenTheyWriteLogLines) {
  ASSERT_TRUE(qor::test::AllocationCountingWorks());
  std::unique_ptr<Battle> battle = MediumBattleAt(400);
  ASSERT_NE(battle, nullptr);
  ASSERT_FALSE(battle->IsFinished());
  int64_t ticks = 0;
  int64_t logging = 0;
  int64_t allocated = 0;
  int64_t worstTick = -1;
  for (int i = 0; i < 1000 && !battle->IsFinished(); ++i) {
    const int64_t tick = battle->CurrentTick();
    const int64_t before = qor::test::AllocationsSoFar();
    battle->Step();
    const int64_t made = qor::test::AllocationsSoFar() - before;
    ++ticks;
    const World& world = battle->GetWorld();
    if (!world.events.empty() && world.events.back().tick == tick) ++logging;
    allocated += made;
    if (made > 0) worstTick = tick;
  }
  EXPECT_EQ(ticks, 1000);
  // Ticks that write log lines are among them.
  EXPECT_GT(logging, 0);
  EXPECT_EQ(allocated, 0) << "at tick " << worstTick;
}

TEST(TickAllocations, BattlesWhoseCommandersGiveCommandsAllocateNothingOverThreeThousandTicks) {
  ASSERT_TRUE(qor::test::AllocationCountingWorks());
  struct Case {
    const char* name;
    int32_t ships;
    int32_t squadrons;
    int32_t squadronSize;
    int32_t batteries;
  };
  const Case cases[] = {
      {"60 against 60", 60, 80, 12, 0},
      {"20 against 20 without a station", 20, 24, 12, 4},
      {"4 against 4", 4, 4, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Battle> battle =
        Battle::Create(test::GeneratedBattle(c.ships, c.squadrons, c.squadronSize, c.batteries, false), BattleOptions{});
    ASSERT_NE(battle, nullptr);
    battle->StepTicks(400);
    ASSERT_FALSE(battle->IsFinished());
    const size_t loggedBefore = battle->GetCommandLog().size();
    int64_t ticks = 0;
    int64_t commandingTicks = 0;
    int64_t allocated = 0;
    int64_t worstTick = -1;
    for (int i = 0; i < 3000 && !battle->IsFinished(); ++i) {
      const size_t logged = battle->GetCommandLog().size();
      const int64_t tick = battle->CurrentTick();
      const int64_t before = qor::test::AllocationsSoFar();
      battle->Step();
      const int64_t made = qor::test::AllocationsSoFar() - before;
      ++ticks;
      if (battle->GetCommandLog().size() > logged) ++commandingTicks;
      allocated += made;
      if (made > 0) worstTick = tick;
    }
    EXPECT_EQ(ticks, 3000);
    // The commanders give commands all through: doctrine changes, recalls, withdrawals and signals.
    EXPECT_GT(commandingTicks, 5);
    EXPECT_GT(battle->GetCommandLog().size(), loggedBefore);
    EXPECT_EQ(allocated, 0) << "at tick " << worstTick;
  }
}

TEST(TickAllocations, FillingTheScreenFrameOfABattleUnderWayAllocatesNothingOnceItsListsHaveGrown) {
  std::unique_ptr<Battle> battle = MediumBattleAt(400);
  ASSERT_NE(battle, nullptr);
  battle_ui::ScreenFrame frame;
  // The first fills grow the frame's lists: shots and markers of the first exchanges, the log so far.
  for (int i = 0; i < 1200 && !battle->IsFinished(); ++i) {
    battle->Step();
    battle->FillScreenFrame(0.5f, frame);
  }
  int64_t fills = 0;
  int64_t newLines = 0;
  int64_t total = 0;
  for (int i = 0; i < 200 && !battle->IsFinished(); ++i) {
    const int64_t tick = battle->CurrentTick();
    battle->Step();
    const int64_t before = qor::test::AllocationsSoFar();
    battle->FillScreenFrame(0.5f, frame);
    total += qor::test::AllocationsSoFar() - before;
    ++fills;
    if (battle->GetWorld().events.back().tick == tick) ++newLines;
  }
  EXPECT_EQ(fills, 200);
  // Fills that show a new line are among them.
  EXPECT_GT(newLines, 0);
  EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace qor::battle
