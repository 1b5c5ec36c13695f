// A full-screen SRCCOPY blit from a 640 x 480 DIB section onto the screen, the way the game puts up a
// backdrop: with a colour table that matches the system palette (plain row copies), with one that needs a
// translation (built once and cached), and with the system palette changing before every blit, which
// makes the cached translation be rebuilt each time.
#include <benchmark/benchmark.h>

#include <vector>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/palette.h"
#include "minwin/window_manager.h"

namespace {

namespace mw = qor::minwin;

struct DibInfo {
  mw::BITMAPINFOHEADER header;
  mw::RGBQUAD colors[256];
};

enum class Table { kSystemColours, kGreyRamp };

class BlitScene {
 public:
  explicit BlitScene(Table table) : previous_(mw::InstallWindowManager(&manager_)) {
    DibInfo info{};
    info.header = {sizeof info.header, 640, -480, 1, 8, 0, 0, 0, 0, 0, 0};
    uint32_t system[256] = {};
    mw::mwgdi::GetSystemPalette(system, nullptr);
    for (int i = 0; i < 256; ++i) {
      const uint32_t color = table == Table::kSystemColours ? system[i] : 0x010101u * static_cast<uint32_t>(i);
      info.colors[i] = {static_cast<mw::BYTE>(color), static_cast<mw::BYTE>(color >> 8),
                        static_cast<mw::BYTE>(color >> 16), 0};
    }
    source_ = mw::CreateCompatibleDC(0);
    void* bits = nullptr;
    bitmap_ = mw::CreateDIBSection(source_, reinterpret_cast<const mw::BITMAPINFO*>(&info), 0, &bits, nullptr, 0);
    auto* pixels = static_cast<uint8_t*>(bits);
    for (size_t i = 0; i < 640u * 480u; ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 640);
    mw::SelectObject(source_, bitmap_);
    const mw::RECT screen{0, 0, 640, 480};
    screen_ = mw::mwgdi::CreateWindowDc({0, 0, 0, &screen, 1});
  }
  ~BlitScene() {
    mw::mwgdi::DestroyWindowDc(screen_);
    mw::DeleteDC(source_);
    mw::DeleteObject(bitmap_);
    mw::InstallWindowManager(previous_);
  }
  BlitScene(const BlitScene&) = delete;
  BlitScene& operator=(const BlitScene&) = delete;

  bool Blit() const { return mw::BitBlt(screen_, 0, 0, 640, 480, source_, 0, 0, mw::SRCCOPY) != 0; }
  // Switches the static colours off and on again: two changes of the system palette.
  void ChangeSystemPalette() const {
    mw::SetSystemPaletteUse(screen_, mw::SYSPAL_NOSTATIC);
    mw::SetSystemPaletteUse(screen_, mw::SYSPAL_STATIC);
    mw::mwgdi::CurrentSystemPalette()->colors[100] ^= 1;
  }

 private:
  mw::WindowManager manager_;
  mw::WindowManager* previous_;
  mw::HDC source_ = 0;
  mw::HBITMAP bitmap_ = 0;
  mw::HDC screen_ = 0;
};

void BM_FullScreenBlitWithTheSystemColours(benchmark::State& state) {
  const BlitScene scene(Table::kSystemColours);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Blit());
  state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FullScreenBlitWithTheSystemColours);

void BM_FullScreenBlitThroughACachedTranslation(benchmark::State& state) {
  const BlitScene scene(Table::kGreyRamp);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Blit());
  state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FullScreenBlitThroughACachedTranslation);

void BM_FullScreenBlitAfterEverySystemPaletteChange(benchmark::State& state) {
  const BlitScene scene(Table::kGreyRamp);
  for (auto _ : state) {
    scene.ChangeSystemPalette();
    benchmark::DoNotOptimize(scene.Blit());
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FullScreenBlitAfterEverySystemPaletteChange);

}  // namespace
