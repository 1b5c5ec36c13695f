// The start-up routine's switches, working folder and run modes, the native host's lifetime of what it
// owns, and the start-up message.
#include "app/native_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "support/scoped_environment.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/direct_draw_host.h"
#include "ui/toolkit/qor_app.h"

namespace qor::app {
namespace {

TEST(StartFlags, SwitchesAfterAMinusSetTheirBits) {
  struct Case {
    const char* line;
    int32_t flags;
  };
  // Bit 0x10 is in every result; W adds 0x1 and L adds 0x100, in either case. One letter is read
  // after each minus: "-wl" takes the w alone, and in "--W" the second minus is taken as the
  // letter, so W is not seen. The minus may stand inside a word, as in "x-W".
  const Case cases[] = {
      {nullptr, 0x10}, {"", 0x10},   {"-l", 0x110}, {"-W -L", 0x111}, {"--W", 0x10},
      {"-wl", 0x11},   {"x-W", 0x11}, {"-", 0x10},   {"W L", 0x10},    {"-L-", 0x110},
  };
  // A null line is valid input for the parser but not for the stream, so the failure message puts
  // a word in its place.
  for (const Case& c : cases) EXPECT_EQ(ParseStartFlags(c.line), c.flags) << (c.line != nullptr ? c.line : "null");
}

TEST(WorkingFolder, ADriveLetterIsTakenOnlyBeforeAColon) {
  struct Case {
    const char* location;
    int32_t drive;
    const char* folder;
  };
  // The drive is the letter's place in the alphabet, so c gives 3 and Z gives 26. With "a:" and
  // "1:" the prefix is cut off but the drive stays 0. Without a colon the whole text is the
  // folder, as with "c".
  const Case cases[] = {
      {"c:\\kv", 3, "\\kv"},       {"Z:\\games", 26, "\\games"}, {"a:\\old", 0, "\\old"},
      {"/opt/kelvorath", 0, "/opt/kelvorath"}, {"c", 0, "c"},      {"1:x", 0, "x"},
  };
  for (const Case& c : cases) {
    const WorkingFolder target = ChooseWorkingFolder(c.location);
    EXPECT_EQ(target.drive, c.drive) << c.location;
    EXPECT_EQ(target.folder, c.folder) << c.location;
  }
}

TEST(RunModes, TheFirstRequestedModeWins) {
  struct Case {
    const char* lobby;
    const char* lan;
    const char* sim;
    RunMode mode;
  };
  // The three variables are judged differently: the lobby one by being present, the LAN one by the
  // exact words host or guest, and the match runner's by not being empty. They are tried in that
  // order.
  const Case cases[] = {
      {"", nullptr, "new:1", RunMode::kLanLobbySmoke},  // present, even empty
      {nullptr, "host", "new:1", RunMode::kLanSmoke},
      {nullptr, "guest", nullptr, RunMode::kLanSmoke},
      {nullptr, "HOST", "new:1", RunMode::kSim},  // exact words only
      {nullptr, nullptr, "", RunMode::kInteractive},
      {nullptr, nullptr, nullptr, RunMode::kInteractive},
  };
  for (const Case& c : cases) {
    // All three are set or unset in each case, so the environment the tests are started from
    // cannot decide the mode.
    test::ScopedEnvironment lobby("QOR_LAN_LOBBY_SMOKE", c.lobby);
    test::ScopedEnvironment lan("QOR_LAN_SMOKE", c.lan);
    test::ScopedEnvironment sim("QOR_SIM", c.sim);
    EXPECT_EQ(ChooseRunMode(), c.mode) << (c.lan != nullptr ? c.lan : "-") << " " << (c.sim != nullptr ? c.sim : "-");
  }
}

TEST(StartupMessage, BoxesAreRefusedForHeadlessRunsAndHeadlessDrivers) {
  struct Case {
    const char* sim;
    const char* driver;
    BoxEnvironment expected;
  };
  // A non-empty QOR_SIM refuses boxes whatever the driver is. The driver names are matched with
  // their case, so "Dummy" still asks the host.
  const Case cases[] = {
      {"new:1", nullptr, BoxEnvironment::kRefused},  {nullptr, "dummy", BoxEnvironment::kRefused},
      {nullptr, "offscreen", BoxEnvironment::kRefused}, {nullptr, "Dummy", BoxEnvironment::kAskHost},
      {"", "x11", BoxEnvironment::kAskHost},
  };
  for (const Case& c : cases) {
    test::ScopedEnvironment sim("QOR_SIM", c.sim);
    test::ScopedEnvironment driver("SDL_VIDEODRIVER", c.driver);
    EXPECT_EQ(BoxesFromEnvironment(), c.expected) << (c.driver != nullptr ? c.driver : "-");
  }
}

TEST(StartupMessage, TitleAndTextGoToStandardErrorWithoutABoxWhenHeadless) {
  test::ScopedEnvironment sim("QOR_SIM", "new:1");
  ::testing::internal::CaptureStderr();
  ShowStartupMessage("Title", "Body", SdlHostDialogs());
  // Title and text are separated by an empty line, and the text ends with a line break.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title\n\nBody\n");
}

// Records the sound manager's lifetime and the LAN session's end.
class RecordingLayers : public ShellExtensions, public SoundSystemHooks {
 public:
  class RecordingLan : public LanSession {
   public:
    // Keeps a reference to the log in RecordingLayers, so the layers must outlive the host that
    // owns this session.
    explicit RecordingLan(std::vector<std::string>& log) : log_(log) {}
    void Shutdown() override { log_.push_back("lan shutdown"); }
    ~RecordingLan() override { log_.push_back("lan deleted"); }

   private:
    std::vector<std::string>& log_;
  };
  std::unique_ptr<LanSession> CreateLanSession() override { return std::make_unique<RecordingLan>(log); }
  int32_t RunLanLobbySmoke(QorvessanApplication& application) override {
    log.push_back("lobby smoke flags " + std::to_string(application.StartFlags()));
    // A value of its own, so that WinMain's exit code can be recognised as coming from here.
    return 7;
  }
  void CreateManager() override { log.push_back("sound made"); }
  void ShutdownManager() override { log.push_back("sound stopped"); }
  void DestroyManager() override { log.push_back("sound destroyed"); }
  std::vector<std::string> log;
};

TEST(NativeHost, InitialiseBuildsOnceAndShutdownReleasesInOrder) {
  test::ToolkitFixture fixture;
  RecordingLayers layers;
  {
    // The same object serves as shell extensions and as sound hooks, which puts both kinds of
    // event into one log in their true order. The inner block makes the host's destructor run
    // before that log is compared.
    NativeHost host(&layers, &layers);
    host.Initialize();
    // The second call must change nothing: "sound made" stands in the log once.
    host.Initialize();
    ASSERT_NE(host.resources(), nullptr);
    EXPECT_STREQ(host.resources()->fonts.face_name, "Arial");
    ASSERT_NE(host.direct_draw_host(), nullptr);
    ASSERT_NE(host.GetLanSession(), nullptr);
    QorvessanApplication* application = host.CreateApplication(nullptr, 0x111, "-W -L");
    ASSERT_EQ(ui::QorApp::Current(), application);
    EXPECT_EQ(application->StartFlags(), 0x111);
    EXPECT_EQ(application->CommandLine(), "-W -L");
    host.EndApplication();
    EXPECT_EQ(ui::QorApp::Current(), nullptr);
    host.Shutdown();
    EXPECT_FALSE(host.initialized());
    EXPECT_EQ(host.resources(), nullptr);
  }
  // The LAN session is shut down before it is deleted, and the sound manager, stopped by then, is
  // destroyed last.
  EXPECT_EQ(layers.log, (std::vector<std::string>{"sound made", "sound stopped", "lan shutdown", "sound stopped",
                                                  "lan deleted", "sound destroyed"}));
}

TEST(NativeHost, WinMainRunsTheRequestedSelfTestAndEndsTheApplication) {
  test::ToolkitFixture fixture;
  RecordingLayers layers;
  test::ScopedEnvironment lobby("QOR_LAN_LOBBY_SMOKE", "");
  NativeHost host(&layers, &layers);
  host.Initialize();
  EXPECT_EQ(host.WinMain(nullptr, nullptr, "-l", 10), 7);
  EXPECT_EQ(host.application(), nullptr);
  // Entry 0 is "sound made" from Initialize. The switch "-l" gives flags 0x110, which is 256 + 16
  // = 272 in decimal.
  EXPECT_EQ(layers.log[1], "lobby smoke flags 272");
  EXPECT_EQ(fixture.toolkit().text_loader_installed, true);
}

TEST(NativeHost, WinMainRunsTheMatchRunnerWhoseUsageErrorIsTheExitCode) {
  test::ToolkitFixture fixture;
  // The two LAN modes are tried before the match runner, so they must be unset for QOR_SIM to be
  // reached.
  test::ScopedEnvironment lobby("QOR_LAN_LOBBY_SMOKE", nullptr);
  test::ScopedEnvironment lan("QOR_LAN_SMOKE", nullptr);
  test::ScopedEnvironment sim("QOR_SIM", "new:1");
  NativeHost host;
  host.Initialize();
  ::testing::internal::CaptureStderr();
  // "new:1" names a game source but no save path, so the runner refuses it with its usage code 2,
  // and WinMain passes that on.
  EXPECT_EQ(host.WinMain(nullptr, nullptr, "", 10), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("QOR_SIM: expected load:"), std::string::npos);
}

TEST(NativeHost, WinMainEntersTheInstalledLocation) {
  test::ToolkitFixture fixture;
  const std::string install = fixture.folder() + "/Game";
  test::MakeFolders(install);
  fixture.store().Set("install_dir", install);
  test::ScopedEnvironment lobby("QOR_LAN_LOBBY_SMOKE", "");
  char previous[4096] = {};
  // The working folder belongs to the whole process. It is noted here and restored at the end, so
  // that later tests do not run from the installation folder.
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  NativeHost host;
  host.Initialize();
  ::testing::internal::CaptureStderr();
  host.WinMain(nullptr, nullptr, "", 10);
  ::testing::internal::GetCapturedStderr();
  char now[4096] = {};
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  // Not a fatal check, so a mismatch still lets the restoring chdir below run.
  EXPECT_EQ(std::string(now), install);
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
}  // namespace qor::app
