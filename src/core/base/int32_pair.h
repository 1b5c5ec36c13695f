// The pair of 32-bit words that a timer setting and a check verdict both are: clearing, saving and checksumming.
#pragma once

#include <cstdint>

#include "core/base/crc32.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

// Both words 0.
void ClearInt32Pair(uint32_t& first, uint32_t& second);
void ClearInt32Pair(int32_t& first, int32_t& second);
// The two words in order, each as one 32-bit value; errors show in the stream's fail bit. Answer 1.
int32_t ReadInt32Pair(io::istream& in, uint32_t& first, uint32_t& second);
int32_t ReadInt32Pair(io::istream& in, int32_t& first, int32_t& second);
int32_t WriteInt32Pair(io::ostream& out, uint32_t first, uint32_t second);
int32_t WriteInt32Pair(io::ostream& out, int32_t first, int32_t second);
inline int32_t Int32PairAddToCrc(Crc32& crc, uint32_t first, uint32_t second) {
  crc.AddUInt32(first);
  crc.AddUInt32(second);
  return 1;
}
inline int32_t Int32PairAddToCrc(Crc32& crc, int32_t first, int32_t second) {
  return Int32PairAddToCrc(crc, static_cast<uint32_t>(first), static_cast<uint32_t>(second));
}

}  // namespace qor
