// The game folder check: which box each configuration gets, what the picker's answers do to config.ini,
// and the headless runs that only report.
#include "app/game_folder_check.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_environment.h"
#include "support/toolkit_fixture.h"

namespace qor::app {
namespace {

// Answers every box with its second button and the picker from a queue (a cancel once it is empty).
class ScriptedDialogs : public HostDialogs {
 public:
  // One scripted answer. The error flag is looked at first, so a folder given together with it is
  // ignored.
  struct Pick {
    bool error = false;
    std::string folder;  // empty: cancelled
  };

  // Fills the state as well as returning the answer, so a caller reading either one gets the same
  // result.
  bool CanShowMessageBoxes(MessageBoxState& state) override {
    state.evaluated = true;
    state.answer = can_show;
    return can_show;
  }
  void EndMessageBoxes(MessageBoxState& state) override { (void)state; }
  // The text is dropped because the tests read it from the captured standard error. No entry is
  // added to buttons, so buttons[i] matches boxes[i] only until the first simple box is shown.
  void ShowSimpleBox(uint32_t kind, const std::string& title, const std::string& text) override {
    (void)text;
    boxes.push_back(title);
    kinds.push_back(kind);
  }
  int32_t ShowChoiceBox(uint32_t kind, const std::string& title, const std::string& text,
                        const std::string& button) override {
    (void)text;
    boxes.push_back(title);
    kinds.push_back(kind);
    buttons.push_back(button);
    // Index 1 is the second button, the one that leads on to the folder picker.
    return 1;
  }
  // Answers through OnFolderPicked before returning, so the wait for the picker has nothing left
  // to wait for and WaitStep can stay empty. The three outcomes are told apart by the list: a null
  // list is a failure, a list that starts with null is a cancel, and otherwise the first entry is
  // the chosen path.
  void ShowFolderPicker(FolderPickerState& state, const std::string& title, const std::string& accept,
                        const std::string& location) override {
    (void)title;
    (void)accept;
    locations.push_back(location);
    Pick pick;
    if (!picks.empty()) {
      // Copied out before pop_front destroys the queue's element; the paths passed below point
      // into this copy.
      pick = picks.front();
      picks.pop_front();
    }
    if (pick.error) {
      OnFolderPicked(state, nullptr, "");
    } else if (pick.folder.empty()) {
      const char* const none[] = {nullptr};
      OnFolderPicked(state, none, "");
    } else {
      // The pointer is borrowed from pick and ends with this call.
      const char* const chosen[] = {pick.folder.c_str(), nullptr};
      OnFolderPicked(state, chosen, "");
    }
  }
  void WaitStep() override {}

  bool can_show = true;
  std::deque<Pick> picks;
  // boxes and kinds grow together in the order of showing, whichever kind of box it was, so one
  // index serves both.
  std::vector<std::string> boxes;
  std::vector<uint32_t> kinds;
  std::vector<std::string> buttons;
  std::vector<std::string> locations;
};

// A file that cannot be opened gives the same result as one without contents, so a test that needs
// the file to exist must check that separately. Binary mode keeps the line endings as written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file but makes no folders; the caller has to create them first.
void WriteConfig(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The check over a config.ini of the fixture's folder with the given text (none when null).
struct CheckRun {
  // A null text creates neither file nor folder and leaves the store alone, the state of a first
  // start. Any other text is written and then loaded into the fixture's store, so that the file
  // and the loaded settings agree before the check runs.
  explicit CheckRun(test::ToolkitFixture& fixture, const char* config_text)
      : config_path(fixture.folder() + "/config/config.ini"),
        environment("QORVESSAN_CONFIG", config_path.c_str()),
        sim("QOR_SIM", nullptr) {
    if (config_text != nullptr) {
      test::MakeFolders(fixture.folder() + "/config");
      WriteConfig(config_path, config_text);
      fixture.store().Load(config_path);
    }
  }
  // Captures standard error around the check, since the scripted dialogs keep titles but not
  // texts. The capture is ended before returning, so the result can be examined with ordinary
  // expectations.
  bool Run(HostDialogs& dialogs) {
    ::testing::internal::CaptureStderr();
    const bool answer = GameFolderCheck(dialogs);
    error_output = ::testing::internal::GetCapturedStderr();
    return answer;
  }
  // Declared before environment, because members are initialised in declaration order and
  // environment is built from this string.
  std::string config_path;
  test::ScopedEnvironment environment;
  test::ScopedEnvironment sim;
  std::string error_output;
};

TEST(GameFolderCheck, WithoutConfigAHeadlessRunReportsTheFirstTimeSetupAndStops) {
  test::ToolkitFixture fixture;
  CheckRun run(fixture, nullptr);
  // Must come after run, whose own QOR_SIM setting would otherwise replace this one. Being
  // destroyed first, it also gives the variable back in the right order.
  test::ScopedEnvironment headless("QOR_SIM", "new:1");
  // The real dialogs are passed on purpose: a headless run has to stop by itself before it would
  // open one.
  EXPECT_FALSE(run.Run(SdlHostDialogs()));
  // rfind limited to position 0 is a test for how the text starts.
  EXPECT_EQ(run.error_output.rfind("Kelvorath: Qorvessan \u2014 First-Time Setup\n\n", 0), 0u);
  EXPECT_NE(run.error_output.find("Configuration file:\n    " + run.config_path), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(run.config_path));
}

TEST(GameFolderCheck, MissingItemsAreListedInTableOrder) {
  test::ToolkitFixture fixture;
  const std::string install = fixture.folder() + "/game";
  // The list names what is left out of an otherwise complete folder, so the result below should
  // repeat it, with the place searched added for MDATA.000.
  test::MakeInstallFolder(install, {"DOMTALK.DLL", "QORDLOG.DLL", "MDATA/MDATA.000"});
  EXPECT_EQ(ListMissingGameFiles(install, install),
            (std::vector<std::string>{"DOMTALK.DLL", "QORDLOG.DLL", "MDATA/MDATA.000 (looked in " + install + ")"}));
  // The remaining kinds of entry: a file with an explanation after its name, and folders marked by
  // a slash and a word.
  test::MakeInstallFolder(install + "2", {"RORUZU.EXE", "GData", "EData"});
  EXPECT_EQ(ListMissingGameFiles(install + "2", install + "2"),
            (std::vector<std::string>{"RORUZU.EXE (game resources and startup text are read from it)", "GData/ (folder)",
                                      "EData/ (folder)"}));
  // Letter case does not matter.
  test::MakeFolders(install + "3");
  test::MakeInstallFolder(install + "3/sub", {});
  std::filesystem::rename(install + "3/sub", install + "3/lower");
  // Where the file system distinguishes case, the list stays empty only if the search compares
  // names without it.
  std::filesystem::rename(install + "3/lower/BASEWORD.DLL", install + "3/lower/baseword.dll");
  EXPECT_TRUE(ListMissingGameFiles(install + "3/lower", install + "3/lower").empty());

  CheckRun run(fixture, ("install_dir=" + install + "\n").c_str());
  ScriptedDialogs dialogs;
  EXPECT_FALSE(run.Run(dialogs));  // the picker is cancelled
  EXPECT_NE(run.error_output.find("is missing required files:\n\n    DOMTALK.DLL\n    QORDLOG.DLL\n    MDATA/MDATA.000 "
                                  "(looked in " +
                                  install + ")\n\nSelect the folder"),
            std::string::npos);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0], "Kelvorath: Qorvessan \u2014 Incomplete Game Folder");
  EXPECT_EQ(dialogs.kinds[0], kWarningBox);
  EXPECT_EQ(dialogs.buttons[0], "Choose Another Folder...");
  ASSERT_EQ(dialogs.locations.size(), 1u);
  EXPECT_EQ(dialogs.locations[0], install + "\\");  // the picker starts in the configured folder
}

TEST(GameFolderCheck, EachConfigurationGetsItsBox) {
  test::ToolkitFixture fixture;
  struct Case {
    const char* config;
    const char* title;
    uint32_t kind;
  };
  // This folder is never created, so the path is set but leads nowhere. The string must outlive
  // the table, which keeps a pointer into it.
  const std::string gone = "install_dir=" + fixture.folder() + "/gone\n";
  const Case cases[] = {
      {"", "Kelvorath: Qorvessan \u2014 Game Folder Not Set", kInformationBox},
      {gone.c_str(), "Kelvorath: Qorvessan \u2014 Game Folder Not Found", kWarningBox},
  };
  for (const Case& c : cases) {
    CheckRun run(fixture, c.config);
    ScriptedDialogs dialogs;
    // No pick is queued, so the picker answers with a cancel. That ends the check with false and
    // without a second box.
    EXPECT_FALSE(run.Run(dialogs));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], c.title);
    EXPECT_EQ(dialogs.kinds[0], c.kind);
    EXPECT_EQ(dialogs.buttons[0], "Choose Game Folder...");
    EXPECT_EQ(dialogs.locations[0], "");  // no folder to start in
  }
}

TEST(GameFolderCheck, APickerThatCannotOpenEndsInTheManualInstructions) {
  test::ToolkitFixture fixture;
  CheckRun run(fixture, "");
  ScriptedDialogs dialogs;
  dialogs.picks.push_back({true, ""});
  EXPECT_FALSE(run.Run(dialogs));
  // The first box offers the choice, its button opens the picker, and the failure brings the
  // second box instead of another try.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1], "Kelvorath: Qorvessan \u2014 Configure Manually");
  EXPECT_EQ(dialogs.kinds[1], kErrorBox);
  EXPECT_NE(run.error_output.find("Could not open the system folder picker (folder picker failed).\n\nPlease set the "
                                  "game folder manually."),
            std::string::npos);
}

// The configuration names a data folder but no installation, so the check has to ask and the
// chosen folder is then written. The old data_dir line survives only if MDATA is found under it:
// nodata loses the line, data keeps it.
TEST(GameFolderCheck, AChosenCompleteFolderIsSavedAndDataDirGoesOnlyWhenItLacksMdata) {
  test::ToolkitFixture fixture;
  const std::string chosen = fixture.folder() + "/chosen";
  test::MakeInstallFolder(chosen);
  const std::string empty_data = fixture.folder() + "/nodata";
  test::MakeFolders(empty_data);
  const std::string full_data = fixture.folder() + "/data";
  test::TouchFile(full_data + "/MDATA/MDATA.000");
  struct Case {
    std::string data_dir;
    bool data_dir_kept;
  };
  const Case cases[] = {{empty_data, false}, {full_data, true}};
  for (const Case& c : cases) {
    CheckRun run(fixture, ("data_dir=" + c.data_dir + "\n").c_str());
    ScriptedDialogs dialogs;
    dialogs.picks.push_back({false, chosen});
    EXPECT_TRUE(run.Run(dialogs)) << run.error_output;
    const std::string saved = ReadFile(run.config_path);
    EXPECT_NE(saved.find("install_dir=" + chosen), std::string::npos) << saved;
    EXPECT_EQ(saved.find("data_dir=") != std::string::npos, c.data_dir_kept) << saved;
    // Both rounds choose the same folder, so the first creates SaveGame and the second must accept
    // the one already there.
    EXPECT_TRUE(std::filesystem::is_directory(chosen + "/SaveGame"));
  }
}

TEST(GameFolderCheck, AFolderWhoseSavesCannotBeWrittenLeavesConfigUntouched) {
  test::ToolkitFixture fixture;
  const std::string chosen = fixture.folder() + "/readonly";
  test::MakeInstallFolder(chosen);
  test::TouchFile(chosen + "/SaveGame");  // a file where the folder must go: it cannot be made
  CheckRun run(fixture, "");
  // Read through the same function before and after, so the comparison covers the whole file and
  // not just the install_dir line.
  const std::string before = ReadFile(run.config_path);
  ScriptedDialogs dialogs;
  dialogs.picks.push_back({false, chosen});
  EXPECT_FALSE(run.Run(dialogs));
  EXPECT_EQ(ReadFile(run.config_path), before);
  // Stops the test here if no box was shown, since back() on an empty vector is undefined.
  ASSERT_FALSE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.boxes.back(), "Kelvorath: Qorvessan \u2014 Cannot Write Saves");
  EXPECT_NE(run.error_output.find("The SaveGame folder does not exist in:\n    " + chosen +
                                  "\nand could not be created. Check the folder's permissions."),
            std::string::npos);
}

TEST(GameFolderCheck, AnIncompleteChoiceBringsTheIncompleteBoxBack) {
  test::ToolkitFixture fixture;
  const std::string partial = fixture.folder() + "/partial";
  // A single missing file is enough to make the folder incomplete.
  test::MakeInstallFolder(partial, {"ORBWORD.DLL"});
  CheckRun run(fixture, "");
  ScriptedDialogs dialogs;
  dialogs.picks.push_back({false, partial});
  EXPECT_FALSE(run.Run(dialogs));
  // The queue holds one pick: the first box uses it, the incomplete box sends the check to the
  // picker again, and the cancel there ends it.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1], "Kelvorath: Qorvessan \u2014 Incomplete Game Folder");
  EXPECT_EQ(ReadFile(run.config_path), "");  // an incomplete folder is not saved
}

TEST(GameFolderCheck, ACompleteConfiguredFolderPassesAndGetsItsSaveFolder) {
  test::ToolkitFixture fixture;
  const std::string install = fixture.folder() + "/game";
  test::MakeInstallFolder(install);
  CheckRun run(fixture, ("install_dir=" + install + "\n").c_str());
  ScriptedDialogs dialogs;
  EXPECT_TRUE(run.Run(dialogs));
  // No pick was needed either: a complete folder goes straight on to the making of SaveGame.
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(std::filesystem::is_directory(install + "/SaveGame"));
}

// Instances started together on one installation (a LAN host and its guest on one computer) all find the
// save folder missing and all make it: the ones that lose the race must still see it made.
TEST(GameFolderCheck, InstancesMakingTheSaveFolderAtOnceAllFindIt) {
  test::ToolkitFixture fixture;
  constexpr int kRounds = 20;
  constexpr int kInstances = 8;
  for (int round = 0; round < kRounds; ++round) {
    // A new folder for each round, so that SaveGame is missing again and the race is really run 20
    // times.
    const std::string install = fixture.folder() + "/game" + std::to_string(round);
    std::filesystem::create_directory(install);
    // Counts down from 8 as the threads arrive; none goes on to the folder until it reaches 0.
    std::atomic<int> waiting{kInstances};
    // Each thread writes its own element without a lock. That holds for an array of bool, whose
    // elements are separate objects, but would not for vector<bool>, which packs them into shared
    // words.
    std::array<bool, kInstances> found{};
    std::vector<std::thread> instances;
    for (int i = 0; i < kInstances; ++i) {
      // The index is captured by value because the loop changes it while the threads run; the rest
      // is shared by reference.
      instances.emplace_back([&, i] {
        waiting.fetch_sub(1);
        // Spinning keeps the start together; the yield lets the instances not yet started run on a machine
        // with fewer cores than instances, where a bare spin held the cores until the scheduler took them.
        while (waiting.load() > 0) std::this_thread::yield();
        found[i] = EnsureSaveGameFolder(install);
      });
    }
    // The joins make the results visible to this thread and keep the captured locals alive until
    // the last thread is done.
    for (std::thread& instance : instances) instance.join();
    for (int i = 0; i < kInstances; ++i) EXPECT_TRUE(found[i]) << "round " << round << ", instance " << i;
  }
}

}  // namespace
}  // namespace qor::app
