// PresentScreen on the offscreen host window with the software renderer: the palette conversion, the
// overlays and the draw of one frame, at the 640-wide and the widest layout and render scales 1 to 4, with
// the window as large as the frame so it is drawn pixel for pixel (converted straight into the window's
// surface, which is the software renderer's picture). The surface stays as it is
// (changing 0), a little of it is drawn again every frame, as with a ticking clock (changing 1), or the
// whole frame changes through the palette, as in a fade (changing 2), and the same over a screen with a
// high-resolution line on every row, the most a fade can cost (changing 3). The floor of a whole-frame
// change is one plain copy of the scaled output (BM_PlainCopyOfScaledOutput, same sizes).
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_video.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "minwin/config_store.h"
#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/host_window.h"
#include "minwin/palette.h"
#include "minwin/screen_presentation.h"
#include "minwin/screen_surface.h"
#include "minwin/window_manager.h"

namespace {

namespace mw = qor::minwin;

void BM_PresentScreen(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t scale = static_cast<int32_t>(state.range(1));
  const int64_t changing = state.range(2);
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  mw::WindowManager manager;
  mw::WindowManager* previous = mw::InstallWindowManager(&manager);
  mw::ConfigStore config;
  config.Set("renderer", "software");
  config.Set("render_scale", std::to_string(scale));
  config.Set("upscale_filter", "nearest");
  mw::ConfigStore* previous_config = mw::InstallConfigStore(&config);
  if (!mw::EnsureHostWindow()) {
    state.SkipWithError("no offscreen host window");
  } else {
    SDL_SetWindowSize(mw::GetHostWindow(), width * scale, 480 * scale);
    SDL_SyncWindow(mw::GetHostWindow());
    mw::mwgdi::SetScreenWidth(width, 480);
    mw::RefreshPresentGeometry();
    mw::PresentScreen();
    const mw::RECT whole{0, 0, width, 480};
    const mw::HDC screen = mw::mwgdi::CreateWindowDc({0, 0, 0, &whole, 1});
    mw::mwgdi::Dc& dc = *mw::mwgdi::CheckDc(screen);
    if (changing == 3) {
      mw::SelectObject(screen, mw::GetStockObject(mw::WHITE_PEN));
      for (int32_t y = 0; y < 480; y += 2) {
        mw::MoveToEx(screen, 0, y, nullptr);
        mw::LineTo(screen, width - 1, y + 1);
      }
    }
    mw::PresentScreen();
    uint8_t tick = 0;
    for (auto _ : state) {
      // A small part of the screen is drawn again each frame.
      if (changing == 1) {
        ++tick;
        mw::mwgdi::FillRectRop2(dc, 0, 0, 1, 16, tick, mw::R2_COPYPEN);
      } else if (changing >= 2) {
        mw::mwgdi::SystemPalette* palette = mw::mwgdi::CurrentSystemPalette();
        ++tick;
        for (size_t i = 0; i < palette->colors.size(); ++i) {
          palette->colors[i] = (palette->colors[i] & 0xFFFF00) | tick;
        }
        ++palette->generation;
      }
      mw::PresentScreen();
    }
    state.SetItemsProcessed(state.iterations());
    mw::mwgdi::DestroyWindowDc(screen);
  }
  mw::DestroyHostWindow();
  mw::InstallConfigStore(previous_config);
  mw::InstallWindowManager(previous);
}
BENCHMARK(BM_PresentScreen)
    ->ArgsProduct({{640, 1280}, {1, 2, 3, 4}, {0, 1, 2, 3}})
    ->ArgNames({"width", "scale", "changing"})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

void BM_PlainCopyOfScaledOutput(benchmark::State& state) {
  const auto width = static_cast<size_t>(state.range(0));
  const auto scale = static_cast<size_t>(state.range(1));
  const size_t count = width * scale * 480 * scale;
  std::vector<uint32_t> from(count, 0xFF102030);
  std::vector<uint32_t> to(count);
  for (auto _ : state) {
    ++from[0];
    std::memcpy(to.data(), from.data(), count * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainCopyOfScaledOutput)
    ->ArgsProduct({{640, 1280}, {1, 2, 3, 4}})
    ->ArgNames({"width", "scale"})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace
