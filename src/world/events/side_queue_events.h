// The two self-repeating events that work through a side's lines of waiting refineries and manufacturing
// facilities.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/posting/event_base.h"
#include "world/side.h"

namespace qor {

// One line's service, a Side operation that starts the oldest waiting facility when material is there.
using SideQueueService = int32_t (Side::*)(int32_t& more, const NotifyContext& ctx);

// Runs `service` on the Side master of `target` with the context; answers its `more` flag, and 0 when the
// target is not a Side that exists and is not Destroyed.
int32_t ServeSideQueue(ObjectKey target, SideQueueService service, const NotifyContext& ctx);

// A plain event carrying a Side key. Each run serves one request of the line; while requests and material
// both remain it answers 1, so the type queue files it again and the line drains one facility per run.
template <class Self, int32_t kCode, int32_t kPriority, SideQueueService kService>
class SideQueueEventOf : public PlainEvent {
 public:
  static constexpr int32_t kTypeId = kCode;

  std::unique_ptr<EventBase> Clone() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
  int32_t Validate(CheckResult* out) override {
    if (out != nullptr) out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override { return ServeSideQueue(GetTarget(), kService, GetContext()); }
  int32_t TypeId() const override { return kCode; }
  int32_t Priority() const override { return kPriority; }
};

// Posted when a side's raw material grows from 0 while refineries wait.
class RefineryQueueEvent final
    : public SideQueueEventOf<RefineryQueueEvent, 0x370, 32, &Side::ServiceRefineryQueue> {};
// Posted when a side's refined material grows from 0 while manufacturing facilities wait.
class ManufacturerQueueEvent final
    : public SideQueueEventOf<ManufacturerQueueEvent, 0x371, 33,
                              &Side::ServiceManufacturerQueue> {};

}  // namespace qor
