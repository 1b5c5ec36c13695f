// The stacking test host.
#include "support/test_host.h"

#include <utility>

namespace qor::test {

TestHost::TestHost(Campaign& campaign) : campaign_(&campaign), previous_(campaign.SetHost(this)) {}

TestHost::~TestHost() { Uninstall(); }

void TestHost::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  if (&campaign_->GetHost() == this) {
    campaign_->SetHost(previous_);
    return;
  }
  for (auto* above = dynamic_cast<TestHost*>(&campaign_->GetHost()); above != nullptr;
       above = dynamic_cast<TestHost*>(above->previous_)) {
    if (above->previous_ == this) {
      above->previous_ = previous_;
      return;
    }
  }
}

int32_t TestHost::NextGameRootSerial(GameObj* object) {
  return next_game_root_serial ? next_game_root_serial(object) : previous_->NextGameRootSerial(object);
}

int32_t TestHost::NotificationsEnabled() {
  return notifications_enabled ? notifications_enabled() : previous_->NotificationsEnabled();
}

int32_t TestHost::PostNotification(std::unique_ptr<NotifPayload> payload) {
  return post_notification ? post_notification(std::move(payload)) : previous_->PostNotification(std::move(payload));
}

int32_t TestHost::NextCauseSerial() { return next_cause_serial ? next_cause_serial() : previous_->NextCauseSerial(); }

int32_t TestHost::NextRequestSerial() {
  return next_request_serial ? next_request_serial() : previous_->NextRequestSerial();
}

int32_t TestHost::GetStepCount() { return step_count ? step_count() : previous_->GetStepCount(); }

int32_t TestHost::GetGameDay() { return game_day ? game_day() : previous_->GetGameDay(); }

void TestHost::ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) {
  if (schedule_timer_event) {
    schedule_timer_event(std::move(event), delay_days);
  } else {
    previous_->ScheduleTimerEvent(std::move(event), delay_days);
  }
}

void TestHost::PostCommandEvent(std::unique_ptr<EventBase> event) {
  if (post_command_event) {
    post_command_event(std::move(event));
  } else {
    previous_->PostCommandEvent(std::move(event));
  }
}

void TestHost::PostTypeQueueEvent(std::unique_ptr<EventBase> event) {
  if (post_type_queue_event) {
    post_type_queue_event(std::move(event));
  } else {
    previous_->PostTypeQueueEvent(std::move(event));
  }
}

void TestHost::DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  if (deliver_notification) {
    deliver_notification(std::move(payload));
  } else {
    previous_->DeliverNotification(std::move(payload));
  }
}

const char* TestHost::GetDataLocation() { return data_location ? data_location() : previous_->GetDataLocation(); }

void TestHost::SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  if (ready_for_delete) {
    ready_for_delete(view_index, key);
  } else {
    previous_->SessionSendReadyForDelete(view_index, key);
  }
}

int TestHost::LoadText(TextRef ref, int size, char* buffer) {
  return load_text ? load_text(ref, size, buffer) : previous_->LoadText(ref, size, buffer);
}

os::HMODULE TestHost::FindResourceModule(int32_t slot) {
  return find_resource_module ? find_resource_module(slot) : previous_->FindResourceModule(slot);
}

void TestHost::TraceProperty(const GameObj& object, const char* notif_name, const char* property_name,
                             const PropertyTraceValues& values, const NotifyContext& ctx) {
  if (trace_property) {
    trace_property(object, notif_name, property_name, values, ctx);
  } else {
    previous_->TraceProperty(object, notif_name, property_name, values, ctx);
  }
}

void TestHost::LogLine(const char* line) {
  if (log_line) {
    log_line(line);
  } else {
    previous_->LogLine(line);
  }
}

}  // namespace qor::test
