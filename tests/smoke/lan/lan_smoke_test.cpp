// The two-process LAN self-test's selection and the errors it meets before any connection. The two
// processes themselves run as the program in a private network namespace (ctest -R lan_smoke_two_processes).
#include "smoke/lan/lan_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/native_host.h"
#include "support/app_window_fixture.h"
#include "support/scoped_environment.h"

namespace qor::smoke {
namespace {

namespace fs = std::filesystem;

TEST(LanSmokeSelection, OnlyExactlyHostOrGuestSelectsTheTwoProcessTest) {
  struct Case {
    const char* role;
    bool selected;
  };
  const Case cases[] = {
      {"host", true}, {"guest", true}, {"HOST", false}, {"Host", false},
      {"host ", false}, {" guest", false}, {"", false}, {nullptr, false},
  };
  for (const Case& c : cases) {
    test::ScopedEnvironment lobby("QOR_LAN_LOBBY_SMOKE", nullptr);
    test::ScopedEnvironment role("QOR_LAN_SMOKE", c.role);
    EXPECT_EQ(app::IsLanSmokeRequested(), c.selected) << (c.role != nullptr ? c.role : "(unset)");
    EXPECT_EQ(app::ChooseRunMode() == app::RunMode::kLanSmoke, c.selected) << (c.role != nullptr ? c.role : "(unset)");
  }
  // The lobby's test comes first, an empty value included.
  test::ScopedEnvironment lobby("QOR_LAN_LOBBY_SMOKE", "");
  test::ScopedEnvironment role("QOR_LAN_SMOKE", "host");
  EXPECT_EQ(app::ChooseRunMode(), app::RunMode::kLanLobbySmoke);
}

TEST(LanSmokeRun, EndsWithTwoAndOneLineBeforeAnyConnectionWhenItCannotStart) {
  const fs::path output = fs::temp_directory_path() / "qortest-lan-smoke-run";
  fs::remove_all(output);
  struct Case {
    const char* role;
    const char* output;
    const char* port;
    const char* line;
  };
  const std::string folder = output.string();
  const Case cases[] = {
      {"host", nullptr, nullptr, "LAN smoke requires QOR_LAN_SMOKE=host|guest and QOR_LAN_SMOKE_OUTPUT.\n"},
      {"guest", folder.c_str(), "0", "LAN smoke port must be between 1 and 65535.\n"},
      // The fixture's extensions make no LAN game.
      {"host", folder.c_str(), nullptr, "LAN smoke could not find the application's LAN runtime.\n"},
  };
  for (const Case& c : cases) {
    test::AppWindowFixture fixture;
    test::ScopedEnvironment role("QOR_LAN_SMOKE", c.role);
    test::ScopedEnvironment out("QOR_LAN_SMOKE_OUTPUT", c.output);
    test::ScopedEnvironment port("QOR_LAN_SMOKE_PORT", c.port);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunLanSmoke(fixture.application()), 2) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_FALSE(fs::exists(output / (std::string(c.role) + ".json"))) << c.line;
  }
  fs::remove_all(output);
}

}  // namespace
}  // namespace qor::smoke
