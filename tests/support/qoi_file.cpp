/*
 * Makes QOI data and source pixels for tests. Pixels, such as those of PatternPixels, can go
 * through libqoi in EncodeQoi, while QoiChunks joins a header to bytes it does not check, so
 * malformed files can be built too. libqoi's code is compiled into this source through
 * QOI_IMPLEMENTATION, which a program must define in just one place.
 */
#include "support/qoi_file.h"

#include <cstdlib>
#include <cstring>

#define QOI_NO_STDIO
#define QOI_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <qoi.h>
#pragma GCC diagnostic pop
#undef QOI_IMPLEMENTATION

namespace qor::test {

std::vector<uint8_t> EncodeQoi(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint8_t channels) {
  const qoi_desc desc{width, height, channels, QOI_SRGB};
  int length = 0;
  // The encoder is told no buffer size, so `pixels` must hold width * height * channels bytes. It
  // returns null on failure, which becomes an empty vector.
  void* encoded = qoi_encode(pixels.data(), &desc, &length);
  if (encoded == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(encoded);
  std::vector<uint8_t> out(bytes, bytes + length);
  std::free(encoded);
  return out;
}

std::vector<uint8_t> QoiChunks(uint32_t width, uint32_t height, uint8_t channels, const std::vector<uint8_t>& chunks,
                               size_t trailing, uint8_t fill) {
  std::vector<uint8_t> out = {'q', 'o', 'i', 'f'};
  for (const uint32_t value : {width, height}) {
    // The header's sizes are big-endian: 300 goes out as 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
  }
  out.push_back(channels);
  out.push_back(0);
  out.insert(out.end(), chunks.begin(), chunks.end());
  out.insert(out.end(), trailing, fill);
  return out;
}

std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, uint8_t channels) {
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t{width} * height * channels);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Rows 4 to 7 are flat, then 16 to 19, and so on. Blue still shifts at every fifth x, so
      // runs there are at most four pixels long.
      const bool flat = (y / 4) % 3 == 1;  // rows of one colour: runs
      const uint32_t u = flat ? 0 : x;
      uint8_t px[4] = {static_cast<uint8_t>(u * 3 + y), static_cast<uint8_t>(u + y * 2),
                       static_cast<uint8_t>((u / 8) * 40 + (x % 5 == 0 ? 17 : 0)), 255};
      if ((x + y) % 29 == 0) {  // a large jump: RGB chunks, and a colour seen before: INDEX chunks
        px[0] = static_cast<uint8_t>(200 + (x % 2) * 50);
        px[1] = 10;
        px[2] = 90;
      }
      if (channels == 4 && (x * 7 + y) % 23 == 0) px[3] = static_cast<uint8_t>(x * 11 + y);
      pixels.insert(pixels.end(), px, px + channels);
    }
  }
  return pixels;
}

}  // namespace qor::test
