/*
 * Decodes a QOI file held in memory into four-byte pixels in a single pass. The header is checked
 * first, and the pixel count is weighed against the file's length before anything is allocated.
 * The chunks are then applied to a running colour and a table of 64 earlier colours; both must
 * change exactly as the encoder's did, or later pixels come out wrong. The caller's image is
 * filled only after the last pixel.
 */
#include "native/space_battle/qoi_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace qor::battle_sprites {
namespace {

constexpr size_t kHeaderBytes = 14;
constexpr size_t kEndBytes = 8;
// The longest run one chunk can stand for: no file may claim more pixels than that per chunk byte.
constexpr uint64_t kLongestRun = 62;

uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The pixel as the 32-bit word whose bytes in memory are R, G, B, A.
uint32_t PackPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if constexpr (std::endian::native == std::endian::little) {
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16) | (uint32_t{a} << 24);
  } else {
    return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | uint32_t{a};
  }
}

unsigned ColourHash(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return (r * 3u + g * 5u + b * 7u + a * 11u) % 64u; }

}  // namespace

bool DecodeQoi(const uint8_t* bytes, size_t size, QoiImage& out) {
  out = QoiImage{};
  if (bytes == nullptr || size < kHeaderBytes + kEndBytes) return false;
  if (std::memcmp(bytes, "qoif", 4) != 0) return false;
  const uint32_t width = ReadBe32(bytes + 4);
  const uint32_t height = ReadBe32(bytes + 8);
  if (width < 1 || width > kQoiMaxSide || height < 1 || height > kQoiMaxSide) return false;
  if (bytes[12] != 3 && bytes[12] != 4) return false;
  const uint64_t count = uint64_t{width} * height;
  // Stops a tiny file from causing a huge allocation: 100 bytes leave 78 for chunks, which can
  // stand for at most 78 * 62 = 4836 pixels.
  if (count > kLongestRun * (size - kHeaderBytes - kEndBytes)) return false;

  std::vector<uint8_t> pixels(static_cast<size_t>(count) * 4);
  uint8_t* at = pixels.data();
  uint8_t* const last = at + pixels.size();
  uint32_t index[64] = {};
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  const uint8_t* p = bytes + kHeaderBytes;
  const uint8_t* const end = bytes + size - kEndBytes;  // no chunk byte from here on
  while (at != last) {
    if (p >= end) return false;
    const uint8_t tag = *p;
    if (tag == 0xFE) {
      if (end - p < 4) return false;
      r = p[1];
      g = p[2];
      b = p[3];
      p += 4;
    } else if (tag == 0xFF) {
      if (end - p < 5) return false;
      r = p[1];
      g = p[2];
      b = p[3];
      a = p[4];
      p += 5;
    } else if ((tag >> 6) == 0) {
      uint8_t c[4];
      // The tag's two top bits are zero here, so the tag itself is the index, 0 to 63.
      std::memcpy(c, &index[tag], 4);
      r = c[0];
      g = c[1];
      b = c[2];
      a = c[3];
      ++p;
    } else if ((tag >> 6) == 1) {
      // Each two-bit field holds the change plus 2, so 0 means -2 and 3 means +1. The cast wraps:
      // 1 - 2 becomes 255.
      r = static_cast<uint8_t>(r + ((tag >> 4) & 3) - 2);
      g = static_cast<uint8_t>(g + ((tag >> 2) & 3) - 2);
      b = static_cast<uint8_t>(b + (tag & 3) - 2);
      ++p;
    } else if ((tag >> 6) == 2) {
      if (end - p < 2) return false;
      const int dg = (tag & 63) - 32;
      const uint8_t second = p[1];
      // Red and blue move relative to green's change. Bytes 0xA5 0x3A give dg = 5, red 5 - 8 + 3 =
      // 0 and blue 5 - 8 + 10 = 7.
      r = static_cast<uint8_t>(r + dg - 8 + (second >> 4));
      g = static_cast<uint8_t>(g + dg);
      b = static_cast<uint8_t>(b + dg - 8 + (second & 15));
      p += 2;
    } else {
      // A run past the last pixel is cut there.
      const size_t run = std::min<size_t>((tag & 63) + 1u, static_cast<size_t>(last - at) / 4);
      const uint32_t v = PackPixel(r, g, b, a);
      for (size_t i = 0; i < run; ++i, at += 4) std::memcpy(at, &v, 4);
      // Matters when a run opens the image: the starting colour is not in the table until this
      // stores it.
      index[ColourHash(r, g, b, a)] = v;
      ++p;
      continue;
    }
    const uint32_t v = PackPixel(r, g, b, a);
    index[ColourHash(r, g, b, a)] = v;
    std::memcpy(at, &v, 4);
    at += 4;
  }
  out.width = width;
  out.height = height;
  out.pixels = std::move(pixels);
  return true;
}

}  // namespace qor::battle_sprites
