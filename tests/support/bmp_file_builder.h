// Builds .bmp files and packed DIBs in memory for the bitmap tests: 8- and 24-bit, either row order, RLE8
// data, a gap before the pixels and header fields the tests break on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::test {

struct BmpSpec {
  int32_t width = 4;
  int32_t height = 2;  // negative: rows stored top first
  uint16_t bit_count = 8;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB; for 8 bits, the stored table (colours_used entries, or 256)
  // Rows from the top, unpadded (width bytes for 8 bits, 3 x width for 24 bits: blue, green, red).
  std::vector<uint8_t> pixels;
  // Stored as given instead of the rows above (RLE8 data, or broken rows).
  std::optional<std::vector<uint8_t>> raw_pixels;
  uint32_t gap = 0;                         // bytes between the colour table and the pixels
  std::optional<uint32_t> file_size;        // the header's file-size field (else the true size)
  std::optional<uint32_t> pixel_offset;     // the header's pixel-offset field (else the true offset)
};

// The packed DIB (info header, colour table, pixel rows) as a bitmap resource stores it.
std::vector<uint8_t> PackedDib(const BmpSpec& spec);
// A whole .bmp file: the 14-byte file header and the packed DIB (with its gap).
std::vector<uint8_t> BmpFile(const BmpSpec& spec);
// A grey ramp palette: entry i is (i, i, i), for `count` entries.
std::vector<uint32_t> GreyPalette(int32_t count = 256);

}  // namespace qor::test
