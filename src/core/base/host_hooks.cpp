// The hook pointers, their wrappers with the answers given while nothing is installed, and the set-up stage.
#include "core/base/host_hooks.h"

#include <utility>

#include "core/base/check_result.h"
#include "core/objects/notif_payload.h"
#include "core/base/sim_log.h"
#include "data/rules/rules_mgr.h"
#include "world/manu_mgr.h"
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
  GetDataLocationHook get_data_location = nullptr;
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
void InstallGetDataLocationHook(GetDataLocationHook hook) { g_hooks.get_data_location = hook; }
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

const char* GetDataLocation() {
  return g_hooks.get_data_location != nullptr ? g_hooks.get_data_location() : nullptr;
}

void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  if (g_hooks.session_send_ready_for_delete != nullptr) {
    g_hooks.session_send_ready_for_delete(view_index, key);
  }
}

// The interface calls these outside any event, so an estimate the checked arithmetic cannot make is
// answered as a failed query here instead of escaping into the window code.
namespace {

template <class Query>
int32_t AskRules(bool valid_argument, CheckResult* result, int32_t* day, Query query) {
  if (result == nullptr || day == nullptr) return 0;
  result->SetAccepted();
  *day = 0;
  if (!valid_argument) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) return 1;
  if (!RunGuarded("interface query", 0, [&] {
        query(*rules);
        return 1;
      })) {
    result->SetGeneral(kReasonCheckFailed);
    *day = 0;
    return 0;
  }
  return 1;
}

}  // namespace

int32_t QueryBuildCompletionDay(const GameObj* manager, CheckResult* result, int32_t* day) {
  const auto* queue = dynamic_cast<const ManuMgr*>(manager);
  return AskRules(queue != nullptr, result, day,
                  [&](const RulesMgr& rules) { rules.GetBuildCompletionDay(*queue, result, day); });
}

int32_t GetObjectTravelEta(const GameObj* object, CheckResult* result, int32_t* day) {
  return AskRules(object != nullptr, result, day,
                  [&](const RulesMgr& rules) { rules.GetArrivalDay(*object, result, day); });
}

int32_t GetSetupStage() { return g_setup_stage; }
void SetSetupStage(int32_t stage) { g_setup_stage = stage; }
void AdvanceSetupStage() { ++g_setup_stage; }
int32_t IsSetupFinished() { return g_setup_stage == kSetupStageFinished ? 1 : 0; }

}  // namespace qor
