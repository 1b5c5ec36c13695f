// The LAN MULTIPLAYER screen on the offscreen host window: the toolkit's state, Liberation Sans as
// "Arial", an application window over a recording LAN application, a palette holding the lobby's
// colours, and the lobby made over a LAN game (or none), fed Win32 messages through the window layer and
// read back as a colour picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lan_game_fixture.h"
#include "minwin/device_context.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "net/lan_lobby_window.h"
#include "support/colour_picture.h"
#include "support/font_folder.h"
#include "support/host_window_fixture.h"
#include "support/lan_link_fixture.h"
#include "support/startup_asset_builder.h"
#include "support/test_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::test {

// A window's handle goes before its object.
struct LobbyDeleter {
  void operator()(net::LanLobbyWindow* window) const;
};
using LanLobbyWindowPtr = std::unique_ptr<net::LanLobbyWindow, LobbyDeleter>;

// The application window the lobby lives in: a LAN application that notes the campaigns it is asked to
// start and refuses them, so nothing beyond the lobby runs.
class LobbyApplication final : public ui::QorApp, public FakeLanApplication {
 public:
  explicit LobbyApplication(ui::AppResources* resources)
      : ui::QorApp(nullptr, "LobbyTestApp", 0x90000000u, 0, 0, 640, 480, nullptr, 0, nullptr, nullptr, 0, 0,
                   resources) {}
  bool LanStartNewGame(int32_t side, const GameSettings&) override {
    started_sides.push_back(side);
    return false;
  }
  std::vector<int32_t> started_sides;
};


// 0xRRGGBB of a COLORREF, as the screen's pictures hold colours.
constexpr uint32_t RgbOf(uint32_t colour_ref) {
  return ((colour_ref & 0xFF) << 16) | (colour_ref & 0xFF00) | ((colour_ref >> 16) & 0xFF);
}

class LobbyScreenFixture : public HostWindowFixture {
 protected:
  LobbyScreenFixture() {
    previous_toolkit_ = ui::InstallToolkitState(&toolkit_);
    InstallStartupValues(assets_, install::FullStartupValues());
    EXPECT_TRUE(fonts_.AddLiberation("ARIAL.TTF", "ARIALBD.TTF")) << "needs " << kLiberationFolder;
    EXPECT_TRUE(OpenHost());
    app_ = std::make_unique<LobbyApplication>(&resources_);
    EXPECT_TRUE(app_->Create(false));
    // The system palette as the application leaves it on the way into the lobby: the static colours and
    // black. The lobby's own colours are the lobby's to put there.
    std::vector<uint8_t> storage(sizeof(minwin::LOGPALETTE) + 255 * sizeof(minwin::PALETTEENTRY));
    auto* palette = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = 256;
    const minwin::HDC dc = minwin::GetDC(app_->Handle());
    ui::RealizeGamePalette(dc, minwin::CreatePalette(palette));
    minwin::ReleaseDC(app_->Handle(), dc);
    Pump();
  }
  ~LobbyScreenFixture() override {
    lobby_.reset();
    const minwin::HDC dc = minwin::GetDC(app_->Handle());
    ui::ReleaseGamePalette(dc);
    minwin::ReleaseDC(app_->Handle(), dc);
    app_->DestroyHandle();
    app_.reset();
    ui::InstallToolkitState(previous_toolkit_);
  }

  // The lobby over `game` (null: no LAN service), created and shown as the application does it, then
  // painted.
  LanLobbyWindowPtr MakeLobby(net::LanGame* game, int32_t width = 640, int32_t height = 480) {
    net::LanLobbyOptions options;
    options.game = [game] { return game; };
    options.clock = &lan_clock_;
    options.localAddresses = [this] { return addresses_; };
    LanLobbyWindowPtr lobby(new net::LanLobbyWindow(app_->Module(), 0, 0, width, height, app_.get(), options));
    EXPECT_TRUE(lobby->Create(false));
    lobby->Show(5);
    minwin::SetFocus(lobby->Handle());
    Pump();
    return lobby;
  }
  LanLobbyWindowPtr& Lobby() { return lobby_; }

  void Post(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) {
    minwin::PostMessageA(lobby_->Handle(), message, wParam, lParam);
    Pump();
  }
  // A press and a release: only the release acts.
  void Click(int32_t x, int32_t y) {
    const auto point = static_cast<minwin::LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    Post(minwin::WM_LBUTTONDOWN, 1, point);
    Post(minwin::WM_LBUTTONUP, 0, point);
  }
  void Char(uint32_t code) { Post(minwin::WM_CHAR, code, 1); }
  void Type(const std::string& text) {
    for (const char c : text) Char(static_cast<unsigned char>(c));
  }
  void Key(uint32_t key) { Post(minwin::WM_KEYDOWN, key, 1); }
  void Wheel(int16_t delta) {
    Post(0x020A, static_cast<minwin::WPARAM>(static_cast<uint16_t>(delta)) << 16, 0);
  }
  void Tick() { Post(minwin::WM_TIMER, net::kLobbyTimerId, 0); }
  void Pump() {
    minwin::MSG message{};
    for (int guard = 0; guard < 1000 && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++guard) {
      minwin::TranslateMessage(&message);
      minwin::DispatchMessageA(&message);
    }
  }

  // The screen's pixels through the system palette.
  ColourPicture Screen(int32_t width = 640, int32_t height = 480) const {
    uint32_t colours[256] = {};
    minwin::mwgdi::GetSystemPalette(colours, nullptr);
    const minwin::mwgdi::Surface surface = minwin::mwgdi::GetScreenSurface();
    ColourPicture picture;
    picture.width = width;
    picture.height = height;
    // Written through a pointer: a vector's insert per pixel is a dozen instrumented calls at -O0.
    picture.pixels.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* out = picture.pixels.data();
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = colours[surface.pixels[static_cast<size_t>(y) * surface.pitch + x]];
        *out++ = static_cast<uint8_t>(c >> 16);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c);
        *out++ = 0xFF;
      }
    }
    return picture;
  }
  // Whether any pixel of the rectangle shows the colour (a COLORREF).
  bool Shows(const minwin::RECT& rect, uint32_t colour_ref) const {
    const ColourPicture screen = Screen();
    const uint32_t rgb = RgbOf(colour_ref);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      for (int32_t x = rect.left; x < rect.right; ++x) {
        if (screen.At(x, y) >> 8 == rgb) return true;
      }
    }
    return false;
  }
  // 0xRRGGBB of a screen pixel.
  uint32_t ScreenColour(int32_t x, int32_t y) const { return Screen().At(x, y) >> 8; }
  ::testing::AssertionResult MatchesPicture(const std::string& name) const {
    return MatchesColourPicture(Screen(), test::SourceFolder("net/pictures") + "/" + name + ".png",
                                test::BuildFolder("picture_differences"));
  }

  ManualLanClock lan_clock_;
  std::vector<std::string> addresses_ = {"192.168.1.20", "10.1.2.3"};
  LanLobbyWindowPtr lobby_;
  std::unique_ptr<LobbyApplication> app_;

 private:
  ui::ToolkitState toolkit_;
  ui::StartupAssetStore assets_;
  FontFolder fonts_;
  ui::AppResources resources_{"Arial"};
  ui::ToolkitState* previous_toolkit_ = nullptr;
};

inline void LobbyDeleter::operator()(net::LanLobbyWindow* window) const {
  window->DestroyHandle();
  delete window;
}

// Lobby tests that run a LAN game: the lobby scans as soon as it is made, so they run only in a private
// network namespace (ctest -R lan_lobby).
class LobbySessionFixture : public LobbyScreenFixture {
 protected:
  void SetUp() override {
    const char* inside = std::getenv("QOR_NET_NAMESPACE");
    if (inside == nullptr || std::string(inside) != "1") {
      GTEST_SKIP() << "the lobby scans the network: it runs only in a private network namespace (ctest -R lan_lobby)";
    }
  }
};

}  // namespace qor::test
