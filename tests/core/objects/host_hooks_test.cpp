// Host hooks: the answers without a hook, the hand-over to installed hooks, ownership, the set-up stage.
#include "core/objects/host_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/base/data_location.h"
#include "core/objects/notif_payload.h"
#include "sim/posting/event_base.h"

namespace qor {
namespace {

int g_events_deleted = 0;
int g_payloads_deleted = 0;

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

void InstallNoHooks() {
  InstallNextGameRootSerialHook(nullptr);
  InstallNotificationsEnabledHook(nullptr);
  InstallPostNotificationHook(nullptr);
  InstallNextCauseSerialHook(nullptr);
  InstallNextRequestSerialHook(nullptr);
  InstallGetStepCountHook(nullptr);
  InstallGetGameDayHook(nullptr);
  InstallScheduleTimerEventHook(nullptr);
  InstallPostCommandEventHook(nullptr);
  InstallPostTypeQueueEventHook(nullptr);
  InstallDeliverNotificationHook(nullptr);
  InstallGetDataLocationHook(nullptr);
  InstallSessionSendReadyForDeleteHook(nullptr);
}

class HostHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallNoHooks();
    g_events_deleted = 0;
    g_payloads_deleted = 0;
  }
  void TearDown() override {
    InstallNoHooks();
    g_kept_events.clear();
    g_kept_payloads.clear();
    g_delays.clear();
    SetSetupStage(1);
  }
};

TEST_F(HostHooksTest, WithoutHooksEveryWrapperGivesItsFixedAnswer) {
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
  EXPECT_EQ(PostNotification(nullptr), 1);
  DeliverNotification(NewPayload(0));
  DeliverNotification(NewPayload(2));
  EXPECT_EQ(g_payloads_deleted, 3);
  ScheduleTimerEvent(NewEvent(), 5);
  PostCommandEvent(NewEvent());
  PostTypeQueueEvent(NewEvent());
  PostTypeQueueEvent(nullptr);
  EXPECT_EQ(g_events_deleted, 3);
}

TEST_F(HostHooksTest, InstalledCountersAndQueriesAnswerForTheHost) {
  InstallNextGameRootSerialHook([](GameObj* object) { return object == nullptr ? 1280 : -1; });
  InstallNotificationsEnabledHook([] { return 0; });
  InstallNextCauseSerialHook([] { return 11; });
  InstallNextRequestSerialHook([] { return 12; });
  InstallGetStepCountHook([] { return 13; });
  InstallGetGameDayHook([] { return 14; });
  InstallGetDataLocationHook([] { return "C:\\QORV\\DATA"; });
  EXPECT_EQ(NextGameRootSerial(nullptr), 1280);
  EXPECT_EQ(NotificationsEnabled(), 0);
  EXPECT_EQ(NextCauseSerial(), 11);
  EXPECT_EQ(NextRequestSerial(), 12);
  EXPECT_EQ(GetStepCount(), 13);
  EXPECT_EQ(GetGameDay(), 14);
  EXPECT_STREQ(GetDataLocation(), "C:\\QORV\\DATA");

  // Installing again replaces the hook; installing null restores the answer without one.
  InstallGetGameDayHook([] { return 15; });
  EXPECT_EQ(GetGameDay(), 15);
  InstallGetGameDayHook(nullptr);
  EXPECT_EQ(GetGameDay(), 0);
}

TEST_F(HostHooksTest, EventHooksTakeTheEventsTheyKeep) {
  InstallScheduleTimerEventHook([](std::unique_ptr<EventBase> event, int32_t delay) {
    g_delays.push_back(delay);
    g_kept_events.push_back(std::move(event));
  });
  InstallPostCommandEventHook(
      [](std::unique_ptr<EventBase> event) { g_kept_events.push_back(std::move(event)); });
  InstallPostTypeQueueEventHook([](std::unique_ptr<EventBase>) {});  // a queue that takes nothing
  ScheduleTimerEvent(NewEvent(), 7);
  PostCommandEvent(NewEvent());
  PostTypeQueueEvent(NewEvent());
  EXPECT_EQ(g_kept_events.size(), 2u);
  EXPECT_EQ(g_delays, std::vector<int32_t>{7});
  EXPECT_EQ(g_events_deleted, 1);
  g_kept_events.clear();
  EXPECT_EQ(g_events_deleted, 3);
}

TEST_F(HostHooksTest, TheSinkAnswersAndWhatItRefusesIsFreed) {
  InstallPostNotificationHook([](std::unique_ptr<NotifPayload> payload) -> int32_t {
    if (dynamic_cast<KeyedNotifPayload&>(*payload).GetViewIndex() != 1) return 0;
    g_kept_payloads.push_back(std::move(payload));
    return 1;
  });
  EXPECT_EQ(PostNotification(NewPayload(1)), 1);
  EXPECT_EQ(PostNotification(NewPayload(2)), 0);
  EXPECT_EQ(g_kept_payloads.size(), 1u);
  EXPECT_EQ(g_payloads_deleted, 1);
}

TEST_F(HostHooksTest, DeliveryAndAcknowledgementReachTheirHooks) {
  static std::vector<std::pair<int32_t, ObjectKey>> acknowledged;
  acknowledged.clear();
  InstallDeliverNotificationHook([](std::unique_ptr<NotifPayload> payload) {
    // The session's rule: a payload of neither side is deleted.
    const int32_t view = dynamic_cast<KeyedNotifPayload&>(*payload).GetViewIndex();
    if (view == 1 || view == 2) g_kept_payloads.push_back(std::move(payload));
  });
  InstallSessionSendReadyForDeleteHook(
      [](int32_t view_index, ObjectKey key) { acknowledged.emplace_back(view_index, key); });
  DeliverNotification(NewPayload(2));
  DeliverNotification(NewPayload(0));
  EXPECT_EQ(g_kept_payloads.size(), 1u);
  EXPECT_EQ(g_payloads_deleted, 1);
  SessionSendReadyForDelete(2, ObjectKey(0x08000500u));
  EXPECT_EQ(acknowledged, (std::vector<std::pair<int32_t, ObjectKey>>{{2, ObjectKey(0x08000500u)}}));
}

TEST_F(HostHooksTest, SetupHasFinishedExactlyAtStage26) {
  struct Case {
    int32_t stage;
    int32_t finished;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{25, 0}, Case{26, 1}, Case{27, 0}, Case{0, 0}}) {
    SetSetupStage(c.stage);
    EXPECT_EQ(GetSetupStage(), c.stage);
    EXPECT_EQ(IsSetupFinished(), c.finished) << c.stage;
  }
  SetSetupStage(25);
  AdvanceSetupStage();
  EXPECT_EQ(GetSetupStage(), 26);
  EXPECT_EQ(IsSetupFinished(), 1);
  AdvanceSetupStage();
  EXPECT_EQ(IsSetupFinished(), 0);
}

}  // namespace
}  // namespace qor
