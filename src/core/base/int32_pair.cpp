// The two-word pair's one implementation; the signed forms keep the bits of the unsigned ones.
#include "core/base/int32_pair.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

void ClearInt32Pair(uint32_t& first, uint32_t& second) {
  first = 0;
  second = 0;
}

void ClearInt32Pair(int32_t& first, int32_t& second) {
  first = 0;
  second = 0;
}

int32_t ReadInt32Pair(io::istream& in, uint32_t& first, uint32_t& second) {
  ReadInt32s(in, &first, &second);
  return 1;
}

int32_t ReadInt32Pair(io::istream& in, int32_t& first, int32_t& second) {
  ReadInt32s(in, &first, &second);
  return 1;
}

int32_t WriteInt32Pair(io::ostream& out, uint32_t first, uint32_t second) {
  WriteInt32s(out, first, second);
  return 1;
}

int32_t WriteInt32Pair(io::ostream& out, int32_t first, int32_t second) {
  WriteInt32s(out, first, second);
  return 1;
}

}  // namespace qor
