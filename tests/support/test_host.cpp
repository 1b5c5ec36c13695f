// The stacking test game-loop services.
#include "support/test_host.h"

#include <utility>

namespace qor::test {

// The slots are declared before campaign_ and previous_, so they are already constructed, and
// empty, when InstallGameServices puts this object in place. The same call hands back what it
// replaced, which becomes the link to the services below; a null one is kept and previous()
// substitutes the defaults.
TestGameServices::TestGameServices(Campaign& campaign)
    : campaign_(&campaign), previous_(InstallGameServices(campaign, this)) {}

// The body runs before any member is destroyed, so the slots and the link are still whole while
// the services are taken off.
TestGameServices::~TestGameServices() { Uninstall(); }

void TestGameServices::Uninstall() {
  // A derived fake may have called this already; the destructor's second call must not touch the
  // stack again.
  if (!installed_) return;
  installed_ = false;
  if (&CampaignGameServices(*campaign_) == this) {
    InstallGameServices(*campaign_, previous_);
    return;
  }
  // Something was installed on top, so the campaign keeps its current services and only the link
  // over this object changes. With A, B and C made in that order and B going first, the walk
  // starts at C, finds its previous_ is B and points it at A; otherwise C would later reinstall a
  // destroyed B.
  for (auto* above = dynamic_cast<TestGameServices*>(&CampaignGameServices(*campaign_)); above != nullptr;
       above = dynamic_cast<TestGameServices*>(above->previous_)) {
    if (above->previous_ == this) {
      above->previous_ = previous_;
      return;
    }
  }
}

int32_t TestGameServices::NextGameRootSerial(GameObj* object) {
  // An empty std::function tests false. previous() may itself be a TestGameServices applying the
  // same rule, so the topmost set slot answers.
  return next_game_root_serial ? next_game_root_serial(object) : previous().NextGameRootSerial(object);
}

int32_t TestGameServices::NotificationsEnabled() {
  return notifications_enabled ? notifications_enabled() : previous().NotificationsEnabled();
}

int32_t TestGameServices::PostNotification(std::unique_ptr<NotifPayload> payload) {
  // Only the chosen branch is evaluated, so the payload is moved once.
  return post_notification ? post_notification(std::move(payload)) : previous().PostNotification(std::move(payload));
}

int32_t TestGameServices::NextCauseSerial() { return next_cause_serial ? next_cause_serial() : previous().NextCauseSerial(); }

int32_t TestGameServices::NextRequestSerial() {
  return next_request_serial ? next_request_serial() : previous().NextRequestSerial();
}

int32_t TestGameServices::GetStepCount() { return step_count ? step_count() : previous().GetStepCount(); }

int32_t TestGameServices::GetGameDay() { return game_day ? game_day() : previous().GetGameDay(); }

void TestGameServices::ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) {
  // The event goes to exactly one owner: the slot, or the services below.
  if (schedule_timer_event) {
    schedule_timer_event(std::move(event), delay_days);
  } else {
    previous().ScheduleTimerEvent(std::move(event), delay_days);
  }
}

void TestGameServices::PostCommandEvent(std::unique_ptr<EventBase> event) {
  if (post_command_event) {
    post_command_event(std::move(event));
  } else {
    previous().PostCommandEvent(std::move(event));
  }
}

void TestGameServices::PostTypeQueueEvent(std::unique_ptr<EventBase> event) {
  if (post_type_queue_event) {
    post_type_queue_event(std::move(event));
  } else {
    previous().PostTypeQueueEvent(std::move(event));
  }
}

void TestGameServices::DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  if (deliver_notification) {
    deliver_notification(std::move(payload));
  } else {
    previous().DeliverNotification(std::move(payload));
  }
}

void TestGameServices::SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  if (ready_for_delete) {
    ready_for_delete(view_index, key);
  } else {
    previous().SessionSendReadyForDelete(view_index, key);
  }
}

void TestGameServices::TraceProperty(const GameObj& object, const char* notif_name, const char* property_name,
                                     const PropertyTraceValues& values, const NotifyContext& ctx) {
  if (trace_property) {
    trace_property(object, notif_name, property_name, values, ctx);
  } else {
    previous().TraceProperty(object, notif_name, property_name, values, ctx);
  }
}

}  // namespace qor::test
