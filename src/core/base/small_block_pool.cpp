// The per-thread free lists of small blocks.
#include "core/base/small_block_pool.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QOR_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_POOL_POISONS 1
#endif
#endif
#ifdef QOR_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace qor {

namespace {

// Sizes are rounded up to this grain; each rounded size has its own list.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kSizeClasses = kLargestPooledBlock / kGrain;

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so that reaching it costs no initialisation check; the closer below empties it when its
// thread ends.
struct FreeLists {
  FreeBlock* heads[kSizeClasses];
  std::size_t counts[kSizeClasses];
  bool armed;
  bool closed;
};

thread_local FreeLists t_lists{};

void EmptyLists(FreeLists& lists) {
  for (std::size_t i = 0; i < kSizeClasses; ++i) {
    while (FreeBlock* block = lists.heads[i]) {
#ifdef QOR_POOL_POISONS
      ASAN_UNPOISON_MEMORY_REGION(block, (i + 1) * kGrain);
#endif
      lists.heads[i] = block->next;
      ::operator delete(block);
    }
    lists.counts[i] = 0;
  }
}

// Gives the kept blocks back when the thread ends; blocks freed after that (by objects of thread-local or
// static storage destroyed later) go straight to operator delete.
struct ListsCloser {
  bool touched = false;
  ~ListsCloser() {
    EmptyLists(t_lists);
    t_lists.closed = true;
  }
};

thread_local ListsCloser t_closer;

// The list of a size, or kSizeClasses for a size not pooled.
std::size_t ClassOf(std::size_t size) {
  if (size == 0) size = 1;
  return size <= kLargestPooledBlock ? (size - 1) / kGrain : kSizeClasses;
}

}  // namespace

void* AllocateSmallBlock(std::size_t size) noexcept {
  const std::size_t kind = ClassOf(size);
  if (kind == kSizeClasses) return ::operator new(size, std::nothrow);
  FreeLists& lists = t_lists;
  if (FreeBlock* block = lists.heads[kind]) {
#ifdef QOR_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(block, (kind + 1) * kGrain);
#endif
    lists.heads[kind] = block->next;
    --lists.counts[kind];
    return block;
  }
  return ::operator new((kind + 1) * kGrain, std::nothrow);
}

void ReleaseSmallBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  const std::size_t kind = ClassOf(size);
  FreeLists& lists = t_lists;
  if (kind == kSizeClasses || lists.closed || lists.counts[kind] >= kMaxPooledBlocksPerSize) {
    ::operator delete(block);
    return;
  }
  if (!lists.armed) {
    // The closer is made on its first use in a thread: touched once, it empties the lists at the thread's end.
    t_closer.touched = true;
    lists.armed = true;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = lists.heads[kind];
  lists.heads[kind] = freed;
  ++lists.counts[kind];
#ifdef QOR_POOL_POISONS
  // A use after the free still shows: every byte of the kept block is poisoned but its link.
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(FreeBlock),
                            (kind + 1) * kGrain - sizeof(FreeBlock));
#endif
}

std::size_t KeptSmallBlocks(std::size_t size) noexcept {
  const std::size_t kind = ClassOf(size);
  return kind == kSizeClasses ? 0 : t_lists.counts[kind];
}

}  // namespace qor
