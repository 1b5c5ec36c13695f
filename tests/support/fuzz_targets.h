// The fuzz targets linked into the replay program, by name (see qor_fuzz_targets).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::test {

struct FuzzTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;

// How many inputs the targets' parsers accepted: FuzzRoundTrip notes each read that succeeded, and a target
// that reads its input another way notes its own. The replay takes a kept input as loaded when the count
// moved while the input ran, so a corpus that never reaches its round trip shows.
inline long& FuzzAcceptedCount() {
  static long count = 0;
  return count;
}
inline void NoteFuzzInputAccepted() { ++FuzzAcceptedCount(); }

}  // namespace qor::test
