// .qhd artwork files, the installation's HD companions and the bitmap tests' inputs: the 32-byte header and the pixels,
// with fields the tests break on purpose, and companions with detail of their own for whole sets of invented art.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor::install {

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

// A scale-4 companion of an 8-bit packed DIB (uncompressed, at most 256 colours) with detail of its own:
// its plain enlargement with the bottom-right sub-pixel of every opaque pixel one index lighter (darker at
// the last index), the transparent index (the first pixel's) kept wherever it was; empty for any other
// bitmap. `own_key` writes a "QORHD02" file. It is keyed by the hash of the DIB as a library's image stores it
// (`StoredBitmap`).
std::vector<uint8_t> DetailCompanion(const std::vector<uint8_t>& packed_dib, bool own_key = false);
// Writes the companion of each such bitmap whose id lies in [first, last] into the folder, under the name
// the loader looks it up by; answers how many it wrote.
int32_t WriteDetailCompanions(const std::string& folder, const std::map<uint16_t, std::vector<uint8_t>>& bitmaps,
                              uint16_t first, uint16_t last);
// The same over bitmaps an art library shares (ResourceLibrary::Bitmaps).
int32_t WriteDetailCompanions(const std::string& folder,
                              const std::map<uint16_t, std::shared_ptr<const std::vector<uint8_t>>>& bitmaps,
                              uint16_t first, uint16_t last);

}  // namespace qor::install
