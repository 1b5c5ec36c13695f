// The hook pointers, their wrappers with the answers given while nothing is installed, and the set-up stage.
#include "core/objects/host_hooks.h"

#include <utility>

#include "core/objects/notif_payload.h"
// Only for deleting the events that no queue took.
#include "sim/posting/event_base.h"

namespace qor {

namespace {

struct HostHooks {
  NextGameRootSerialHook next_game_root_serial = nullptr;
  NotificationsEnabledHook notifications_enabled = nullptr;
  PostNotificationHook post_notification = nullptr;
  CounterHook next_cause_serial = nullptr;
  CounterHook next_request_serial = nullptr;
  CounterHook get_step_count = nullptr;
  CounterHook get_game_day = nullptr;
  ScheduleTimerEventHook schedule_timer_event = nullptr;
  PostEventHook post_command_event = nullptr;
  PostEventHook post_type_queue_event = nullptr;
  DeliverNotificationHook deliver_notification = nullptr;
  SessionSendReadyForDeleteHook session_send_ready_for_delete = nullptr;
};

HostHooks g_hooks;

// Nothing runs before a campaign exists.
int32_t g_setup_stage = 1;

int32_t CallCounter(CounterHook hook) { return hook != nullptr ? hook() : 0; }

}  // namespace

void InstallNextGameRootSerialHook(NextGameRootSerialHook hook) { g_hooks.next_game_root_serial = hook; }
void InstallNotificationsEnabledHook(NotificationsEnabledHook hook) { g_hooks.notifications_enabled = hook; }
void InstallPostNotificationHook(PostNotificationHook hook) { g_hooks.post_notification = hook; }
void InstallNextCauseSerialHook(CounterHook hook) { g_hooks.next_cause_serial = hook; }
void InstallNextRequestSerialHook(CounterHook hook) { g_hooks.next_request_serial = hook; }
void InstallGetStepCountHook(CounterHook hook) { g_hooks.get_step_count = hook; }
void InstallGetGameDayHook(CounterHook hook) { g_hooks.get_game_day = hook; }
void InstallScheduleTimerEventHook(ScheduleTimerEventHook hook) { g_hooks.schedule_timer_event = hook; }
void InstallPostCommandEventHook(PostEventHook hook) { g_hooks.post_command_event = hook; }
void InstallPostTypeQueueEventHook(PostEventHook hook) { g_hooks.post_type_queue_event = hook; }
void InstallDeliverNotificationHook(DeliverNotificationHook hook) { g_hooks.deliver_notification = hook; }
void InstallSessionSendReadyForDeleteHook(SessionSendReadyForDeleteHook hook) {
  g_hooks.session_send_ready_for_delete = hook;
}

int32_t NextGameRootSerial(GameObj* object) {
  return g_hooks.next_game_root_serial != nullptr ? g_hooks.next_game_root_serial(object) : 0;
}

int32_t NotificationsEnabled() {
  return g_hooks.notifications_enabled != nullptr ? g_hooks.notifications_enabled() : 1;
}

// The unique_ptr arguments free whatever a hook did not take, and everything when none is installed.

int32_t PostNotification(std::unique_ptr<NotifPayload> payload) {
  if (g_hooks.post_notification == nullptr) {
    return 1;
  }
  return g_hooks.post_notification(std::move(payload));
}

int32_t NextCauseSerial() { return CallCounter(g_hooks.next_cause_serial); }
int32_t NextRequestSerial() { return CallCounter(g_hooks.next_request_serial); }
int32_t GetStepCount() { return CallCounter(g_hooks.get_step_count); }
int32_t GetGameDay() { return CallCounter(g_hooks.get_game_day); }

void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) {
  if (g_hooks.schedule_timer_event != nullptr) {
    g_hooks.schedule_timer_event(std::move(event), delay_days);
  }
}

void PostCommandEvent(std::unique_ptr<EventBase> event) {
  if (g_hooks.post_command_event != nullptr) {
    g_hooks.post_command_event(std::move(event));
  }
}

void PostTypeQueueEvent(std::unique_ptr<EventBase> event) {
  if (g_hooks.post_type_queue_event != nullptr) {
    g_hooks.post_type_queue_event(std::move(event));
  }
}

void DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  if (g_hooks.deliver_notification != nullptr) {
    g_hooks.deliver_notification(std::move(payload));
  }
}

void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  if (g_hooks.session_send_ready_for_delete != nullptr) {
    g_hooks.session_send_ready_for_delete(view_index, key);
  }
}

int32_t GetSetupStage() { return g_setup_stage; }
void SetSetupStage(int32_t stage) { g_setup_stage = stage; }
void AdvanceSetupStage() { ++g_setup_stage; }
int32_t IsSetupFinished() { return g_setup_stage == kSetupStageFinished ? 1 : 0; }

}  // namespace qor
