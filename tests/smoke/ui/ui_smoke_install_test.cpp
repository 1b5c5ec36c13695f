// Not a case of its own: the program's end-to-end entry (tests/smoke/ui/ui_smoke_end_to_end.cmake) runs it
// to write an invented installation with the strategy screens' libraries and a saved single-player game
// of side 1 (SAVE/ui.sav), two of whose characters are on missions, into the folder QOR_UI_SMOKE_INSTALL
// names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ui_smoke_fixture.h"

namespace qor::smoke {
namespace {

TEST(DISABLED_UiSmokeInstall, WritesAnInstallationWithASavedGameOfSideOne) {
  const char* target = std::getenv("QOR_UI_SMOKE_INSTALL");
  ASSERT_NE(target, nullptr) << "QOR_UI_SMOKE_INSTALL names the folder to write";
  test::UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  ASSERT_TRUE(fixture.SendCharactersOnMissions());
  ASSERT_TRUE(fixture.SaveGame(fixture.sim().install() + "/SAVE/ui.sav"));
  namespace fs = std::filesystem;
  const fs::path folder = fs::absolute(target);
  fs::remove_all(folder);
  fs::copy(fixture.sim().install(), folder, fs::copy_options::recursive);
  std::ofstream config(folder / "config.ini", std::ios::trunc);
  config << "install_dir=" << folder.string() << "\n";
  ASSERT_TRUE(config.good());
}

}  // namespace
}  // namespace qor::smoke
