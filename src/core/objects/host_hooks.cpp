// The object model's calls to the current campaign's game-loop services, and the set-up stage.
#include "core/objects/host_hooks.h"

#include <utility>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/objects/game_services.h"
#include "core/objects/notif_payload.h"
#include "core/posting/event_base.h"

namespace qor {

namespace {

// Each call looks up the current campaign afresh and forwards to its installed services or the
// default ones, so nothing is cached here and a change of campaign or services takes effect at the
// next call. NextGameRootSerial may instead draw on the campaign's running root. The set-up stage
// is kept by the campaign itself, so it needs no services.
GameServices& CurrentServices() { return CampaignGameServices(CurrentCampaign()); }

}  // namespace

int32_t NextGameRootSerial(GameObj* object) {
  Campaign& campaign = CurrentCampaign();
  const CampaignObjects& objects = ObjectsOf(campaign);
  // With root numbering on, the services are not asked even when no root runs; the 0 then leaves
  // numbering to the registry.
  if (objects.root_numbering) {
    GameRoot* root = objects.running_root;
    // A fresh root gives 0x500, then 0x501.
    return root != nullptr ? root->TakeNextInstanceNumber() : 0;
  }
  return CampaignGameServices(campaign).NextGameRootSerial(object);
}

int32_t NotificationsEnabled() { return CurrentServices().NotificationsEnabled(); }

// The unique_ptr arguments free whatever the services did not take.

int32_t PostNotification(std::unique_ptr<NotifPayload> payload) {
  // An answer of 0 does not hand the payload back, so the caller cannot post it again.
  return CurrentServices().PostNotification(std::move(payload));
}

int32_t NextCauseSerial() { return CurrentServices().NextCauseSerial(); }
int32_t NextRequestSerial() { return CurrentServices().NextRequestSerial(); }
int32_t GetStepCount() { return CurrentServices().GetStepCount(); }
int32_t GetGameDay() { return CurrentServices().GetGameDay(); }

void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) {
  CurrentServices().ScheduleTimerEvent(std::move(event), delay_days);
}

void PostCommandEvent(std::unique_ptr<EventBase> event) { CurrentServices().PostCommandEvent(std::move(event)); }

void PostTypeQueueEvent(std::unique_ptr<EventBase> event) { CurrentServices().PostTypeQueueEvent(std::move(event)); }

void DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  CurrentServices().DeliverNotification(std::move(payload));
}

void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  CurrentServices().SessionSendReadyForDelete(view_index, key);
}

int32_t GetSetupStage() { return CurrentCampaign().GetSetupStage(); }
void SetSetupStage(int32_t stage) { CurrentCampaign().SetSetupStage(stage); }
void AdvanceSetupStage() { SetSetupStage(GetSetupStage() + 1); }
// Equality matters: stage 27, a load in progress, is above 26 but must not count as finished.
int32_t IsSetupFinished() { return GetSetupStage() == kSetupStageFinished ? 1 : 0; }

}  // namespace qor
