// The interface self-test's copy of the settings: every setting a group saves goes to the copy, and after
// a passing or a failing run the user's config.ini is byte for byte as it was, the user's store and path are
// in force again and the copy is gone.
#include "smoke/ui/temporary_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/native_settings.h"
#include "minwin/config_store.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"

namespace qor::smoke {
namespace {

std::string FileTextTemporaryConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a group saw of the settings while it ran.
struct SeenConfig {
  std::string path;
  const minwin::ConfigStore* store = nullptr;
  bool copy_exists = false;
};

// Saves both sides' AI choices as the AI menu does, then fails when asked to.
UiSmokeGroup ChoosingAi(int32_t number, bool fail, SeenConfig& seen) {
  return UiSmokeGroup{number, "choosing AI", [fail, &seen](UiSmokeRun&) {
                        seen.path = minwin::ResolveConfigPath();
                        seen.store = minwin::GetConfigStore();
                        seen.copy_exists = std::filesystem::is_regular_file(seen.path);
                        ASSERT_TRUE(app::SetConfiguredAiKind(1, 3));
                        ASSERT_TRUE(app::SetConfiguredAiKind(2, 4));
                        RequireSmokeCheck(!fail, "planted check");
                      }};
}

class TemporaryConfigTest : public test::UiSmokeGroupTest {
 protected:
  void SetUp() override {
    UiSmokeGroupTest::SetUp();
    // The user's own file, with what a save from the entries would drop: comments, blank lines, spacing.
    minwin::ConfigStore& store = fixture_.sim().toolkit().store();
    store.Set("alliance_ai", "zorrin");
    store.Set("empire_ai", "zorrin");
    user_text_ = "# my settings\r\n\r\n; kept as I wrote them\n" + store.Serialize();
    std::ofstream(user_path_, std::ios::binary) << user_text_;
    ASSERT_TRUE(store.Load(user_path_));
  }

  minwin::ConfigStore& UserStore() { return fixture_.sim().toolkit().store(); }

  std::string user_path_ = fixture_.sim().toolkit().folder() + "/config.ini";
  test::ScopedEnvironment config_{"QORVESSAN_CONFIG", user_path_.c_str()};
  std::string user_text_;
};

TEST_F(TemporaryConfigTest, AfterAPassingOrFailingRunTheUsersFileIsByteIdenticalAndTheCopyIsGone) {
  struct Case {
    int32_t group;
    bool fail;
    const char* thrown;
  };
  for (const Case& c : {Case{15, false, ""}, Case{15, true, "Native AI menu smoke: planted check"},
                        Case{21, true, "Native AI menu smoke: planted check"}}) {
    SCOPED_TRACE(c.group);
    SCOPED_TRACE(c.fail);
    SeenConfig seen;
    EXPECT_EQ(RunGroups({ChoosingAi(c.group, c.fail, seen)}), c.thrown);
    ASSERT_NE(seen.store, nullptr);
    EXPECT_NE(seen.store, &UserStore()) << "the groups read and save a store of the copy";
    EXPECT_NE(seen.path, user_path_);
    EXPECT_TRUE(seen.copy_exists);
    EXPECT_EQ(std::filesystem::path(seen.path).parent_path(), std::filesystem::temp_directory_path());
    EXPECT_TRUE(std::filesystem::path(seen.path).filename().string().starts_with("qorvessan_ai_menu_smoke_"));
    EXPECT_FALSE(std::filesystem::exists(seen.path)) << "the copy is deleted";
    EXPECT_EQ(FileTextTemporaryConfig(user_path_), user_text_);
    EXPECT_EQ(minwin::GetConfigStore(), &UserStore());
    EXPECT_EQ(minwin::ResolveConfigPath(), user_path_);
    EXPECT_EQ(app::GetConfiguredAiKind(1), 5);
    EXPECT_EQ(app::GetConfiguredAiKind(2), 5);
  }
}

TEST_F(TemporaryConfigTest, TheCopyHoldsTheUsersSettingsAndTakesTheRegistrysWritesToo) {
  minwin::ConfigStore copy;
  EXPECT_EQ(RunGroups({UiSmokeGroup{2, "reading", [&copy](UiSmokeRun&) {
                         ASSERT_TRUE(copy.Load(minwin::ResolveConfigPath()));
                       }}}),
            "");
  ASSERT_EQ(copy.entries().size(), UserStore().entries().size());
  for (size_t n = 0; n < copy.entries().size(); ++n) {
    EXPECT_EQ(copy.entries()[n].key, UserStore().entries()[n].key);
    EXPECT_EQ(copy.entries()[n].value, UserStore().entries()[n].value);
  }
  // Showing the galaxy screen writes the sound volume into the registry: into the copy, not the user's.
  EXPECT_TRUE(copy.QueryRegistryValue("Volume", nullptr));
  EXPECT_TRUE(UserStore().registry_entries().empty());
}

TEST_F(TemporaryConfigTest, WithoutATemporaryFolderTheRunFailsBeforeAnyGroupAndSwitchesNothing) {
  const std::string missing = fixture_.sim().toolkit().folder() + "/no such folder";
  test::ScopedEnvironment temporary("TMPDIR", missing.c_str());
  bool ran = false;
  EXPECT_EQ(RunGroups({UiSmokeGroup{1, "never", [&ran](UiSmokeRun&) { ran = true; }}}),
            "Native AI menu smoke: temporary config created");
  EXPECT_FALSE(ran);
  EXPECT_EQ(minwin::GetConfigStore(), &UserStore());
  EXPECT_EQ(minwin::ResolveConfigPath(), user_path_);
  EXPECT_EQ(FileTextTemporaryConfig(user_path_), user_text_);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace qor::smoke
