// The loyalty event: one system's share of a loyalty effect, waiting in the immediate queue.
#pragma once

#include <cstdint>
#include <memory>

#include "core/posting/event_base.h"

namespace qor {

// Carries the target system's key, a signed loyalty change (positive favours side 1) and the context of
// the change that caused it. Runs after the ordinary change events of its step (priority 256).
class LoyaltyEvent373 : public PlainEvent {
 public:
  static constexpr int32_t kTypeId = 0x373;
  static constexpr int32_t kPriority = 256;

  LoyaltyEvent373() = default;
  LoyaltyEvent373(const LoyaltyEvent373&) = default;
  ~LoyaltyEvent373() override = default;

  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<LoyaltyEvent373>(*this); }
  // The plain event's fields, then the change.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;
  // The target must be a system that exists and is not Destroyed, else (1, 0x12); 0 for a key of
  // another class.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // On an accepted target: System::AdjustLoyalty by the change toward side 1. Answers 0, so the queue
  // deletes the event.
  int32_t Execute() override;
  int32_t TypeId() const override { return kTypeId; }
  int32_t Priority() const override { return kPriority; }

  int32_t GetLoyaltyChange() const { return loyalty_change_; }
  void SetLoyaltyChange(int32_t change) { loyalty_change_ = change; }

 private:
  int32_t loyalty_change_ = 0;
};

}  // namespace qor
