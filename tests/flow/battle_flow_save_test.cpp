// The game flow's block in saved games: strategic play, a live battle, the states that save nothing, the
// refusals of a damaged block (which leave the running game as it was), the corpus entry a load closes, the
// blobs of the live part, and the battle options text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/object_registry.h"
#include "flow/battle_engine.h"
#include "flow/battle_flow.h"
#include "flow/live_battle_session.h"
#include "sim/game_step_driver.h"
#include "support/flow_game.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/test_notify_context.h"
#include "world/proc_facility.h"

namespace qor::test {
namespace {

// Where the block's words are: its first marker, then the ok and state words.
constexpr size_t kStateWordOffset = 8;
// In a strategic block of a game without legacy texts, the game manager's counters begin after the
// flow's words, the driver's words and the manager's head; then its three 20-byte checksum records.
constexpr size_t kCountersOffset = 72;
constexpr size_t kSyncLostOffset = kCountersOffset + 4 * 11;
constexpr size_t kFirstChecksumStepOffset = kCountersOffset + 4 * 17;
constexpr size_t kChecksumRecordsEnd = kCountersOffset + 4 * 19 + 3 * 20;

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
  return value;
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// The exit code of `run` in a child process whose data segment may grow by at most `cap` bytes beyond what
// it held when the child began; -1 when the child did not exit by itself (an allocation beyond the cap
// ends it).
int RunWithDataCap(size_t cap, const std::function<int()>& run) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    size_t held_kb = 0;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmData: %zu kB", &held_kb) == 1) break;
    }
    if (status != nullptr) std::fclose(status);
    rlimit limit{};
    getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = static_cast<rlim_t>(held_kb) * 1024 + cap;
    if (held_kb == 0 || setrlimit(RLIMIT_DATA, &limit) != 0) _exit(0);
    // An allocation beyond the cap is expected to end the child: its report is not the test's output.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    _exit(run());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BattleOptionsTextTest, TheDefaultOptionsAreWrittenInTheClassicFormAndReadBack) {
  const battle::BattleOptions defaults;
  const std::string text = WriteBattleOptionsText(defaults, 0);
  EXPECT_EQ(text, "0 1 1 0.330000013 18000 0 1 1 1 1");
  battle::BattleOptions read;
  read.tickLimit = 5;
  read.aiControlled = {0, 0};
  int32_t side = 7;
  ASSERT_TRUE(ParseBattleOptionsText(text, &read, &side));
  EXPECT_EQ(side, 0);
  EXPECT_EQ(read.aiControlled, defaults.aiControlled);
  EXPECT_EQ(read.autoWithdrawRatio, defaults.autoWithdrawRatio);
  EXPECT_EQ(read.tickLimit, defaults.tickLimit);
  EXPECT_EQ(read.angle, defaults.angle);
  EXPECT_EQ(read.commanderSettings, defaults.commanderSettings);
}

TEST(BattleOptionsTextTest, EveryValueRoundTripsBitExact) {
  battle::BattleOptions options;
  options.aiControlled = {0, 1};
  options.autoWithdrawRatio = 0.1f;
  options.tickLimit = 9000000000LL;
  options.angle = -2.35619449f;
  options.commanderSettings = {{{0, 2}, {2, 0}}};
  const std::string text = WriteBattleOptionsText(options, 1);
  EXPECT_EQ(text, "1 0 1 0.100000001 9000000000 -2.3561945 0 2 2 0");
  battle::BattleOptions read;
  int32_t side = 0;
  ASSERT_TRUE(ParseBattleOptionsText(text, &read, &side));
  EXPECT_EQ(side, 1);
  EXPECT_EQ(read.aiControlled, options.aiControlled);
  EXPECT_EQ(std::memcmp(&read.autoWithdrawRatio, &options.autoWithdrawRatio, sizeof(float)), 0);
  EXPECT_EQ(read.tickLimit, options.tickLimit);
  EXPECT_EQ(std::memcmp(&read.angle, &options.angle, sizeof(float)), 0);
  EXPECT_EQ(read.commanderSettings, options.commanderSettings);
}

TEST(BattleOptionsTextTest, ATextOutsideTheOptionsRangesOrWithTrailingTextIsRefused) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"0 1 1 0.330000013 18000 0 1 1 1 1 ", true},
      {"0 1 1 -0 18000 0 1 1 1 1", true},
      {"1 0 0 2 1 0 0 0 2 2", true},
      {"2 1 1 0.330000013 18000 0 1 1 1 1", false},
      {"-1 1 1 0.330000013 18000 0 1 1 1 1", false},
      {"0 1 1 0.330000013 0 0 1 1 1 1", false},
      {"0 1 1 0.330000013 -5 0 1 1 1 1", false},
      {"0 1 1 0.330000013 18000 0 3 1 1 1", false},
      {"0 1 1 0.330000013 18000 0 1 1 1 -1", false},
      {"0 1 1 0.330000013 18000 0 1 1 1 1x", false},
      {"0 1 1 0.330000013 18000 0 1 1 1 1 x", false},
      {"0 2 1 0.330000013 18000 0 1 1 1 1", false},
      {"0 1 1 -0.5 18000 0 1 1 1 1", false},
      {"0 1 1 nan 18000 0 1 1 1 1", false},
      {"0 1 1 0.33 18000 inf 1 1 1 1", false},
      {"0 1 1 1e60 18000 0 1 1 1 1", false},
      {"0 1 1 0.330000013 18000 0 1 1 1", false},
      {"", false},
  };
  for (const Case& c : cases) {
    battle::BattleOptions options;
    options.tickLimit = 77;
    int32_t side = 9;
    EXPECT_EQ(ParseBattleOptionsText(c.text, &options, &side), c.accepted) << '"' << c.text << '"';
    if (!c.accepted) {
      EXPECT_EQ(options.tickLimit, 77) << "a refused text changes nothing: " << c.text;
      EXPECT_EQ(side, 9) << c.text;
    }
  }
}

class FlowSave : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(game_.Start(0), 1); }
  FlowGame game_;
};

TEST_F(FlowSave, StrategicPlayRoundTripsIntoAFreshFlowAndGoesOn) {
  // A few days in, so that the saved game is not the new one.
  for (int32_t i = 0; i < 300; ++i) game_.flow().Step(nullptr);
  const std::vector<uint8_t> bytes = game_.Save();
  ASSERT_FALSE(bytes.empty());
  FlowGame loaded;
  EXPECT_EQ(loaded.Restore(bytes), 1u);
  EXPECT_EQ(loaded.flow().GetState(), kFlowStrat);
  ASSERT_NE(loaded.flow().GetStepDriver(), nullptr);
  EXPECT_EQ(loaded.flow().GetStepDriver()->CurrentStep(), game_.flow().GetStepDriver()->CurrentStep());
  EXPECT_EQ(loaded.shell().screen_read, game_.shell().screen_word) << "the screen state is read back";
  // A load starts lockstep checking afresh: the sync and mismatch flags, the first checksum step, the
  // compared flag and the three checksum records are not taken from the save. All else saves again as it
  // was loaded at the first round trip, and the block is stable from then on.
  const std::vector<uint8_t> again = loaded.Save();
  ASSERT_EQ(again.size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kSyncLostOffset, again.begin()));
  EXPECT_TRUE(std::equal(bytes.begin() + kChecksumRecordsEnd, bytes.end(), again.begin() + kChecksumRecordsEnd));
  EXPECT_NE(WordAt(bytes, kFirstChecksumStepOffset), 0u) << "the saved game had computed a checksum";
  EXPECT_EQ(WordAt(again, kFirstChecksumStepOffset), 0u);
  FlowGame reloaded;
  ASSERT_EQ(reloaded.Restore(again), 1u);
  EXPECT_EQ(reloaded.Save(), again);
  // Played on side by side, the loaded game and the one it was saved from differ only in the step of
  // their first checksum.
  const uint32_t step = loaded.flow().GetStepDriver()->CurrentStep();
  for (int32_t i = 0; i < 300; ++i) {
    game_.flow().Step(nullptr);
    loaded.flow().Step(nullptr);
  }
  EXPECT_GT(loaded.flow().GetStepDriver()->CurrentStep(), step);
  std::vector<uint8_t> original_on = game_.Save();
  std::vector<uint8_t> loaded_on = loaded.Save();
  ASSERT_EQ(loaded_on.size(), original_on.size());
  PutWord(original_on, kFirstChecksumStepOffset, 0);
  PutWord(loaded_on, kFirstChecksumStepOffset, 0);
  EXPECT_EQ(loaded_on, original_on);
}

// A game saved in strategic play with its tick gate halted (as saves were while the halt outlived a new
// game's introduction) runs on once loaded, unless its human's introduction is still to come; a battle saved
// on screen keeps the halt of its day's battles.
TEST_F(FlowSave, AGameSavedHaltedRunsOnUnlessItsIntroductionIsStillToCome) {
  FlowGame human;
  ASSERT_EQ(human.Start(1), 1);
  human.flow().GetStepDriver()->SetHalt(1);
  const std::vector<uint8_t> halted = human.Save();
  ASSERT_FALSE(halted.empty());
  for (const int32_t to_come : {0, 1}) {
    SCOPED_TRACE(to_come != 0 ? "introduction to come" : "introduction over");
    FlowGame loaded;
    loaded.shell().human_introduction_to_come = to_come;
    ASSERT_EQ(loaded.Restore(halted), 1u);
    GameStepDriver* driver = loaded.flow().GetStepDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetHalt(), to_come != 0 ? 1u : 0u);
    const uint32_t step = driver->CurrentStep();
    for (int32_t i = 0; i < 300; ++i) loaded.flow().Step(nullptr);
    EXPECT_EQ(driver->CurrentStep() > step, to_come == 0) << "step " << driver->CurrentStep();
  }
  // Without a human nobody speaks an introduction.
  game_.flow().GetStepDriver()->SetHalt(1);
  FlowGame loaded;
  loaded.shell().human_introduction_to_come = 1;
  ASSERT_EQ(loaded.Restore(game_.Save()), 1u);
  EXPECT_EQ(loaded.flow().GetStepDriver()->GetHalt(), 0u);
}

// What a refused restore must leave of a running game: the same flow, driver and state, the same saved
// bytes, and days that go on; one line on standard error with the reason.
void ExpectRefusedAndKept(FlowGame& running, const std::vector<uint8_t>& bytes, const std::string& reason,
                          const std::string& what) {
  SCOPED_TRACE(what);
  const std::vector<uint8_t> before = running.Save();
  ASSERT_FALSE(before.empty());
  GameStepDriver* driver = running.flow().GetStepDriver();
  const uint32_t step = driver->CurrentStep();
  running.shell().screen_word = 0x7E57;
  running.shell().screen_read = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(running.Restore(bytes), 0u);
  const std::string printed = testing::internal::GetCapturedStderr();
  const std::string prefix = "battle: the saved game did not load: ";
  if (reason.empty()) {
    EXPECT_EQ(printed.rfind(prefix, 0), 0u) << printed;
    EXPECT_GT(printed.size(), prefix.size() + 1) << printed;
  } else {
    EXPECT_EQ(printed, prefix + reason + "\n");
  }
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_EQ(prefix + running.flow().GetRestoreRefusal() + "\n", printed) << "the reason stays for the loader to name";
  EXPECT_EQ(running.flow().GetOk(), 1u);
  EXPECT_EQ(running.flow().GetState(), kFlowStrat);
  EXPECT_EQ(running.flow().GetStepDriver(), driver);
  EXPECT_EQ(running.flow().GetEngine(), nullptr);
  EXPECT_EQ(running.flow().GetSession(), nullptr);
  EXPECT_EQ(running.shell().screen_word, 0x7E57) << "the application's screen state is as it was";
  EXPECT_EQ(running.shell().screen_read, -1) << "the check only read the saved screen state, it loaded none";
  running.shell().screen_word = 0x5C5C;
  EXPECT_EQ(running.Save(), before) << "the running game is as it was";
  for (int32_t i = 0; i < 100; ++i) running.flow().Step(nullptr);
  EXPECT_GT(driver->CurrentStep(), step) << "and it goes on";
}

TEST_F(FlowSave, ADamagedBlockIsRefusedWithItsReasonAndTheRunningGameGoesOn) {
  const std::vector<uint8_t> bytes = game_.Save();
  ASSERT_FALSE(bytes.empty());
  const std::string not_saved = "the saved game was saved neither in strategic play nor in a battle on screen";
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    std::string reason;
  };
  const Case cases[] = {
      {"state word 3", kStateWordOffset, 3, not_saved},
      {"state word 20", kStateWordOffset, 20, not_saved},
      {"ok word 0", 4, 0, not_saved},
      {"a moved first marker", 0, 4, "the saved game is damaged at its start"},
      {"a driver in a cycle state it has not", 32, 99, "the saved game's driver is in a state it has not"},
  };
  FlowGame running;
  ASSERT_EQ(running.Start(0, 1, 77), 1);
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = bytes;
    PutWord(damaged, c.at, c.value);
    ExpectRefusedAndKept(running, damaged, c.reason, c.what);
  }
  ExpectRefusedAndKept(running, {}, "the saved game is damaged at its start", "an empty file");
  ExpectRefusedAndKept(running, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)),
                       "", "half a file");
  ExpectRefusedAndKept(running, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), "", "a block three bytes short");
  // A screen that cannot be read back fails the load too; the screen state the application kept is left.
  running.shell().screen_fails = true;
  ExpectRefusedAndKept(running, bytes, "the screen state did not load", "a screen that cannot be read back");
  running.shell().screen_fails = false;
  // The same flow takes the whole block afterwards.
  EXPECT_EQ(running.Restore(bytes), 1u);
  EXPECT_EQ(running.flow().GetRestoreRefusal(), "");
  EXPECT_EQ(running.Save(), bytes);
}

// A mine of the running game given a pair no mine holds (a fault the reader refuses, the writer not).
void SpoilAMine(FlowGame& game) {
  CampaignScope scope(game.campaign());
  auto* mine = static_cast<ProductionFacility*>(FirstInTypeRange({0x2C, 0x2D}, kMasterView, 0));
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(mine->SetMaintPair(mine->GetCapacity(), mine->GetCapacity() + 1, test::kCtx), 1);
}

// The check before a save is written reads the block as a load would, in a campaign of its own, wherever
// the block lies in the file; the application's screen state it passes over, and the running game it
// leaves alone. A block the load would refuse is named with the load's reason.
TEST_F(FlowSave, ASavedBlockIsCheckedAsALoadWouldReadItWithoutTouchingTheScreen) {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  writer.Stream().write("a header", 8);
  ASSERT_EQ(game_.flow().Save(writer.Stream()), 1);
  const std::vector<uint8_t> file = writer.TakeBytes();
  game_.shell().screen_read = 0x0BAD;
  const uint32_t step = game_.flow().GetStepDriver()->CurrentStep();
  std::string why = "unset";
  EXPECT_TRUE(game_.flow().CheckSaved(file, 8, &why)) << why;
  EXPECT_EQ(game_.shell().screen_read, 0x0BAD) << "the screen state is not read into the application";
  EXPECT_EQ(game_.flow().GetStepDriver()->CurrentStep(), step);
  // Not where the block was written.
  EXPECT_FALSE(game_.flow().CheckSaved(file, 0, &why));
  EXPECT_EQ(why, "the saved game is damaged at its start");
  EXPECT_FALSE(game_.flow().CheckSaved(file, file.size() + 1, &why));

  SpoilAMine(game_);
  const std::vector<uint8_t> spoilt = game_.Save();
  ASSERT_FALSE(spoilt.empty()) << "the writer writes what the reader refuses";
  EXPECT_FALSE(game_.flow().CheckSaved(spoilt, 0, &why));
  EXPECT_EQ(why, "the saved campaign is truncated or damaged");
  EXPECT_EQ(game_.shell().screen_read, 0x0BAD);
}

TEST_F(FlowSave, AFreshFlowThatRefusesABlockStaysWithoutAGame) {
  FlowGame fresh;
  testing::internal::CaptureStderr();
  EXPECT_EQ(fresh.Restore({}), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fresh.flow().GetOk(), 1u);
  EXPECT_EQ(fresh.flow().GetState(), kFlowStratInit);
  EXPECT_EQ(fresh.flow().GetStepDriver(), nullptr);
  int32_t stepped = 5;
  fresh.flow().Step(&stepped);
  EXPECT_EQ(stepped, 0) << "a flow without a game does nothing";
}

TEST_F(FlowSave, OnlyStrategicPlayAndLiveBattlesAreSaved) {
  ASSERT_TRUE(game_.PlaceBattle());
  game_.RunBattles(kFlowTactAbstract);
  ASSERT_EQ(game_.flow().GetState(), kFlowTactAbstract);
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(game_.flow().Save(writer.Stream()), 0);
  EXPECT_TRUE(writer.GetBytes().empty()) << "a headless battle writes nothing";
  // Nor is the save request reachable outside strategic play.
  game_.flow().SetSaveRequest(3);
  EXPECT_EQ(game_.flow().GetSaveRequest(), 0u);
}

// A live battle through the flow, on a fake presentation that opens, a few frames in with the screen
// running.
class LiveFlowSave : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.shell().human_answer = PlayerController::kChoiceTakeCommand;
    ASSERT_EQ(game_.Start(1), 1);
    ASSERT_TRUE(game_.PlaceBattle(2));
    game_.RunBattles(kFlowTact);
    ASSERT_EQ(game_.flow().GetState(), kFlowTact);
    ASSERT_NE(game_.presentation()->screen(), nullptr);
    game_.presentation()->screen()->SetPaused(false);
    game_.presentation()->screen()->ticks_per_frame = 20;
    for (int32_t i = 0; i < 10; ++i) game_.flow().Step(nullptr);
    ASSERT_EQ(game_.flow().GetState(), kFlowTact) << "the battle is still being fought";
  }

  battle::Battle& BattleOf(FlowGame& game) { return *game.flow().GetEngine()->GetBattle(); }

  FlowGame game_{true};
};

TEST_F(LiveFlowSave, ALiveBattleSavedAndRestoredGoesOnAtTheSameTickWithTheSameCommands) {
  const std::vector<uint8_t> bytes = game_.Save();
  ASSERT_FALSE(bytes.empty());
  std::vector<uint8_t> state_word(bytes.begin() + kStateWordOffset, bytes.begin() + kStateWordOffset + 4);
  EXPECT_EQ(state_word, (std::vector<uint8_t>{0x14, 0x01, 0, 0})) << "276: saved inside a live battle";

  FlowGame loaded(true);
  EXPECT_EQ(loaded.Restore(bytes), 1u);
  EXPECT_EQ(loaded.flow().GetState(), kFlowTact);
  ASSERT_NE(loaded.flow().GetSession(), nullptr);
  EXPECT_EQ(loaded.shell().phases, (std::vector<int32_t>{kPhaseBattle})) << "back to the tactical screen";
  EXPECT_TRUE(loaded.presentation()->IsOpen());
  battle::Battle& original = BattleOf(game_);
  battle::Battle& restored = BattleOf(loaded);
  EXPECT_EQ(restored.CurrentTick(), original.CurrentTick());
  EXPECT_EQ(battle::WriteCommandLog(restored.GetCommandLog()), battle::WriteCommandLog(original.GetCommandLog()));
  EXPECT_EQ(restored.StateDigest(), original.StateDigest());
  EXPECT_EQ(loaded.flow().GetSession()->PlayerSide(), 0);
  EXPECT_EQ(loaded.flow().GetStepDriver()->GetHalt(), 1u) << "the day's battles still halt the game";
  // Both go on alike.
  original.StepTicks(200);
  restored.StepTicks(200);
  EXPECT_EQ(restored.StateDigest(), original.StateDigest());
  EXPECT_EQ(loaded.Save().size(), game_.Save().size());
}

// A ship's hull of 8.5e37 was once read and its next save held +inf: the reader refuses it now, and so the
// check before a save is written refuses the battle that holds it.
TEST_F(LiveFlowSave, ABattleTheReaderWouldRefuseFailsTheCheckBeforeASave) {
  std::string why = "unset";
  const std::vector<uint8_t> bytes = game_.Save();
  ASSERT_TRUE(game_.flow().CheckSaved(bytes, 0, &why)) << why;
  EXPECT_EQ(game_.presentation()->opens, 1) << "the check opens no screen";
  auto& world = const_cast<battle::World&>(BattleOf(game_).GetWorld());
  ASSERT_FALSE(world.ships.empty());
  world.ships[0].hull = 8.5e37f;
  EXPECT_FALSE(game_.flow().CheckSaved(game_.Save(), 0, &why));
  EXPECT_EQ(why, "the battle's saved state was refused");
}

TEST_F(LiveFlowSave, ALiveBattleThatCannotBeShownIsResolvedAtOnceAndFinishedThroughTheLiveRoad) {
  const std::vector<uint8_t> bytes = game_.Save();
  ASSERT_FALSE(bytes.empty());
  FlowGame loaded;  // no presentation
  ASSERT_EQ(loaded.Restore(bytes), 1u);
  EXPECT_EQ(loaded.flow().GetState(), kFlowTact);
  EXPECT_TRUE(BattleOf(loaded).IsFinished());
  const std::vector<int32_t> states = loaded.RunBattles(kFlowBattleFinish);
  EXPECT_EQ(states, (std::vector<int32_t>{20, 22, 9}));
}

TEST_F(LiveFlowSave, ADamagedLiveBattlePartIsRefusedAndTheRunningGameGoesOn) {
  const std::vector<uint8_t> bytes = game_.Save();
  ASSERT_FALSE(bytes.empty());
  // The live part is the tail after the strategic block: find its magic.
  const std::string magic = "QSLV";
  const auto at = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end());
  ASSERT_NE(at, bytes.end());
  const size_t live = size_t(at - bytes.begin());
  size_t offset = live + 8;
  std::vector<size_t> blob_starts;
  for (int i = 0; i < 5; ++i) {
    uint32_t count = 0;
    std::memcpy(&count, &bytes[offset], 4);
    blob_starts.push_back(offset);
    offset += 4 + count;
  }
  const size_t log_blob = blob_starts[2];
  uint32_t log_count = 0;
  std::memcpy(&log_count, &bytes[log_blob], 4);
  ASSERT_GT(log_count, 0u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto changed = [&](size_t index, uint8_t bits) {
    std::vector<uint8_t> copy = bytes;
    copy[index] ^= bits;
    return copy;
  };
  cases.push_back({"a changed magic", changed(live, 0x20)});
  cases.push_back({"version 2", changed(live + 4, 0x03)});
  cases.push_back({"a changed byte of the command log", changed(log_blob + 4 + log_count - 1, 0x01)});
  cases.push_back({"a changed setup text", changed(blob_starts[0] + 4, 0x01)});
  cases.push_back({"an options text with side 2", [&] {
                     std::vector<uint8_t> copy = bytes;
                     copy[blob_starts[4] + 4] = '2';
                     return copy;
                   }()});
  cases.push_back({"a blob count above the bound", [&] {
                     std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(blob_starts[0]));
                     AppendWord(copy, kMaxFlowBlobBytes + 1);
                     return copy;
                   }()});
  cases.push_back({"a blob count at the bound with few bytes behind it", [&] {
                     std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(blob_starts[0]));
                     AppendWord(copy, kMaxFlowBlobBytes);
                     copy.insert(copy.end(), 100, 'x');
                     return copy;
                   }()});
  cases.push_back({"no live part", std::vector<uint8_t>(bytes.begin(), at)});
  FlowGame running(true);
  ASSERT_EQ(running.Start(0, 1, 77), 1);
  for (const Case& c : cases) {
    ExpectRefusedAndKept(running, c.bytes, "", c.what);
    EXPECT_EQ(running.presentation()->opens, 0) << "a save that did not load shows nothing: " << c.what;
    EXPECT_TRUE(running.shell().phases.empty()) << c.what;
  }
}

// A live battle fought with the corpus folder set has its entry open; a save restored into the same flow
// closes it, so that entry never gets a result, and the next battle opens an entry of its own.
TEST(FlowRestoreCorpus, AnEntryOpenWhenAnotherSaveIsRestoredNeverGetsAResult) {
  TempDir corpus;
  ScopedEnvironment folder("QOR_BATTLE_CORPUS", corpus.path().string().c_str());
  FlowGame game(true);
  game.shell().human_answer = PlayerController::kChoiceTakeCommand;
  ASSERT_EQ(game.Start(1, 1, 42), 1);
  ASSERT_TRUE(game.PlaceBattle(2));
  const std::vector<uint8_t> before_battle = game.Save();
  ASSERT_FALSE(before_battle.empty());
  game.RunBattles(kFlowTact);
  ASSERT_EQ(game.flow().GetState(), kFlowTact);
  EXPECT_FALSE(corpus.Read("42-0001.snapshot").empty());

  // The loaded game fights its battle again, without the screen this time (its players are made as it
  // loads), to its end.
  game.shell().human_answer = PlayerController::kChoiceResolve;
  ASSERT_EQ(game.Restore(before_battle), 1u);
  EXPECT_EQ(game.flow().GetState(), kFlowStrat);
  const std::vector<int32_t> states = game.RunBattles();
  ASSERT_EQ(states.back(), kFlowStrat);
  EXPECT_FALSE(std::filesystem::exists(corpus.path() / "42-0001.space.result")) << "the first battle never ended";
  EXPECT_FALSE(corpus.Read("42-0002.snapshot").empty());
  EXPECT_FALSE(corpus.Read("42-0002.space.result").empty());
}

// A blob whose count is at the bound but whose stream holds a hundred bytes costs what arrived, not the
// count: read in a child process whose data may grow by far less than the bound.
TEST(FlowBlobTest, ACountAtTheBoundOverAShortStreamReservesOnlyWhatArrived) {
  constexpr size_t kCap = 16u << 20;
  static_assert(kCap < kMaxFlowBlobBytes);
  const int control = RunWithDataCap(kCap, [] {
    std::vector<uint8_t> whole(kMaxFlowBlobBytes);
    whole[whole.size() - 1] = 1;
    return whole.back() == 1 ? 0 : 2;
  });
  if (control == 0) GTEST_SKIP() << "this system does not bound a process's data";
  std::vector<uint8_t> bytes;
  AppendWord(bytes, kMaxFlowBlobBytes);
  bytes.insert(bytes.end(), 100, 'x');
  const int read = RunWithDataCap(kCap, [&bytes] {
    io::MemoryReader reader(bytes.data(), bytes.size());
    std::vector<uint8_t> blob;
    if (ReadFlowBlob(reader.Stream(), &blob)) return 3;
    return blob.capacity() < kCap ? 0 : 4;
  });
  EXPECT_EQ(read, 0);
}

TEST(FlowBlobTest, ABlobIsItsCountAndItsBytesUpToTheBound) {
  struct Case {
    const char* what;
    uint32_t count;
    size_t behind;
    bool read;
  };
  const Case cases[] = {
      {"empty", 0, 0, true},
      {"three bytes", 3, 3, true},
      {"more than one piece", 200000, 200000, true},
      {"a byte short", 3, 2, false},
      {"above the bound", kMaxFlowBlobBytes + 1, 16, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    AppendWord(bytes, c.count);
    for (size_t i = 0; i < c.behind; ++i) bytes.push_back(uint8_t(i * 7));
    if (c.read) bytes.push_back(0xEE);  // what follows the blob
    io::MemoryReader reader(bytes.data(), bytes.size());
    std::vector<uint8_t> blob = {1, 2};
    EXPECT_EQ(ReadFlowBlob(reader.Stream(), &blob), c.read) << c.what;
    if (!c.read) continue;
    EXPECT_EQ(blob, std::vector<uint8_t>(bytes.begin() + 4, bytes.end() - 1)) << c.what;
    uint8_t next = 0;
    reader.Stream().read(&next, 1);
    EXPECT_EQ(next, 0xEE) << "the stream stands after the blob: " << c.what;
  }
}

}  // namespace
}  // namespace qor::test
