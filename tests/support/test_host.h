// Game-loop services for tests, set service by service, over whatever services the campaign had before;
// and a test's whole host, those services with a test platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/campaign.h"
#include "core/objects/game_services.h"
#include "core/objects/notif_payload.h"
#include "core/objects/property_sync.h"
#include "os/win32_resources.h"
#include "core/posting/event_base.h"
#include "support/test_platform.h"

namespace qor::test {

// While it lives it is the game-loop services of the campaign that was current when it was made. A
// service whose slot is set answers through it; every other one asks the services installed before (the
// answers of "no game" when there were none), so fixtures stack (a world collecting notifications under a
// pump that runs the events). They go in the reverse order of their making; one that goes out of turn
// unlinks itself from the stack.
class TestGameServices : public GameServices {
 public:
  TestGameServices() : TestGameServices(CurrentCampaign()) {}
  explicit TestGameServices(Campaign& campaign);
  ~TestGameServices() override;

  std::function<int32_t(GameObj*)> next_game_root_serial;
  std::function<int32_t()> notifications_enabled;
  std::function<int32_t(std::unique_ptr<NotifPayload>)> post_notification;
  std::function<int32_t()> next_cause_serial;
  std::function<int32_t()> next_request_serial;
  std::function<int32_t()> step_count;
  std::function<int32_t()> game_day;
  std::function<void(std::unique_ptr<EventBase>, int32_t)> schedule_timer_event;
  std::function<void(std::unique_ptr<EventBase>)> post_command_event;
  std::function<void(std::unique_ptr<EventBase>)> post_type_queue_event;
  std::function<void(std::unique_ptr<NotifPayload>)> deliver_notification;
  std::function<void(int32_t, ObjectKey)> ready_for_delete;
  std::function<void(const GameObj&, const char*, const char*, const PropertyTraceValues&, const NotifyContext&)>
      trace_property;

  int32_t NextGameRootSerial(GameObj* object) override;
  int32_t NotificationsEnabled() override;
  int32_t PostNotification(std::unique_ptr<NotifPayload> payload) override;
  int32_t NextCauseSerial() override;
  int32_t NextRequestSerial() override;
  int32_t GetStepCount() override;
  int32_t GetGameDay() override;
  void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) override;
  void PostCommandEvent(std::unique_ptr<EventBase> event) override;
  void PostTypeQueueEvent(std::unique_ptr<EventBase> event) override;
  void DeliverNotification(std::unique_ptr<NotifPayload> payload) override;
  void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) override;
  void TraceProperty(const GameObj& object, const char* notif_name, const char* property_name,
                     const PropertyTraceValues& values, const NotifyContext& ctx) override;

  // The campaign the services serve.
  Campaign& campaign() const { return *campaign_; }

 protected:
  // The services installed before these ones.
  GameServices& previous() const { return previous_ != nullptr ? *previous_ : DefaultGameServices(); }
  // Takes the services off their campaign (once); a derived fake does so before its members go.
  void Uninstall();

 private:
  Campaign* campaign_;
  // Null: none were installed.
  GameServices* previous_;
  bool installed_ = true;
};

// Both fakes on one campaign, for a test that stands in for the whole host: the game loop's services
// and the platform's, each slot set on its own fake's side.
class TestHost : public TestGameServices, public TestPlatform {
 public:
  TestHost() : TestHost(CurrentCampaign()) {}
  explicit TestHost(Campaign& campaign) : TestGameServices(campaign), TestPlatform(campaign) {}

  Campaign& campaign() const { return TestGameServices::campaign(); }
};

}  // namespace qor::test
