// The game-loop entry points: the answers of "no game", the hand-over to installed services, ownership,
// the set-up stage.
#include "core/objects/host_hooks.h"
#include "core/objects/system_notifs.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/data_location.h"
#include "core/objects/game_services.h"
#include "core/objects/notif_payload.h"
#include "core/posting/event_base.h"
#include "support/test_host.h"

namespace qor {
namespace {

// Both counters go up in destructors. The hooks take ownership of what they are given, so counting
// deletions is how a case learns whether an object was freed or kept.
int g_events_deleted = 0;
int g_payloads_deleted = 0;

// Only the destructor matters to the tests; the other overrides give fixed answers to complete the
// interface. A clone would be counted too when it dies.
class CountedEvent : public EventBase {
 public:
  ~CountedEvent() override { ++g_events_deleted; }
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<CountedEvent>(); }
  int32_t Load(io::istream&) override { return 1; }
  int32_t Save(io::ostream&) const override { return 1; }
  int32_t Checksum(Crc32&) const override { return 1; }
  int32_t Validate(CheckResult*) override { return 1; }
  int32_t ValidateForExecution(CheckResult*) override { return 1; }
  int32_t Execute() override { return 0; }
  int32_t TypeId() const override { return 0x300; }
};

// The base class supplies the view index, and the sinks below reach it by casting to
// KeyedNotifPayload. That cast is to a reference, so a payload of an unrelated class would throw.
class CountedPayload : public UiNotif14f {
 public:
  ~CountedPayload() override { ++g_payloads_deleted; }
};

std::unique_ptr<EventBase> NewEvent() { return std::make_unique<CountedEvent>(); }
std::unique_ptr<NotifPayload> NewPayload(int32_t view_index = 1) {
  auto payload = std::make_unique<CountedPayload>();
  payload->SetViewIndex(view_index);
  return payload;
}

// What the installed hooks were handed; the test owns it.
std::vector<std::unique_ptr<EventBase>> g_kept_events;
std::vector<std::unique_ptr<NotifPayload>> g_kept_payloads;
std::vector<int32_t> g_delays;

// Each case runs in a campaign of its own, which has no services until the case installs some.
class HostHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events_deleted = 0;
    g_payloads_deleted = 0;
  }
  // Clearing the kept objects runs their destructors and raises the counters again, which is why
  // SetUp sets those to zero for the next case. It happens while the fixture's campaign is still
  // current, as the members are destroyed only after TearDown.
  void TearDown() override {
    g_kept_events.clear();
    g_kept_payloads.clear();
    g_delays.clear();
  }

  // Declared before the scope that refers to it, so it is built first and destroyed last. Swapping
  // the two members would let the scope outlive its campaign.
  Campaign campaign_;
  CampaignScope scope_{campaign_};
};

TEST_F(HostHooksTest, WithoutServicesEveryHookGivesTheAnswerOfNoGame) {
  EXPECT_EQ(NextGameRootSerial(nullptr), 0);
  EXPECT_EQ(NotificationsEnabled(), 1);
  EXPECT_EQ(NextCauseSerial(), 0);
  EXPECT_EQ(NextRequestSerial(), 0);
  EXPECT_EQ(GetStepCount(), 0);
  EXPECT_EQ(GetGameDay(), 0);
  EXPECT_EQ(GetDataLocation(), nullptr);
  SessionSendReadyForDelete(1, ObjectKey(0x90000109u));

  // Nothing is delivered, and nothing handed over is left behind.
  EXPECT_EQ(PostNotification(NewPayload()), 1);
  // With no sink, a null payload is answered with 1, just like a real one.
  EXPECT_EQ(PostNotification(nullptr), 1);
  DeliverNotification(NewPayload(0));
  DeliverNotification(NewPayload(2));
  // One posted and two delivered payloads make three. The null one adds nothing.
  EXPECT_EQ(g_payloads_deleted, 3);
  ScheduleTimerEvent(NewEvent(), 5);
  PostCommandEvent(NewEvent());
  PostTypeQueueEvent(NewEvent());
  PostTypeQueueEvent(nullptr);
  // The timer, command and type queue hooks each freed the one event they were given, and the null
  // event is passed over.
  EXPECT_EQ(g_events_deleted, 3);
}

TEST_F(HostHooksTest, InstalledCountersAndQueriesAnswerForTheHost) {
  // Creating the host is enough to put its services in the current campaign. Each service can then
  // be set or replaced as a plain member.
  test::TestHost host;
  // The answer depends on the argument, so 1280 also shows that the null object reached the
  // service unchanged.
  host.next_game_root_serial = [](GameObj* object) { return object == nullptr ? 1280 : -1; };
  host.notifications_enabled = [] { return 0; };
  host.next_cause_serial = [] { return 11; };
  host.next_request_serial = [] { return 12; };
  host.step_count = [] { return 13; };
  host.game_day = [] { return 14; };
  host.data_location = [] { return "C:\\QORV\\DATA"; };
  EXPECT_EQ(NextGameRootSerial(nullptr), 1280);
  EXPECT_EQ(NotificationsEnabled(), 0);
  EXPECT_EQ(NextCauseSerial(), 11);
  EXPECT_EQ(NextRequestSerial(), 12);
  EXPECT_EQ(GetStepCount(), 13);
  EXPECT_EQ(GetGameDay(), 14);
  EXPECT_STREQ(GetDataLocation(), "C:\\QORV\\DATA");

  // A service set again answers anew; one left unset answers as the services below (here none: the
  // answers of "no game").
  host.game_day = [] { return 15; };
  EXPECT_EQ(GetGameDay(), 15);
  // Null unsets the service, so the question falls through to whatever lies below this host.
  host.game_day = nullptr;
  EXPECT_EQ(GetGameDay(), 0);
}

TEST_F(HostHooksTest, HostsStackAndGoBackInAnyOrder) {
  // Held by pointers so that the case can end the hosts in an order that scopes would not allow.
  auto lower = std::make_unique<test::TestHost>();
  lower->game_day = [] { return 3; };
  lower->step_count = [] { return 4; };
  auto upper = std::make_unique<test::TestHost>();
  upper->game_day = [] { return 5; };
  EXPECT_EQ(GetGameDay(), 5);
  EXPECT_EQ(GetStepCount(), 4);  // asked of the services below
  lower.reset();                  // out of turn: the upper one now sits on none
  EXPECT_EQ(GetGameDay(), 5);
  // The upper host never had a step count of its own. With the lower one gone its question finds
  // no service and gets the answer 0.
  EXPECT_EQ(GetStepCount(), 0);
  upper.reset();
  EXPECT_EQ(GetGameDay(), 0);
  // The last host to go leaves no services object behind in the campaign.
  EXPECT_EQ(campaign_.Find<GameServices>(), nullptr);
}

TEST_F(HostHooksTest, EachCampaignAsksItsOwnHost) {
  test::TestHost host;
  host.game_day = [] { return 9; };
  // The stage belongs to the campaign: the other one starts at 1, and this 26 is found unchanged
  // once its scope has closed.
  SetSetupStage(26);
  Campaign other;
  {
    CampaignScope scope(other);
    EXPECT_EQ(GetGameDay(), 0);
    EXPECT_EQ(GetSetupStage(), 1);
    // Declared after the scope, so this host is taken down while its own campaign is still the
    // current one.
    test::TestHost other_host;
    other_host.game_day = [] { return 21; };
    EXPECT_EQ(GetGameDay(), 21);
  }
  EXPECT_EQ(GetGameDay(), 9);
  EXPECT_EQ(GetSetupStage(), 26);
}

TEST_F(HostHooksTest, EventServicesTakeTheEventsTheyKeep) {
  test::TestHost host;
  host.schedule_timer_event = [](std::unique_ptr<EventBase> event, int32_t delay) {
    g_delays.push_back(delay);
    g_kept_events.push_back(std::move(event));
  };
  host.post_command_event = [](std::unique_ptr<EventBase> event) { g_kept_events.push_back(std::move(event)); };
  // The event arrives by value, so one that is not moved elsewhere is destroyed when the call
  // ends.
  host.post_type_queue_event = [](std::unique_ptr<EventBase>) {};  // a queue that takes nothing
  ScheduleTimerEvent(NewEvent(), 7);
  PostCommandEvent(NewEvent());
  PostTypeQueueEvent(NewEvent());
  EXPECT_EQ(g_kept_events.size(), 2u);
  EXPECT_EQ(g_delays, std::vector<int32_t>{7});
  // Three events were handed over. Two were moved into the kept list and the type queue's was
  // freed, so the count is 1 until clearing the list brings it to 3.
  EXPECT_EQ(g_events_deleted, 1);
  g_kept_events.clear();
  EXPECT_EQ(g_events_deleted, 3);
}

TEST_F(HostHooksTest, TheSinkAnswersAndWhatItRefusesIsFreed) {
  test::TestHost host;
  host.post_notification = [](std::unique_ptr<NotifPayload> payload) -> int32_t {
    // Returning before the move leaves the payload with the parameter, which frees it. The sink
    // needs no clean-up of its own to refuse one.
    if (dynamic_cast<KeyedNotifPayload&>(*payload).GetViewIndex() != 1) return 0;
    g_kept_payloads.push_back(std::move(payload));
    return 1;
  };
  EXPECT_EQ(PostNotification(NewPayload(1)), 1);
  EXPECT_EQ(PostNotification(NewPayload(2)), 0);
  EXPECT_EQ(g_kept_payloads.size(), 1u);
  EXPECT_EQ(g_payloads_deleted, 1);
}

TEST_F(HostHooksTest, DeliveryAndAcknowledgementReachTheHost) {
  // Declared before the host because the acknowledgement service captures it by reference, so it
  // outlives the host that may write to it.
  std::vector<std::pair<int32_t, ObjectKey>> acknowledged;
  test::TestHost host;
  host.deliver_notification = [](std::unique_ptr<NotifPayload> payload) {
    // The session's rule: a payload of neither side is deleted.
    const int32_t view = dynamic_cast<KeyedNotifPayload&>(*payload).GetViewIndex();
    if (view == 1 || view == 2) g_kept_payloads.push_back(std::move(payload));
  };
  host.ready_for_delete = [&](int32_t view_index, ObjectKey key) { acknowledged.emplace_back(view_index, key); };
  DeliverNotification(NewPayload(2));
  DeliverNotification(NewPayload(0));
  EXPECT_EQ(g_kept_payloads.size(), 1u);
  // The payload for view 2 was kept and the one for view 0 was dropped by the service, so exactly
  // one deletion is counted.
  EXPECT_EQ(g_payloads_deleted, 1);
  SessionSendReadyForDelete(2, ObjectKey(0x08000500u));
  EXPECT_EQ(acknowledged, (std::vector<std::pair<int32_t, ObjectKey>>{{2, ObjectKey(0x08000500u)}}));
}

TEST_F(HostHooksTest, SetupHasFinishedExactlyAtStage26) {
  struct Case {
    int32_t stage;
    int32_t finished;
  };
  // The test is for equality, not for having reached the stage: 25 and 27 both count as
  // unfinished, so code that steps past 26 loses the finished answer.
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{25, 0}, Case{26, 1}, Case{27, 0}, Case{0, 0}}) {
    SetSetupStage(c.stage);
    EXPECT_EQ(GetSetupStage(), c.stage);
    EXPECT_EQ(IsSetupFinished(), c.finished) << c.stage;
  }
  SetSetupStage(25);
  AdvanceSetupStage();
  EXPECT_EQ(GetSetupStage(), 26);
  EXPECT_EQ(IsSetupFinished(), 1);
  // Advancing has no stop at 26. The stage moves past it and the set-up no longer counts as
  // finished.
  AdvanceSetupStage();
  EXPECT_EQ(IsSetupFinished(), 0);
}

}  // namespace
}  // namespace qor
