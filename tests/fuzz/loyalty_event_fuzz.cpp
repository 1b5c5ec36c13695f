// Fuzz target: a saved loyalty event (the plain event's head, then the change), read, written back and
// read again; the second form must equal the first.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "world/events/loyalty_event.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzRoundTrip(data, size, qor::test::EventForm<qor::LoyaltyEvent373>([] {
                             return std::make_unique<qor::LoyaltyEvent373>();
                           }));
  return 0;
}
