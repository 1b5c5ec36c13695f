// The object model's calls to the current campaign's host, the interface's rule queries, and the set-up stage.
#include "core/base/host_hooks.h"

#include <utility>

#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "core/objects/game_root.h"
#include "core/base/host.h"
#include "core/objects/notif_payload.h"
#include "core/base/sim_log.h"
#include "data/rules/rules_mgr.h"
#include "world/manu_mgr.h"
// Only for deleting the events that no queue took.
#include "sim/posting/event_base.h"

namespace qor {

namespace {

Host& CurrentHost() { return CurrentCampaign().GetHost(); }

}  // namespace

int32_t NextGameRootSerial(GameObj* object) {
  Campaign& campaign = CurrentCampaign();
  if (campaign.GetRootNumbering()) {
    GameRoot* root = campaign.GetRunningRoot();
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

const char* GetDataLocation() { return CurrentHost().GetDataLocation(); }

void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  CurrentHost().SessionSendReadyForDelete(view_index, key);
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

int32_t GetSetupStage() { return CurrentCampaign().GetSetupStage(); }
void SetSetupStage(int32_t stage) { CurrentCampaign().SetSetupStage(stage); }
void AdvanceSetupStage() { SetSetupStage(GetSetupStage() + 1); }
int32_t IsSetupFinished() { return GetSetupStage() == kSetupStageFinished ? 1 : 0; }

}  // namespace qor
