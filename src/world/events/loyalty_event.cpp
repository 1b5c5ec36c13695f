// The loyalty event: one system's share of a loyalty effect, waiting in the immediate queue.
#include "world/events/loyalty_event.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "world/system.h"

namespace qor {

// Carries a signed loyalty change to one system, kept after the plain event's fields in load, save
// and checksum alike. Validation only checks the target key, and Execute looks the system up again
// before applying the change.
int32_t LoyaltyEvent373::Load(io::istream& in) {
  PlainEvent::Load(in);
  ReadInt32(in, &loyalty_change_);
  return 1;
}

int32_t LoyaltyEvent373::Save(io::ostream& out) const {
  PlainEvent::Save(out);
  WriteInt32(out, loyalty_change_);
  return 1;
}

int32_t LoyaltyEvent373::Checksum(Crc32& crc) const {
  PlainEvent::Checksum(crc);
  crc.AddUInt32(static_cast<uint32_t>(loyalty_change_));
  return 1;
}

int32_t LoyaltyEvent373::Validate(CheckResult* out) {
  out->SetAccepted();
  return CheckSystemKey<GameObj>(GetTarget(), nullptr, CheckResult::General(kReasonObjectGone), out);
}

int32_t LoyaltyEvent373::ValidateForExecution(CheckResult* out) { return Validate(out); }

int32_t LoyaltyEvent373::Execute() {
  CheckResult result = CheckResult::Accepted();
  System* system = nullptr;
  if (!CheckSystemKey(GetTarget(), &system, CheckResult::General(kReasonObjectGone), &result)) return 0;
  // A nonzero answer from the key check does not mean acceptance: a destroyed system answers 1
  // with a refusal in `result`, so both are tested.
  if (result.IsAccepted() && system != nullptr) {
    const NotifyContext ctx = GetContext();
    system->AdjustLoyalty(loyalty_change_, 1, ctx);
  }
  return 0;
}

}  // namespace qor
