// High-resolution upkeep on a 640x480 layer: the opaque and keyed copies every screen refresh runs, with
// both bitmaps at scale 2, 3 and 4 (against the plain 8-bit copies of toolkit_bitmap_bench), and the 4x
// pixel-art upscaler reusing its cube.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/bmp_file_builder.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"

namespace {

using qor::ui::DibBitmap;

// A 640x480 layer, a third of its pixels the key (0), in runs as sprites have them.
std::unique_ptr<DibBitmap> Layer() {
  qor::test::BmpSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.palette = qor::test::GreyPalette();
  spec.pixels.resize(640 * 480);
  for (size_t i = 0; i < spec.pixels.size(); ++i) {
    spec.pixels[i] = (i / 7) % 3 == 0 ? 0 : static_cast<uint8_t>(i % 251 + 1);
  }
  spec.pixels[0] = 0;
  const std::vector<uint8_t> file = qor::test::BmpFile(spec);
  auto bitmap = std::make_unique<DibBitmap>();
  bitmap->LoadFileImage(file.data(), file.size());
  return bitmap;
}

// The layer with high-resolution pixels at the scale, replicated from its base pixels.
std::unique_ptr<DibBitmap> HighResLayer(int32_t scale) {
  auto layer = Layer();
  layer->ResampleHighRes(scale);
  return layer;
}

void BM_BlitHighResOpaque(benchmark::State& state) {
  const int32_t scale = static_cast<int32_t>(state.range(0));
  const auto source = HighResLayer(scale);
  auto destination = DibBitmap::ConstructBlankLike(640, 480, source.get());
  destination->ResampleHighRes(scale);
  for (auto _ : state) {
    DibBitmap::BlitHighRes(destination.get(), source.get(), 0, 0, 0, 0, 640, 480, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BlitHighResOpaque)->Arg(2)->Arg(3)->Arg(4);

void BM_BlitHighResKeyed(benchmark::State& state) {
  const int32_t scale = static_cast<int32_t>(state.range(0));
  const auto source = HighResLayer(scale);
  auto destination = DibBitmap::ConstructBlankLike(640, 480, source.get());
  destination->ResampleHighRes(scale);
  for (auto _ : state) {
    DibBitmap::BlitHighRes(destination.get(), source.get(), 0, 0, 0, 0, 640, 480, 1, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BlitHighResKeyed)->Arg(2)->Arg(3)->Arg(4);

void BM_UpscalePixelArt4x(benchmark::State& state) {
  const auto layer = Layer();
  qor::ui::InversePaletteCube cube;
  cube.Update(*layer);
  for (auto _ : state) {
    layer->DropHighResPixels();
    benchmark::DoNotOptimize(DibBitmap::UpscalePixelArt4x(cube, layer.get()));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_UpscalePixelArt4x)->Unit(benchmark::kMillisecond);

}  // namespace
