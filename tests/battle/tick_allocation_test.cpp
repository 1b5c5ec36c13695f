// A battle under way allocates nothing in a tick, nor in filling the screen's frame, but for the text of a
// line written to its log: the passes work in the world's reusable lists, and the frame keeps its own
// between fills.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "battle/battle.h"
#include "battle/screen_frame.h"
#include "battle/world.h"
#include "support/battle_fixture.h"

namespace {

// Every allocation of the program counts here. Under the address sanitizer, which owns the allocator,
// its allocation hook counts instead of a replaced operator new.
std::atomic<int64_t> g_allocations{0};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void CountAllocation(const volatile void*, std::size_t) { g_allocations.fetch_add(1, std::memory_order_relaxed); }
void IgnoreFree(const volatile void*) {}
const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
}  // namespace
#else
namespace {
const int g_hooksInstalled = 1;
}  // namespace
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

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
  ASSERT_NE(g_hooksInstalled, 0);
  std::unique_ptr<Battle> battle = MediumBattleAt(400);
  ASSERT_NE(battle, nullptr);
  ASSERT_FALSE(battle->IsFinished());
  int64_t quiet = 0;
  int64_t allocated = 0;
  int64_t worstTick = -1;
  for (int i = 0; i < 1000 && !battle->IsFinished(); ++i) {
    const int64_t tick = battle->CurrentTick();
    const int64_t before = g_allocations.load();
    battle->Step();
    const int64_t made = g_allocations.load() - before;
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
    const int64_t before = g_allocations.load();
    battle->FillScreenFrame(0.5f, frame);
    const int64_t made = g_allocations.load() - before;
    if (battle->GetWorld().events.back().tick == tick) continue;
    ++quiet;
    total += made;
  }
  EXPECT_GT(quiet, 150);
  EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace qor::battle
