// Counts every allocation the program makes, so a test or a benchmark can tell how many a piece of work
// costs. Under the address sanitizer the count starts at the first call of either (compare counts, never
// read one alone); otherwise it counts every allocation from the program's start.
#pragma once

#include <cstdint>

namespace qor::test {

// Allocations made so far.
int64_t AllocationsSoFar();
// Whether the count is kept (the sanitizer's hook was accepted, or operator new is this file's).
bool AllocationCountingWorks();

}  // namespace qor::test
