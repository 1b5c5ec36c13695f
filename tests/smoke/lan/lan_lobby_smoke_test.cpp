// The LAN lobby self-test in the application on the offscreen driver. The lobby scans the network as it
// opens, so the cases run in a private network namespace (ctest -R lan_lobby_smoke).
#include "smoke/lan/lan_lobby_smoke.h"

#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/qorvessan_application.h"
#include "minwin/config_store.h"
#include "minwin/host_window.h"
#include "net/lan_game.h"
#include "support/app_window_fixture.h"
#include "support/lan_link_fixture.h"

namespace qor::smoke {
namespace {

namespace fs = std::filesystem;

// Runs the lobby self-test against a real host window and checks the BMP files and error texts it
// leaves behind. Each case skips itself outside the namespace, then builds the extensions, the
// application fixture that is given their address and, where a capture has to succeed, the
// offscreen window. The output folder reaches the self-test through QOR_LAN_LOBBY_SMOKE, so that
// variable is set just before the call and unset after it. The extensions own the clock their LAN
// sessions point to, so they are declared before the fixture and outlive it.
class LanGameExtensions final : public app::ShellExtensions {
 public:
  std::unique_ptr<app::LanSession> CreateLanSession() override {
    net::LanGameOptions options;
    options.clock = &clock;
    return std::make_unique<net::LanGame>(options);
  }
  test::ManualLanClock clock;
};

// The host window on SDL's offscreen driver with the software renderer, for as long as the case runs.
class OffscreenHostWindow {
 public:
  // SDL reads the driver hint when its video system starts, so the hints and the config store have
  // to be in place before EnsureHostWindow.
  OffscreenHostWindow() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    config_.Set("renderer", "software");
    previous_ = minwin::InstallConfigStore(&config_);
    opened = minwin::EnsureHostWindow();
  }
  // The window goes while config_ is still installed. The earlier store then returns before the
  // member config_ dies, so no pointer to it stays behind.
  ~OffscreenHostWindow() {
    minwin::DestroyHostWindow();
    minwin::InstallConfigStore(previous_);
  }
  // Carries the result out of the constructor, which cannot return it; a case asserts it before
  // running the self-test.
  bool opened = false;

 private:
  minwin::ConfigStore config_;
  minwin::ConfigStore* previous_ = nullptr;
};

// Only the exact value "1" counts. Unset, empty or another text makes the cases skip.
bool InNamespace() {
  const char* inside = std::getenv("QOR_NET_NAMESPACE");
  return inside != nullptr && std::string(inside) == "1";
}

// A file that cannot be opened reads as an empty string, so two missing captures compare equal and
// fail the EXPECT_NE checks.
std::string ReadCapture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Clears what an earlier run left but does not create the folder, so each case decides whether it
// exists beforehand.
fs::path OutputFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("qortest-lan-lobby-smoke-" + name);
  fs::remove_all(folder);
  return folder;
}

TEST(LanLobbySmoke, CapturesTheHostHostingAndJoinPagesReplacingOldCaptures) {
  if (!InNamespace()) GTEST_SKIP() << "the lobby scans the network: ctest -R lan_lobby_smoke";
  LanGameExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  for (const char* folder : {"/GData", "/EData"}) fs::create_directories(fixture.install() + folder);
  OffscreenHostWindow host;
  ASSERT_TRUE(host.opened);
  const fs::path folder = OutputFolder("pages") / "deeper";
  fs::create_directories(folder);
  // Three bytes that fail both the "BM" and the size check below, so join.bmp passes only if the
  // self-test replaced it.
  std::ofstream(folder / "join.bmp") << "old";
  setenv("QOR_LAN_LOBBY_SMOKE", folder.string().c_str(), 1);
  EXPECT_EQ(RunLanLobbySmoke(fixture.application()), 0);
  unsetenv("QOR_LAN_LOBBY_SMOKE");
  for (const char* name : {"host.bmp", "hosting.bmp", "join.bmp"}) {
    ASSERT_TRUE(fs::is_regular_file(folder / name)) << name;
    std::ifstream in(folder / name, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM") << name;
    // The 14-byte file header and 40-byte info header of a BMP make 54 bytes; a larger file also
    // holds pixels.
    EXPECT_GT(fs::file_size(folder / name), 54u) << name;
  }
  // Three states of the lobby, not one screen three times: each click changed what it shows.
  EXPECT_NE(ReadCapture(folder / "hosting.bmp"), ReadCapture(folder / "host.bmp"));
  EXPECT_NE(ReadCapture(folder / "join.bmp"), ReadCapture(folder / "hosting.bmp"));
  // The first two comparisons would still allow join to equal host, so the third pair is compared
  // as well.
  EXPECT_NE(ReadCapture(folder / "join.bmp"), ReadCapture(folder / "host.bmp"));
  EXPECT_EQ(fixture.application().GetUiPhase(), kPhaseLobby);
  if (net::LanGame* lan = net::CurrentLanGame()) {
    EXPECT_FALSE(lan->IsActive());
  }
  fs::remove_all(folder.parent_path());
}

TEST(LanLobbySmoke, AFailingSecondCaptureLeavesTheFirstAndNoLaterOne) {
  if (!InNamespace()) GTEST_SKIP() << "the lobby scans the network: ctest -R lan_lobby_smoke";
  LanGameExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  for (const char* folder : {"/GData", "/EData"}) fs::create_directories(fixture.install() + folder);
  OffscreenHostWindow host;
  ASSERT_TRUE(host.opened);
  const fs::path folder = OutputFolder("second");
  fs::create_directories(folder / "hosting.bmp");  // a folder where the second capture's file must go
  setenv("QOR_LAN_LOBBY_SMOKE", folder.string().c_str(), 1);
  try {
    RunLanLobbySmoke(fixture.application());
    // Reached only when the self-test returns normally; the text checked in the handler tells
    // which of the captures failed.
    ADD_FAILURE() << "the second capture did not fail";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not capture the active Hosting lobby");
  }
  unsetenv("QOR_LAN_LOBBY_SMOKE");
  EXPECT_TRUE(fs::is_regular_file(folder / "host.bmp"));
  EXPECT_FALSE(fs::exists(folder / "join.bmp"));
  fs::remove_all(folder);
}

TEST(LanLobbySmoke, WithoutTheHostWindowTheFirstCaptureFails) {
  if (!InNamespace()) GTEST_SKIP() << "the lobby scans the network: ctest -R lan_lobby_smoke";
  LanGameExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  for (const char* folder : {"/GData", "/EData"}) fs::create_directories(fixture.install() + folder);
  // Left uncreated on purpose of the check below: the folder's existence afterwards shows that the
  // self-test makes it before its first capture.
  const fs::path folder = OutputFolder("nohost");
  setenv("QOR_LAN_LOBBY_SMOKE", folder.string().c_str(), 1);
  try {
    RunLanLobbySmoke(fixture.application());
    ADD_FAILURE() << "a capture without the host window did not fail";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not capture the Host lobby");
  }
  unsetenv("QOR_LAN_LOBBY_SMOKE");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder / "host.bmp"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qor::smoke
