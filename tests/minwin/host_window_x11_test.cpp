// The host window on a real X server (Xvfb): opened, drawn, read back, fed a key and captured. It runs as
// the CTest entry host_window_under_xvfb; without an X display it is skipped.
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "minwin/config_store.h"
#include "minwin/host_window.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/screen_presentation.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "support/message_sequence.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

class HostWindowX11Smoke : public test::ProbeWindows {};

TEST_F(HostWindowX11Smoke, ARealWindowShowsTheSurfaceTakesKeysAndWritesAScreenshot) {
  const char* driver = std::getenv("SDL_VIDEO_DRIVER");
  if (std::getenv("DISPLAY") == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) {
    GTEST_SKIP() << "needs an X display and SDL_VIDEO_DRIVER=x11";
  }
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  ConfigStore config;
  config.Set("window_scale", "1");
  ConfigStore* previous = InstallConfigStore(&config);
  manager_->open_host_window = true;
  const HWND main = Create(WS_VISIBLE, {0, 0, 640, 480});
  ASSERT_NE(GetHostWindow(), nullptr);
  SetFocus(main);
  mwgdi::SystemPalette* palette = mwgdi::CurrentSystemPalette();
  palette->colors[0] = 0x2040C0;
  ++palette->generation;
  PresentScreen();
  SDL_Surface* shown = SDL_RenderReadPixels(GetHostRenderer(), nullptr);
  ASSERT_NE(shown, nullptr);
  uint8_t r = 0, g = 0, b = 0, a = 0;
  SDL_ReadSurfacePixel(shown, shown->w / 2, shown->h / 2, &r, &g, &b, &a);
  SDL_DestroySurface(shown);
  EXPECT_EQ((uint32_t{r} << 16) | (uint32_t{g} << 8) | b, 0x2040C0u);

  SDL_Event key{};
  key.type = SDL_EVENT_KEY_DOWN;
  key.key.scancode = SDL_SCANCODE_B;
  key.key.down = true;
  SDL_PushEvent(&key);
  bool typed = false;
  MSG msg{};
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_KEYDOWN && msg.wParam == 'B' && msg.hwnd == main) typed = true;
    DispatchMessageA(&msg);
  }
  EXPECT_TRUE(typed);

  const std::filesystem::path path = std::filesystem::temp_directory_path() / "qor-x11-smoke.bmp";
  std::filesystem::remove(path);
  setenv("QOR_SCREENSHOT_PATH", path.c_str(), 1);
  ASSERT_TRUE(RequestScreenshot());
  unsetenv("QOR_SCREENSHOT_PATH");
  PresentScreen();
  EXPECT_TRUE(std::filesystem::exists(path));
  DestroyHostWindow();
  InstallConfigStore(previous);
}

}  // namespace
}  // namespace qor::minwin
