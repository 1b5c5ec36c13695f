#include "sim/game_step_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/data_location.h"
#include "core/objects/host_hooks.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/ready_for_delete_order.h"
#include "support/driver_game.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"
#include "support/test_host.h"
#include "support/test_players.h"
#include "core/objects/campaign_objects.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::DriverGame;
using test::TestAi;
using test::TestShell;

const GameSettings kDriverSettings(1, 0, 7, 12345);

// Every case runs on the standard campaign data, loaded once per process.
class GameStepDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr) << "the synthetic campaign data did not load";
  }
  const std::shared_ptr<const StaticData> data_ = test::SharedSyntheticStaticData();
};

TEST_F(GameStepDriverTest, WithoutAGameTheCycleWaitsAtTheHoldCheck) {
  // Without a manager the step counter reads 0, which is the hold step "none" too: the cycle never
  // gets past its hold check until a game runs.
  Campaign campaign;
  TestShell shell;
  GameStepDriver driver(campaign, shell);
  std::vector<uint32_t> states;
  int32_t holding = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(driver.CycleStep(&holding), 0);
    states.push_back(driver.GetCycleState());
  }
  EXPECT_EQ(states, std::vector<uint32_t>({1, 2, 2, 2}));
  EXPECT_EQ(holding, 1);
  EXPECT_EQ(shell.timer_resets, 1);
}

TEST_F(GameStepDriverTest, ANewGameRunsThroughTheDriversOwnSetUpLoop) {
  DriverGame game(data_);
  GameStepDriver& driver = game.driver();
  driver.NewGameSession(kLocalGameKind, 0);
  ASSERT_NE(driver.GetSession(), nullptr);
  StartNewGame(driver, kDriverSettings);
  EXPECT_EQ(driver.GetHalt(), 1u);
  ASSERT_NE(driver.GetGameManager(), nullptr);

  // Set-up goes through states 1, 2 and 3 and waits there for the galaxy screen's start.
  std::vector<uint32_t> setup_states;
  int32_t calls = 0;
  while (driver.GetSetupState() != 3 && calls < DriverGame::kMaxCalls) {
    int32_t flag = 0;
    EXPECT_EQ(driver.SetUpStep(&flag), 0);
    EXPECT_EQ(flag, 1);
    if (setup_states.empty() || setup_states.back() != driver.GetSetupState()) setup_states.push_back(driver.GetSetupState());
    ++calls;
  }
  EXPECT_EQ(setup_states, std::vector<uint32_t>({1, 2, 3}));
  int32_t flag = 0;
  EXPECT_EQ(driver.SetUpStep(&flag), 0);
  driver.AllowStart();
  EXPECT_EQ(driver.SetUpStep(&flag), 1);
  EXPECT_EQ(driver.GetSetupState(), 0u);
  EXPECT_EQ(driver.SetUpStep(&flag), 0);
  EXPECT_EQ(driver.GetSession()->GetSetupComplete(), 1u);

  // The game is the one the set-up stages build: the same as the manager's own set-up loop makes.
  {
    CampaignScope scope(game.campaign());
    EXPECT_EQ(IsSetupFinished(), 1);
    ASSERT_NE(game.root(), nullptr);
    EXPECT_EQ(game.root()->GetSettings(), kDriverSettings);
  }
  test::ManagedGame reference(data_);
  ASSERT_EQ(reference.NewGame(kDriverSettings), 1);
  Crc32 built;
  Crc32 expected;
  {
    CampaignScope scope(game.campaign());
    ASSERT_EQ(AddCampaignTreeToCrc(*game.root(), built), 1);
  }
  {
    CampaignScope scope(reference.campaign());
    ASSERT_EQ(AddCampaignTreeToCrc(*reference.root(), expected), 1);
  }
  EXPECT_EQ(built.Value(), expected.Value());
  EXPECT_EQ(game.StateChecksum(), reference.StateChecksumNow());

  // Halted until resumed, even with the timer due.
  const uint32_t step = driver.CurrentStep();
  driver.CycleStep(nullptr);
  EXPECT_EQ(driver.GetCycleState(), 0u);
  EXPECT_EQ(driver.CurrentStep(), step);
  driver.Resume();
  driver.CycleStep(nullptr);
  EXPECT_EQ(driver.GetCycleState(), 1u);
  EXPECT_EQ(driver.CurrentStep(), step + 1);
}

TEST_F(GameStepDriverTest, TheCycleRunsOneStatePerCall) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  GameStepDriver& driver = game.driver();
  for (int32_t step = 0; step < 30; ++step) {
    uint32_t previous = driver.GetCycleState();
    for (int32_t call = 0; call < DriverGame::kMaxCalls; ++call) {
      driver.CycleStep(nullptr);
      const uint32_t state = driver.GetCycleState();
      // Each call stays in its state or moves to the next one.
      ASSERT_TRUE(state == previous || state == (previous + 1) % GameStepDriver::kCycleStateCount)
          << previous << " -> " << state;
      if (state == 0 && previous == 13) break;
      previous = state;
    }
  }
  // Every call polls the players.
  auto& ai = dynamic_cast<TestAi&>(*driver.GetSession()->GetController(1));
  EXPECT_GT(ai.polls, 30 * 13);
  EXPECT_EQ(ai.steps_done, 30);
}

TEST_F(GameStepDriverTest, TheGateStaysShutWhileTheTimerIsNotDue) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  game.shell().timer_due = 0;
  // The first call after set-up only asks for the galaxy screen; from then on every call polls.
  game.driver().CycleStep(nullptr);
  auto& ai = dynamic_cast<TestAi&>(*game.driver().GetSession()->GetController(2));
  const int32_t polls = ai.polls;
  const uint32_t step = game.driver().CurrentStep();
  for (int i = 0; i < 20; ++i) game.driver().CycleStep(nullptr);
  EXPECT_EQ(game.driver().GetCycleState(), 0u);
  EXPECT_EQ(game.driver().CurrentStep(), step);
  EXPECT_EQ(ai.polls, polls + 20);
  game.shell().timer_due = 1;
  game.driver().CycleStep(nullptr);
  EXPECT_EQ(game.driver().GetCycleState(), 1u);
  EXPECT_EQ(game.shell().timer_resets, 1);
}

TEST_F(GameStepDriverTest, AHoldAtTheCurrentStepKeepsTheCycleWaiting) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  GameStepDriver& driver = game.driver();
  GameSession& session = *driver.GetSession();
  // The vote holds after the step the players synchronise.
  ASSERT_EQ(game.RunStep(), 1);
  const uint32_t next = driver.CurrentStep() + 1;
  EXPECT_EQ(session.StartVote(0), 1);
  EXPECT_EQ(driver.GetHoldStep(), next);
  EXPECT_EQ(game.shell().vote_notices, 1);
  EXPECT_EQ(driver.RaiseHold(next - 1), next);  // a smaller hold changes nothing
  EXPECT_EQ(game.shell().vote_notices, 1);

  // A player still holding keeps the cycle at state 2.
  session.SetPlayersHold(static_cast<int32_t>(next));
  int32_t holding = 0;
  for (int i = 0; i < 50; ++i) driver.CycleStep(&holding);
  EXPECT_EQ(driver.GetCycleState(), 2u);
  EXPECT_EQ(holding, 1);
  EXPECT_EQ(driver.CurrentStep(), next);
  // Once neither holds, the poll releases the hold and the step goes on.
  session.SetPlayersHold(0);
  driver.CycleStep(&holding);
  EXPECT_EQ(driver.GetHoldStep(), 0u);
  driver.CycleStep(&holding);
  EXPECT_EQ(driver.GetCycleState(), 3u);
  EXPECT_EQ(holding, 0);
}

TEST_F(GameStepDriverTest, HoldingAtTheStepSetsTheCurrentStepOnceForBothPlayers) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  GameStepDriver& driver = game.driver();
  GameSession& session = *driver.GetSession();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(game.RunStep(), 1);
  const uint32_t step = driver.CurrentStep();
  {
    CampaignScope scope(game.campaign());
    EXPECT_EQ(DriverHoldAtStep(), step);
  }
  EXPECT_EQ(driver.GetHoldStep(), step);
  for (int32_t side = 1; side <= 2; ++side) {
    EXPECT_EQ(session.GetController(side)->GetHoldValue(), static_cast<int32_t>(step));
  }
  EXPECT_EQ(session.NeitherHolding(), 0);
  // A hold already set stays, and the players are not asked again.
  session.SetPlayersHold(0);
  EXPECT_EQ(driver.HoldAtStep(), step);
  EXPECT_EQ(session.GetController(1)->GetHoldValue(), 0);
  // Without a driver there is nothing to hold.
  Campaign empty;
  CampaignScope scope(empty);
  EXPECT_EQ(DriverHoldAtStep(), 0u);
}

TEST_F(GameStepDriverTest, AStepWithoutBattlesTellsTheGalaxyScreenOnce) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  const int32_t before = game.shell().battles_finished;
  int32_t result = -1;
  bool left = false;
  for (int32_t i = 0; i < DriverGame::kMaxCalls; ++i) {
    result = game.driver().CycleStep(nullptr);
    if (game.driver().GetCycleState() != 0) {
      left = true;
    } else if (left) {
      break;
    }
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(game.shell().battles_finished, before + 1);
}

TEST_F(GameStepDriverTest, APendingBattleIsHandedToTheFlowAndADecidedGameStops) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  GameStepDriver& driver = game.driver();
  ASSERT_EQ(game.RunStep(), 1);
  {
    CampaignScope scope(game.campaign());
    game.root()->SetBattleInProgress(1);
  }
  // Only the end of the step answers the battle state, and the galaxy screen is not told the day's
  // battles are over.
  const int32_t finished = game.shell().battles_finished;
  int32_t result = 0;
  do {
    const uint32_t state = driver.GetCycleState();
    result = driver.CycleStep(nullptr);
    EXPECT_EQ(result, state == GameStepDriver::kEndOfStep ? 1 : 0) << "state " << state;
  } while (driver.GetCycleState() != GameStepDriver::kTickGate);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(game.shell().battles_finished, finished);

  {
    CampaignScope scope(game.campaign());
    game.root()->SetBattleInProgress(0);
    game.root()->SetVictoryWord(game.root()->GetVictoryWord() | GameManager::kGameDecidedBit);
  }
  const uint32_t step = driver.CurrentStep();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(driver.CycleStep(nullptr), 0);
  EXPECT_EQ(driver.GetCycleState(), static_cast<uint32_t>(GameStepDriver::kTickGate));
  EXPECT_EQ(driver.CurrentStep(), step);
  EXPECT_EQ(game.shell().battles_finished, finished + 5);
}

TEST_F(GameStepDriverTest, AGameSavedInAStateResumesInIt) {
  for (const uint32_t state : {GameStepDriver::kHoldCheck, GameStepDriver::kEvents, GameStepDriver::kPlayerSteps,
                               GameStepDriver::kEndOfStep}) {
    SCOPED_TRACE(state);
    DriverGame game(data_);
    ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(game.RunStep(), 1);
    while (game.driver().GetCycleState() != state) game.driver().CycleStep(nullptr);
    const std::vector<uint8_t> saved = game.Save();
    ASSERT_FALSE(saved.empty());

    DriverGame loaded(data_);
    ASSERT_EQ(loaded.Load(saved), 1);
    EXPECT_EQ(loaded.driver().GetCycleState(), state);
    EXPECT_EQ(loaded.driver().GetSetupState(), 0u);
    EXPECT_EQ(loaded.driver().GetHalt(), game.driver().GetHalt());
    EXPECT_EQ(loaded.driver().CurrentStep(), game.driver().CurrentStep());
    EXPECT_EQ(loaded.StateChecksum(), game.StateChecksum());
    // Both go on alike from there.
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(game.RunStep(), 1);
      ASSERT_EQ(loaded.RunStep(), 1);
      EXPECT_EQ(loaded.StateChecksum(), game.StateChecksum());
      EXPECT_EQ(loaded.driver().CurrentStep(), game.driver().CurrentStep());
    }
  }
}

// An AI whose saved form cannot be written.
class UnsavableAi : public TestAi {
 public:
  using TestAi::TestAi;
  int32_t Save(io::ostream&) const override { return 0; }
};

class UnsavableShell : public TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (side == 2 && kind == PlayerController::kAiKind) return std::make_unique<UnsavableAi>(kind, side);
    return TestShell::CreateController(kind, side);
  }
};

TEST_F(GameStepDriverTest, ASaveWhoseSessionIsNotWrittenFails) {
  {
    DriverGame game(data_);
    ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
    ASSERT_FALSE(game.Save().empty());
    // The shell cannot make a player of an unknown AI kind: the driver is left without a session.
    game.shell().side2_ai = 9;
    game.driver().NewGameSession(kLocalGameKind, 1);
    ASSERT_EQ(game.driver().GetSession(), nullptr);
    EXPECT_TRUE(game.Save().empty());
  }
  // A session that reports its save failed fails the driver's, though the stream took every byte.
  DriverGame game(data_, std::make_unique<UnsavableShell>());
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  EXPECT_EQ(game.driver().Save(writer.Stream()), 0);
  EXPECT_TRUE(io::IsStreamGood(writer.Stream()));
}

TEST_F(GameStepDriverTest, ABadSaveFailsTheLoad) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  std::vector<uint8_t> saved = game.Save();
  ASSERT_FALSE(saved.empty());
  for (const size_t cut : {size_t{0}, size_t{6}, saved.size() / 2, saved.size() - 2}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    DriverGame loaded(data_);
    EXPECT_EQ(loaded.Load(bytes), 0);
  }
  // After the first marker: valid, then the cycle state and the set-up state. A state neither sequence
  // has is refused rather than resumed.
  for (const size_t offset : {size_t{8}, size_t{12}}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> bytes = saved;
    bytes[offset] = 99;
    DriverGame loaded(data_);
    EXPECT_EQ(loaded.Load(bytes), 0);
    EXPECT_EQ(loaded.driver().GetCycleState(), 0u);
    EXPECT_EQ(loaded.driver().GetSetupState(), 1u);
  }
}

// The running driver's save minus its parts: the first marker and the seven words, the manager, then the
// session between its two markers.
TEST_F(GameStepDriverTest, ABadSaveLeavesTheRunningGameAsItWas) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kDriverSettings), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(game.RunStep(), 1);
  while (game.driver().GetCycleState() != GameStepDriver::kPlayerSteps) game.driver().CycleStep(nullptr);
  const std::vector<uint8_t> before = game.Save();
  const size_t session_size = game.SessionBytes().size();
  ASSERT_FALSE(before.empty());
  ASSERT_GT(session_size, 0u);
  const size_t session_start = before.size() - 4 - session_size;
  GameStepDriver& driver = game.driver();
  const GameManager* manager = driver.GetGameManager();
  const GameSession* session = driver.GetSession();
  const GameRoot* root = game.root();

  // The session: six words, side 1's kind and body, side 2's kind and body (its queue's message count
  // after six words), the generator state.
  io::MemoryWriter side1_body(1 << 20);
  ASSERT_EQ(session->GetController(1)->Save(side1_body.Stream()), 1);
  const size_t side2_body = session_start + 6 * 4 + 4 + side1_body.GetBytes().size() + 4;
  const size_t generator = session_start + session_size - 4;

  struct Case {
    const char* what;
    size_t keep;        // bytes kept of the save
    size_t changed_at;  // a byte set to 99 (none: the size), or the word set to `word`
    uint32_t word = 0;
  };
  const std::vector<Case> cases = {
      {"nothing", 0, SIZE_MAX},
      {"inside the words", 14, SIZE_MAX},
      {"a cycle state no cycle has", before.size(), 8},
      {"a damaged first marker", before.size(), 0},
      {"inside the manager", before.size() / 2, SIZE_MAX},
      {"inside the manager's last block", session_start - 6, SIZE_MAX},
      {"inside the session's marker", session_start - 2, SIZE_MAX},
      {"inside the session", session_start + session_size / 2, SIZE_MAX},
      {"a player kind no shell makes", before.size(), session_start + 24},
      {"a damaged side-2 player", before.size(), side2_body + 6 * 4, 0x7FFFFFFF},
      {"a generator state out of range", before.size(), generator, 0x7FFFFFFF},
      {"without the last marker", before.size() - 4, SIZE_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.word != 0) {
      for (int i = 0; i < 4; ++i) bytes[c.changed_at + i] = static_cast<uint8_t>(c.word >> (8 * i));
    } else if (c.changed_at < bytes.size()) {
      bytes[c.changed_at] = 99;
    }
    io::MemoryReader reader(bytes.data(), bytes.size());
    std::string why;
    EXPECT_EQ(driver.Load(reader.Stream(), &why), 0);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(driver.GetGameManager(), manager);
    EXPECT_EQ(driver.GetSession(), session);
    EXPECT_EQ(game.root(), root);
    EXPECT_EQ(game.Save(), before);
  }

  // The game goes on as the saved one does (a loaded game starts its checksum records afresh, so
  // the whole saves differ there).
  DriverGame twin(data_);
  ASSERT_EQ(twin.Load(before), 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(game.RunStep(), 1);
    ASSERT_EQ(twin.RunStep(), 1);
    EXPECT_EQ(game.StateChecksum(), twin.StateChecksum());
    EXPECT_EQ(game.SessionBytes(), twin.SessionBytes());
    EXPECT_EQ(driver.GetCycleState(), twin.driver().GetCycleState());
  }

  // A good save read by the running driver replaces its game, players and words, as a fresh driver
  // reads them.
  io::MemoryReader reader(before.data(), before.size());
  ASSERT_EQ(driver.Load(reader.Stream()), 1);
  EXPECT_NE(driver.GetSession(), session);
  EXPECT_EQ(driver.GetCycleState(), static_cast<uint32_t>(GameStepDriver::kPlayerSteps));
  DriverGame again(data_);
  ASSERT_EQ(again.Load(before), 1);
  EXPECT_EQ(game.Save(), again.Save());
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(game.RunStep(), 1);
    ASSERT_EQ(again.RunStep(), 1);
    EXPECT_EQ(game.StateChecksum(), again.StateChecksum());
  }
}

TEST_F(GameStepDriverTest, TheDriversHostServesTheDataLocationAndItsPlayers) {
  Campaign campaign;
  TestShell shell;
  shell.data_location = "/games/qorvessan/data";
  {
    GameStepDriver* driver = InstallStepDriver(campaign, std::make_unique<GameStepDriver>(campaign, shell));
    CampaignScope scope(campaign);
    EXPECT_EQ(CurrentStepDriver(), driver);
    EXPECT_STREQ(GetDataLocation(), "/games/qorvessan/data");
    driver->NewGameSession(kLocalGameKind, 1);
    ASSERT_NE(CurrentGameSession(), nullptr);
    EXPECT_EQ(CurrentGameSession(), driver->GetSession());
    EXPECT_EQ(CurrentGameSession()->LocalHumanSide(), 1);
    // The ReadyForDelete call reaches the side's controller, whose order for the key lands in its own
    // queue under its next id.
    PlayerController& human = *driver->GetSession()->GetController(1);
    const uint32_t next_id = human.GetNextId();
    SessionSendReadyForDelete(1, ObjectKey(0x08000500u));
    EXPECT_EQ(human.GetNextId(), next_id + 1);
    EXPECT_EQ(driver->GetSession()->HeldMessageCount(), 0u);
    const auto* order = dynamic_cast<const ReadyForDeleteOrder*>(human.Messages().Find(next_id));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetSide(), 1);
    ASSERT_EQ(order->Objects().Size(), 1u);
    EXPECT_NE(order->Objects().Find(ObjectKey(0x08000500u)), nullptr);
    // The other campaign sees no driver.
    Campaign other;
    CampaignScope other_scope(other);
    EXPECT_EQ(CurrentStepDriver(), nullptr);
    EXPECT_EQ(CurrentGameSession(), nullptr);
  }
  {
    CampaignScope scope(campaign);
    EXPECT_EQ(CreateEmptyGameSession(), 1);
    EXPECT_EQ(CurrentGameSession()->GetController(1), nullptr);
  }
  TakeStepDriver(campaign).reset();
  CampaignScope scope(campaign);
  EXPECT_EQ(CurrentStepDriver(), nullptr);
  EXPECT_EQ(CreateEmptyGameSession(), 0);
  EXPECT_EQ(GetDataLocation(), nullptr);
  EXPECT_EQ(DriverAtHold(), 1);
  EXPECT_EQ(DriverFlag(), 1u);
}

// While it lives, the driver's campaign asks its game manager's services and its shell; afterwards what
// the campaign had before answers again, and a shell the campaign already had as its platform stays.
TEST_F(GameStepDriverTest, TheDriverLendsItsCampaignItsServicesAndShellWhileItLives) {
  Campaign campaign;
  test::TestHost before(campaign);
  before.data_location = [] { return "before"; };
  before.game_day = [] { return 40; };
  TestShell shell;
  shell.data_location = "shell";
  {
    auto driver = std::make_unique<GameStepDriver>(campaign, shell);
    CampaignScope scope(campaign);
    EXPECT_EQ(&campaign.GetPlatform(), &shell);
    EXPECT_NE(dynamic_cast<GameManagerServices*>(&CampaignGameServices(campaign)), nullptr);
    EXPECT_STREQ(GetDataLocation(), "shell");
    EXPECT_STREQ(driver->GetDataLocation(), "shell");
    EXPECT_EQ(GetGameDay(), 0) << "the driver's services answer, and no game runs";
  }
  {
    CampaignScope scope(campaign);
    EXPECT_STREQ(GetDataLocation(), "before");
    EXPECT_EQ(GetGameDay(), 40);
  }
  // The application's own shell, installed before the driver, is still the platform after it.
  TestShell application;
  application.data_location = "application";
  PlatformServices* below = campaign.SetPlatform(&application);
  {
    GameStepDriver driver(campaign, application);
    EXPECT_EQ(&campaign.GetPlatform(), &application);
  }
  EXPECT_EQ(&campaign.GetPlatform(), &application);
  CampaignScope scope(campaign);
  EXPECT_STREQ(GetDataLocation(), "application");
  EXPECT_EQ(GetGameDay(), 40);
  campaign.SetPlatform(below);
}

}  // namespace
}  // namespace qor
