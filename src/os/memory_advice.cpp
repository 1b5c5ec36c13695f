#include "os/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

namespace qor::os {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
constexpr size_t kLeastAdvised = size_t{4} << 20;

}  // namespace

void AdviseHugePages(void* data, size_t size) {
  if (data == nullptr || size < kLeastAdvised) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end <= begin) return;
#ifdef MADV_HUGEPAGE
  // Advice only: a refusal leaves the buffer as it was.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace qor::os
