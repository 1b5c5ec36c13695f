// The small-block pool: freed blocks come back for the next object of their size, on their own thread, up
// to the bound, and the pooled classes and containers go through it.
#include "core/base/small_block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace qor {
namespace {

TEST(SmallBlockPool, AFreedBlockIsHandedOutAgainForAnyObjectOfItsRoundedSize) {
  void* first = AllocateSmallBlock(40);
  ASSERT_NE(first, nullptr);
  const std::size_t kept = KeptSmallBlocks(40);
  ReleaseSmallBlock(first, 40);
  EXPECT_EQ(KeptSmallBlocks(40), kept + 1);
  // 33 to 48 bytes share a list; 32 has its own.
  void* other_size = AllocateSmallBlock(32);
  EXPECT_NE(other_size, first);
  void* again = AllocateSmallBlock(48);
  EXPECT_EQ(again, first);
  EXPECT_EQ(KeptSmallBlocks(40), kept);
  ReleaseSmallBlock(again, 48);
  ReleaseSmallBlock(other_size, 32);
  ReleaseSmallBlock(nullptr, 48);
}

// A block serves sizes up to the end of its grain of 16 bytes and no further: one size more takes the
// next list, whose blocks hold it.
TEST(SmallBlockPool, ASizeOneByteIntoTheNextGrainTakesTheNextList) {
  struct Case {
    std::size_t size;
    std::size_t same;
    std::size_t next;
  };
  for (const Case& c : {Case{1, 16, 17}, Case{16, 1, 17}, Case{17, 32, 33}, Case{497, 512, 513}}) {
    SCOPED_TRACE(c.size);
    void* block = AllocateSmallBlock(c.size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, c.same > c.size ? c.same : c.size);
    const std::size_t same = KeptSmallBlocks(c.same);
    const std::size_t next = KeptSmallBlocks(c.next);
    ReleaseSmallBlock(block, c.size);
    EXPECT_EQ(KeptSmallBlocks(c.same), same + 1);
    if (c.next <= kLargestPooledBlock) EXPECT_EQ(KeptSmallBlocks(c.next), next);
    EXPECT_EQ(AllocateSmallBlock(c.same), block);
    ReleaseSmallBlock(block, c.same);
  }
}

TEST(SmallBlockPool, LargeBlocksAndBlocksPastTheBoundAreNotKept) {
  void* large = AllocateSmallBlock(kLargestPooledBlock + 1);
  ASSERT_NE(large, nullptr);
  ReleaseSmallBlock(large, kLargestPooledBlock + 1);
  EXPECT_EQ(KeptSmallBlocks(kLargestPooledBlock + 1), 0u);

  constexpr std::size_t kSize = 496;
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < kMaxPooledBlocksPerSize + 8; ++i) blocks.push_back(AllocateSmallBlock(kSize));
  EXPECT_EQ(KeptSmallBlocks(kSize), 0u);
  for (void* block : blocks) ReleaseSmallBlock(block, kSize);
  EXPECT_EQ(KeptSmallBlocks(kSize), kMaxPooledBlocksPerSize);
}

TEST(SmallBlockPool, EachThreadKeepsTheBlocksItFreed) {
  void* block = AllocateSmallBlock(200);
  ReleaseSmallBlock(block, 200);
  const std::size_t here = KeptSmallBlocks(200);
  ASSERT_GE(here, 1u);
  std::size_t there_before = 99;
  std::size_t there_after = 99;
  void* taken_there = nullptr;
  std::thread other([&] {
    there_before = KeptSmallBlocks(200);
    taken_there = AllocateSmallBlock(200);
    ReleaseSmallBlock(taken_there, 200);
    there_after = KeptSmallBlocks(200);
  });
  other.join();
  EXPECT_EQ(there_before, 0u);
  EXPECT_EQ(there_after, 1u);
  EXPECT_EQ(KeptSmallBlocks(200), here);
}

struct PooledBase : PooledObject {
  virtual ~PooledBase() = default;
  int64_t word = 1;
};
struct PooledLarger : PooledBase {
  int64_t more[12] = {};
};

TEST(SmallBlockPool, APooledClassAndItsDerivedClassesAreMadeAndDeletedInPooledBlocks) {
  auto* base = new PooledBase();
  const void* base_block = base;
  delete base;
  // Deleted through the base, a derived object gives back a block of its own size.
  PooledBase* larger = new (std::nothrow) PooledLarger();
  const void* larger_block = larger;
  const std::size_t kept = KeptSmallBlocks(sizeof(PooledLarger));
  delete larger;
  EXPECT_EQ(KeptSmallBlocks(sizeof(PooledLarger)), kept + 1);

  auto made = std::make_unique<PooledBase>();
  EXPECT_EQ(static_cast<const void*>(made.get()), base_block);
  std::unique_ptr<PooledBase> made_larger(new PooledLarger());
  EXPECT_EQ(static_cast<const void*>(made_larger.get()), larger_block);
}

TEST(SmallBlockPool, AContainerWithThePoolAllocatorTakesItsNodesFromThePool) {
  using Map = std::map<int, int, std::less<int>, PoolAllocator<std::pair<const int, int>>>;
  Map first;
  first.emplace(1, 10);
  const int* value = &first.begin()->second;
  first.clear();
  Map second;
  second.emplace(2, 20);
  EXPECT_EQ(&second.begin()->second, value);
  EXPECT_EQ(second.at(2), 20);
}

}  // namespace
}  // namespace qor
