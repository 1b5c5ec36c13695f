// The bitmap copies every screen refresh runs: a 640x480 8-bit layer copied opaquely and with its key
// into another, and a 640x480 canvas drawn to a device context; the same copies repeated on
// high-resolution pixels at scale 2, 3 and 4, and the 4x pixel-art upscaler reusing its cube.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "install/bmp_file_builder.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "support/gdi_canvas.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"

namespace {

using qor::ui::DibBitmap;

// A 640x480 layer, a third of its pixels the key (0), in runs as sprites have them.
std::unique_ptr<DibBitmap> Layer() {
  qor::install::BmpSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.palette = qor::install::GreyPalette();
  spec.pixels.resize(640 * 480);
  for (size_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = (i / 7) % 3 == 0 ? 0 : static_cast<uint8_t>(i % 251 + 1);
  spec.pixels[640 * 479] = 0;
  const std::vector<uint8_t> file = qor::install::BmpFile(spec);
  auto bitmap = std::make_unique<DibBitmap>();
  bitmap->LoadFileImage(file.data(), file.size());
  return bitmap;
}

void BM_OpaqueLayerCopy(benchmark::State& state) {
  const auto source = Layer();
  auto destination = DibBitmap::ConstructBlankLike(640, 480, source.get());
  for (auto _ : state) {
    benchmark::DoNotOptimize(DibBitmap::CopyTo(source.get(), destination.get(), 0, 0, 0, 0, 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_OpaqueLayerCopy);

void BM_KeyedLayerCopy(benchmark::State& state) {
  const auto source = Layer();
  auto destination = DibBitmap::ConstructBlankLike(640, 480, source.get());
  for (auto _ : state) {
    benchmark::DoNotOptimize(DibBitmap::CopyTransparent(source.get(), destination.get(), 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_KeyedLayerCopy);

void BM_CanvasDrawToDc(benchmark::State& state) {
  qor::test::ToolkitFixture fixture;
  const auto model = Layer();
  qor::test::GreyCanvas target(640, 480);
  auto canvas = DibBitmap::ConstructDibSectionLike(640, 480, model.get(), target.dc());
  DibBitmap::CopyTo(model.get(), canvas.get(), 0, 0, 0, 0, 0, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DibBitmap::DrawToDc(canvas.get(), target.dc(), qor::ui::kDrawThroughMemoryDc,
                                                 qor::minwin::SRCCOPY, 0, 0, 0, 0, 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_CanvasDrawToDc);

// Arguments: scale, then operation (0 opaque, 1 keyed); both bitmaps carry pixels at the scale.
void BM_BlitHighRes(benchmark::State& state) {
  const auto scale = static_cast<int32_t>(state.range(0));
  const auto operation = static_cast<int32_t>(state.range(1));
  const auto source = Layer();
  source->ResampleHighRes(scale);
  auto destination = DibBitmap::ConstructBlankLike(640, 480, source.get());
  destination->ResampleHighRes(scale);
  for (auto _ : state) {
    DibBitmap::BlitHighRes(destination.get(), source.get(), 0, 0, 0, 0, 640, 480, operation, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BlitHighRes)->ArgsProduct({{2, 3, 4}, {0, 1}});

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
