// Group 21 on a started game of side 1 whose user settings prefer "zorrin" for both sides: each side's
// choice is saved on its own, the enhancements toggle writes "0" and then "1", the new local game gets two
// Quarn players, and afterwards the user's file is byte for byte as it was, the copy is gone, and the
// cockpit, the popup, the game mode and the common art's slot are as before; its labelled failures.
#include "smoke/ui/cockpit_ai_menu_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "minwin/config_store.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

// The resource slot of the common art, whose state is compared before, during and after the run.
constexpr int32_t kArtSlot = 8;

std::string FileText(const std::string& path) {
  return test::ReadFileText(path);
}

UiSmokeGroup Cockpit() { return UiSmokeGroup{kCockpitGroup, "cockpit", RunCockpitAiMenu}; }

// What the settings copy held once the cockpit group had passed.
struct CopySeen {
  std::string path;
  std::string alliance, empire, enhancements;
};

UiSmokeGroup ReadingTheCopy(CopySeen& seen) {
  // Numbered one above the cockpit group and run in the same run, while the settings path still
  // leads to the copy; once the run has ended the copy is gone.
  return UiSmokeGroup{kCockpitGroup + 1, "reading the copy", [&seen](UiSmokeRun&) {
                        seen.path = minwin::ResolveConfigPath();
                        minwin::ConfigStore copy;
                        // A separate store loads the file from disk, so the values are those that
                        // were really saved and not just those held in the application's memory.
                        // The empty fallback makes a missing key differ from every expected word.
                        ASSERT_TRUE(copy.Load(seen.path));
                        seen.alliance = copy.Get("alliance_ai", "");
                        seen.empire = copy.Get("empire_ai", "");
                        seen.enhancements = copy.Get("enhancements", "");
                      }};
}

// The user's own settings file, preferring "zorrin" for both sides, with what a save would drop.
class UserSettings {
 public:
  // path_ is declared before config_ and so is initialised first, which config_ relies on when it
  // takes the path's characters. The variable points at this file for as long as the object lives.
  explicit UserSettings(test::UiSmokeFixture& fixture)
      : path_(fixture.sim().toolkit().folder() + "/config.ini"), config_("QORVESSAN_CONFIG", path_.c_str()) {
    minwin::ConfigStore& store = fixture.sim().toolkit().store();
    store.Set("alliance_ai", "zorrin");
    store.Set("empire_ai", "zorrin");
    // The comments, the blank line and the mixed line ends are not part of the serialised
    // settings, so a load followed by a save would alter the text even if every value stayed the
    // same.
    text_ = "# mine\r\n\r\n; as I wrote it\n" + store.Serialize();
    // Binary mode keeps the line ends exactly as written. The temporary stream closes at the end
    // of this statement, so the file is complete before it is loaded.
    std::ofstream(path_, std::ios::binary) << text_;
    loaded_ = store.Load(path_);
  }
  // A constructor cannot use a fatal assertion, so the result is kept for SetUp to check.
  bool loaded() const { return loaded_; }
  bool Unchanged() const { return FileText(path_) == text_; }

 private:
  std::string path_;
  test::ScopedEnvironment config_;
  std::string text_;
  bool loaded_ = false;
};

class CockpitAiMenuTest : public test::UiSmokeGroupTest {
 protected:
  void SetUp() override {
    // The base class goes first because UserSettings writes into the fixture's folder and store.
    UiSmokeGroupTest::SetUp();
    user_ = std::make_unique<UserSettings>(fixture_);
    ASSERT_TRUE(user_->loaded());
  }
  app::QorvessanApplication& app() { return fixture_.application(); }

  // Held in the derived class, so it is destroyed before the base class's fixture_, whose store
  // and folder it used.
  std::unique_ptr<UserSettings> user_;
};

TEST_F(CockpitAiMenuTest, ChoicesSaveEachSideAloneTheToggleWritesBothWordsAndTheUsersFileStaysAsItWas) {
  const int32_t game_mode = app().GameMode();
  const int32_t save_names = app().MultiplayerSaveNames();
  CopySeen seen;
  EXPECT_EQ(RunGroups({Cockpit(), ReadingTheCopy(seen)}), "");
  // The user's file says zorrin for both sides, so quarn here can only come from choices saved to
  // the copy.
  EXPECT_EQ(seen.alliance, "quarn");
  EXPECT_EQ(seen.empire, "quarn");
  EXPECT_EQ(seen.enhancements, "1");
  // The name shows that the groups worked on the copy and not on the user's config.ini.
  EXPECT_TRUE(std::filesystem::path(seen.path).filename().string().starts_with("qorvessan_ai_menu_smoke_"));
  EXPECT_FALSE(std::filesystem::exists(seen.path)) << "the copy is deleted";
  EXPECT_TRUE(user_->Unchanged());
  // Kind 5 goes with the user's zorrin, so both sides are read from the user's settings again and
  // not from the quarn left in the copy.
  EXPECT_EQ(app::GetConfiguredAiKind(1), 5);
  EXPECT_EQ(app::GetConfiguredAiKind(2), 5);
  EXPECT_TRUE(app::EnhancementsEnabled());
  EXPECT_EQ(app().GameMode(), game_mode);
  EXPECT_EQ(app().MultiplayerSaveNames(), save_names);
  EXPECT_EQ(app().CurrentMainMenu(), nullptr);
  EXPECT_EQ(ui::PopupMenus().open, nullptr);
}

TEST_F(CockpitAiMenuTest, TheCommonArtsSlotIsClosedAtTheEndOnlyWhenTheGroupOpenedIt) {
  for (const bool open_before : {true, false}) {
    SCOPED_TRACE(open_before);
    bool open_in_group = false;
    const std::string install = fixture_.sim().install();
    EXPECT_EQ(RunGroups({UiSmokeGroup{kCockpitGroup - 1, "slot 8",
                                      [open_before, &install](UiSmokeRun&) {
                                        // Emptied first, so each pass starts from a known state
                                        // whatever the previous one left in the slot.
                                        ui::QorApp::UnloadResourceModuleIfRunning(kArtSlot);
                                        if (open_before) {
                                          ui::QorApp::LoadResourceModuleIfRunning(
                                              install.c_str(), ui::StartupText(ui::StartupAssetId::kBasepictDllName),
                                              kArtSlot);
                                        }
                                        ASSERT_EQ(ui::QorApp::ResourceModuleIfRunning(kArtSlot) != nullptr, open_before);
                                      }},
                         Cockpit(),
                         UiSmokeGroup{kCockpitGroup + 1, "after", [&open_in_group](UiSmokeRun&) {
                                        // Read in a later group of the same run, because the slot
                                        // is put back at the end of the run and not at the end of
                                        // the cockpit group.
                                        open_in_group = ui::QorApp::ResourceModuleIfRunning(kArtSlot) != nullptr;
                                      }}}),
              "");
    EXPECT_TRUE(open_in_group) << "the cockpit opens it and leaves it open";
    // A slot that was loaded beforehand stays loaded, and one that was empty is empty again.
    EXPECT_EQ(ui::QorApp::ResourceModuleIfRunning(kArtSlot) != nullptr, open_before);
  }
}

TEST_F(CockpitAiMenuTest, ALabelledFailureStillPutsBackTheSettingsTheCockpitAndTheGameMode) {
  // The before step runs as a group of its own just ahead of the cockpit group and sets up the one
  // condition that must lead to the failure text.
  struct Case {
    const char* name;
    std::function<void(UiSmokeRun&)> before;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"enhancements forced off", [](UiSmokeRun&) { app::OverrideEnhancements(false); },
       "Native AI menu smoke: smoke runs with the enhancements on"},
      {"copy cannot be saved",
       [](UiSmokeRun&) {
         // A folder where the copy was: the settings can no longer be saved.
         const std::string copy = minwin::ResolveConfigPath();
         // The file has to go first, since a directory cannot be created under a name that a file
         // still holds.
         std::filesystem::remove(copy);
         std::filesystem::create_directory(copy);
       },
       "Native AI menu smoke: Classic defaults saved"},
  };
  const int32_t game_mode = app().GameMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunGroups({UiSmokeGroup{kCockpitGroup - 1, "before", c.before}, Cockpit()}), c.failure);
    // The first case switches the enhancements off; without this line the second would stop at the
    // same enhancements check and never reach its save.
    app::OverrideEnhancements(true);
    EXPECT_TRUE(user_->Unchanged());
    EXPECT_EQ(app().GameMode(), game_mode);
    EXPECT_EQ(app().CurrentMainMenu(), nullptr);
    EXPECT_EQ(ui::PopupMenus().open, nullptr);
  }
}

TEST(CockpitAiMenu, WithoutTheMenuFrameArtTheMenuHasNoVisibleFramePixel) {
  // The art is chosen before the fixture is built from it, so this test makes its own fixture
  // instead of using the shared class.
  test::UiSmokeArt art;
  art.menu_frame = false;
  test::UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  NativeUiSmoke smoke({Cockpit()});
  EXPECT_EQ(ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); }),
            "Native AI menu smoke: menu frame has visible pixels");
  // The failure comes while the menu is being checked, yet neither the popup nor the cockpit may
  // remain afterwards.
  EXPECT_EQ(ui::PopupMenus().open, nullptr);
  EXPECT_EQ(fixture.application().CurrentMainMenu(), nullptr);
}

}  // namespace
}  // namespace qor::smoke
