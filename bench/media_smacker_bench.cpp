// The Smacker decoder on a 640 × 480 frame: every block a full block (the costliest kind, eight tree
// lookups a block), and a frame of mixed kinds. A frame lasts 66 to 100 ms; the goal is under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "install/smacker_encoder.h"
#include "media/video/smacker_file.h"

namespace {

std::vector<uint8_t> Picture(uint32_t seed, bool varied_kinds) {
  std::vector<uint8_t> pixels(640 * 480);
  uint32_t state = seed;
  for (size_t i = 0; i < pixels.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const size_t block = (i % 640) / 4 + (i / 640 / 4) * 160;
    pixels[i] = varied_kinds && block % 3 == 0 ? static_cast<uint8_t>(block) : static_cast<uint8_t>(state >> 24);
  }
  return pixels;
}

void DecodeFrame(benchmark::State& state, bool full_blocks) {
  qor::install::SmackerMovieSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.frames.resize(1);
  spec.frames[0].pixels = Picture(7, !full_blocks);
  spec.frames[0].full_blocks = full_blocks;
  spec.frames[0].key = true;
  const qor::install::Bytes bytes = qor::install::EncodeSmacker(spec);
  std::unique_ptr<qor::media::SmackerFile> file = qor::media::OpenSmackerBytes(bytes.data(), bytes.size());
  if (file == nullptr || !qor::media::DecodeSmackerFrameData(*file, 0) ||
      file->frame_buffer() != spec.frames[0].pixels) {
    state.SkipWithError("the frame does not decode to its picture");
    return;
  }
  for (auto _ : state) {
    qor::media::DecodeSmackerFrameData(*file, 0);
    benchmark::DoNotOptimize(file->frame_buffer().data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}

void BM_SmackerFullBlockFrame(benchmark::State& state) { DecodeFrame(state, true); }
void BM_SmackerMixedFrame(benchmark::State& state) { DecodeFrame(state, false); }

BENCHMARK(BM_SmackerFullBlockFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmackerMixedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
