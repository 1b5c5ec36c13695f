// The lobby in the application: the lobby phase opens it over the program's LAN game, and BACK or Escape
// end the session and go back to the main menu. In a private network namespace (the lobby scans).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_globals.h"
#include "app/main_menu_window.h"
#include "app/qorvessan_application.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "net/lan_game.h"
#include "net/lan_lobby_window.h"
#include "support/app_window_fixture.h"
#include "support/lan_link_fixture.h"

namespace qor::net {
namespace {

// Drives the whole application through the lobby twice, leaving once by mouse and once by
// keyboard. The extension object supplies a LAN game on a manual clock, posted messages go to
// whatever window is the current main child, and pumping the fixture delivers them before the
// results are checked.
class LanGameExtensions final : public app::ShellExtensions {
 public:
  std::unique_ptr<app::LanSession> CreateLanSession() override {
    LanGameOptions options;
    options.clock = &clock;
    return std::make_unique<LanGame>(options);
  }
  test::ManualLanClock clock;
};

void PostToLobby(app::QorvessanApplication& application, uint32_t message, minwin::WPARAM wParam,
                 minwin::LPARAM lParam) {
  minwin::PostMessageA(application.MainChild()->Handle(), message, wParam, lParam);
}

// Packs y above x as mouse messages carry them: (516, 52) gives 52 * 65536 + 516 = 3408388.
// Coordinates must not be negative, since a negative x would overwrite the y half.
minwin::LPARAM Point(int32_t x, int32_t y) { return static_cast<minwin::LPARAM>((y << 16) | x); }

TEST(LanLobbySessionInApplicationTest, TheLobbyPhaseOpensTheLobbyAndBackOrEscapeEndTheSessionForTheMainMenu) {
  const char* inside = std::getenv("QOR_NET_NAMESPACE");
  // The null test comes first because building a std::string from a null pointer is undefined.
  if (inside == nullptr || std::string(inside) != "1") {
    GTEST_SKIP() << "the lobby scans the network: it runs only in a private network namespace (ctest -R lan_lobby)";
  }
  // Declared before the fixture so that it is destroyed after it: the session is given a pointer
  // to this object's clock.
  LanGameExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  // The game data a session's identity is taken from.
  for (const char* folder : {"/GData", "/EData"}) std::filesystem::create_directories(fixture.install() + folder);
  fixture.Open();
  app::QorvessanApplication& application = fixture.application();
  // The second round enters from the main menu the first one ended on, so it also covers reopening
  // the lobby.
  for (const uint32_t leave : {minwin::WM_LBUTTONUP, minwin::WM_KEYDOWN}) {
    app::AppQuitQorvessan(kPhaseLobby);
    auto* lobby = dynamic_cast<LanLobbyWindow*>(application.MainChild());
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->Id(), 14);
    EXPECT_EQ(lobby->ClientWidth(), 640);
    EXPECT_EQ(lobby->ClientHeight(), 480);
    LanGame* game = CurrentLanGame();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->Record().discovery->IsScanning());
    // Just outside BACK nothing happens.
    PostToLobby(application, minwin::WM_LBUTTONUP, 0, Point(616, 20));
    PostToLobby(application, minwin::WM_LBUTTONUP, 0, Point(516, 52));
    // This click starts hosting, so that leaving has an active session to end.
    PostToLobby(application, minwin::WM_LBUTTONUP, 0, Point(120, 255));
    fixture.Pump();
    EXPECT_EQ(application.GetUiPhase(), kPhaseLobby);
    EXPECT_EQ(application.MainChild(), lobby);
    ASSERT_TRUE(game->IsHost());
    if (leave == minwin::WM_LBUTTONUP) {
      PostToLobby(application, leave, 0, Point(516, 20));
    } else {
      // 27 is the Escape key code, and 1 is the repeat count.
      PostToLobby(application, leave, 27, 1);
    }
    fixture.Pump();
    EXPECT_FALSE(game->IsActive()) << leave;
    EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu) << leave;
    EXPECT_NE(dynamic_cast<app::MainMenuWindow*>(application.MainChild()), nullptr) << leave;
  }
}

}  // namespace
}  // namespace qor::net
