// The services of the game loop that the object model asks for: object serials, notifications, cause and
// request serials, the step and the day, the three event queues and the players' acknowledgements.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/object_key.h"

namespace qor {

class EventBase;
class GameObj;
class NotifPayload;
class NotifyContext;
struct PropertyTraceValues;

// The object model knows neither the step driver, the game manager nor the players: it asks the current
// campaign's game-loop services, which the game manager implements (GameManagerServices,
// sim/game_manager.h). Every method's default is the answer given while no game runs, so data loading and
// set-up also work without a game; an implementation overrides what it supplies. The free functions of
// core/objects/host_hooks.h are the callers' entry points. Game thread only. The services are a part the
// campaign does not own: their owner installs them (InstallGameServices) and puts back the ones they
// replaced before it goes.
//
// Ownership: every method that is handed an event or a payload takes it; whatever a method does not keep
// is deleted when its argument goes out of scope, so nothing handed over can leak.
class GameServices : public CampaignPart {
 public:
  GameServices() = default;
  ~GameServices() override;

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
  // Makes the controller of side 1 or 2 send a ReadyForDelete order for the key; nothing by default.
  virtual void SessionSendReadyForDelete(int32_t view_index, ObjectKey key);
  // Called by every view notification handler with its labels before it posts; nothing by default.
  virtual void TraceProperty(const GameObj& object, const char* notif_name, const char* property_name,
                             const PropertyTraceValues& values, const NotifyContext& ctx);
};

// The services a campaign has while none is installed: every answer of "no game". Stateless.
GameServices& DefaultGameServices();

// The campaign's game-loop services; the default ones while none is installed. Inline: every property
// handler asks it.
inline GameServices& CampaignGameServices(const Campaign& campaign) {
  GameServices* services = campaign.Find<GameServices>();
  return services != nullptr ? *services : DefaultGameServices();
}
// Installs the services on the campaign (null: none, the default answers) and answers the ones they
// replace (null when there were none).
GameServices* InstallGameServices(Campaign& campaign, GameServices* services);

}  // namespace qor
