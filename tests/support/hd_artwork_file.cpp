// .qhd artwork files for the bitmap tests.
#include "support/hd_artwork_file.h"

#include <span>

#include "core/base/fnv1a64.h"

namespace qor::test {

namespace {

// Lowest byte first: 0x0102 in four bytes becomes 02 01 00 00.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> QhdFile(const QhdSpec& spec) {
  std::vector<uint8_t> out;
  const char* magic = spec.own_key ? "QORHD02" : "QORHD01";
  // Eight bytes take in the seven characters and their terminating zero.
  out.insert(out.end(), magic, magic + 8);
  PutLe(out, spec.width, 4);
  PutLe(out, spec.height, 4);
  PutLe(out, spec.scale, 4);
  // Any count from 0 up is written as given, even if it disagrees with the pixels; only a negative
  // one is replaced by their real size.
  PutLe(out, spec.count >= 0 ? static_cast<uint64_t>(spec.count) : spec.pixels.size(), 4);
  PutLe(out, spec.hash, 8);
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  return out;
}

uint64_t ResourceHash(const std::vector<uint8_t>& resource) { return Fnv1a64(std::span<const uint8_t>(resource)); }

}  // namespace qor::test
