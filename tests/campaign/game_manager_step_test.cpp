// The game manager around its sink: the step's order of queues and messages, ticks and days, the state
// checksum and its skipped steps, the comparison of the two sides' records, delivery at the step's end,
// the game loop's services, the saved form with its all-or-nothing load, and the campaign that owns the manager.
#include "sim/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_data.h"
#include "core/posting/change_events.h"
#include "core/posting/event_base.h"
#include "core/posting/event_posting.h"
#include "core/tables/campaign_tables.h"
#include "core/tables/g_data_tables.h"
#include "data/rules/victory.h"
#include "sim/campaign_game.h"
#include "sim/command.h"
#include "sim/game_session.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/ready_for_delete_command.h"
#include "sim/setup_stages.h"
#include "support/managed_game.h"
#include "support/rank_classes.h"
#include "support/scripted_event.h"
#include "support/synthetic_campaign.h"
#include "support/test_host.h"
#include "support/test_players.h"
#include "world/notif_payload_types.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

using BytesGameManagerStep = std::vector<uint8_t>;
using test::ManagedGame;

// What ran, in order: event codes, and messages as kMessageMark + their id.
constexpr int32_t kMessageMark = 0x100000;
std::vector<int32_t>& Ran() { return test::ScriptedRuns(); }

std::unique_ptr<EventBase> Plain(int32_t code, int32_t priority = PlainEvent::kDefaultPriority,
                                 test::ScriptedPlainEvent::Body body = nullptr) {
  return std::make_unique<test::ScriptedPlainEvent>(code, priority, std::move(body));
}
std::unique_ptr<EventBase> Timed(int32_t code) { return std::make_unique<test::ScriptedEvent<TimedEvent>>(code); }
std::unique_ptr<EventBase> Order(int32_t code) { return std::make_unique<test::ScriptedEvent<Command>>(code); }

std::unique_ptr<SidedMessage> Acknowledgement(uint32_t id, int32_t side) {
  auto message = std::make_unique<NetMsg5>();
  message->SetMessageId(id);
  message->SetSide(side);
  return message;
}

// A campaign with no game, whose game-loop services are the manager's and which owns a manager: the
// services without a root.
class ManagerOnlyTest : public ::testing::Test {
 protected:
  ManagerOnlyTest() : scope_(campaign_) {
    InstallGameServices(campaign_, &host_);
    manager_ = InstallGameManager(campaign_, std::make_unique<GameManager>());
    Ran().clear();
  }
  ~ManagerOnlyTest() override {
    TakeGameManager(campaign_).reset();
    InstallGameServices(campaign_, nullptr);
  }

  // Steps until nothing runs; records messages as they leave the pending store.
  void StepAll() {
    for (int32_t guard = 0; guard < 100; ++guard) {
      MessageStore& pending = *manager_->GetPendingMessages();
      const uint32_t first = pending.FirstId();
      const size_t before = pending.Size();
      const size_t ran_before = Ran().size();
      if (manager_->Step() != 0) return;
      if (pending.Size() < before) Ran().push_back(kMessageMark + int32_t(first));
      EXPECT_LE(Ran().size(), ran_before + 1) << "one unit per call";
    }
    ADD_FAILURE() << "the step never ran dry";
  }

  GameManagerServices host_;
  Campaign campaign_;
  CampaignScope scope_;
  GameManager* manager_ = nullptr;
};

TEST_F(ManagerOnlyTest, OneUnitPerCallInTheFixedOrderAndMessagesOnlyWhenNothingIsDue) {
  manager_->MutableCounters().day = 4;
  PostMessageToGame(Acknowledgement(7, 1));
  PostMessageToGame(Acknowledgement(2000000001u, 2));
  PostMessageToGame(Acknowledgement(5, 1));
  PostCommandEvent(Order(0x7C01));
  ScheduleTimerEvent(Timed(0x7A05), 1);  // due on day 5
  ScheduleTimerEvent(Timed(0x7A04), 0);  // due today
  PostTypeQueueEvent(Plain(0x7B32, 32));
  PostTypeQueueEvent(Plain(0x7B16, 16));
  PostTypeQueueEvent(Plain(0x7B17, 16));
  PostCommandEvent(Order(0x7C02));

  StepAll();
  EXPECT_EQ(Ran(), (std::vector<int32_t>{0x7B16, 0x7B17, 0x7B32, 0x7A04, 0x7C01, 0x7C02, kMessageMark + 5,
                                         kMessageMark + 7, kMessageMark + 2000000001}));
  EXPECT_EQ(manager_->GetTimerQueue()->Size(), 1u) << "the timer of day 5 is not offered on day 4";

  Ran().clear();
  manager_->MutableCounters().day = 5;
  StepAll();
  EXPECT_EQ(Ran(), (std::vector<int32_t>{0x7A05}));
}

TEST_F(ManagerOnlyTest, AMessageWaitsWhileEventsItsStepPostsAreDue) {
  // An event that posts another plain event: the message still waits for both.
  PostMessageToGame(Acknowledgement(1, 1));
  PostTypeQueueEvent(Plain(0x7B01, 16, [](auto&) {
    PostTypeQueueEvent(Plain(0x7B02));
    return 0;
  }));
  StepAll();
  EXPECT_EQ(Ran(), (std::vector<int32_t>{0x7B01, 0x7B02, kMessageMark + 1}));
}

TEST_F(ManagerOnlyTest, HostServicesAnswerThroughTheManager) {
  GameCounters& counters = manager_->MutableCounters();
  counters.day = 12;
  counters.step = 77;
  EXPECT_EQ(GetGameDay(), 12);
  EXPECT_EQ(GetStepCount(), 77);
  EXPECT_EQ(CurrentGameTick(), 77);
  EXPECT_EQ(NextCauseSerial(), 1);
  EXPECT_EQ(NextCauseSerial(), 2);
  EXPECT_EQ(counters.cause_serial, 2);
  EXPECT_EQ(NextRequestSerial(), 1);
  EXPECT_EQ(NotificationsEnabled(), 0) << "not before set-up has finished";
  counters.notifications_enabled = 1;
  EXPECT_EQ(NotificationsEnabled(), 1);

  ScheduleTimerEvent(Timed(0x7A01), 3);
  ASSERT_EQ(manager_->GetTimerQueue()->Size(), 1u);
  EXPECT_EQ(static_cast<const TimedEvent*>(manager_->GetTimerQueue()->First())->GetDueDay(), 15);
  ScheduleTimerEvent(Plain(0x7B01), 3);
  EXPECT_EQ(manager_->GetTimerQueue()->Size(), 1u) << "an untimed event has no due day";
  PostCommandEvent(Order(0x7C01));
  PostCommandEvent(Plain(0x7B02));
  PostCommandEvent(Timed(0x7A03));
  PostTypeQueueEvent(Timed(0x7A02));
  EXPECT_EQ(manager_->GetCommandQueue()->Size(), 1u) << "a command queue holds commands only";
  EXPECT_EQ(manager_->GetTypeQueue()->Size(), 0u) << "a type queue holds plain events only";

  // Without a game every service gives its default answer.
  TakeGameManager(campaign_).reset();
  manager_ = nullptr;
  EXPECT_EQ(GetGameDay(), 0);
  EXPECT_EQ(GetStepCount(), 0);
  EXPECT_EQ(NextCauseSerial(), 0);
  EXPECT_EQ(NotificationsEnabled(), 0);
  EXPECT_EQ(PostMessageToGame(Acknowledgement(1, 1)), 1);
  manager_ = InstallGameManager(campaign_, std::make_unique<GameManager>());
}

TEST_F(ManagerOnlyTest, ComparisonVerdicts) {
  auto record = [](int32_t step, int32_t checksum_step, uint32_t state, uint32_t data) {
    StateChecksumRecord r;
    r.SetStepWord(step);
    r.SetChecksumStep(checksum_step);
    r.StateChecksum().AddUInt32(state);
    r.StaticChecksum().AddUInt32(data);
    return r;
  };
  struct Case {
    const char* name;
    StateChecksumRecord side_1, side_2;
    int32_t sync_lost;
    int32_t data_differs;
  };
  const Case cases[] = {
      {"equal", record(9, 8, 1, 1), record(9, 8, 1, 1), 0, 0},
      {"the checksum step is not compared", record(9, 8, 1, 1), record(9, 3, 1, 1), 0, 0},
      {"another step", record(9, 8, 1, 1), record(10, 8, 1, 1), 1, 0},
      {"another state", record(9, 8, 1, 1), record(9, 8, 2, 1), 1, 0},
      {"another static data", record(9, 8, 1, 1), record(9, 8, 1, 2), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameCounters& counters = manager_->MutableCounters();
    manager_->StorePeerChecksum(c.side_1, 1);
    manager_->StorePeerChecksum(c.side_2, 2);
    counters.first_checksum_step = 0;
    counters.compared = 0;
    counters.sync_lost = 7;
    manager_->CompareChecksums();
    EXPECT_EQ(counters.sync_lost, 7) << "no comparison before the own checksum exists";
    EXPECT_EQ(counters.compared, 0);

    counters.first_checksum_step = 1;
    counters.data_mismatch = 0;
    EXPECT_EQ(manager_->CompareChecksums(), 1);
    EXPECT_EQ(SyncLostFlag(), c.sync_lost);
    EXPECT_EQ(InitialDataMismatchFlag(), c.data_differs) << "the first comparison";
    EXPECT_EQ(DataMismatchFlag(), 0);
    EXPECT_EQ(manager_->CompareChecksums(), 1);
    EXPECT_EQ(DataMismatchFlag(), c.data_differs) << "a later one";
  }
  EXPECT_EQ(manager_->StorePeerChecksum(StateChecksumRecord(), 3), 0);
  EXPECT_EQ(StorePeerStateChecksum(StateChecksumRecord(), 0), 0);
  AcknowledgeSyncLost(1);
  EXPECT_EQ(SyncLostAcknowledged(), 1);
}

// Collects what reaches the players.
class DeliveryTest : public ManagerOnlyTest {
 protected:
  DeliveryTest() {
    RegisterNotifPayloads();
    collector_.deliver_notification = [this](std::unique_ptr<NotifPayload> payload) {
      delivered_.push_back(std::move(payload));
    };
  }

  static std::unique_ptr<NotifPayload> Make(int32_t code, int32_t view, int32_t serial, int32_t cause_code) {
    std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
    auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
    keyed->SetViewIndex(view);
    keyed->SetCause(serial, cause_code);
    keyed->SetObjectKey(ObjectKey::Make(0x90, 0x109));
    return payload;
  }
  const KeyedNotifPayload& At(size_t i) const { return dynamic_cast<const KeyedNotifPayload&>(*delivered_.at(i)); }

  test::TestHost collector_{campaign_};
  std::vector<std::unique_ptr<NotifPayload>> delivered_;
};

TEST_F(DeliveryTest, OneCauseSharesANumberAndItsAnnouncementComesAtTheChecksumState) {
  // One event posts two kind-3 notifications of one cause and two kind-2 ones, for side 1's view.
  PostTypeQueueEvent(Plain(0x7B01, 16, [](auto&) {
    PostNotification(Make(0x105, 1, 17, 0x201));
    PostNotification(Make(0x100, 1, 17, 0x201));
    PostNotification(Make(0x105, 1, 17, 0x201));
    PostNotification(Make(0x100, 2, 17, 0x201));
    return 0;
  }));
  EXPECT_EQ(manager_->Step(), 0);
  ASSERT_EQ(delivered_.size(), 4u) << "the numbered notifications go at the end of the step";
  EXPECT_EQ(At(0).GetSequenceNumber(), At(2).GetSequenceNumber()) << "kind 3 of one cause";
  EXPECT_NE(At(1).GetSequenceNumber(), At(0).GetSequenceNumber());
  EXPECT_NE(At(3).GetSequenceNumber(), At(1).GetSequenceNumber()) << "kind 2 numbers each";

  EXPECT_EQ(manager_->CompareChecksums(), 1);
  ASSERT_EQ(delivered_.size(), 7u) << "one announcement per number";
  for (size_t i = 4; i < 7; ++i) EXPECT_EQ(delivered_[i]->GetCode(), 2);
  EXPECT_EQ(At(4).GetSequenceNumber(), At(0).GetSequenceNumber());
  EXPECT_EQ(At(4).GetObjectKey(), ObjectKey::Make(0xF3, 15)) << "side 1's Side";
  EXPECT_EQ(At(6).GetObjectKey(), ObjectKey::Make(0xF3, 16)) << "side 2's Side";
  EXPECT_EQ(manager_->GetTickTable()->Size(), 0u);

  // The same cause in the next step opens a new group.
  PostNotification(Make(0x105, 1, 17, 0x201));
  manager_->Step();
  EXPECT_GT(At(7).GetSequenceNumber(), At(6).GetSequenceNumber());
}

TEST_F(DeliveryTest, AnnouncementsFollowEveryNotificationPostedBeforeTheChecksumState) {
  // Posted outside any step (as a command's checks may): queue 1 goes out at the next step, before the
  // announcements; a kind-1 notification belongs to no group.
  PostNotification(Make(0x105, 2, 4, 0x220));
  PostNotification(Make(0x101, 2, 4, 0x220));
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(manager_->Step(), 1) << "nothing ran";
  ASSERT_EQ(delivered_.size(), 2u);
  EXPECT_EQ(At(1).GetSequenceNumber(), 0);
  manager_->CompareChecksums();
  ASSERT_EQ(delivered_.size(), 3u) << "kind 1 gets no announcement";
  EXPECT_EQ(At(2).GetCode(), 2);
  EXPECT_EQ(At(2).GetSequenceNumber(), At(0).GetSequenceNumber());
  EXPECT_EQ(At(2).GetViewIndex(), 2);
}

// The manager's services hand what they deliver to the session, which gives each payload to the controller
// of its view.
TEST_F(ManagerOnlyTest, DeliveryReachesTheSessionsControllers) {
  RegisterNotifPayloads();
  test::TestShell shell;
  GameSession session(shell, kLocalGameKind, 1);
  auto* human = dynamic_cast<test::TestHuman*>(session.GetController(1));
  ASSERT_NE(human, nullptr);
  host_.SetSession(&session);
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(0x105);
  auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
  ASSERT_NE(keyed, nullptr);
  keyed->SetViewIndex(1);
  keyed->SetCause(9, 0x201);
  PostNotification(std::move(payload));
  manager_->Step();
  manager_->CompareChecksums();
  ASSERT_EQ(human->received.size(), 2u);
  EXPECT_EQ(human->received[0]->GetCode(), 0x105);
  EXPECT_EQ(human->received[1]->GetCode(), 2);

  host_.SetSession(nullptr);
  PostNotification(CreateNotifPayload(0x101));
  manager_->Step();
  EXPECT_EQ(human->received.size(), 2u) << "without a session the payload is dropped";
  EXPECT_TRUE(manager_->GetOutgoingQueue1()->Empty());
}

// The players' acknowledgements go through the same services: side 1's or side 2's controller of the
// session sends the ReadyForDelete order; without a session nothing is sent.
TEST_F(ManagerOnlyTest, AcknowledgementsReachTheSessionsControllers) {
  test::RegisterTestClasses();
  test::TestShell shell;
  GameSession session(shell, kLocalGameKind, 1);
  PlayerController& human = *session.GetController(1);
  PlayerController& ai = *session.GetController(2);
  host_.SetSession(&session);
  const uint32_t human_next = human.GetNextId();
  const uint32_t ai_next = ai.GetNextId();
  SessionSendReadyForDelete(2, ObjectKey(0x08000500u));
  EXPECT_EQ(ai.GetNextId(), ai_next + 1);
  EXPECT_EQ(human.GetNextId(), human_next);
  SessionSendReadyForDelete(3, ObjectKey(0x08000500u));
  EXPECT_EQ(ai.GetNextId(), ai_next + 1);
  EXPECT_EQ(human.GetNextId(), human_next);

  host_.SetSession(nullptr);
  SessionSendReadyForDelete(1, ObjectKey(0x08000500u));
  EXPECT_EQ(human.GetNextId(), human_next);
}

TEST_F(ManagerOnlyTest, WithoutSetUpStagesOrARootNoGameIsSetUp) {
  int32_t result = 7;
  EXPECT_EQ(manager_->RunSetupStages(&result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(manager_->Counters().notifications_enabled, 0);

  // Stages that finish at once, but no root to run them on.
  struct Finished : SetupStages {
    int32_t RunStage(GameRoot&, int32_t* out) const override {
      *out = 1;
      return 1;
    }
  } finished;
  SetSetupStages(campaign_, &finished);
  EXPECT_EQ(manager_->RunSetupStages(&result), 0);
  EXPECT_EQ(result, 0);
  SetSetupStages(campaign_, nullptr);
}

// The campaign owns its manager and deletes it before anything else it holds.
TEST_F(ManagerOnlyTest, WithoutARootNoBattleIsSelectedOrSettledAndNoStatusKnown) {
  manager_->AdvanceTick();
  manager_->AdvanceTick();
  EXPECT_EQ(manager_->SelectNextBattle(), 0);
  // The step of the selection is kept all the same.
  EXPECT_EQ(manager_->Counters().battle_step, manager_->Counters().step);
  EXPECT_EQ(manager_->SettleBattle(), 0);
  int32_t outs[4] = {7, 7, 7, 7};
  EXPECT_EQ(CurrentBattleSideStatus(1, &outs[0], &outs[1], &outs[2], &outs[3]), 0);
  EXPECT_EQ(outs[0] + outs[1] + outs[2] + outs[3], 0) << "cleared first";
  EXPECT_EQ(CurrentBattleSideStatus(1, &outs[0], nullptr, &outs[2], &outs[3]), 0);
}

TEST(GameManagerFacadeTest, WithoutAGameTheSettingsAreTheDefaultsAndTheStatusIsEmpty) {
  Campaign campaign;
  CampaignScope scope(campaign);
  GameSettings settings(3, 1, 2, 99);
  EXPECT_EQ(CopyCurrentGameSettings(&settings), 1);
  EXPECT_TRUE(settings == GameSettings());
  int32_t outs[4] = {7, 7, 7, 7};
  EXPECT_EQ(CurrentBattleSideStatus(2, &outs[0], &outs[1], &outs[2], &outs[3]), 1);
  EXPECT_EQ(outs[0] + outs[1] + outs[2] + outs[3], 0);
}

TEST(GameManagerOwnerTest, TheCampaignDeletesTheManagerItOwns) {
  struct Watched : GameManager {
    explicit Watched(bool* gone) : gone_(gone) {}
    ~Watched() override { *gone_ = true; }
    bool* gone_;
  };
  bool gone = false;
  {
    Campaign campaign;
    GameManager* installed = InstallGameManager(campaign, std::make_unique<Watched>(&gone));
    EXPECT_EQ(GameOf(campaign).GetGameManager(), installed);
    {
      CampaignScope scope(campaign);
      EXPECT_EQ(CurrentGameManager(), installed);
    }
    EXPECT_NE(CurrentGameManager(), installed) << "only in its own campaign";
  }
  EXPECT_TRUE(gone);

  gone = false;
  Campaign campaign;
  InstallGameManager(campaign, std::make_unique<Watched>(&gone));
  std::unique_ptr<GameManager> taken = TakeGameManager(campaign);
  EXPECT_EQ(GameOf(campaign).GetGameManager(), nullptr);
  EXPECT_FALSE(gone);
  taken.reset();
  EXPECT_TRUE(gone);
}

// ---- with a game ----

class ManagedGameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::RegisterTestClasses();
    std::string why;
    data_ = test::SharedSyntheticStaticData(&why);
    ASSERT_NE(data_, nullptr) << why;
  }
  static void TearDownTestSuite() { data_.reset(); }

  static std::unique_ptr<ManagedGame> NewGame(int32_t seed = 12345) {
    auto game = std::make_unique<ManagedGame>(data_);
    EXPECT_EQ(game->NewGame(GameSettings(1, 0, 7, seed)), 1);
    return game;
  }

  static std::shared_ptr<const StaticData> data_;
};

std::shared_ptr<const StaticData> ManagedGameTest::data_;

TEST_F(ManagedGameTest, TheManagerSetsUpItsOwnGame) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  ASSERT_NE(game->root(), nullptr);
  EXPECT_EQ(GetGameRoot(), game->root());
  EXPECT_EQ(game->manager().Counters().notifications_enabled, 1);
  EXPECT_EQ(NotificationsEnabled(), 1);
  EXPECT_GT(game->manager().GetTypeQueue()->Size() + game->manager().GetTimerQueue()->Size(), 0u)
      << "set-up posts into the manager's queues";
}

// A notification for side 1 under the cause of an order (serial 9, a move), posted to the manager.
void PostSideOneNotification(GameManager& manager) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(0x105);
  auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
  ASSERT_NE(keyed, nullptr);
  keyed->SetViewIndex(1);
  keyed->SetCause(9, 0x201);
  ASSERT_EQ(manager.PostNotification(payload), 1);
}

// The victory pass fails when a Side's copy of the victory word cannot be set: here the root's slot for
// side 1 names that Side's Alliance view, on which no property may be set. The step's notifications,
// the clear of the tick table and the announcements still go out.
TEST_F(ManagedGameTest, AFailedVictoryPassStillDelivers) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  GameRoot& root = *game->root();
  GameManager& manager = game->manager();
  test::TestShell shell;
  GameSession session(shell, kLocalGameKind, 1);
  auto* human = dynamic_cast<test::TestHuman*>(session.GetController(1));
  auto* host = dynamic_cast<GameManagerServices*>(&CampaignGameServices(game->campaign()));
  ASSERT_NE(human, nullptr);
  ASSERT_NE(host, nullptr);
  host->SetSession(&session);
  manager.DrainQueues();
  human->received.clear();

  GameObj* side_1 = root.GetFixedObject(FixedObject::kSide1);
  ASSERT_NE(side_1, nullptr);
  GameObj* view = FindObjectCopy(side_1->GetKey(), 1);
  ASSERT_NE(view, nullptr);
  root.SetFixedObject(FixedObject::kSide1, view);
  EXPECT_EQ(UpdateVictoryConditions(), 0);

  ASSERT_NO_FATAL_FAILURE(PostSideOneNotification(manager));
  ASSERT_EQ(manager.GetTickTable()->Size(), 1u);
  EXPECT_EQ(manager.CompareChecksums(), 1);
  ASSERT_EQ(human->received.size(), 2u);
  EXPECT_EQ(human->received[0]->GetCode(), 0x105);
  EXPECT_EQ(human->received[1]->GetCode(), 2);
  EXPECT_EQ(manager.GetTickTable()->Size(), 0u);
  EXPECT_TRUE(manager.GetOutgoingQueue1()->Empty());
  EXPECT_TRUE(manager.GetOutgoingQueue2()->Empty());

  root.SetFixedObject(FixedObject::kSide1, side_1);
  host->SetSession(nullptr);
}

TEST_F(ManagedGameTest, DaysLastOneTickMoreThanTheLongerDayLength) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  GameManager& manager = game->manager();
  for (int32_t side : {1, 2}) {
    auto speed = std::make_unique<NetMsg280>();
    speed->SetMessageId(side == 1 ? 1 : 2000000001u);
    speed->SetSide(side);
    speed->SetDayLength(4);
    manager.PostMessage(std::move(speed));
  }
  manager.DrainQueues();
  ASSERT_EQ(static_cast<Side*>(GetSide(2))->GetTickPace(), 4);
  std::vector<int32_t> new_day_ticks;
  for (int32_t tick = 1; tick <= 15; ++tick) {
    const int32_t day = manager.Counters().day;
    manager.AdvanceTick();
    if (manager.Counters().day != day) new_day_ticks.push_back(tick);
  }
  EXPECT_EQ(new_day_ticks, (std::vector<int32_t>{5, 10, 15}));
  EXPECT_EQ(manager.Counters().day, 4);
  EXPECT_EQ(manager.Counters().step, 16);

  // A decided game no longer ticks.
  game->root()->SetVictoryWord(game->root()->GetVictoryWord() | GameManager::kGameDecidedBit);
  manager.AdvanceTick();
  EXPECT_EQ(manager.Counters().step, 16);
}

TEST_F(ManagedGameTest, TheChecksumIsSkippedOnMultiplesOfFortyUnlessABattleNeedsIt) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  GameManager& manager = game->manager();
  struct Case {
    const char* name;
    int32_t step;
    int32_t battle_step;
    int32_t first_checksum_step;
    int32_t battle_pending;
    bool recomputed;
  };
  const Case cases[] = {
      {"a multiple of 40", 80, 0, 1, 0, false},
      {"the step before", 79, 0, 1, 0, true},
      {"the step after", 81, 0, 1, 0, true},
      {"right after a battle was selected", 80, 79, 1, 0, true},
      {"while a battle is pending", 80, 0, 1, 1, true},
      {"before any checksum exists", 80, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameCounters& counters = manager.MutableCounters();
    counters.step = c.step;
    counters.battle_step = c.battle_step;
    counters.first_checksum_step = c.first_checksum_step;
    game->root()->SetBattleInProgress(c.battle_pending);
    manager.OwnChecksum() = StateChecksumRecord();
    EXPECT_EQ(manager.RecomputeChecksum(), 1);
    EXPECT_EQ(manager.OwnChecksum().GetStepWord(), c.step);
    EXPECT_EQ(manager.OwnChecksum().GetChecksumStep(), c.recomputed ? c.step : 0);
    if (c.recomputed) {
      EXPECT_EQ(manager.OwnChecksum().StateChecksum().Value(), game->StateChecksumNow());
      EXPECT_EQ(manager.OwnChecksum().GetVersion(), 1);
      EXPECT_NE(manager.OwnChecksum().StaticChecksum().Value(), 0u);
      EXPECT_EQ(counters.first_checksum_step, c.first_checksum_step != 0 ? c.first_checksum_step : c.step);
    }
  }
  game->root()->SetBattleInProgress(0);
}

TEST_F(ManagedGameTest, TheKeptStaticChecksumFollowsTheCampaignsTables) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  GameManager& manager = game->manager();
  auto fresh = [] {
    Crc32 crc;
    AddObjectTypeDbToCrc(crc);
    AddGDataTablesToCrc(crc);
    return crc.GetRegister();
  };
  const uint32_t shared = manager.StaticDataChecksumRegister();
  EXPECT_EQ(shared, fresh());
  EXPECT_EQ(manager.StaticDataChecksumRegister(), shared);
  // Other tables (here none) are checksummed afresh, and the shared ones again once they are back.
  TablesOf(game->campaign()).data_tables = nullptr;
  EXPECT_EQ(manager.StaticDataChecksumRegister(), fresh());
  EXPECT_NE(manager.StaticDataChecksumRegister(), shared);
  RestoreSharedStaticData(game->campaign());
  EXPECT_EQ(manager.StaticDataChecksumRegister(), shared);
}

TEST_F(ManagedGameTest, TheStateChecksumCoversTheCountersTheQueuesAndTheTree) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  GameManager& manager = game->manager();
  const uint32_t before = game->StateChecksumNow();
  ++manager.MutableCounters().tick_within_day;
  EXPECT_NE(game->StateChecksumNow(), before);
  --manager.MutableCounters().tick_within_day;
  ++manager.MutableCounters().sync_lost;
  EXPECT_EQ(game->StateChecksumNow(), before) << "the sync flags are not state";
  --manager.MutableCounters().sync_lost;
  PostCommandEvent(Order(0x7C01));
  EXPECT_NE(game->StateChecksumNow(), before);
  manager.GetCommandQueue()->Clear();
  EXPECT_EQ(game->StateChecksumNow(), before);
  static_cast<Side*>(GetSide(1))->SetTickPace(12);
  EXPECT_NE(game->StateChecksumNow(), before);
}

// The tree's part of the checksum appends the kept run of every copy nothing has marked since the last
// one: a game stepped and written through its setters sums as its tree summed whole, and a checked build
// stops at a write that marked nothing rather than let the two computers' sums part later.
TEST_F(ManagedGameTest, TheKeptChecksumFollowsEveryStepAndACheckedBuildStopsAtAnUnmarkedWrite) {
  const auto game = NewGame();
  CampaignScope scope(game->campaign());
  const auto tree_sums = [&] {
    Crc32 kept;
    Crc32 whole;
    AddCampaignTreeToCrc(*game->root(), kept);
    AddCampaignTreeToCrc(*game->root(), whole, CampaignTreeSum::kWhole);
    return std::make_pair(kept.Value(), whole.Value());
  };
  for (int32_t i = 0; i < 30; ++i) {
    game->StepOnce();
    const auto [kept, whole] = tree_sums();
    EXPECT_EQ(kept, whole) << "step " << i;
  }
  System* system = FirstSystem();
  ASSERT_NE(system, nullptr);
  const NotifyContext ctx;
  // A property row and a record setter, each after the sums have kept the system's run.
  ASSERT_TRUE(system->SetSmugglingPercent(system->GetSmugglingPercent() == 5 ? 6 : 5, ctx));
  EXPECT_EQ(tree_sums().first, tree_sums().second);
  ASSERT_TRUE(system->SetInciteLoyaltyShift(system->GetInciteLoyaltyShift() + 3));
  EXPECT_EQ(tree_sums().first, tree_sums().second);
  // The check finds a stale run in a side's view as in the master tree, and a marked copy is summed again.
  EXPECT_EQ(FindStaleCampaignRun(*game->root()), nullptr);
  System* view = FirstSystemView(kEmpireView);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->HasKeptRun());
  Crc32Run stale = view->KeptRun();
  stale.value ^= 1u;
  view->KeepRun(stale);
  EXPECT_EQ(FindStaleCampaignRun(*game->root()), view);
  view->MarkChanged();
  EXPECT_EQ(tree_sums().first, tree_sums().second);
  EXPECT_EQ(FindStaleCampaignRun(*game->root()), nullptr);
#ifdef NDEBUG
  GTEST_SKIP() << "the check runs in checked builds";
#else
  // Into the record past its marking getter: the kept run stands for the old value until a check, which
  // comes with the step's own checksums (a step whose checksum is skipped would sum nothing here).
  GameManager& manager = game->manager();
  ASSERT_NE(manager.Counters().step % GameManager::kChecksumSkipPeriod, 0);
  const_cast<SystemData*>(system->GetSystemData())->SetInciteLoyaltyShift(system->GetInciteLoyaltyShift() + 3);
  EXPECT_DEATH(
      {
        for (int32_t i = 0; i < 8; ++i) manager.RecomputeChecksum();
      },
      "a kept run is stale");
  // A sum taken between the steps is the kept one alone, however many are taken: it does not stop.
  for (int32_t i = 0; i < 8; ++i) game->StateChecksumNow();
#endif
}

TEST_F(ManagedGameTest, ASavedGameLoadsIntoAnotherCampaignAndStepsTheSame) {
  const auto game = NewGame();
  for (int32_t i = 0; i < 25; ++i) game->StepOnce();
  {
    CampaignScope scope(game->campaign());
    game->manager().PostMessage(Acknowledgement(3, 1));
  }
  const BytesGameManagerStep saved = game->Save();
  ASSERT_FALSE(saved.empty());

  ManagedGame copy(data_);
  std::string why;
  ASSERT_EQ(copy.Load(saved, &why), 1) << why;
  EXPECT_EQ(copy.StateChecksumNow(), game->StateChecksumNow());
  EXPECT_EQ(copy.manager().GetPendingMessages()->Size(), 1u);
  EXPECT_EQ(copy.manager().Counters().first_checksum_step, 0) << "the checksums start afresh";
  EXPECT_EQ(copy.manager().Counters().compared, 0);
  EXPECT_EQ(copy.manager().OwnChecksum(), StateChecksumRecord());
  {
    CampaignScope scope(copy.campaign());
    EXPECT_EQ(GetGameRoot(), copy.root());
  }
  // The original loads its own save, so what the load reset is reset there too: the two save alike, byte
  // for byte, and step alike.
  ASSERT_EQ(game->Load(saved, &why), 1) << why;
  const BytesGameManagerStep resaved = copy.Save();
  ASSERT_FALSE(resaved.empty());
  EXPECT_EQ(resaved, game->Save());
  for (int32_t i = 0; i < 40; ++i) {
    game->StepOnce();
    copy.StepOnce();
    ASSERT_EQ(copy.StateChecksumNow(), game->StateChecksumNow()) << "step " << i;
  }
}

// A saved event whose code no class carries stops the load and says which code it was.
TEST_F(ManagedGameTest, ASavedEventOfAnUnknownCodeFailsTheLoadByName) {
  const auto game = NewGame();
  for (int32_t i = 0; i < 3; ++i) game->StepOnce();
  constexpr uint32_t kMarker = 0x5EED1234u;
  {
    CampaignScope scope(game->campaign());
    std::unique_ptr<ReparentToRootEvent> event = MakeEvent<ReparentToRootEvent>();
    ASSERT_NE(event, nullptr);
    event->SetSpare(kMarker);
    PostTypeQueueEvent(std::move(event));
  }
  BytesGameManagerStep saved = game->Save();
  // The saved event: its code, then its status and spare words.
  const auto word = [](uint32_t value) {
    return BytesGameManagerStep{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  };
  BytesGameManagerStep needle = word(ReparentToRootEvent::kTypeId);
  for (uint32_t value : {1u, kMarker}) {
    const BytesGameManagerStep more = word(value);
    needle.insert(needle.end(), more.begin(), more.end());
  }
  const auto at = std::search(saved.begin(), saved.end(), needle.begin(), needle.end());
  ASSERT_NE(at, saved.end());
  const BytesGameManagerStep unknown = word(0x3FE);
  std::copy(unknown.begin(), unknown.end(), at);

  ManagedGame copy(data_);
  std::string why;
  EXPECT_EQ(copy.Load(saved, &why), 0);
  EXPECT_EQ(why, "a saved event has the code 0x3FE, which no event class carries");
}

// A saved game whose pending message is of no player message class, or whose command queue holds a timer
// (always due there and filed again each time, it would keep the step from ever ending), fails to load
// and says what it found.
TEST_F(ManagedGameTest, ASavedMessageOrEventWithNoPlaceFailsTheLoadByName) {
  const auto word = [](uint32_t value) {
    return BytesGameManagerStep{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  };
  const auto replaced = [&word](BytesGameManagerStep saved, BytesGameManagerStep needle, uint32_t code) {
    const auto at = std::search(saved.begin(), saved.end(), needle.begin(), needle.end());
    EXPECT_NE(at, saved.end());
    if (at == saved.end()) return BytesGameManagerStep();
    const BytesGameManagerStep with = word(code);
    std::copy(with.begin(), with.end(), at);
    return saved;
  };
  const auto game = NewGame();
  for (int32_t i = 0; i < 3; ++i) game->StepOnce();
  constexpr uint32_t kMarker = 0x5EED1234u;
  {
    CampaignScope scope(game->campaign());
    game->manager().PostMessage(Acknowledgement(kMarker, 1));
    std::unique_ptr<ReadyForDeleteCommand> command = MakeEvent<ReadyForDeleteCommand>();
    ASSERT_NE(command, nullptr);
    command->SetSpare(kMarker);
    PostCommandEvent(std::move(command));
    ASSERT_EQ(game->manager().GetCommandQueue()->Size(), 1u);
  }
  const BytesGameManagerStep saved = game->Save();
  BytesGameManagerStep message = word(NetMsg5::kTypeId);
  const BytesGameManagerStep id = word(kMarker);
  message.insert(message.end(), id.begin(), id.end());
  BytesGameManagerStep command = word(ReadyForDeleteCommand::kTypeId);
  for (uint32_t value : {1u, kMarker}) {
    const BytesGameManagerStep more = word(value);
    command.insert(command.end(), more.begin(), more.end());
  }
  struct Case {
    const char* name;
    BytesGameManagerStep bytes;
    const char* why;
  };
  const Case cases[] = {
      {"a pending message of no class", replaced(saved, message, 0x7777),
       "the saved pending messages are damaged: saved message 1 of 1 (type id 0x7777) has a type id no player "
       "message class carries"},
      {"a timer among the commands", replaced(saved, command, 0x383),
       "a saved event of the code 0x383 is in the command queue, which cannot hold its kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    ManagedGame copy(data_);
    std::string why;
    EXPECT_EQ(copy.Load(c.bytes, &why), 0);
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(ManagedGameTest, ABadSavedGameCostsTheRunningGameNothing) {
  const auto source = NewGame(777);
  for (int32_t i = 0; i < 5; ++i) source->StepOnce();
  const BytesGameManagerStep saved = source->Save();
  ASSERT_FALSE(saved.empty());

  const auto running = NewGame();
  for (int32_t i = 0; i < 3; ++i) running->StepOnce();
  const uint32_t before = running->StateChecksumNow();
  GameRoot* root = running->root();
  const GameCounters counters = running->manager().Counters();
  const StateChecksumRecord own = running->manager().OwnChecksum();
  ASSERT_NE(counters.first_checksum_step, 0);
  // Cut in the head, in the tree and in the tail; and a damaged first marker.
  BytesGameManagerStep damaged = saved;
  damaged[0] ^= 0x55;
  for (const BytesGameManagerStep& bad : {BytesGameManagerStep(saved.begin(), saved.begin() + 60), BytesGameManagerStep(saved.begin(), saved.begin() + saved.size() / 2),
                           BytesGameManagerStep(saved.begin(), saved.end() - 8), damaged}) {
    std::string why;
    EXPECT_EQ(running->Load(bad, &why), 0) << bad.size();
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(running->root(), root);
    EXPECT_EQ(running->manager().Counters().Values(), counters.Values()) << "its checksum state too";
    EXPECT_EQ(running->manager().OwnChecksum(), own);
    CampaignScope scope(running->campaign());
    EXPECT_EQ(GetGameRoot(), root);
    EXPECT_EQ(running->StateChecksumNow(), before);
  }
  running->StepOnce();
  EXPECT_NE(running->StateChecksumNow(), before) << "the game goes on";
}

// Counters past the range a game reaches, and timers due long before the saved day (each would fire
// again and again in the next step until it caught up), fail the load; the running game saves as before.
TEST_F(ManagedGameTest, ASavedGameWithCountersOutOfRangeOrTimersLongOverdueFails) {
  struct Case {
    const char* name;
    void (*spoil)(GameCounters&);
    const char* why;
  };
  constexpr const char* kCounters = "the saved game manager's counters lie outside the range a game reaches";
  constexpr const char* kOverdue = "a saved timer was due long before the saved day";
  const Case cases[] = {
      {"a day near the int32 limit", [](GameCounters& c) { c.day = INT32_MAX - 1; }, kCounters},
      {"a day past the bound", [](GameCounters& c) { c.day = GameCounters::kMaxDay + 1; }, kCounters},
      {"day 0", [](GameCounters& c) { c.day = 0; }, kCounters},
      {"a negative step", [](GameCounters& c) { c.step = -5; }, kCounters},
      {"a cause serial past the bound", [](GameCounters& c) { c.cause_serial = GameCounters::kMaxCount + 1; },
       kCounters},
      {"a negative request serial", [](GameCounters& c) { c.request_serial = -1; }, kCounters},
      {"a tick past the bound", [](GameCounters& c) { c.tick_within_day = INT32_MAX; }, kCounters},
      {"a step past the bound", [](GameCounters& c) { c.step = GameCounters::kMaxCount + 1; }, kCounters},
      {"ticks per day past the bound", [](GameCounters& c) { c.ticks_per_day = GameCounters::kMaxCount + 1; },
       kCounters},
      {"a negative battle step", [](GameCounters& c) { c.battle_step = -1; }, kCounters},
      {"a first checksum step past the bound",
       [](GameCounters& c) { c.first_checksum_step = GameCounters::kMaxCount + 1; }, kCounters},
      {"every timer 200,000 days overdue", [](GameCounters& c) { c.day += 200000; }, kOverdue},
  };
  const auto running = NewGame();
  for (int32_t i = 0; i < 3; ++i) running->StepOnce();
  const BytesGameManagerStep running_before = running->Save();
  ASSERT_FALSE(running_before.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = NewGame(777);
    for (int32_t i = 0; i < 5; ++i) source->StepOnce();
    ASSERT_GT(source->manager().GetTimerQueue()->Size(), 0u);
    c.spoil(source->manager().MutableCounters());
    const BytesGameManagerStep saved = source->Save();
    ASSERT_FALSE(saved.empty());
    std::string why;
    EXPECT_EQ(running->Load(saved, &why), 0);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(running->Save(), running_before);
  }
  // The latest due day a saved timer may have is the saved day less one: a game saved at the first tick
  // of a day still holds the timers due the day before. Every other counter may reach its bound.
  const auto source = NewGame(777);
  for (int32_t i = 0; i < 5; ++i) source->StepOnce();
  GameCounters& counters = source->manager().MutableCounters();
  counters.request_serial = GameCounters::kMaxCount;
  counters.cause_serial = GameCounters::kMaxCount;
  counters.battle_step = GameCounters::kMaxCount;
  const auto* first = static_cast<const TimedEvent*>(source->manager().GetTimerQueue()->First());
  ASSERT_NE(first, nullptr);
  source->manager().MutableCounters().day = first->GetDueDay() + GameCounters::kMaxTimerLagDays;
  std::string why;
  EXPECT_EQ(running->Load(source->Save(), &why), 1) << why;
  source->manager().MutableCounters().day += 1;
  EXPECT_EQ(running->Load(source->Save(), &why), 0);
  EXPECT_EQ(why, kOverdue);
}

// A timer whose due day the calendar cannot hold is dropped, not wrapped into the past.
TEST_F(ManagerOnlyTest, ATimerDueBeyondTheCalendarIsDropped) {
  manager_->MutableCounters().day = GameCounters::kMaxDay;
  ScheduleTimerEvent(Timed(0x7A01), INT32_MAX);
  EXPECT_EQ(manager_->GetTimerQueue()->Size(), 0u);
  ScheduleTimerEvent(Timed(0x7A02), INT32_MAX - GameCounters::kMaxDay);
  ASSERT_EQ(manager_->GetTimerQueue()->Size(), 1u);
  EXPECT_EQ(static_cast<const TimedEvent*>(manager_->GetTimerQueue()->First())->GetDueDay(), INT32_MAX);
}

TEST_F(ManagedGameTest, TheRunningGamesSettingsAreCopied) {
  auto game = std::make_unique<ManagedGame>(data_);
  ASSERT_EQ(game->NewGame(GameSettings(1, 0, 5, 4242)), 1);
  CampaignScope scope(game->campaign());
  GameSettings settings;
  EXPECT_EQ(CopyCurrentGameSettings(&settings), 1);
  EXPECT_TRUE(settings == GameSettings(1, 0, 5, 4242));
}

// The capital of the standard synthetic campaign.
constexpr ObjectKey kManagedCapital(0x90000109u);

TEST_F(ManagedGameTest, ABattleIsSelectedAtItsStepAndSettledWithTheQueuesDrained) {
  const auto game = NewGame();
  for (int32_t i = 0; i < 3; ++i) game->StepOnce();
  CampaignScope scope(game->campaign());
  GameManager& manager = game->manager();
  System* capital = FindSystem(kManagedCapital);
  ASSERT_NE(capital, nullptr);
  capital->SetBattlePending(1, NotifyContext());
  EXPECT_EQ(manager.SelectNextBattle(), 1);
  EXPECT_EQ(manager.Counters().battle_step, manager.Counters().step);
  ObjectKey key;
  EXPECT_EQ(manager.CurrentBattleKey(&key), 1);
  EXPECT_EQ(key, kManagedCapital);

  // The status of a side in that battle, through the facade: any side but 1 and 2 is asked as side 0.
  int32_t ours[4] = {};
  int32_t direct[4] = {};
  EXPECT_EQ(CurrentBattleSideStatus(1, &ours[0], &ours[1], &ours[2], &ours[3]),
            manager.BattleSideStatus(1, &direct[0], &direct[1], &direct[2], &direct[3]));
  EXPECT_EQ(std::vector<int32_t>(ours, ours + 4), std::vector<int32_t>(direct, direct + 4));
  int32_t other[4] = {7, 7, 7, 7};
  EXPECT_EQ(CurrentBattleSideStatus(5, &other[0], &other[1], &other[2], &other[3]),
            manager.BattleSideStatus(0, &direct[0], &direct[1], &direct[2], &direct[3]));

  // A notification of the battle's step waits in the tick table until the comparison the settling runs.
  ASSERT_NO_FATAL_FAILURE(PostSideOneNotification(manager));
  ASSERT_GT(manager.GetTickTable()->Size(), 0u);
  EXPECT_EQ(manager.SettleBattle(), 1);
  EXPECT_EQ(manager.GetTickTable()->Size(), 0u);
  EXPECT_TRUE(manager.GetOutgoingQueue1()->Empty());
  EXPECT_TRUE(manager.GetOutgoingQueue2()->Empty());
  EXPECT_EQ(manager.Step(), 1) << "nothing is left due";
  ObjectKey after = kManagedCapital;
  manager.CurrentBattleKey(&after);
  EXPECT_EQ(after, ObjectKey()) << "the battle system is let go";
  // With no battle system the control pass has nothing to settle.
  EXPECT_EQ(manager.SettleBattle(), 0);
}

TEST_F(ManagedGameTest, ASavedGameWithMoreThanTenLegacyTextsFails) {
  const auto game = NewGame();
  const BytesGameManagerStep saved = game->Save();
  ASSERT_FALSE(saved.empty());
  const auto running = NewGame();
  const uint32_t before = running->StateChecksumNow();
  // The legacy text count is the word after the first position marker.
  for (const int32_t count : {11, 0x7FFFFFFF, -1}) {
    SCOPED_TRACE(count);
    BytesGameManagerStep bad = saved;
    for (int shift = 0; shift < 32; shift += 8) bad[4 + shift / 8] = uint8_t(uint32_t(count) >> shift);
    std::string why;
    EXPECT_EQ(running->Load(bad, &why), 0);
    EXPECT_EQ(why, "the saved game manager holds too many legacy texts");
    EXPECT_EQ(running->StateChecksumNow(), before);
  }
  // Ten texts are within the bound: the count passes, and what follows is read as the texts (and
  // fails further on).
  BytesGameManagerStep ten = saved;
  ten[4] = 10;
  std::string why;
  EXPECT_EQ(running->Load(ten, &why), 0);
  EXPECT_NE(why, "the saved game manager holds too many legacy texts");
  EXPECT_EQ(running->StateChecksumNow(), before);
}

TEST_F(ManagedGameTest, AnOlderSavedGameWithLegacyTextTablesLoads) {
  const auto game = NewGame();
  const BytesGameManagerStep saved = game->Save();
  ASSERT_FALSE(saved.empty());
  // The tail is the flag 1 and 50 words; an older game has flag 0, six text tables and a marker instead.
  const size_t tail = saved.size() - 51 * 4;
  BytesGameManagerStep older(saved.begin(), saved.begin() + tail);
  auto put = [&older](int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) older.push_back(uint8_t(uint32_t(value) >> shift));
  };
  put(0);
  put(2), put(3), put(0), put(1);
  for (int32_t i = 0; i < 6; ++i) older.push_back('x');
  for (int32_t table = 1; table < 6; ++table) put(100), put(200), put(0), put(0);
  put(int32_t(older.size()));
  older.insert(older.end(), saved.end() - 50 * 4, saved.end());

  ManagedGame copy(data_);
  std::string why;
  ASSERT_EQ(copy.Load(older, &why), 1) << why;
  EXPECT_EQ(copy.StateChecksumNow(), game->StateChecksumNow());
  EXPECT_EQ(copy.Save(), game->Save()) << "it saves in the current form";
}

}  // namespace
}  // namespace qor
