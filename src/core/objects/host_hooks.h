// The object model's calls to the game loop (the game manager, the driver and the players) and the set-up
// stage.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"

namespace qor {

class EventBase;
class GameObj;
class NotifPayload;

// The object model's entry points to the game loop: each asks the current campaign's game-loop services
// (core/objects/game_services.h), whose defaults are the answers given while no game runs. All of it runs on the game thread. Every
// entry point that is handed an event or a payload takes it.

// The running GameRoot's next instance number, counted on, once the campaign's root numbers objects
// (new-game stage 2, a load); else the services' answer. 0: the registry numbers the object itself.
int32_t NextGameRootSerial(GameObj* object);
// 1 without a game, so view handlers still run their trace hooks when no game manager exists.
int32_t NotificationsEnabled();
// Hands the payload to the game manager's numbering sink. 1 without a game (the payload is
// deleted undelivered); otherwise the sink's answer.
int32_t PostNotification(std::unique_ptr<NotifPayload> payload);
// Each counts the manager's serial on and answers the new value; 0 without a game. All
// notifications of one action share one cause serial.
int32_t NextCauseSerial();
int32_t NextRequestSerial();
// 0 without a game.
int32_t GetStepCount();
// The current game day, base of due days and estimates; 0 without a game.
int32_t GetGameDay();
// Files the event in the timer queue, due on the current day plus the delay.
void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days);
void PostCommandEvent(std::unique_ptr<EventBase> event);
// The immediate queue, where the change events of master hooks go.
void PostTypeQueueEvent(std::unique_ptr<EventBase> event);
// Hands the payload to the controller of the side its view index names.
void DeliverNotification(std::unique_ptr<NotifPayload> payload);
// Makes the controller of side 1 or 2 send a ReadyForDelete order for the key; nothing without a game.
void SessionSendReadyForDelete(int32_t view_index, ObjectKey key);

// The current campaign's new-game progress: 1 after a campaign's teardown (and at start-up), 2 when a new
// game begins, 2..25 while the set-up stages run, 26 when set-up has finished, 27 while a saved campaign loads. Events
// and notifications are posted only once set-up has finished.
inline constexpr int32_t kSetupStageFinished = 26;
int32_t GetSetupStage();
void SetSetupStage(int32_t stage);
void AdvanceSetupStage();
// 1 exactly when the stage is 26.
int32_t IsSetupFinished();

}  // namespace qor
