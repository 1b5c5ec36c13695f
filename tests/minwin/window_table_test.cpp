// The handle table's encoding and refusals, and the live set's probes.
#include "minwin/window_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "minwin/window.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

// Checks how handles are built and refused, and how the live set finds records by address. A
// handle's low word is the slot times 2 plus 32 and its high word is the slot's generation,
// starting at 1. Slot 0 therefore first gives 0x00010020. Releasing and reusing the slot raises
// the generation, giving 0x00020020, so the old handle stops matching although the slot is
// occupied again.
TEST(WindowTable, FirstHandleAndReuseOfAFreedSlotRefusesTheOldHandle) {
  test::InstalledWindowManager manager;
  Window* first = test::MakeWindowRecord({});
  ASSERT_NE(first, nullptr);
  const HWND old_handle = first->handle;
  EXPECT_EQ(old_handle, 0x00010020u);
  EXPECT_TRUE(IsWindow(old_handle));
  ReleaseWindowRecord(first);
  EXPECT_FALSE(IsWindow(old_handle));

  Window* second = test::MakeWindowRecord({});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->handle, 0x00020020u);
  EXPECT_FALSE(IsWindow(old_handle));
  EXPECT_EQ(LookupWindow(old_handle), nullptr);
  EXPECT_EQ(LookupWindow(second->handle), second);
}

TEST(WindowTable, MalformedHandlesNameNoWindow) {
  test::InstalledWindowManager manager;
  Window* window = test::MakeWindowRecord({});
  ASSERT_EQ(window->handle, 0x00010020u);
  // Each value breaks one rule: a generation of zero, an odd low word, a low word under 32, or
  // bits set above the low 32. The last two are well formed but name no window.
  const HWND invalid[] = {
      0, 1, 0xFFFF, 0x00010021, 0x0001001F, 0x00010020ull | (1ull << 32), 0x8000000000010020ull,
      0x00020020,  // the right slot with a generation it never had
      0x00010022,  // a slot never used
  };
  for (const HWND hwnd : invalid) {
    EXPECT_FALSE(IsWindow(hwnd)) << std::hex << hwnd;
    EXPECT_EQ(LookupWindow(hwnd), nullptr) << std::hex << hwnd;
  }
}

TEST(WindowTable, HandsOutSlotsUpToTheLastAndThenRefuses) {
  WindowTable table;
  std::vector<std::unique_ptr<Window>> records;
  HWND last = 0;
  for (int i = 0; i < WindowTable::kSlotCount; ++i) {
    records.push_back(std::make_unique<Window>());
    last = table.Assign(records.back().get());
  }
  // The last slot has index 32735, since 32735 * 2 + 32 = 65502, so the table holds 32736 windows.
  EXPECT_EQ(last & 0xFFFF, 65502u);
  EXPECT_EQ(table.Lookup(last), records.back().get());
  Window one_more;
  EXPECT_EQ(table.Assign(&one_more), 0u);
  // The most recently freed slot is handed out first.
  table.Release(records[7].get());
  table.Release(records[3].get());
  // Slot 3 was freed after slot 7, so it goes first, with its second generation: 3 * 2 + 32 = 38,
  // which gives 0x00020026.
  EXPECT_EQ(table.Assign(&one_more), 0x00020000u | (3 * 2 + 32));
}

TEST(WindowTable, GenerationsSkipTheAllOnesWord) {
  WindowTable table;
  Window record;
  HWND handle = 0;
  // One slot is reused 65534 times, taking its generation from 1 to 0xFFFE. The next would be
  // 0xFFFF, which is skipped along with 0, so the count starts again at 1.
  for (int i = 0; i < 0xFFFE; ++i) {
    handle = table.Assign(&record);
    table.Release(&record);
  }
  EXPECT_EQ(handle, 0xFFFE0020u);
  EXPECT_EQ(table.Assign(&record), 0x00010020u);
}

TEST(LiveWindowSet, MissesStayShortAfterManyWindowsCameAndWent) {
  LiveWindowSet live;
  std::vector<Window> records(16000);
  // A thousand long-lived windows, and the set filled and emptied by the others many times over, nearly full each time.
  const size_t resident = 1000;
  for (size_t i = 0; i < resident; ++i) ASSERT_TRUE(live.Insert(&records[i]));
  for (size_t round = 0; round < 4; ++round) {
    for (size_t i = resident; i < records.size(); ++i) ASSERT_TRUE(live.Insert(&records[i])) << round << " " << i;
    // Removed front to back, then back to front.
    for (size_t k = resident; k < records.size(); ++k) {
      // Odd rounds run from index 15999 down to 1000: k = 1000 gives 16000 - 1 - 1000 + 1000 =
      // 15999. The residents below 1000 are never removed.
      live.Remove(&records[round % 2 == 0 ? k : records.size() - 1 - k + resident]);
    }
  }
  EXPECT_EQ(live.size(), resident);
  size_t longest_miss = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(live.Contains(&records[i]), i < resident);
    if (i >= resident) longest_miss = std::max(longest_miss, live.ProbeLength(&records[i]));
  }
  // If removals left used-up cells behind, a search for an absent window would grow longer with
  // each round; this bound would catch it.
  EXPECT_LT(longest_miss, 64u);
}

TEST(LiveWindowSet, RemovingFromTheMiddleOfARunKeepsTheRestFound) {
  LiveWindowSet live;
  // Addresses 16384 << 4 apart share a home index, so they form one run.
  std::vector<char> arena((1u << 18) * 5 + 64);
  auto at = [&](size_t k) {
    // Rounds up to a multiple of 16, for example 0x1008 to 0x1010. The extra 64 bytes of the arena
    // leave room for it. No Window is built there, so the pointers serve only as addresses.
    auto base = (reinterpret_cast<uintptr_t>(arena.data()) + 15) & ~uintptr_t{15};
    return reinterpret_cast<const Window*>(base + k * (size_t{1} << 18));
  };
  for (size_t k = 0; k < 5; ++k) ASSERT_TRUE(live.Insert(at(k)));
  EXPECT_EQ(live.ProbeLength(at(4)), 5u);
  live.Remove(at(1));
  for (size_t k : {0, 2, 3, 4}) EXPECT_TRUE(live.Contains(at(k))) << k;
  EXPECT_FALSE(live.Contains(at(1)));
  // The probe for the last window shrinks from 5 to 4, so removal closes the gap instead of
  // leaving a marker in the run.
  EXPECT_EQ(live.ProbeLength(at(4)), 4u);
}

TEST(LiveWindowSet, AFullSetRefusesTheNextWindow) {
  LiveWindowSet live;
  std::vector<Window> records(LiveWindowSet::kCapacity + 1);
  for (size_t i = 0; i < LiveWindowSet::kCapacity; ++i) ASSERT_TRUE(live.Insert(&records[i]));
  // A refused insert must leave no trace: the extra window is not found afterwards, and the
  // windows already held still are.
  EXPECT_FALSE(live.Insert(&records.back()));
  EXPECT_FALSE(live.Contains(&records.back()));
  EXPECT_TRUE(live.Contains(&records.front()));
}

}  // namespace
}  // namespace qor::minwin
