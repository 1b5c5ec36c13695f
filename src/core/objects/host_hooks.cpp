// The object model's calls to the current campaign's host, the host's defaults for what it is handed, and
// the set-up stage.
#include "core/objects/host_hooks.h"

#include <utility>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/base/host.h"
#include "core/objects/notif_payload.h"
// Only for deleting the events that no queue took.
#include "core/posting/event_base.h"

namespace qor {

namespace {

Host& CurrentHost() { return CurrentCampaign().GetHost(); }

}  // namespace

int32_t NextGameRootSerial(GameObj* object) {
  Campaign& campaign = CurrentCampaign();
  const CampaignObjects& objects = ObjectsOf(campaign);
  if (objects.root_numbering) {
    GameRoot* root = objects.running_root;
    return root != nullptr ? root->TakeNextInstanceNumber() : 0;
  }
  return campaign.GetHost().NextGameRootSerial(object);
}

int32_t NotificationsEnabled() { return CurrentHost().NotificationsEnabled(); }

// The unique_ptr arguments free whatever the host did not take.

int32_t PostNotification(std::unique_ptr<NotifPayload> payload) {
  return CurrentHost().PostNotification(std::move(payload));
}

int32_t NextCauseSerial() { return CurrentHost().NextCauseSerial(); }
int32_t NextRequestSerial() { return CurrentHost().NextRequestSerial(); }
int32_t GetStepCount() { return CurrentHost().GetStepCount(); }
int32_t GetGameDay() { return CurrentHost().GetGameDay(); }

void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) {
  CurrentHost().ScheduleTimerEvent(std::move(event), delay_days);
}

void PostCommandEvent(std::unique_ptr<EventBase> event) { CurrentHost().PostCommandEvent(std::move(event)); }

void PostTypeQueueEvent(std::unique_ptr<EventBase> event) { CurrentHost().PostTypeQueueEvent(std::move(event)); }

void DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  CurrentHost().DeliverNotification(std::move(payload));
}

void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  CurrentHost().SessionSendReadyForDelete(view_index, key);
}

// The host's defaults for the events and payloads it is handed (core/base/host.cpp has the others): they
// delete them, so they are defined here, where those types are complete.
int32_t Host::PostNotification(std::unique_ptr<NotifPayload>) { return 1; }
void Host::ScheduleTimerEvent(std::unique_ptr<EventBase>, int32_t) {}
void Host::PostCommandEvent(std::unique_ptr<EventBase>) {}
void Host::PostTypeQueueEvent(std::unique_ptr<EventBase>) {}
void Host::DeliverNotification(std::unique_ptr<NotifPayload>) {}

int32_t GetSetupStage() { return CurrentCampaign().GetSetupStage(); }
void SetSetupStage(int32_t stage) { CurrentCampaign().SetSetupStage(stage); }
void AdvanceSetupStage() { SetSetupStage(GetSetupStage() + 1); }
int32_t IsSetupFinished() { return GetSetupStage() == kSetupStageFinished ? 1 : 0; }

}  // namespace qor
