// Counts every allocation the program makes, so a test or a benchmark can tell how many a piece of work
// costs. A program that calls these counts all of its allocations from its start.
#pragma once

#include <cstdint>

namespace qor::test {

// Allocations made so far.
int64_t AllocationsSoFar();
// Whether the count is kept (the sanitizer's hook was accepted, or operator new is this file's).
bool AllocationCountingWorks();

}  // namespace qor::test
