// .qhd artwork files for the bitmap tests: the 32-byte header and the pixels, with fields the tests break
// on purpose.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::test {

struct QhdSpec {
  bool own_key = false;  // "QORHD02" instead of "QORHD01"
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t scale = 2;
  uint64_t hash = 0;
  std::vector<uint8_t> pixels;        // rows from the top, scale x width bytes a row
  int64_t count = -1;                 // the count field; -1: the pixels' size
};

std::vector<uint8_t> QhdFile(const QhdSpec& spec);
// The hash the loader looks artwork up by: that of the resource's bytes as stored.
uint64_t ResourceHash(const std::vector<uint8_t>& resource);

}  // namespace qor::test
