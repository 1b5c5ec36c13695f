// The one interface through which a campaign reaches what its host supplies: the driver's clock and
// queues, the players, the data folder, the resource modules, traces and the log.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/text_ref.h"

namespace qor {

namespace os {
struct ModuleTag;
}

class EventBase;
class GameObj;
class NotifPayload;
class NotifyContext;
struct PropertyTraceValues;

// The object model knows neither the step driver, the game manager nor the players: it asks the current
// campaign's host (see Campaign::SetHost). Every method's default is the answer given while no game runs,
// so data loading and set-up also work without a driver; a host overrides what it supplies. The free
// functions of core/base/host_hooks.h are the callers' entry points. Game thread only.
//
// Ownership: every method that is handed an event or a payload takes it; whatever a method does not keep
// is deleted when its argument goes out of scope, so nothing handed over can leak.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host();

  // The number of a new object while the campaign's running root does not number them; 0: the registry
  // numbers the object itself.
  virtual int32_t NextGameRootSerial(GameObj* object);
  // 1, so view handlers still run their trace hooks when no game manager exists.
  virtual int32_t NotificationsEnabled();
  // The game manager's numbering sink: 1 when it kept the payload or dropped it on purpose, 0 when it
  // refused it. 1 by default (the payload is deleted undelivered).
  virtual int32_t PostNotification(std::unique_ptr<NotifPayload> payload);
  // Each counts the manager's serial on and answers the new value; 0 by default.
  virtual int32_t NextCauseSerial();
  virtual int32_t NextRequestSerial();
  // 0 by default.
  virtual int32_t GetStepCount();
  virtual int32_t GetGameDay();
  // The timer queue (due on the current day plus the delay), the command queue and the immediate type
  // queue. By default the event is deleted.
  virtual void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days);
  virtual void PostCommandEvent(std::unique_ptr<EventBase> event);
  virtual void PostTypeQueueEvent(std::unique_ptr<EventBase> event);
  // Hands the payload to the controller of the side its view index names; deleted by default.
  virtual void DeliverNotification(std::unique_ptr<NotifPayload> payload);
  // The data folder of the running step driver; null by default.
  virtual const char* GetDataLocation();
  // Makes the controller of side 1 or 2 send a ReadyForDelete order for the key; nothing by default.
  virtual void SessionSendReadyForDelete(int32_t view_index, ObjectKey key);
  // Fills the zeroed buffer (of the given size) with the text of the reference; 0 when it has none. By
  // default the buffer stays empty (answer 1).
  virtual int LoadText(TextRef ref, int size, char* buffer);
  // The application's resource module in a slot; null by default (none loaded).
  virtual os::ModuleTag* FindResourceModule(int32_t slot);
  // Called by every view notification handler with its labels before it posts; nothing by default.
  virtual void TraceProperty(const GameObj& object, const char* notif_name, const char* property_name,
                             const PropertyTraceValues& values, const NotifyContext& ctx);
  // One line of the simulation's log, without its end of line; standard error by default.
  virtual void LogLine(const char* line);
};

// The host a campaign has while none is installed: every default answer. Stateless.
Host& DefaultHost();

}  // namespace qor
