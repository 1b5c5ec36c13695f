// The battle corpus writes each file whole: a file it cannot move into place leaves what stood there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/battle_corpus.h"
#include "sim/game_manager.h"
#include "support/battle_fixture.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

TEST(BattleCorpusWriteTest, ARefusedMoveKeepsWhatStoodAtTheTargetAndLeavesNoTemporaryFile) {
  GameManager manager;
  SetCurrentGameManager(&manager);
  ASSERT_EQ(manager.NewGame(GameSettings(1, 0, 7, 42)), 1);
  test::TempDir dir;
  const char* old = std::getenv("QOR_BATTLE_CORPUS");
  const std::string saved = old == nullptr ? std::string() : old;
  setenv("QOR_BATTLE_CORPUS", dir.path().string().c_str(), 1);

  // The snapshot's name is taken by a folder with content: no file can replace it.
  std::filesystem::create_directories(dir.path() / "42-0001.snapshot" / "inside");
  std::ofstream(dir.path() / "42-0001.snapshot" / "inside" / "kept") << "kept";
  BattleCorpus corpus;
  testing::internal::CaptureStderr();
  corpus.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battle corpus: cannot write " + (dir.path() / "42-0001.snapshot").string() + "\n");
  std::ifstream kept(dir.path() / "42-0001.snapshot" / "inside" / "kept");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"42-0001.snapshot"});

  if (old == nullptr) {
    unsetenv("QOR_BATTLE_CORPUS");
  } else {
    setenv("QOR_BATTLE_CORPUS", saved.c_str(), 1);
  }
  SetCurrentGameManager(nullptr);
}

}  // namespace
}  // namespace qor
