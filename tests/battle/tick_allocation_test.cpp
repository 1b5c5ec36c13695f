// A battle under way allocates nothing in a tick, nor in filling the screen's frame, but for the text of a
// line written to its log: the passes work in the world's reusable lists, and the frame keeps its own
// between fills.
#include <gtest/gtest.h>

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

// A line written to the battle's log costs its text; every other tick allocates nothing at all.
TEST(TickAllocations, AThousandTicksOfABattleUnderWayAllocateNothingButTheLogsLines) {
  ASSERT_TRUE(qor::test::AllocationCountingWorks());
  std::unique_ptr<Battle> battle = MediumBattleAt(400);
  ASSERT_NE(battle, nullptr);
  ASSERT_FALSE(battle->IsFinished());
  int64_t quiet = 0;
  int64_t allocated = 0;
  int64_t worstTick = -1;
  for (int i = 0; i < 1000 && !battle->IsFinished(); ++i) {
    const int64_t tick = battle->CurrentTick();
    const int64_t before = qor::test::AllocationsSoFar();
    battle->Step();
    const int64_t made = qor::test::AllocationsSoFar() - before;
    const World& world = battle->GetWorld();
    if (!world.events.empty() && world.events.back().tick == tick) continue;
    ++quiet;
    allocated += made;
    if (made > 0) worstTick = tick;
  }
  EXPECT_GT(quiet, 900);
  EXPECT_EQ(allocated, 0) << "at tick " << worstTick;
}

TEST(TickAllocations, FillingTheScreenFrameOfABattleUnderWayAllocatesNothingButForNewLines) {
  std::unique_ptr<Battle> battle = MediumBattleAt(400);
  ASSERT_NE(battle, nullptr);
  battle_ui::ScreenFrame frame;
  // Until the message log is full each new line costs its text once.
  for (int i = 0; i < 1200 && !battle->IsFinished(); ++i) {
    battle->Step();
    battle->FillScreenFrame(0.5f, frame);
  }
  // A new line's text may take more room than the line it replaces in the frame; any other fill
  // allocates nothing.
  int64_t quiet = 0;
  int64_t total = 0;
  for (int i = 0; i < 200 && !battle->IsFinished(); ++i) {
    const int64_t tick = battle->CurrentTick();
    battle->Step();
    const int64_t before = qor::test::AllocationsSoFar();
    battle->FillScreenFrame(0.5f, frame);
    const int64_t made = qor::test::AllocationsSoFar() - before;
    if (battle->GetWorld().events.back().tick == tick) continue;
    ++quiet;
    total += made;
  }
  EXPECT_GT(quiet, 150);
  EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace qor::battle
