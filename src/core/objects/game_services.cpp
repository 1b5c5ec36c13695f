// The game loop's "no game" answers and the campaign's part that holds its services.
#include "core/objects/game_services.h"

#include "core/base/campaign.h"
#include "core/objects/notif_payload.h"
// Only for deleting the events that no queue took.
#include "core/posting/event_base.h"

namespace qor {

GameServices::~GameServices() = default;

int32_t GameServices::NextGameRootSerial(GameObj*) { return 0; }
int32_t GameServices::NotificationsEnabled() { return 1; }
// The unique_ptr arguments free whatever is handed over.
int32_t GameServices::PostNotification(std::unique_ptr<NotifPayload>) { return 1; }
int32_t GameServices::NextCauseSerial() { return 0; }
int32_t GameServices::NextRequestSerial() { return 0; }
int32_t GameServices::GetStepCount() { return 0; }
int32_t GameServices::GetGameDay() { return 0; }
void GameServices::ScheduleTimerEvent(std::unique_ptr<EventBase>, int32_t) {}
void GameServices::PostCommandEvent(std::unique_ptr<EventBase>) {}
void GameServices::PostTypeQueueEvent(std::unique_ptr<EventBase>) {}
void GameServices::DeliverNotification(std::unique_ptr<NotifPayload>) {}
void GameServices::SessionSendReadyForDelete(int32_t, ObjectKey) {}
void GameServices::TraceProperty(const GameObj&, const char*, const char*, const PropertyTraceValues&,
                                 const NotifyContext&) {}

GameServices& DefaultGameServices() {
  static GameServices services;
  return services;
}

GameServices* InstallGameServices(Campaign& campaign, GameServices* services) {
  return campaign.Install<GameServices>(services);
}

}  // namespace qor
