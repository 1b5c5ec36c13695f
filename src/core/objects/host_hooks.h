// The process-wide hooks through which the object model reaches the driver, the game flow and the players.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"

namespace qor {

class EventBase;
class GameObj;
class NotifPayload;

// The object model knows neither the game manager nor the players. The host installs plain function
// pointers here, and the object model calls them through the wrappers below, each of which has a
// fixed answer while nothing is installed, so data loading and set-up also work without a driver.
// Installing replaces the previous function; installing null restores the no-hook answer.
// All of it runs on the game thread.
//
// Ownership: every wrapper that is handed an event or a payload takes it. A hook that accepts it
// moves it out of its argument; whatever is left when the hook returns, or everything when no hook
// is installed, is deleted by the wrapper, so nothing handed over can leak.

using NextGameRootSerialHook = int32_t (*)(GameObj* object);
using NotificationsEnabledHook = int32_t (*)();
// Answers 1 when the sink kept the payload, 0 when it refused it (the payload is then deleted).
using PostNotificationHook = int32_t (*)(std::unique_ptr<NotifPayload> payload);
using CounterHook = int32_t (*)();
using ScheduleTimerEventHook = void (*)(std::unique_ptr<EventBase> event, int32_t delay_days);
using PostEventHook = void (*)(std::unique_ptr<EventBase> event);
using DeliverNotificationHook = void (*)(std::unique_ptr<NotifPayload> payload);
using SessionSendReadyForDeleteHook = void (*)(int32_t view_index, ObjectKey key);

void InstallNextGameRootSerialHook(NextGameRootSerialHook hook);
void InstallNotificationsEnabledHook(NotificationsEnabledHook hook);
void InstallPostNotificationHook(PostNotificationHook hook);
void InstallNextCauseSerialHook(CounterHook hook);
void InstallNextRequestSerialHook(CounterHook hook);
void InstallGetStepCountHook(CounterHook hook);
void InstallGetGameDayHook(CounterHook hook);
void InstallScheduleTimerEventHook(ScheduleTimerEventHook hook);
void InstallPostCommandEventHook(PostEventHook hook);
void InstallPostTypeQueueEventHook(PostEventHook hook);
void InstallDeliverNotificationHook(DeliverNotificationHook hook);
void InstallSessionSendReadyForDeleteHook(SessionSendReadyForDeleteHook hook);

// The running GameRoot's next instance number, counted on; 0 without a hook, and the registry then
// numbers the object itself.
int32_t NextGameRootSerial(GameObj* object);
// 1 without a hook, so view handlers still run their trace hooks when no game manager exists.
int32_t NotificationsEnabled();
// Hands the payload to the game manager's numbering sink. 1 without a hook (the payload is
// deleted undelivered); otherwise the sink's answer.
int32_t PostNotification(std::unique_ptr<NotifPayload> payload);
// Each counts the manager's serial on and answers the new value; 0 without a hook. All
// notifications of one action share one cause serial.
int32_t NextCauseSerial();
int32_t NextRequestSerial();
// 0 without a hook.
int32_t GetStepCount();
// The current game day, base of due days and estimates; 0 without a hook.
int32_t GetGameDay();
// Files the event in the timer queue, due on the current day plus the delay.
void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days);
void PostCommandEvent(std::unique_ptr<EventBase> event);
// The immediate queue, where the change events of master hooks go.
void PostTypeQueueEvent(std::unique_ptr<EventBase> event);
// Hands the payload to the controller of the side its view index names.
void DeliverNotification(std::unique_ptr<NotifPayload> payload);
// Makes the controller of side 1 or 2 send a ReadyForDelete order for the key; nothing without a hook.
void SessionSendReadyForDelete(int32_t view_index, ObjectKey key);

// New-game progress: 1 after a campaign's teardown (and at start-up), 2 when a new game begins, 2..25
// while the set-up stages run, 26 when set-up has finished, 27 while a saved campaign loads. Events
// and notifications are posted only once set-up has finished.
inline constexpr int32_t kSetupStageFinished = 26;
int32_t GetSetupStage();
void SetSetupStage(int32_t stage);
void AdvanceSetupStage();
// 1 exactly when the stage is 26.
int32_t IsSetupFinished();

}  // namespace qor
