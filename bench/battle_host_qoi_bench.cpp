// Decoding one 4096 x 4096 sprite atlas (the goal: under 150 ms on one core). The atlas is libqoi's
// encoding of a sprite sheet: transparent background runs around 64 x 64 cells of shaded, partly
// translucent ships, so every chunk kind occurs as it does in a real pack.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "native/space_battle/qoi_image.h"
#include "support/qoi_file.h"

namespace {

std::vector<uint8_t> SpriteSheet(uint32_t side) {
  std::vector<uint8_t> pixels(size_t{side} * side * 4, 0);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const int cx = static_cast<int>(x % 64) - 32;
      const int cy = static_cast<int>(y % 64) - 32;
      if (cx * cx / 2 + cy * cy * 2 > 600) continue;  // background: fully transparent
      uint8_t* p = &pixels[(size_t{y} * side + x) * 4];
      p[0] = static_cast<uint8_t>(120 + cx * 3 + (x / 64) % 7);
      p[1] = static_cast<uint8_t>(110 + cy * 2 + ((x * 13 + y * 7) % 5));
      p[2] = static_cast<uint8_t>(140 - cx - cy + (y / 64) % 11);
      p[3] = static_cast<uint8_t>(cx * cx / 2 + cy * cy * 2 > 520 ? 128 : 255);
    }
  }
  return pixels;
}

void BM_DecodeQoiAtlas4096(benchmark::State& state) {
  constexpr uint32_t kSide = 4096;
  const std::vector<uint8_t> file = qor::test::EncodeQoi(SpriteSheet(kSide), kSide, kSide, 4);
  qor::battle_sprites::QoiImage image;
  for (auto _ : state) {
    if (!qor::battle_sprites::DecodeQoi(file.data(), file.size(), image)) {
      state.SkipWithError("the atlas did not decode");
      break;
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeQoiAtlas4096)->Unit(benchmark::kMillisecond);

}  // namespace
