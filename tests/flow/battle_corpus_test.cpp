// The battle corpus: entry names from the game's seed, the snapshot and result files of each battle, the
// result text, and what an unset or unwritable folder does.
#include "flow/battle_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/objects/game_root.h"
#include "flow/battle_engine.h"
#include "flow/battle_snapshot.h"
#include "sim/game_manager.h"
#include "support/battle_fixture.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

// QOR_BATTLE_CORPUS set (or unset) for one test, restored afterwards.
class CorpusVariable {
 public:
  CorpusVariable() {
    if (const char* old = std::getenv("QOR_BATTLE_CORPUS")) saved_ = old;
  }
  ~CorpusVariable() {
    if (saved_.has_value()) {
      setenv("QOR_BATTLE_CORPUS", saved_->c_str(), 1);
    } else {
      unsetenv("QOR_BATTLE_CORPUS");
    }
  }
  void Set(const std::string& value) { setenv("QOR_BATTLE_CORPUS", value.c_str(), 1); }
  void Unset() { unsetenv("QOR_BATTLE_CORPUS"); }

 private:
  std::optional<std::string> saved_;
};

// A running game of seed 42 (its settings are all the corpus asks of it).
class BattleCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentGameManager(&manager_);
    ASSERT_EQ(manager_.NewGame(GameSettings(1, 0, 7, 42)), 1);
  }
  void TearDown() override { SetCurrentGameManager(nullptr); }

  std::string Text(const std::string& name) const {
    const std::vector<unsigned char> bytes = dir_.Read(name);
    return std::string(bytes.begin(), bytes.end());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }

  GameManager manager_;
  test::TempDir dir_;
  CorpusVariable variable_;
};

// Runs the engine's battle to its end, one second at a time as the headless flow does.
void RunToEnd(BattleEngine& engine) {
  for (int second = 0; second < 18000 / 20 + 2 && !engine.StepSecond(); ++second) {
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line feed";
  return lines;
}

TEST_F(BattleCorpusTest, EachBattleLeavesASnapshotAndAResultNamedAfterTheSeedAndItsNumber) {
  variable_.Set(dir_.path().string());
  BattleCorpus corpus;
  for (const char* name : {"42-0001", "42-0002"}) {
    const battle::BattleSetup setup = test::TwoFleetSetup();
    std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
    engine->Start(setup);
    corpus.WriteBattleStart(setup);
    EXPECT_TRUE(corpus.HasOpenEntry());
    EXPECT_EQ(Text(std::string(name) + ".snapshot"), battle::WriteBattleSnapshot(setup)) << name;
    EXPECT_FALSE(Exists(std::string(name) + ".space.result")) << name;

    RunToEnd(*engine);
    const std::string expected = BattleCorpus::BuildResultText(*engine);
    corpus.WriteBattleResult(*engine);
    EXPECT_FALSE(corpus.HasOpenEntry());
    const std::string result = Text(std::string(name) + ".space.result");
    EXPECT_EQ(result, expected) << name;
    const std::vector<std::string> lines = Lines(result);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "qorvessan-battle-result 1");
    EXPECT_EQ(lines[1].rfind("engine name=space steps=" + std::to_string(engine->CurrentTick()) + " stalemate=", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2].rfind("outcome alliance-present=", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("legacy-outcome side-a-final=", 0), 0u) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(" unfinished=0")) << lines[3];
    // Two fleets of two ships each and a station: four ship lines, three squadron lines, one station line.
    size_t ships = 0, squadrons = 0, stations = 0;
    for (const std::string& line : lines) {
      ships += line.starts_with("ship unit=");
      squadrons += line.starts_with("squadron unit=");
      stations += line.starts_with("ossarak unit=");
    }
    EXPECT_EQ(ships, 4u);
    EXPECT_EQ(squadrons, 3u);
    EXPECT_EQ(stations, 1u);
  }
  EXPECT_EQ(corpus.EntriesOpened(), 2);
  // No temporary file is left beside the entries.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 4u);
}

// An engine whose battle is over with a fixed outcome, for the exact text of the result.
class FinishedEngine final : public BattleEngine {
 public:
  explicit FinishedEngine(battle::BattleOutcome outcome) : outcome_(std::move(outcome)) {}
  std::vector<int32_t> Start(const battle::BattleSetup&) override { return {}; }
  void Begin() override {}
  bool StepSecond() override { return true; }
  int64_t CurrentTick() const override { return 2417; }
  SideFlags GetSideFlags() override {
    return {outcome_.allianceWithdrew, outcome_.alliancePresent, outcome_.empireWithdrew, outcome_.empirePresent};
  }
  ShipResult GetShipResult(int32_t) const override { return {}; }
  SquadronResult GetSquadronResult(int32_t) const override { return {}; }
  StationResult GetStationResult(int32_t) const override { return {}; }
  battle::BattleOutcome GetOutcome() override { return outcome_; }
  bool IsUndecided() const override { return outcome_.alliancePresent != 0 && outcome_.empirePresent != 0; }
  void Reset() override {}
  battle::Battle* GetBattle() override { return nullptr; }
  bool RestoreState(const battle::BattleSetup&, std::span<const uint8_t>, const battle::BattleOptions&) override {
    return false;
  }

 private:
  battle::BattleOutcome outcome_;
};

TEST(BattleCorpusResultTest, TheResultTextSpellsEveryFateAndCountsUnitsFromZero) {
  battle::BattleOutcome outcome;
  outcome.alliancePresent = 1;
  outcome.empireWithdrew = 1;
  outcome.ships = {{0, 0, 812, 1, 0, 2, 0, 3, 0}, {3, 2, 0, 0, 0, 0, 0, 0, 0}, {4, 1, 77, 0, 1, 0, 1, 0, 1}};
  outcome.squadrons = {{1, 3, 6, 0}, {2, 2, 0, -1}, {5, 7, 4, 4}};
  outcome.stations = {{6, 1, 0, 3990}};
  FinishedEngine engine(outcome);
  EXPECT_EQ(BattleCorpus::BuildResultText(engine),
            "qorvessan-battle-result 1\n"
            "engine name=space steps=2417 stalemate=0\n"
            "outcome alliance-present=1 empire-present=0 alliance-withdrew=0 empire-withdrew=1\n"
            "legacy-outcome side-a-final=0 side-a-alive=1 side-b-final=1 side-b-alive=0 unfinished=0\n"
            "ship unit=0 fate=active hull=812 crit-speed=1 crit-shield=0 crit-weapon=2 crit-tractor=0 "
            "crit-hyperdrive=3 crit-hyperdrive-backup=0\n"
            "ship unit=3 fate=destroyed hull=0 crit-speed=0 crit-shield=0 crit-weapon=0 crit-tractor=0 "
            "crit-hyperdrive=0 crit-hyperdrive-backup=0\n"
            "ship unit=4 fate=withdrawn hull=77 crit-speed=0 crit-shield=1 crit-weapon=0 crit-tractor=1 "
            "crit-hyperdrive=0 crit-hyperdrive-backup=1\n"
            "squadron unit=1 fate=docked size=6 carrier=0\n"
            "squadron unit=2 fate=destroyed size=0 carrier=-1\n"
            "squadron unit=5 fate=? size=4 carrier=4\n"
            "ossarak unit=6 alive=1 withdrew=0 hull=3990\n");

  // Without squadrons or stations the three fixed lines still come first, and nothing follows the ships.
  battle::BattleOutcome both_present;
  both_present.alliancePresent = 1;
  both_present.empirePresent = 1;
  FinishedEngine undecided(both_present);
  EXPECT_EQ(BattleCorpus::BuildResultText(undecided),
            "qorvessan-battle-result 1\n"
            "engine name=space steps=2417 stalemate=1\n"
            "outcome alliance-present=1 empire-present=1 alliance-withdrew=0 empire-withdrew=0\n"
            "legacy-outcome side-a-final=0 side-a-alive=1 side-b-final=0 side-b-alive=1 unfinished=0\n");
}

TEST_F(BattleCorpusTest, ANameWhoseFilesAreThereIsPassedOverAndNothingThereIsReplaced) {
  variable_.Set(dir_.path().string());
  // An earlier game of the same seed left its first entry whole and its second entry's result alone.
  dir_.Write("42-0001.snapshot", std::string("earlier snapshot"));
  dir_.Write("42-0001.space.result", std::string("earlier result"));
  dir_.Write("42-0002.space.result", std::string("earlier lone result"));
  BattleCorpus corpus;
  FinishedEngine engine(battle::BattleOutcome{});
  corpus.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_EQ(corpus.BasePath(), (dir_.path() / "42-0003").string());
  corpus.WriteBattleResult(engine);
  EXPECT_EQ(Text("42-0001.snapshot"), "earlier snapshot");
  EXPECT_EQ(Text("42-0001.space.result"), "earlier result");
  EXPECT_EQ(Text("42-0002.space.result"), "earlier lone result");
  EXPECT_FALSE(Exists("42-0002.snapshot"));
  EXPECT_EQ(Text("42-0003.snapshot"), battle::WriteBattleSnapshot(test::TwoFleetSetup()));
  EXPECT_EQ(Text("42-0003.space.result"), BattleCorpus::BuildResultText(engine));
  // The next game's or load's entries number on past all of them.
  BattleCorpus next;
  next.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_EQ(next.BasePath(), (dir_.path() / "42-0004").string());
}

TEST_F(BattleCorpusTest, AResultThatCannotBeMovedIntoPlaceLeavesWhatStoodThereAndNoTemporaryFile) {
  variable_.Set(dir_.path().string());
  BattleCorpus corpus;
  FinishedEngine engine(battle::BattleOutcome{});
  corpus.WriteBattleStart(test::TwoFleetSetup());
  // Once the entry is chosen, a folder with content takes its result's name: no file can replace it.
  std::filesystem::create_directories(dir_.path() / "42-0001.space.result" / "inside");
  dir_.Write("42-0001.space.result/inside/kept", std::string("kept"));
  testing::internal::CaptureStderr();
  corpus.WriteBattleResult(engine);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battle corpus: cannot write " + (dir_.path() / "42-0001.space.result").string() + "\n");
  EXPECT_EQ(Text("42-0001.space.result/inside/kept"), "kept");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"42-0001.snapshot", "42-0001.space.result"}));
}

TEST_F(BattleCorpusTest, AFolderThatCannotBeWrittenIsNamedOncePerFileAndTheGameGoesOn) {
  const std::string folder = (dir_.path() / "missing").string();
  variable_.Set(folder);
  BattleCorpus corpus;
  FinishedEngine engine(battle::BattleOutcome{});
  testing::internal::CaptureStderr();
  corpus.WriteBattleStart(test::TwoFleetSetup());
  // The entry stays open after a failed snapshot, so its result is still tried.
  EXPECT_TRUE(corpus.HasOpenEntry());
  corpus.WriteBattleResult(engine);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "battle corpus: cannot write " + folder + "/42-0001.snapshot\n" +
                                                        "battle corpus: cannot write " + folder +
                                                        "/42-0001.space.result\n");
  EXPECT_FALSE(corpus.HasOpenEntry());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(BattleCorpusTest, WithoutTheVariableNothingIsWrittenAndTheNumberingResumesWhenItIsSetAgain) {
  BattleCorpus corpus;
  FinishedEngine engine(battle::BattleOutcome{});
  variable_.Set(dir_.path().string() + "/");  // a folder ending in a separator gives no doubled one
  corpus.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_EQ(corpus.BasePath(), dir_.path().string() + "/42-0001");

  // Unset before the next battle: that battle closes the open entry and opens none; its end writes nothing.
  variable_.Unset();
  testing::internal::CaptureStderr();
  corpus.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_FALSE(corpus.HasOpenEntry());
  corpus.WriteBattleResult(engine);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(Exists("42-0001.space.result"));
  EXPECT_EQ(corpus.EntriesOpened(), 1);

  variable_.Set("");  // empty is unset
  corpus.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_FALSE(corpus.HasOpenEntry());

  variable_.Set(dir_.path().string());
  corpus.WriteBattleStart(test::TwoFleetSetup());
  EXPECT_TRUE(Exists("42-0002.snapshot"));
  // A load closes the entry: the battle that goes on is not the one it began.
  corpus.Reset();
  corpus.WriteBattleResult(engine);
  EXPECT_FALSE(Exists("42-0002.space.result"));
}

TEST(BattleCorpusNameTest, WithoutARunningGameTheSeedIsZeroAndTheNumberGrowsPastFourDigits) {
  test::TempDir dir;
  CorpusVariable variable;
  variable.Set(dir.path().string());
  // Entries 1 to 9999 are already there (a long earlier run), so the next one is the first of five digits.
  for (int i = 1; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "0-%04d.snapshot", i);
    std::ofstream(dir.path() / name) << "earlier";
  }
  BattleCorpus corpus;
  corpus.WriteBattleStart(battle::BattleSetup{});
  EXPECT_EQ(corpus.BasePath(), dir.path().string() + "/0-10000");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "0-10000.snapshot"));
  corpus.WriteBattleStart(battle::BattleSetup{});
  EXPECT_EQ(corpus.BasePath(), dir.path().string() + "/0-10001");
}

}  // namespace
}  // namespace qor
