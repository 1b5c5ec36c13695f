// Decoding of QOI images, the format the tactical sprite packs keep their atlases in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::battle_sprites {

// A decoded image: rows top to bottom, four bytes a pixel in the order R, G, B, A, whatever the file's
// channel count.
struct QoiImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The widest and tallest image a pack may hold.
inline constexpr uint32_t kQoiMaxSide = 16384;

// Decodes one whole QOI file. Stricter than the published format: no chunk byte may lie in the last 8
// bytes, and an image is decoded whole or not at all; the end marker's content is not checked. False,
// with `out` empty, for anything else.
bool DecodeQoi(const uint8_t* bytes, size_t size, QoiImage& out);

}  // namespace qor::battle_sprites
