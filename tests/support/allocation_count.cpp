#include "support/allocation_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

// GCC says it builds with the address sanitizer by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QOR_ADDRESS_SANITIZER)
// Under the address sanitizer, which owns the allocator, its allocation hook counts instead of a replaced
// operator new (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void CountAllocation(const volatile void*, std::size_t) { g_allocations.fetch_add(1, std::memory_order_relaxed); }
void IgnoreFree(const volatile void*) {}
// Installed at the first question, not at start-up: every test program and fuzz replay links this file,
// and in the few that never ask, the hooks were a call more on every allocation and free (some 2% of an
// allocation-heavy replay). The counts are only ever compared before and after a piece of work.
int HooksInstalled() {
  static const int installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
  return installed;
}
}  // namespace
#else
namespace {
int HooksInstalled() { return 1; }
}  // namespace
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

namespace qor::test {

int64_t AllocationsSoFar() {
  HooksInstalled();
  return g_allocations.load(std::memory_order_relaxed);
}

bool AllocationCountingWorks() { return HooksInstalled() != 0; }

}  // namespace qor::test
