// The program's entry: the command line, the failure texts and whole runs that end before the game starts.
#include "program/program_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/scoped_environment.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::program {
namespace {

// Joining starts after the program name, so a count of 1 gives an empty string. No quotes are
// added round an argument that holds a blank: "a b" and "c" come out as "a b c", and the boundary
// between them can't be recovered from the result.
TEST(ProgramEntry, ArgumentsJoinWithOneBlankUnquoted) {
  const char* none[] = {"qorvessan"};
  const char* two[] = {"qorvessan", "-W", "-L"};
  const char* blanks[] = {"qorvessan", "a b", "c"};
  EXPECT_EQ(JoinCommandLine(1, none), "");
  EXPECT_EQ(JoinCommandLine(3, two), "-W -L");
  EXPECT_EQ(JoinCommandLine(3, blanks), "a b c");
}

// Only a caught exception brings the advice about install_dir; a null pointer gives the one-line
// text alone.
TEST(ProgramEntry, FailureTextsNameTheCauseAndTheFix) {
  const std::runtime_error error("Missing startup asset: yes-text");
  EXPECT_EQ(StartupFailureText(&error),
            "Native startup failed:\n    Missing startup asset: yes-text\n\nMake sure install_dir points to an "
            "unmodified English copy of Kelvorath: Qorvessan (containing RORUZU.EXE from Steam, GOG, or CD).");
  EXPECT_EQ(StartupFailureText(nullptr), "Native startup failed with an unknown exception.");
}

// A whole run under QOR_SIM (no boxes) with config.ini at the given place; its standard error.
struct HeadlessRun {
  // The variables are set here, not in Run(), so a test that wants another value must construct
  // its own ScopedEnvironment after this object and before calling Run(). Being a later local,
  // that one is also destroyed first.
  HeadlessRun(const std::string& config_path)
      : config("QORVESSAN_CONFIG", config_path.c_str()), sim("QOR_SIM", "new:1,ticks:10"), demo("QOR_SPACE_BATTLE_DEMO", nullptr) {}
  // Passes the program name alone, so the environment decides what the run does. error_output
  // stays empty until this returns.
  int Run() {
    const char* argv[] = {"qorvessan"};
    ::testing::internal::CaptureStderr();
    const int code = RunQorvessan(1, argv, ProgramHooks{});
    error_output = ::testing::internal::GetCapturedStderr();
    return code;
  }
  test::ScopedEnvironment config;
  test::ScopedEnvironment sim;
  test::ScopedEnvironment demo;
  std::string error_output;
};

// The process id keeps test processes running at the same time apart, and the name keeps the cases
// of one process apart. Leftovers under the same path are deleted first, so each case starts with
// an empty folder; the caller removes it at the end.
std::string ScratchFolder(const char* name) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("qor_program_" + std::to_string(::getpid()) + "_" + name)).string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(ProgramEntry, WithoutConfigAHeadlessRunSaysFirstTimeSetupAndExitsOne) {
  const std::string folder = ScratchFolder("noconfig");
  HeadlessRun run(folder + "/config.ini");
  EXPECT_EQ(run.Run(), 1);
  // rfind from position 0 can match only at the very start, so a result of 0 means the output
  // begins with this heading.
  EXPECT_EQ(run.error_output.rfind("Kelvorath: Qorvessan \u2014 First-Time Setup\n\n", 0), 0u) << run.error_output;
  std::filesystem::remove_all(folder);
}

TEST(ProgramEntry, TheDemonstrationVariableClaimsTheRunBeforeTheConfiguration) {
  const std::string folder = ScratchFolder("demo");
  HeadlessRun run(folder + "/config.ini");
  // The configuration is missing here too, so a run that looked for it first would print the setup
  // text that is checked to be absent below.
  test::ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "1");
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.error_output.find("First-Time Setup"), std::string::npos);
  EXPECT_NE(run.error_output.find("QOR_SPACE_BATTLE_DEMO"), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST(ProgramEntry, AnUnreadableClassicExecutableEndsInTheStartupFailure) {
  const std::string folder = ScratchFolder("badexe");
  const std::string install = folder + "/game";
  test::MakeInstallFolder(install);  // RORUZU.EXE is an empty placeholder
  {
    std::FILE* file = std::fopen((folder + "/config.ini").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "install_dir=%s\n", install.c_str());
    // Closing flushes the line to disk, which must happen before the run reads the file.
    std::fclose(file);
  }
  HeadlessRun run(folder + "/config.ini");
  EXPECT_EQ(run.Run(), 1);
  // The whole output is compared, so an extra line anywhere fails the case. The executable's path
  // is expected with a backslash before the file name, though the folder itself is written with
  // slashes.
  EXPECT_EQ(run.error_output, std::string(kStartupFailedTitle) + "\n\nNative startup failed:\n    Cannot open or parse "
                                  "RORUZU.EXE for startup text: " + install +
                                  "\\RORUZU.EXE\n\nMake sure install_dir points to an unmodified English copy of "
                                  "Kelvorath: Qorvessan (containing RORUZU.EXE from Steam, GOG, or CD).\n");
  std::filesystem::remove_all(folder);
}

TEST(ProgramEntry, AReadableInstallReachesTheRunModeAndItsExitCode) {
  const std::string folder = ScratchFolder("goodexe");
  const std::string install = folder + "/game";
  test::MakeInstallFolder(install);
  // Must follow MakeInstallFolder, whose empty placeholder this image replaces.
  test::WriteBytes(install + "/RORUZU.EXE", test::ClassicExecutableImage(install::FullStartupValues()));
  {
    std::FILE* file = std::fopen((folder + "/config.ini").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "install_dir=%s\n", install.c_str());
    std::fclose(file);
  }
  char previous[4096] = {};
  // The working directory belongs to the whole process, so it is saved before the run and restored
  // before the folder is deleted; a change left behind would carry over into later cases.
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  HeadlessRun run(folder + "/config.ini");
  // The code 2 tells this end apart from the setup and startup failures above, which exit with 1.
  EXPECT_EQ(run.Run(), 2);  // the match runner's usage: no save path
  EXPECT_NE(run.error_output.find("QOR_SIM:"), std::string::npos) << run.error_output;
  EXPECT_EQ(run.error_output.find("Startup Failed"), std::string::npos) << run.error_output;
  ASSERT_EQ(chdir(previous), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qor::program
