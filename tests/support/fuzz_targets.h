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

}  // namespace qor::test
