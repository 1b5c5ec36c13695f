// Movies the Smacker tests share, made with the test encoder: pictures whose blocks take every kind.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "install/smacker_encoder.h"

namespace qor::media::smacker_test {

using qor::install::Bytes;

// A picture whose 4 × 4 blocks cycle through one colour, two colours and many colours, varied by seed.
inline std::vector<uint8_t> MixedPicture(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  uint32_t state = seed * 2654435761u + 1;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  };
  for (uint32_t by = 0; by < height / 4; ++by) {
    for (uint32_t bx = 0; bx < width / 4; ++bx) {
      const uint32_t kind = (bx + by + seed) % 3;
      const auto a = static_cast<uint8_t>(next());
      const auto b = static_cast<uint8_t>(a ^ 0x5A);
      for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t j = 0; j < 4; ++j) {
          uint8_t v = a;
          if (kind == 1) v = ((i * 4 + j) * 7 + seed) % 3 == 0 ? b : a;
          if (kind == 2) v = static_cast<uint8_t>(next());
          pixels[(4 * by + i) * width + 4 * bx + j] = v;
        }
      }
    }
  }
  return pixels;
}

inline std::vector<uint8_t> SolidPicture(uint32_t width, uint32_t height, uint8_t colour) {
  return std::vector<uint8_t>(static_cast<size_t>(width) * height, colour);
}

// 6-bit palette entries i -> (i, 63 - i, i / 2) modulo 64, shifted by `shift`.
inline std::array<uint8_t, 768> RampPalette(uint32_t shift) {
  std::array<uint8_t, 768> palette{};
  for (uint32_t i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>((i + shift) % 64);
    palette[3 * i + 1] = static_cast<uint8_t>((63 - i + shift) % 64);
    palette[3 * i + 2] = static_cast<uint8_t>((i / 2 + shift) % 64);
  }
  return palette;
}

inline std::array<uint8_t, 768> Stretched(const std::array<uint8_t, 768>& six) {
  std::array<uint8_t, 768> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = qor::install::Stretch6(six[i]);
  return out;
}

// A small movie of `count` frames: mixed key pictures, and every third frame unchanged.
inline qor::install::SmackerMovieSpec PlainMovie(uint32_t count, bool ring = false) {
  qor::install::SmackerMovieSpec spec;
  for (uint32_t k = 0; k < count; ++k) {
    qor::install::SmackerFrameSpec frame;
    if (k % 3 != 2) frame.pixels = MixedPicture(spec.width, spec.height, k + 1);
    frame.key = k == 0;
    if (k == 0) frame.palette = RampPalette(0);
    spec.frames.push_back(frame);
  }
  spec.ring = ring;
  return spec;
}

}  // namespace qor::media::smacker_test
