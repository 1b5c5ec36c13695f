// The host window on a real X server (Xvfb): opened, drawn, read back, fed a key and captured. It runs as
// the CTest entry host_window_under_xvfb; without an X display it is skipped.
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <dlfcn.h>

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

// A 640 x 480 window at scale 1 on the X server, focused; the cases skip without an X display.
class HostWindowX11Smoke : public test::ProbeWindows {
 protected:
  static bool OnX() {
    const char* driver = std::getenv("SDL_VIDEO_DRIVER");
    return std::getenv("DISPLAY") != nullptr && driver != nullptr && std::strcmp(driver, "x11") == 0;
  }
  HWND OpenWindow() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    config_.Set("window_scale", "1");
    previous_ = InstallConfigStore(&config_);
    manager_->open_host_window = true;
    const HWND main = Create(WS_VISIBLE, {0, 0, 640, 480});
    SetFocus(main);
    return main;
  }
  void TearDown() override {
    DestroyHostWindow();
    if (previous_ != nullptr) InstallConfigStore(previous_);
  }

  ConfigStore config_;
  ConfigStore* previous_ = nullptr;
};

TEST_F(HostWindowX11Smoke, ARealWindowShowsTheSurfaceTakesKeysAndWritesAScreenshot) {
  if (!OnX()) GTEST_SKIP() << "needs an X display and SDL_VIDEO_DRIVER=x11";
  const HWND main = OpenWindow();
  ASSERT_NE(GetHostWindow(), nullptr);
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
}

// The X server's own keyboard, through the XTest extension: the few calls taken from the system's libraries
// at run time, so that the test programs link nothing of X.
class FakeKeyboard {
 public:
  FakeKeyboard() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr || xtst_ == nullptr) return;
    open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
    sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"));
    keysym_ = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(x11_, "XStringToKeysym"));
    keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
    key_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
    motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
    if (open_ && close_ && sync_ && keysym_ && keycode_ && key_ && motion_) display_ = open_(nullptr);
  }
  ~FakeKeyboard() {
    if (display_ != nullptr) close_(display_);
    if (xtst_ != nullptr) dlclose(xtst_);
    if (x11_ != nullptr) dlclose(x11_);
  }
  bool ok() const { return display_ != nullptr; }
  void MoveTo(int x, int y) {
    motion_(display_, -1, x, y, 0);
    sync_(display_, 0);
  }
  void Key(const char* name, bool down) {
    key_(display_, keycode_(display_, keysym_(name)), down ? 1 : 0, 0);
    sync_(display_, 0);
  }

 private:
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  void* (*open_)(const char*) = nullptr;
  int (*close_)(void*) = nullptr;
  int (*sync_)(void*, int) = nullptr;
  unsigned long (*keysym_)(const char*) = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
};

// A digit and a letter typed on the X server, as a keyboard types them: each gives the key-down, the
// character and the key-up message a Win32 window gets.
TEST_F(HostWindowX11Smoke, KeysTypedOnTheServerGiveTheirDownCharacterAndUpMessages) {
  if (!OnX()) GTEST_SKIP() << "needs an X display and SDL_VIDEO_DRIVER=x11";
  FakeKeyboard keyboard;
  if (!keyboard.ok()) GTEST_SKIP() << "needs the X server's XTest extension";
  const HWND main = OpenWindow();
  ASSERT_NE(GetHostWindow(), nullptr);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(GetHostWindow(), &x, &y);
  // Without a window manager the keyboard follows the pointer: over the window it has the focus.
  keyboard.MoveTo(x + 320, y + 240);
  std::vector<std::pair<UINT, WPARAM>> typed;
  auto pump = [&](uint64_t milliseconds) {
    const uint64_t until = SDL_GetTicks() + milliseconds;
    while (SDL_GetTicks() < until) {
      MSG msg{};
      while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        if ((msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_KEYUP) && msg.hwnd == main) {
          typed.emplace_back(msg.message, msg.wParam);
        }
        DispatchMessageA(&msg);
      }
      SDL_Delay(5);
    }
  };
  pump(300);
  typed.clear();
  for (const char* name : {"3", "a"}) {
    keyboard.Key(name, true);
    pump(100);
    keyboard.Key(name, false);
    pump(200);
  }
  const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYDOWN, '3'}, {WM_CHAR, '3'}, {WM_KEYUP, '3'},
                                                         {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}};
  EXPECT_EQ(typed, expected);
}

}  // namespace
}  // namespace qor::minwin
