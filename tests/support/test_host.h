// A host for tests, set service by service, over whatever host the campaign had before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/host.h"
#include "core/objects/notif_payload.h"
#include "core/objects/property_sync.h"
#include "os/win32_resources.h"
#include "core/posting/event_base.h"

namespace qor::test {

// While it lives it is the host of the campaign that was current when it was made. A service whose slot
// is set answers through it; every other one asks the host that was installed before, so fixtures stack
// (a world collecting notifications under a pump that runs the events). Hosts go in the reverse order of
// their making; one that goes out of turn unlinks itself from the stack.
class TestHost : public Host {
 public:
  TestHost() : TestHost(CurrentCampaign()) {}
  explicit TestHost(Campaign& campaign);
  ~TestHost() override;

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
  std::function<const char*()> data_location;
  std::function<void(int32_t, ObjectKey)> ready_for_delete;
  std::function<int(TextRef, int, char*)> load_text;
  std::function<os::HMODULE(int32_t)> find_resource_module;
  std::function<void(const GameObj&, const char*, const char*, const PropertyTraceValues&, const NotifyContext&)>
      trace_property;
  std::function<void(const char*)> log_line;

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
  const char* GetDataLocation() override;
  void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) override;
  int LoadText(TextRef ref, int size, char* buffer) override;
  os::HMODULE FindResourceModule(int32_t slot) override;
  void TraceProperty(const GameObj& object, const char* notif_name, const char* property_name,
                     const PropertyTraceValues& values, const NotifyContext& ctx) override;
  void LogLine(const char* line) override;

  // The campaign the host serves.
  Campaign& campaign() const { return *campaign_; }

 protected:
  // The host installed before this one.
  Host& previous() const { return *previous_; }
  // Takes the host off its campaign (once); a derived host does so before its members go.
  void Uninstall();

 private:
  Campaign* campaign_;
  Host* previous_;
  bool installed_ = true;
};

}  // namespace qor::test
