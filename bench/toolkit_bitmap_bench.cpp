// The bitmap copies every screen refresh runs: a 640x480 8-bit layer copied opaquely and with its key
// into another, and a 640x480 canvas drawn to a device context.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "support/bmp_file_builder.h"
#include "support/gdi_canvas.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/dib_bitmap.h"

namespace {

using qor::ui::DibBitmap;

// A 640x480 layer, a third of its pixels the key (0), in runs as sprites have them.
std::unique_ptr<DibBitmap> Layer() {
  qor::test::BmpSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.palette = qor::test::GreyPalette();
  spec.pixels.resize(640 * 480);
  for (size_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = (i / 7) % 3 == 0 ? 0 : static_cast<uint8_t>(i % 251 + 1);
  spec.pixels[640 * 479] = 0;
  const std::vector<uint8_t> file = qor::test::BmpFile(spec);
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

}  // namespace
