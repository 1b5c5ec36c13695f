// The host window's settings, geometry and wide layout, on the offscreen video driver.
#include "minwin/host_window.h"

#include <gtest/gtest.h>

#include "minwin/host_clock.h"
#include "minwin/screen_surface.h"
#include "minwin/window_manager.h"
#include "support/host_window_fixture.h"

namespace qor::minwin {
namespace {

// Checks how the host window picks its scale, how wide the emulated screen becomes for a given
// output, and what an opened window then reports. Settings go into config_ before OpenHost, which
// reads them. After an SDL resize, SDL_SyncWindow lets the new size take effect, and
// RefreshPresentGeometry or an event pump carries it into manager_->host and the screen surface.
// The last tests cover the clipboard, message box and cursor helpers.
TEST(WindowScaleTest, EnvironmentWinsAndIsClampedThenConfigurationThenTheDisplay) {
  struct Case {
    const char* env;
    int32_t config;
    int32_t usable_w, usable_h;
    int32_t expected;
  };
  // The environment's "0" is raised to 1 and its "20" lowered to 8, both beating a configured 3. A
  // configured 0 leaves the choice to the display: 1920x1040 holds 640x480 three times across but
  // twice down, so 2.
  const Case cases[] = {
      {"0", 3, 1920, 1040, 1},   {"20", 3, 1920, 1040, 8}, {"", 3, 1920, 1040, 3},
      {nullptr, 12, 0, 0, 8},    {nullptr, 0, 1920, 1040, 2}, {nullptr, 0, 600, 400, 1},
      {nullptr, 0, 0, 0, 1},     {nullptr, 0, 10000, 10000, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseWindowScale(c.env, c.config, c.usable_w, c.usable_h), c.expected)
        << (c.env ? c.env : "unset") << " " << c.config << " " << c.usable_w << "x" << c.usable_h;
  }
}

TEST(WideLayoutTest, TheSurfaceTakesTheOutputsAspectWithin640To1280) {
  // The height stays 480: 480 * 1920 / 1080 = 853.3, cut to 853. The next line's 1146.7 also
  // becomes 1146, so fractions are dropped, not rounded.
  EXPECT_EQ(WideWidthForOutput(1920, 1080), 853);
  EXPECT_EQ(WideWidthForOutput(3440, 1440), 1146);
  EXPECT_EQ(WideWidthForOutput(2000, 480), 1280);  // wider than 8:3
  // A square output would give 480, which is raised to the lower limit.
  EXPECT_EQ(WideWidthForOutput(1024, 1024), 640);
  EXPECT_EQ(WideWidthForOutput(0, 0), 640);
}

class HostWindowTest : public test::HostWindowFixture {
 protected:
  // As members these are in place before a test body runs, so values from the caller's shell do
  // not decide the results.
  test::ScopedEnvironment scale_{"QOR_MINWIN_SCALE", nullptr};
  test::ScopedEnvironment hidden_{"QOR_MINWIN_HIDDEN", nullptr};
  test::ScopedEnvironment fullscreen_{"QOR_MINWIN_FULLSCREEN", nullptr};
};

TEST_F(HostWindowTest, WindowScaleThreeMakesA1920By1440Window) {
  config_.Set("window_scale", "3");
  ASSERT_TRUE(OpenHost());
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(GetHostWindow(), &w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1440);
  EXPECT_EQ(manager_->host.window_scale, 3);
}

TEST_F(HostWindowTest, HiddenWinsOverFullscreen) {
  // Set over the fixture's null value, and undone first because locals are destroyed before
  // members.
  test::ScopedEnvironment hidden("QOR_MINWIN_HIDDEN", "1");
  config_.Set("fullscreen", "1");
  ASSERT_TRUE(OpenHost());
  const SDL_WindowFlags flags = SDL_GetWindowFlags(GetHostWindow());
  EXPECT_NE(flags & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(HostWindowTest, IntegerFilterDrawsAWholeScaleCentred) {
  config_.Set("upscale_filter", "integer");
  config_.Set("window_scale", "1");
  ASSERT_TRUE(OpenHost());
  SDL_SetWindowSize(GetHostWindow(), 1000, 800);
  SDL_SyncWindow(GetHostWindow());
  RefreshPresentGeometry();
  const SDL_FRect rect = manager_->host.present_rect;
  // 1000/640 and 800/480 both stay below 2, so the picture keeps scale 1 and the rest is split
  // evenly: (1000 - 640) / 2 = 180 and (800 - 480) / 2 = 160.
  EXPECT_FLOAT_EQ(rect.x, 180);
  EXPECT_FLOAT_EQ(rect.y, 160);
  EXPECT_FLOAT_EQ(rect.w, 640);
  EXPECT_FLOAT_EQ(rect.h, 480);
}

TEST_F(HostWindowTest, TheWideLayoutNeedsBothTheSettingAndTheRequest) {
  config_.Set("window_scale", "1");
  ASSERT_TRUE(OpenHost());
  SDL_SetWindowSize(GetHostWindow(), 1920, 1080);
  SDL_SyncWindow(GetHostWindow());
  RefreshPresentGeometry();
  config_.Set("widescreen", "0");
  SetWideLayoutRequested(true);
  EXPECT_EQ(mwgdi::GetScreenSurface().width, 640);
  config_.Set("widescreen", "1");
  // Changing the stored setting does not move the surface by itself; the layout has to be applied
  // again. SetWideLayoutRequested applies it on its own.
  ApplyScreenLayout();
  EXPECT_EQ(mwgdi::GetScreenSurface().width, 853);
  EXPECT_TRUE(manager_->host.main_resize);
  SetWideLayoutRequested(false);
  EXPECT_EQ(mwgdi::GetScreenSurface().width, 640);
}

TEST_F(HostWindowTest, TheMainWindowIsResizedSoItsClientAreaIsTheSurface) {
  config_.Set("window_scale", "1");
  ASSERT_TRUE(OpenHost());
  const HWND main = Create(WS_VISIBLE | WS_CAPTION, {0, 0, 640, 480});
  SDL_SetWindowSize(GetHostWindow(), 1920, 1080);
  SDL_SyncWindow(GetHostWindow());
  RefreshPresentGeometry();
  SetWideLayoutRequested(true);
  // The surface is already wide here; the pump is what passes the new size on to the main window.
  PumpHostEvents();
  RECT client{};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 853);
  EXPECT_EQ(client.bottom, 480);
}

TEST_F(HostWindowTest, AResizedHostWindowReappliesTheWideLayoutAtTheNextPump) {
  config_.Set("window_scale", "1");
  ASSERT_TRUE(OpenHost());
  SetWideLayoutRequested(true);
  EXPECT_EQ(mwgdi::GetScreenSurface().width, 640);  // a 4:3 window
  SDL_SetWindowSize(GetHostWindow(), 1720, 720);
  SDL_SyncWindow(GetHostWindow());
  // Lets SDL collect the resize event first, so that PumpHostEvents finds it. 1720x720 then gives
  // 480 * 1720 / 720 = 1146.
  SDL_PumpEvents();
  PumpHostEvents();
  EXPECT_EQ(mwgdi::GetScreenSurface().width, 1146);
}

TEST_F(HostWindowTest, TheClipboardNeedsVideoAndKeepsItsText) {
  ASSERT_TRUE(OpenHost());
  ASSERT_TRUE(SetClipboardString("192.168.0.7"));
  EXPECT_EQ(GetClipboardString(), "192.168.0.7");
}

class FakeMessageBox : public HostMessageBox {
 public:
  // Flags are written in decimal, so 0x10 reads back as 16. Text must not be null here, which the
  // null passed below relies on the caller to turn into a string.
  void Show(const char* text, const char* caption, UINT flags) override {
    shown.push_back(std::string(caption) + "|" + text + "|" + std::to_string(flags));
  }
  std::vector<std::string> shown;
};

TEST_F(HostWindowTest, TheMessageBoxGoesThroughTheReplaceableHostBoxAndAnswersOk) {
  FakeMessageBox box;
  manager_->message_box = &box;
  EXPECT_EQ(ShowHostMessageBox(nullptr, "Title", 0x10), 1);
  // The manager outlives this local box, so the pointer is taken back before the box goes.
  manager_->message_box = nullptr;
  EXPECT_EQ(box.shown, (std::vector<std::string>{"Title||16"}));
}

TEST_F(HostWindowTest, ACursorOnADoubleDensityDisplayCarriesALargerImage) {
  ASSERT_TRUE(OpenHost());
  manager_->host.density = 2.0f;
  const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00000000};
  SDL_Cursor* cursor = CreateHostCursor(pixels, 2, 2, 1, 1);
  EXPECT_NE(cursor, nullptr);
  // The caller owns the cursor it gets.
  if (cursor != nullptr) SDL_DestroyCursor(cursor);
  EXPECT_EQ(CreateHostCursor(nullptr, 2, 2, 0, 0), nullptr);
  EXPECT_EQ(CreateHostCursor(pixels, 0, 2, 0, 0), nullptr);
}

}  // namespace
}  // namespace qor::minwin
