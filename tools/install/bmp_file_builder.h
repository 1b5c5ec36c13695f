// Builds .bmp files and packed DIBs in memory: 8- and 24-bit, either row order, RLE8 data, a gap before the
// pixels and header fields the tests break on purpose; and the 8-bit pictures over the grey ramp that the
// invented art is drawn in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::install {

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
// The packed DIB with its pixel rows run-length coded (RLE8), each row in the order the DIB stores it, as
// a bitmap resource may hold it: compression 1 and the coded size in the image-size field. Nothing for a
// DIB that is not an uncoded 8-bit one with a 40-byte header, or whose rows are cut short.
std::optional<std::vector<uint8_t>> Rle8Dib(const std::vector<uint8_t>& packed_dib);
// A grey ramp palette: entry i is (i, i, i), for `count` entries.
std::vector<uint32_t> GreyPalette(int32_t count = 256);

// An 8-bit packed DIB over the grey palette, top-down rows from the top given as one byte a pixel.
std::vector<uint8_t> GreyDib(int32_t width, int32_t height, const std::vector<uint8_t>& pixels);
// A width x height picture of one grey level.
std::vector<uint8_t> SolidGreyDib(int32_t width, int32_t height, uint8_t level);
// A width x height picture whose row y is all of grey `levelOfRow(y)`. The tests' builds compile this
// unoptimised, where a call a pixel adds up over every fixture that builds its art: the rows are filled whole.
template <class LevelOfRow>
std::vector<uint8_t> RowGreyDib(int32_t width, int32_t height, const LevelOfRow& levelOfRow) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    std::fill_n(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                static_cast<uint8_t>(levelOfRow(y)));
  }
  return GreyDib(width, height, pixels);
}
// The pixels, a byte each, of a width x height picture of `inside` within a ring of `ring` `thickness`
// pixels wide, filled a row or a side at a time.
std::vector<uint8_t> RingPixels(int32_t width, int32_t height, uint8_t inside, uint8_t ring, int32_t thickness);

}  // namespace qor::install
